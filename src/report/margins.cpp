/*
 * Turns a check's measured value and limit into a margin or a ratio, and ranks passed checks by
 * that ratio; the ranking drops checks whose ratio is absent or not finite.
 */
#include "report/margins.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace vestra::report {

std::optional<double> margin(const Finding& check) {
  switch (check.bound) {
    case Bound::kAtMost: return check.limit - check.measured;
    case Bound::kAtLeast: return check.measured - check.limit;
    case Bound::kNone: break;
  }
  return std::nullopt;
}

std::optional<double> ratio(const Finding& check) {
  const double m = check.measured;
  const double lim = check.limit;
  // Written as a negation so that a NaN limit is refused together with zero and negative ones.
  if (check.bound == Bound::kNone || !(lim > 0.0)) return std::nullopt;
  // Must come before the sign tests, which a NaN fails and would leave as nothing.
  if (std::isnan(m)) return m;
  if (check.bound == Bound::kAtMost) {
    if (!(m >= 0.0)) return std::nullopt;
    return m / lim;
  }
  if (!(m > 0.0)) return std::nullopt;
  return lim / m;
}

std::vector<const Finding*> closest_calls(const Report& report, std::size_t count) {
  struct Call {
    const Finding* check;
    double ratio;
  };
  std::vector<Call> nearest;  // one per message code
  for (const Finding& check : report.checks) {
    if (!check.passed) continue;
    const std::optional<double> r = ratio(check);
    if (!r || !std::isfinite(*r)) continue;
    // A later check with the same code replaces the stored one only when its ratio is strictly
    // greater.
    const auto same = std::find_if(nearest.begin(), nearest.end(),
                                   [&](const Call& c) { return c.check->code() == check.code(); });
    if (same == nearest.end()) {
      nearest.push_back(Call{&check, *r});
    } else if (*r > same->ratio) {
      *same = Call{&check, *r};
    }
  }
  // Nearest first; among equals, the verifier's order.
  std::stable_sort(nearest.begin(), nearest.end(), [](const Call& a, const Call& b) { return a.ratio > b.ratio; });
  // These pointers lead into report.checks, so the report must outlive them unchanged.
  std::vector<const Finding*> out;
  for (std::size_t k = 0; k < nearest.size() && k < count; ++k) out.push_back(nearest[k].check);
  return out;
}

}  // namespace vestra::report
