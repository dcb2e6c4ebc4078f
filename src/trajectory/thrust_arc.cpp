#include "trajectory/thrust_arc.hpp"

#include <algorithm>
#include <cmath>
#include <optional>


namespace {

using vestra::Finding;
using vestra::msg::Id;

inline constexpr double kZeroTolerance = 1e-8;     // N for thrust, days for epoch differences
inline constexpr double kThrustLimit = 0.60000001;  // N: a magnitude above it fails Error401
inline constexpr double kNominalStep = 1.0;         // day between lines inside a burn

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

// Error401: "... on the line N: The thrust magnitude is m N, greater than the maximum 0.6N."
class Magnitudes {
 public:
  explicit Magnitudes(Finding* largest) : largest_(largest) {
    if (largest_) {
      *largest_ = vestra::Recorder::bounded(Id::Error401, 0, 0.0, kThrustLimit, vestra::Unit::kNewton,
                                            vestra::Bound::kAtMost, true);
    }
  }

  std::optional<Finding> test(double m, int line_number) {
    if (largest_ && !(m <= largest_->measured)) {
      largest_->measured = m;
      largest_->printed = m;
      largest_->line = line_number;
      largest_->passed = m <= kThrustLimit;
    }
    if (!(m <= kThrustLimit)) {
      Finding f = vestra::Recorder::bounded(Id::Error401, line_number, m, kThrustLimit, vestra::Unit::kNewton,
                                            vestra::Bound::kAtMost, false);
      f.printed = m;
      return f;
    }
    return std::nullopt;
  }

 private:
  Finding* largest_;
};

}  // namespace

double V_norm(std::span<const double> v) {
  double sum = 0.0;
  for (const double c : v) sum += c * c;
  return std::sqrt(sum);
}

std::optional<Finding> vestra::trajectory::thrust_line_failure(const BurningArc& arc, int& num_burns,
                                                   std::vector<int>& burn_first_lines,
                                                   std::vector<int>& burn_last_lines, Finding* largest) {
  Magnitudes magnitudes(largest);
  num_burns = 0;
  burn_first_lines.clear();
  burn_last_lines.clear();

  const ThrustLines& lines = arc.thrust_lines;
  if (lines.empty()) return std::nullopt;
  const int first = arc.first_thrust_line;
  // Blank lines among an arc's lines hold no values: no further than its values.
  const int last = std::min(arc.last_thrust_line, first + static_cast<int>(lines.size()) - 1);
  if (first >= last) return std::nullopt;

  // The current line j of the record lies on file line index f = first + j.
  int j = 0;
  int f = first;
  double m = V_norm(lines.thrust(0));
  if (auto failure = magnitudes.test(m, first + 1)) return failure;

  bool in_burn = false;
  bool closing = false;
  for (;;) {
    const std::size_t at = static_cast<std::size_t>(j);
    const double step = lines.epoch(at + 1) - lines.epoch(at);
    const double m_next = V_norm(lines.thrust(at + 1));

    if (!in_burn) {
      // The pair must open a burn: same epoch, no thrust on the opening line.
      if (!(std::fabs(step) <= kZeroTolerance)) return at_line(Id::ErrorA03_first, f + 1);
      if (!(m <= kZeroTolerance)) return at_line(Id::ErrorA04, f + 1);
      burn_first_lines.push_back(f);
      in_burn = true;
      j += 1;
      f += 1;
      m = m_next;
    } else if (closing || (std::fabs(step) < kZeroTolerance && m_next < kZeroTolerance)) {
      // The pair closes the burn: same epoch, no thrust on the closing line.
      if (!(std::fabs(step) <= kZeroTolerance)) return at_line(Id::ErrorA05, f + 1);
      if (!(m_next <= kZeroTolerance)) return at_line(Id::ErrorA06, f + 1);
      burn_last_lines.push_back(f + 1);
      num_burns += 1;
      if (f + 1 >= last) return std::nullopt;
      in_burn = false;
      closing = false;
      // The closing line itself is never the current line.
      j += 2;
      f += 2;
      m = V_norm(lines.thrust(static_cast<std::size_t>(j)));
    } else {
      // Inside a burn every step is one day; any shorter step marks the next
      // pair as the close.
      if (!(std::fabs(step - kNominalStep) <= kZeroTolerance)) {
        if (step < 0.0) return between(Id::ErrorA07, f + 1, step);
        closing = true;
        if (step > kNominalStep) return between(Id::ErrorA08, f + 1, step);
      }
      j += 1;
      f += 1;
      m = m_next;
    }

    if (f >= last) {
      if (in_burn) return at_line(Id::ErrorA05, last + 1);
      return std::nullopt;
    }
    if (auto failure = magnitudes.test(m, f + 1)) return failure;
  }
}
