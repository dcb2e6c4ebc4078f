#pragma once
// A solution file read: the values of its lines and what reading them found.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <vestra/finding.hpp>
#include <vestra/thread_pool.hpp>

namespace vestra {

namespace detail {
struct SolutionData;
}  // namespace detail

// Copies share what was read, which never changes.
class Solution {
 public:
  // A file that was not read: its reading is ErrorA01 alone.
  Solution();

  // Reads the solution file at path (only a regular file is read). Throws
  // load_error with ErrorA01 when it cannot be opened. A file that is read
  // is a Solution whatever its lines hold: what failed its checks is in
  // reading() (ErrorA02 for an empty file, one finding per line) and in the
  // report of its verification.
  static Solution load(const std::string& path, ThreadPool* pool = nullptr);
  // The same from the text of a solution file, read in pieces on the pool's
  // threads when it is long (nullptr: on the calling thread alone).
  static Solution from_text(std::string_view text, ThreadPool* pool = nullptr);

  // Whether a file was read (false for a default Solution).
  bool opened() const;
  // What reading it found, in file order (ErrorA01 when it was not read).
  const std::vector<Finding>& reading() const;
  // Findings of the reading past the most kept, counted.
  std::size_t reading_left_out() const;

 private:
  friend struct detail::SolutionData;
  explicit Solution(std::shared_ptr<const detail::SolutionData> data);
  std::shared_ptr<const detail::SolutionData> data_;
};

}  // namespace vestra
