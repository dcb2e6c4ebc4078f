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

// ---- entry points that print their message and end the run (defined in src/facade) ----
// Splits the thrust lines of arc into burns. On entry num_burns is set to 0 and
// both vectors are emptied (their storage is kept); on return they hold, for
// every burn in file order, the 0-based file line indices of its opening and of
// its closing line. Returns true whenever it returns: every failure prints its
// message and ends the run with status 0.
bool Test_LowThrustData(const BurningArc& arc, int& num_burns, std::vector<int>& burn_first_lines,
                        std::vector<int>& burn_last_lines);

namespace vestra::trajectory {

// Test_LowThrustData without ending the run: the same split, and the first
// failure (ErrorA03 to ErrorA08 or Error401; exit status 0) instead of printing
// it. When largest is given it receives the largest thrust magnitude tested
// against the 0.6 N limit and that line's number (0 when none was tested).
std::optional<Finding> thrust_line_failure(const BurningArc& arc, int& num_burns, std::vector<int>& burn_first_lines,
                                           std::vector<int>& burn_last_lines, Finding* largest = nullptr);

}  // namespace vestra::trajectory
