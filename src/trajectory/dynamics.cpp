#include "trajectory/dynamics.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "numeric/lagrange.hpp"
#include "trajectory/burn_window.hpp"
#include "trajectory/constants.hpp"
#include "trajectory/thrust_interpolation.hpp"

namespace {

using namespace vestra::trajectory;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

[[noreturn, gnu::cold]] void sun_distance_failure(long long a, long long b, double r) {
  throw vestra::trajectory::SunDistanceViolation{a, b, r};
}

// r = sqrt((x^2 + y^2) + z^2).
inline double sun_distance(const double* x) {
  return std::sqrt((x[0] * x[0] + x[1] * x[1]) + x[2] * x[2]);
}

using vestra::trajectory::burn_window::straddle_scan;
using vestra::trajectory::burn_window::window_start_from;

using vestra::trajectory::BurnThrust;
using namespace vestra::trajectory::interpolation;

// The Sun-distance rule of a burn: below 0.3 AU it names the two profile lines
// that bracket t (or the first two when none does) and ends the run.
inline double burn_sun_distance(double t, const double* x, const double* p, const double* epochs, int n) {
  const double r = sun_distance(x);
  if (r < kMinSunDistance) {
    const long long line = static_cast<int>(p[0]);
    const int k = straddle_scan(epochs, n, t);
    if (k >= 0) sun_distance_failure(line + k + 1, line + k + 2, r);
    sun_distance_failure(line + 1, line + 2, r);
  }
  return r;
}

// Sun-distance test and derivatives of the burn from its thrust.
inline void burn_derivatives(double t, const double* x, double* dx, const double* p,
                             const double* epochs, int n, const BurnThrust& b) {
  const double r = burn_sun_distance(t, x, p, epochs, n);

  const double m = x[6];
  for (int i = 0; i < 3; ++i)
    dx[3 + i] = (((b.c[i] * kNewtonToKilonewton) / m) / kAccelUnit) - (((x[i] / r) / r) / r);
  dx[6] = b.mass_flow;
}

// ---- the fast burn's derivatives, two lanes at a time ----
//
// A pair of doubles in one SSE2 register: each lane is rounded exactly as the
// scalar operation rounds it, so every value below is the one the scalar
// expression gives; the pairs only halve the number of divisions issued.
using interpolation::Pair;

// burn_derivatives with components 0 and 1 in one pair, and the thrust and the
// first two gravity divisions of component 2 in another.
inline void burn_derivatives_paired(double t, const double* x, double* dx, const double* p,
                                    const double* epochs, int n, const BurnThrust& b) {
  const double r = burn_sun_distance(t, x, p, epochs, n);

  const double m = x[6];
  const Pair mm = {m, m};
  const Pair rr = {r, r};
  const Pair kilo = {kNewtonToKilonewton, kNewtonToKilonewton};
  const Pair accel = {kAccelUnit, kAccelUnit};
  const Pair thrust01 = ((Pair{b.c[0], b.c[1]} * kilo) / mm) / accel;
  const Pair gravity01 = ((Pair{x[0], x[1]} / rr) / rr) / rr;
  const Pair d01 = thrust01 - gravity01;
  Pair q2 = Pair{b.c[2] * kNewtonToKilonewton, x[2]} / Pair{m, r};
  q2 = q2 / Pair{kAccelUnit, r};
  const double gravity2 = q2[1] / r;
  dx[3] = d01[0];
  dx[4] = d01[1];
  dx[5] = q2[0] - gravity2;
  dx[6] = b.mass_flow;
}

inline void fill_nan(double* dx) {
  for (int i = 0; i < 7; ++i) dx[i] = kNaN;
}

// ---- what the fast burn dynamics remember of the table in use ----

// The integrator evaluates several stages at one epoch (two stages at t0 + h/6,
// the twelfth stage at t0, the last stage and the evaluation after the step at
// t0 + h), and the thrust at an epoch depends on the epoch and the table alone.
// So the thrust of the last epochs of the table in use is kept per thread, keyed
// by the bits of the epoch, with the last straddled interval as the start of the
// next window search. Marking a table, or meeting another array, forgets it.
struct RememberedThrust {
  std::uint64_t t_bits = 0;
  std::uint64_t generation = 0;  // 0: never filled
  BurnThrust thrust{};
};
inline constexpr int kRememberedEpochsLog2 = 5;
inline constexpr int kRememberedEpochs = 1 << kRememberedEpochsLog2;

struct BurnMemory {
  const double* table = nullptr;  // the parameter array remembered
  std::uint64_t generation = 1;   // advanced whenever the table is marked or replaced
  int interval = 0;               // the last straddled interval found on it
  RememberedThrust at[kRememberedEpochs];
};
thread_local BurnMemory g_memory;

inline void forget_table(BurnMemory& m, const double* p) {
  m.table = p;
  ++m.generation;
  m.interval = 0;
}

inline BurnMemory& memory_for(const double* p) {
  BurnMemory& m = g_memory;
  if (m.table != p) forget_table(m, p);
  return m;
}

// The slot of an epoch: the top bits of its bits times an odd constant.
inline RememberedThrust& slot_of(BurnMemory& m, std::uint64_t bits) {
  return m.at[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kRememberedEpochsLog2)];
}

}  // namespace

void vestra::trajectory::coast_dy(double t, const double* x, double* dx, const double* p) {
  (void)t;
  dx[0] = x[3];
  dx[1] = x[4];
  dx[2] = x[5];
  const double r = sun_distance(x);
  if (r < kMinSunDistance) {
    const long long line = static_cast<int>(p[0]);
    sun_distance_failure(line + 1, line + 2, r);
  }
  for (int i = 0; i < 3; ++i) dx[3 + i] = ((-x[i] / r) / r) / r;
  dx[6] = 0.0;
}

void vestra::trajectory::burn_dy_literal(double t, const double* x, double* dx, const double* p) {
  if (!(p[1] >= 1.0)) {  // no profile point
    fill_nan(dx);
    return;
  }
  const int n = static_cast<int>(p[1]);
  const std::span<const double> epochs(p + 2, n);
  const std::span<const double> thrust_x(p + 2 + n, n);
  const std::span<const double> thrust_y(p + 2 + 2 * n, n);
  const std::span<const double> thrust_z(p + 2 + 3 * n, n);

  dx[0] = x[3];
  dx[1] = x[4];
  dx[2] = x[5];
  const double tx = vestra::LagInterp(epochs, thrust_x, kThrustOrder, t);
  const double ty = vestra::LagInterp(epochs, thrust_y, kThrustOrder, t);
  const double tz = vestra::LagInterp(epochs, thrust_z, kThrustOrder, t);
  burn_derivatives(t, x, dx, p, epochs.data(), n, clipped_thrust(tx, ty, tz));
}

namespace vestra::trajectory {

std::size_t burn_parameter_size(int n_points) {
  const std::size_t n = n_points > 0 ? static_cast<std::size_t>(n_points) : 0;
  return 4 * n + 3;
}

void mark_burn_table(double* p) {
  forget_table(g_memory, p);
  if (!(p[1] >= 1.0)) return;  // no profile point: nothing to mark
  const int n = static_cast<int>(p[1]);
  const double* e = p + 2;
  bool ascending = true;
  for (int k = 0; k < n && ascending; ++k) {
    if (!std::isfinite(e[k])) ascending = false;
    if (k + 1 < n && !(e[k] < e[k + 1])) ascending = false;
  }
  p[4 * n + 2] = ascending ? 1.0 : 0.0;
}

}  // namespace vestra::trajectory

namespace {

// The clipped thrust of a marked array of n >= 1 points at t.
[[gnu::always_inline]] inline BurnThrust thrust_of(double t, const double* p, int n, int& interval) {
  const double* e = p + 2;
  const double* const tables[3] = {p + 2 + n, p + 2 + 2 * n, p + 2 + 3 * n};
  double thrust[3];
  if (n == 1) {
    for (int c = 0; c < 3; ++c) thrust[c] = tables[c][0];
  } else if (n == 2) {
    for (int c = 0; c < 3; ++c) thrust[c] = linear_rule(e, tables[c], t);
  } else if (n < kThrustOrder + 1) {
    lagrange3(e, tables, n, t, thrust);
  } else if (n == kThrustOrder + 1) {
    lagrange4_paired(e, tables, t, thrust);
  } else {
    const int start = window_start_from(t, p, n, interval);
    const double* const window[3] = {tables[0] + start, tables[1] + start, tables[2] + start};
    lagrange4_paired(e + start, window, t, thrust);
  }
  return clipped_thrust(thrust[0], thrust[1], thrust[2]);
}

}  // namespace

namespace vestra::trajectory {

int burn_window_start(double t, const double* p) { return burn_window_start(t, p, memory_for(p).interval); }

int burn_window_start(double t, const double* p, int& interval) {
  if (!(p[1] >= 1.0)) return 0;
  const int n = static_cast<int>(p[1]);
  if (n <= kThrustOrder + 1) return 0;
  return window_start_from(t, p, n, interval);
}

BurnThrust burn_thrust(double t, const double* p, int& interval) {
  if (!(p[1] >= 1.0)) return BurnThrust{{kNaN, kNaN, kNaN}, kNaN, kNaN};
  return thrust_of(t, p, static_cast<int>(p[1]), interval);
}

void LowThrustDyFast(double t, const double* x, double* dx, const double* p) {
  if (!(p[1] >= 1.0)) {  // no profile point
    fill_nan(dx);
    return;
  }
  const int n = static_cast<int>(p[1]);
  const double* e = p + 2;

  dx[0] = x[3];
  dx[1] = x[4];
  dx[2] = x[5];
  BurnMemory& m = memory_for(p);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(t);
  RememberedThrust& slot = slot_of(m, bits);
  if (slot.generation != m.generation || slot.t_bits != bits) {
    slot.thrust = thrust_of(t, p, n, m.interval);
    slot.t_bits = bits;
    slot.generation = m.generation;
  }
  burn_derivatives_paired(t, x, dx, p, e, n, slot.thrust);
}

}  // namespace vestra::trajectory
