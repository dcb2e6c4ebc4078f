#pragma once
// The thrust lines of one stretch of flight: their split into burns and the
// shape of every burn (a zero-thrust opening line and a zero-thrust closing line,
// each at the epoch of its neighbour, one-day steps in between, at most one
// shorter step just before the close) and the 0.6 N limit on every line.

#include <optional>
#include <span>
#include <vector>

#include "model/finding.hpp"
#include "model/records.hpp"

// The Euclidean norm of v, the squares summed in index order from 0.0
// (an empty vector gives 0.0).
double V_norm(std::span<const double> v);

namespace vestra::trajectory {

// Splits the thrust lines of arc into burns. On entry num_burns is set to 0 and
// both vectors are emptied (their storage is kept); on return they hold, for
// every burn in file order, the 0-based file line indices of its opening and of
// its closing line. Returns the first failure (ErrorA03 to ErrorA08 or
// Error401; exit status 0), if any. When largest is given it receives the largest thrust magnitude tested
// against the 0.6 N limit and that line's number (0 when none was tested).
std::optional<Finding> thrust_line_failure(const BurningArc& arc, int& num_burns, std::vector<int>& burn_first_lines,
                                           std::vector<int>& burn_last_lines, Finding* largest = nullptr);

// Every failure of an arc's thrust lines that can be judged, for the
// every-violation mode.
struct ThrustLineFailures {
  std::vector<Finding> failures;  // in the order the walk meets them; the first is thrust_line_failure's
  // After a failure of how burns open and close, where the following burns
  // open and close is not known: the walk stops judging them there. Then
  // burns_lost_at is that failure (its code and line) and lines_unsplit_first
  // to lines_unsplit_last (file line numbers, as printed) the thrust lines
  // whose split into burns was not judged; 0 when none was left unjudged.
  std::optional<Finding> burns_lost_at;
  long long lines_unsplit_first = 0;
  long long lines_unsplit_last = 0;

  bool failed() const { return !failures.empty(); }
};

// The walk of thrust_line_failure, going on after each failure as far as the
// lines can still be judged soundly:
// - every line the walk reaches is tested against the 0.6 N limit, and a line
//   above it does not stop the walk (Error401, one per line);
// - the first failure of how burns open and close (ErrorA03 to ErrorA08) stops
//   the split into burns; every later line but the record's last (which may be
//   the single line a record may end with, never tested) is still tested
//   against the limit on its own, except a closing line whose thrust ErrorA06
//   has just reported;
// - an opening line above the limit is reported once, as Error401: its
//   ErrorA04 would report the same value again, so the split stops there
//   without it.
// With every_violation false it stops at the first failure, as
// thrust_line_failure does. The burn split outputs are those of
// thrust_line_failure when nothing failed.
void thrust_line_failures(const BurningArc& arc, bool every_violation, int& num_burns,
                          std::vector<int>& burn_first_lines, std::vector<int>& burn_last_lines,
                          ThrustLineFailures& out, Finding* largest = nullptr);

}  // namespace vestra::trajectory
