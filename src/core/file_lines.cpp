/*
 * Rewrites line numbers counted without blank lines into those of the file as it is on disk, in
 * place. Convert records once only: a second pass would shift them again.
 */
#include "core/file_lines.hpp"

namespace vestra {

namespace {

// The line of the file of a line number counted without the blank lines.
struct ToFile {
  const input::SolutionFile& file;

  template <class N>
  void operator()(N& n, LineCount count) const {
    // An index counts from 0, other numbers from 1, hence the step down and up again. Negative
    // indexes and numbers below 1 stay unchanged.
    if (count == LineCount::kIndex) {
      if (n >= 0) n = static_cast<N>(file.file_line(n));
    } else if (n > 0) {
      n = static_cast<N>(file.file_line(n - 1) + 1);
    }
  }
};

template <class T>
void move_all(const input::SolutionFile& file, std::span<T> records) {
  if (file.blank_runs.empty()) return;
  for (T& r : records) for_each_line(r, ToFile{file});
}

}  // namespace

void to_file_lines(const input::SolutionFile& file, std::span<Finding> findings) { move_all(file, findings); }
void to_file_lines(const input::SolutionFile& file, std::span<ShipClass> ships) { move_all(file, ships); }
void to_file_lines(const input::SolutionFile& file, std::span<AsteroidMining> mining) { move_all(file, mining); }
void to_file_lines(const input::SolutionFile& file, std::span<Skipped> skipped) { move_all(file, skipped); }

}  // namespace vestra
