#pragma once
// Records of flight built for the trajectory tests: a start state near 1 AU,
// thrust lines in burns of daily profile points, and the following event.

#include <array>
#include <cmath>
#include <vector>

#include "model/records.hpp"
#include "trajectory/constants.hpp"

namespace vestra::testing::arcs {

using Thrust = std::array<double, 3>;
using State7 = std::array<double, 7>;
using vestra::trajectory::kAU;
using vestra::trajectory::kVU;

inline constexpr double E = 65000.3;  // MJD (no printed epoch falls on a rounding tie)
inline constexpr double kSecond = 1.0 / 86400.0;  // day
inline const Thrust kZero{0.0, 0.0, 0.0};

struct Line {
  double epoch;
  Thrust thrust;
};

// A start state on a slightly eccentric, slightly inclined orbit near 1 AU.
inline StateStruct start_state(int line, double epoch, double mass = 1800.0) {
  StateStruct s;
  s.line = line;
  s.epoch = epoch;
  s.r[0] = 1.02e8;
  s.r[1] = -1.11e8;
  s.r[2] = 2.5e6;
  s.v[0] = 21.3;
  s.v[1] = 19.1;
  s.v[2] = -0.4;
  s.mass = mass;
  return s;
}

// The record from start through the thrust lines to the following event at end_epoch;
// the following event's state is set later (set_end).
inline BurningArc make_record(const StateStruct& start, const std::vector<Line>& lines, double end_epoch) {
  BurningArc arc;
  arc.state_start = start;
  for (const Line& l : lines) arc.thrust_lines.push_back(l.epoch, l.thrust);
  const int n = static_cast<int>(lines.size());
  arc.first_thrust_line = n == 0 ? -1 : start.line + 1;
  arc.last_thrust_line = n == 0 ? -1 : start.line + n;
  arc.state_end.line = start.line + n + 1;
  arc.state_end.epoch = end_epoch;
  return arc;
}

inline void set_end(BurningArc& arc, const State7& s) {
  for (int k = 0; k < 3; ++k) {
    arc.state_end.r[k] = s[k];
    arc.state_end.v[k] = s[3 + k];
  }
  arc.state_end.mass = s[6];
}

// A burn: the zero-thrust opening line, daily lines (the last step may be
// shorter), the zero-thrust closing line. thrust(k) gives profile point k.
template <class F>
void add_burn(std::vector<Line>& lines, double first_epoch, int points, double last_step, F thrust) {
  lines.push_back({first_epoch, kZero});
  for (int k = 0; k < points; ++k) {
    const double epoch = k + 1 < points || points == 1 ? first_epoch + k : first_epoch + (k - 1) + last_step;
    lines.push_back({epoch, thrust(k)});
  }
  lines.push_back({lines.back().epoch, kZero});
}

inline Thrust turning(double epoch, double magnitude, double period_days) {
  const double a = 2.0 * 3.141592653589793 * (epoch - E) / period_days;
  return {magnitude * std::cos(a), magnitude * std::sin(a), 0.1 * magnitude * std::sin(0.5 * a)};
}

// A state `r_au` from the Sun on the x axis moving straight at it.
inline StateStruct falling(int line, double epoch, double r_au) {
  StateStruct s;
  s.line = line;
  s.epoch = epoch;
  s.r[0] = r_au * kAU;
  s.v[0] = -0.5 * kVU;
  s.mass = 1000.0;
  return s;
}

}  // namespace vestra::testing::arcs
