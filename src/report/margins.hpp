#pragma once
// How far a measured check stands from its limit.
//
// The margin is the room left before the limit, in the check's unit: for an
// at-most check limit - measured, for an at-least check measured - limit. It is
// zero or positive where the value passes and negative by the amount it
// exceeds. The ratio says how much of the limit the value uses: measured/limit
// for an at-most check, limit/measured for an at-least check; 1 is the limit
// itself and above 1 fails. It is defined only where it reads that way: a
// positive limit and a measured value of at least 0 (at most) or above 0 (at
// least). A value that is not a number has a margin and a ratio that are not
// numbers either.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/verify.hpp"

namespace vestra::report {

// The margin of a check with a limit; nothing for a structural check.
std::optional<double> margin(const Finding& check);

// The ratio of a check, where it is defined.
std::optional<double> ratio(const Finding& check);

// The closest calls: of the checks that passed, the one nearest its limit for
// each message code, nearest first, at most count of them.
std::vector<const Finding*> closest_calls(const Report& report, std::size_t count);

}  // namespace vestra::report
