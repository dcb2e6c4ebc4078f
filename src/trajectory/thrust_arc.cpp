#include "trajectory/thrust_arc.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>


namespace {

using vestra::Finding;
using vestra::msg::Id;

inline constexpr double kZeroTolerance = 1e-8;     // N for thrust, days for epoch differences
inline constexpr double kThrustLimit = 0.60000001;  // N: a magnitude above it fails Error401
inline constexpr double kNominalStep = 1.0;         // day between lines inside a burn
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

Finding at_line(Id id, int line_number) {
  Finding f;
  f.id = id;
  f.line = line_number;
  return f;
}

Finding between(Id id, int line_number, double step) {
  Finding f = vestra::Recorder::bounded(id, line_number, step, id == Id::ErrorA07 ? 0.0 : kNominalStep,
                                        vestra::Unit::kDay,
                                        id == Id::ErrorA07 ? vestra::Bound::kAtLeast : vestra::Bound::kAtMost, false);
  f.line2 = line_number + 1;
  return f;
}

// The sum of the squares of a line's thrust, as V_norm sums them: the line's
// magnitude is its square root.
double squared_norm(std::span<const double, 3> v) {
  double sum = 0.0;
  sum += v[0] * v[0];
  sum += v[1] * v[1];
  sum += v[2] * v[2];
  return sum;
}

// The largest sum of squares whose square root is at most limit (> 0). The
// square root is correctly rounded, so it never decreases as its argument
// grows: std::sqrt(s) <= limit exactly when s <= squared_bound(limit), for
// every sum of squares s, not-a-number included (both false). The walk thus
// compares the sums with the limits and takes a square root only for a
// magnitude it reports.
double squared_bound(double limit) {
  double s = limit * limit;
  while (std::sqrt(s) > limit) s = std::nextafter(s, 0.0);
  while (std::sqrt(std::nextafter(s, kInfinity)) <= limit) s = std::nextafter(s, kInfinity);
  return s;
}

const double kThrustLimitSquared = squared_bound(kThrustLimit);
const double kZeroSquared = squared_bound(kZeroTolerance);
// magnitude < kZeroTolerance: at most the double below it
const double kBelowZeroSquared = squared_bound(std::nextafter(kZeroTolerance, 0.0));

// Error401: "... on the line N: The thrust magnitude is m N, greater than the maximum 0.6N."
// A line is tested by its sum of squares s (squared_norm).
class Magnitudes {
 public:
  explicit Magnitudes(Finding* largest) : largest_(largest) {
    if (largest_) {
      *largest_ = vestra::Recorder::bounded(Id::Error401, 0, 0.0, kThrustLimit, vestra::Unit::kNewton,
                                            vestra::Bound::kAtMost, true);
    }
  }

  // The Error401 of the line, when it fails the limit.
  std::optional<Finding> test(double s, int line_number) {
    // A sum no larger than the largest one's has no larger root: only a
    // larger sum (or one that is not a number) may change the largest.
    if (largest_ && !(s <= largest_square_)) note_largest(s, line_number);
    if (s <= kThrustLimitSquared) return std::nullopt;
    const double m = std::sqrt(s);
    Finding f = vestra::Recorder::bounded(Id::Error401, line_number, m, kThrustLimit, vestra::Unit::kNewton,
                                          vestra::Bound::kAtMost, false);
    f.printed = m;
    return f;
  }

 private:
  void note_largest(double s, int line_number) {
    const double m = std::sqrt(s);
    if (!(m <= largest_->measured)) {
      largest_->measured = m;
      largest_->printed = m;
      largest_->line = line_number;
      largest_->passed = m <= kThrustLimit;
    }
    largest_square_ = s;
  }

  Finding* largest_;
  // A sum of squares whose root is at most largest_->measured (0.0 before any
  // line), or not a number once the largest is.
  double largest_square_ = 0.0;
};

}  // namespace

double V_norm(std::span<const double> v) {
  double sum = 0.0;
  for (const double c : v) sum += c * c;
  return std::sqrt(sum);
}

namespace {

// The walk over the thrust lines of one arc. It stops at the first failure
// unless every_violation; then it goes on as thrust_line_failures describes,
// and out receives every failure.
void walk(const BurningArc& arc, bool every_violation, int& num_burns, std::vector<int>& burn_first_lines,
          std::vector<int>& burn_last_lines, Finding* largest, std::optional<Finding>& first_failure,
          vestra::trajectory::ThrustLineFailures* out) {
  Magnitudes magnitudes(largest);
  num_burns = 0;
  burn_first_lines.clear();
  burn_last_lines.clear();
  first_failure.reset();
  if (out) {
    out->failures.clear();
    out->burns_lost_at.reset();
    out->lines_unsplit_first = 0;
    out->lines_unsplit_last = 0;
  }

  const ThrustLines& lines = arc.thrust_lines;
  if (lines.empty()) return;
  const int first = arc.first_thrust_line;
  // Blank lines among an arc's lines hold no values: no further than its values.
  const int last = std::min(arc.last_thrust_line, first + static_cast<int>(lines.size()) - 1);
  if (first >= last) return;
  const std::size_t count = lines.size();

  // Records a failure; true when the walk goes on.
  const auto fail = [&](const Finding& f) {
    if (!first_failure) first_failure = f;
    if (out) out->failures.push_back(f);
    return every_violation && out != nullptr;
  };
  // Every violation: the split into burns is lost at the pair (j, j+1); the
  // lines from test_from on are tested against the limit one by one, all but
  // the record's last.
  const auto lose_split = [&](const Finding& at, std::size_t j, std::size_t test_from) {
    out->burns_lost_at = at;
    if (j + 2 < count) {
      out->lines_unsplit_first = static_cast<long long>(first) + static_cast<long long>(j) + 3;
      out->lines_unsplit_last = static_cast<long long>(last) + 1;
    }
    for (std::size_t k = test_from; k + 1 < count; ++k) {
      if (auto failure = magnitudes.test(squared_norm(lines.thrust(k)), first + static_cast<int>(k) + 1)) {
        fail(*failure);
      }
    }
  };

  // The current line j of the record lies on file line index f = first + j.
  int j = 0;
  int f = first;
  // Of the current line and the next one: their thrust's sums of squares.
  double sq = squared_norm(lines.thrust(0));
  // Error401 of the current line, when it failed.
  std::optional<Finding> over_limit = magnitudes.test(sq, first + 1);
  if (over_limit && !fail(*over_limit)) return;

  bool in_burn = false;
  bool closing = false;
  for (;;) {
    const std::size_t at = static_cast<std::size_t>(j);
    const double step = lines.epoch(at + 1) - lines.epoch(at);
    const double sq_next = squared_norm(lines.thrust(at + 1));

    if (!in_burn) {
      // The pair must open a burn: same epoch, no thrust on the opening line.
      if (!(std::fabs(step) <= kZeroTolerance)) {
        const Finding failure = at_line(Id::ErrorA03_first, f + 1);
        if (fail(failure)) lose_split(failure, at, at + 1);
        return;
      }
      if (!(sq <= kZeroSquared)) {
        // An opening line above the limit has had its Error401: the same
        // thrust is not reported again as ErrorA04.
        if (over_limit) {
          lose_split(*over_limit, at, at + 1);
          return;
        }
        const Finding failure = at_line(Id::ErrorA04, f + 1);
        if (fail(failure)) lose_split(failure, at, at + 1);
        return;
      }
      burn_first_lines.push_back(f);
      in_burn = true;
      j += 1;
      f += 1;
      sq = sq_next;
    } else if (closing || (std::fabs(step) < kZeroTolerance && sq_next <= kBelowZeroSquared)) {
      // The pair closes the burn: same epoch, no thrust on the closing line.
      if (!(std::fabs(step) <= kZeroTolerance)) {
        const Finding failure = at_line(Id::ErrorA05, f + 1);
        if (fail(failure)) lose_split(failure, at, at + 1);
        return;
      }
      if (!(sq_next <= kZeroSquared)) {
        // The closing line's thrust is what ErrorA06 reports.
        const Finding failure = at_line(Id::ErrorA06, f + 1);
        if (fail(failure)) lose_split(failure, at, at + 2);
        return;
      }
      burn_last_lines.push_back(f + 1);
      num_burns += 1;
      if (f + 1 >= last) return;
      in_burn = false;
      closing = false;
      // The closing line itself is never the current line.
      j += 2;
      f += 2;
      sq = squared_norm(lines.thrust(static_cast<std::size_t>(j)));
    } else {
      // Inside a burn every step is one day; any shorter step marks the next
      // pair as the close.
      if (!(std::fabs(step - kNominalStep) <= kZeroTolerance)) {
        if (step < 0.0) {
          const Finding failure = between(Id::ErrorA07, f + 1, step);
          if (fail(failure)) lose_split(failure, at, at + 1);
          return;
        }
        closing = true;
        if (step > kNominalStep) {
          const Finding failure = between(Id::ErrorA08, f + 1, step);
          if (fail(failure)) lose_split(failure, at, at + 1);
          return;
        }
      }
      j += 1;
      f += 1;
      sq = sq_next;
    }

    if (f >= last) {
      if (in_burn) {
        // The lines end inside a burn: the last one is a line of the burn,
        // and its thrust can be judged all the same.
        if (fail(at_line(Id::ErrorA05, last + 1))) {
          if (auto failure = magnitudes.test(sq, last + 1)) fail(*failure);
        }
      }
      return;
    }
    over_limit = magnitudes.test(sq, f + 1);
    if (over_limit && !fail(*over_limit)) return;
  }
}

}  // namespace

std::optional<Finding> vestra::trajectory::thrust_line_failure(const BurningArc& arc, int& num_burns,
                                                               std::vector<int>& burn_first_lines,
                                                               std::vector<int>& burn_last_lines, Finding* largest) {
  std::optional<Finding> failure;
  walk(arc, false, num_burns, burn_first_lines, burn_last_lines, largest, failure, nullptr);
  return failure;
}

void vestra::trajectory::thrust_line_failures(const BurningArc& arc, bool every_violation, int& num_burns,
                                              std::vector<int>& burn_first_lines, std::vector<int>& burn_last_lines,
                                              ThrustLineFailures& out, Finding* largest) {
  std::optional<Finding> failure;
  walk(arc, every_violation, num_burns, burn_first_lines, burn_last_lines, largest, failure, &out);
}
