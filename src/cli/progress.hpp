#pragma once
// The progress line of a long batch on a terminal: the solutions done of all,
// the rate and the time left, written over itself and cleared at the end.

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace vestra::cli {

// Batches of more solutions than this show a progress line.
inline constexpr std::size_t kProgressAbove = 4;

class Progress {
 public:
  // Shows nothing unless shown; total is the number of solutions.
  Progress(std::ostream& err, std::size_t total, bool shown);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress() { clear(); }

  // done solutions are finished; the line is redrawn at most ten times a second
  // and when the last is done.
  void update(std::size_t done);
  // Takes the line away, before another message or at the end.
  void clear();

  // "12/63 solutions, 4.1/s, 10 s left".
  static std::string line(std::size_t done, std::size_t total, double seconds);

 private:
  std::ostream& err_;
  std::size_t total_;
  bool shown_;
  std::size_t drawn_ = 0;  // the width of the line on the screen; 0: none
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace vestra::cli
