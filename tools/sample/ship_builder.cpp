/*
 * Builds a ship's solution lines and finds burns that bring it to a given state. A burn list
 * becomes an arc record in make_arc, integrate_from runs it through trajectory::integrate_arc, and
 * target_arc repeats that for trial corrections until the end state meets the target. ShipBuilder
 * turns burns and event states into lines and keeps the last written state, from which the next
 * arc is meant to start. launch sets that state, so it comes before the first add_event.
 */
#include "ship_builder.hpp"

#include <cmath>
#include <cstdio>

#include "trajectory/reintegration.hpp"

namespace vestra::sample {

namespace {

inline constexpr double kPi = 3.141592653589793;

// Residual scaling: a velocity error of 1e-6 km/s weighs like 1 km.
inline constexpr double kVelocityWeight = 1e6;  // s
// Newton ends when the end state is this close to the target.
inline constexpr double kPositionTolerance = 2.0;   // km
// With the weight above, 2e-6 km/s counts as 2 km, the same as the position tolerance.
inline constexpr double kVelocityTolerance = 2e-6;  // km/s
// Finite-difference step of the bump vectors.
inline constexpr double kThrustStep = 0.01;  // N
inline constexpr int kMaxIterations = 14;

double bump(double t, double start, double width) {
  if (t <= start || t >= start + width) return 0.0;
  const double s = std::sin(kPi * (t - start) / width);
  return s * s;
}

// Solves A x = b (6 x 6) by Gaussian elimination with partial pivoting.
bool solve6(std::array<std::array<double, 6>, 6> A, std::array<double, 6> b, std::array<double, 6>& x) {
  for (int col = 0; col < 6; ++col) {
    int piv = col;
    for (int row = col + 1; row < 6; ++row) {
      if (std::fabs(A[row][col]) > std::fabs(A[piv][col])) piv = row;
    }
    // Written as a negation so that a NaN pivot is refused as well as a zero one.
    if (!(std::fabs(A[piv][col]) > 0.0)) return false;
    std::swap(A[col], A[piv]);
    std::swap(b[col], b[piv]);
    for (int row = col + 1; row < 6; ++row) {
      const double f = A[row][col] / A[col][col];
      for (int k = col; k < 6; ++k) A[row][k] -= f * A[col][k];
      b[row] -= f * b[col];
    }
  }
  // Back substitution runs from the last row up, since each row needs the x values after it.
  for (int row = 5; row >= 0; --row) {
    double s = b[row];
    for (int k = row + 1; k < 6; ++k) s -= A[row][k] * x[k];
    x[row] = s / A[row][row];
  }
  return true;
}

std::array<double, 6> residual(const StateStruct& s, const RV& target) {
  std::array<double, 6> r{};
  for (int k = 0; k < 3; ++k) {
    r[k] = s.r[k] - target.r[k];
    r[3 + k] = (s.v[k] - target.v[k]) * kVelocityWeight;
  }
  return r;
}

bool converged(const StateStruct& s, const RV& target) {
  Vec3 dr{};
  Vec3 dv{};
  for (int k = 0; k < 3; ++k) {
    dr[k] = s.r[k] - target.r[k];
    dv[k] = s.v[k] - target.v[k];
  }
  return norm(dr) < kPositionTolerance && norm(dv) < kVelocityTolerance;
}

}  // namespace

// Event lines carry ten fields and thrust lines six, leaving out velocity and mass.
std::string format_line(const SolutionLine& l) {
  char buf[512];
  if (l.event_id == -1) {
    std::snprintf(buf, sizeof buf, "%d -1 %.17g %.17g %.17g %.17g", l.ship, l.epoch, l.a[0], l.a[1], l.a[2]);
  } else {
    std::snprintf(buf, sizeof buf, "%d %d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g", l.ship, l.event_id,
                  l.epoch, l.a[0], l.a[1], l.a[2], l.b[0], l.b[1], l.b[2], l.mass);
  }
  return buf;
}

// From 100 lasting 2.5 days this gives 100, 101, 102 and 102.5. A remainder of 1e-6 day or less is
// dropped, so no near-duplicate epoch follows the last whole day.
std::vector<double> burn_epochs(double start, double duration) {
  std::vector<double> epochs;
  const int whole = static_cast<int>(std::floor(duration));
  for (int k = 0; k <= whole; ++k) epochs.push_back(start + static_cast<double>(k));
  if (duration - static_cast<double>(whole) > 1e-6) epochs.push_back(start + duration);
  return epochs;
}

BurningArc make_arc(const StateStruct& start, const std::vector<Burn>& burns, double end_epoch) {
  BurningArc arc;
  arc.state_start = start;
  arc.state_start.line = 0;
  for (const Burn& burn : burns) {
    arc.thrust_lines.push_back(burn.front().epoch, {0.0, 0.0, 0.0});
    for (const ProfilePoint& p : burn) arc.thrust_lines.push_back(p.epoch, {p.thrust[0], p.thrust[1], p.thrust[2]});
    arc.thrust_lines.push_back(burn.back().epoch, {0.0, 0.0, 0.0});
  }
  const int n = static_cast<int>(arc.thrust_lines.size());
  if (n > 0) {
    arc.first_thrust_line = 1;
    arc.last_thrust_line = n;
  }
  arc.state_end.line = n + 1;
  arc.state_end.epoch = end_epoch;
  return arc;
}

StateStruct integrate_from(const StateStruct& start, const std::vector<Burn>& burns, double end_epoch) {
  const BurningArc arc = make_arc(start, burns, end_epoch);
  double out[7];
  if (!trajectory::integrate_arc(arc, out)) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "the integration from MJD %.6f to MJD %.6f did not reach its end", start.epoch,
                  end_epoch);
    throw GenerationError{buf};
  }
  StateStruct s;
  s.epoch = end_epoch;
  for (int k = 0; k < 3; ++k) {
    s.r[k] = out[k];
    s.v[k] = out[3 + k];
  }
  s.mass = out[6];
  return s;
}

double peak_thrust(const std::vector<Burn>& burns) {
  double peak = 0.0;
  for (const Burn& burn : burns) {
    for (const ProfilePoint& p : burn) peak = std::fmax(peak, norm(p.thrust));
  }
  return peak;
}

// The thrust is linear in c: c[0..2] scales the first bump and c[3..5] the second. base must hold
// an entry for each epoch.
Burn CorrectionBurn::with(const std::array<double, 6>& c) const {
  Burn burn(epochs.size());
  for (std::size_t k = 0; k < epochs.size(); ++k) {
    const double t = epochs[k];
    const double fa = bump(t, a_start, a_width);
    const double fb = bump(t, b_start, b_width);
    burn[k].epoch = t;
    for (int j = 0; j < 3; ++j) burn[k].thrust[j] = base[k][j] + fa * c[j] + fb * c[3 + j];
  }
  return burn;
}

TargetResult target_arc(const StateStruct& start, const std::vector<Burn>& pre, const CorrectionBurn& corr,
                        double end_epoch, const RV& target, double thrust_limit) {
  TargetResult result;
  // The state where the correction burn starts, integrated as in the whole arc.
  StateStruct sub_start = start;
  // The part before the correction burn does not depend on c, so it is integrated once here and
  // not in every trial.
  if (!pre.empty() || corr.epochs.front() > start.epoch) {
    sub_start = integrate_from(start, pre, corr.epochs.front());
    ++result.integrations;
  }
  auto evaluate = [&](const std::array<double, 6>& c) {
    ++result.integrations;
    return integrate_from(sub_start, {corr.with(c)}, end_epoch);
  };

  std::array<double, 6> c{};
  StateStruct end = evaluate(c);
  std::array<std::array<double, 6>, 6> J{};
  bool have_jacobian = false;
  for (int it = 0; it < kMaxIterations && !converged(end, target); ++it) {
    const std::array<double, 6> r0 = residual(end, target);
    // A fresh Jacobian costs six integrations, so it is built at iterations 0, 3 and 7 and reused
    // in between.
    if (!have_jacobian || it == 3 || it == 7) {
      for (int i = 0; i < 6; ++i) {
        std::array<double, 6> ci = c;
        ci[i] += kThrustStep;
        // Probes are tested against 0.6 N rather than thrust_limit, so with a lower limit a probe
        // may exceed it.
        if (peak_thrust({corr.with(ci)}) > 0.6) return result;
        const std::array<double, 6> ri = residual(evaluate(ci), target);
        for (int k = 0; k < 6; ++k) J[k][i] = (ri[k] - r0[k]) / kThrustStep;
      }
      have_jacobian = true;
    }
    std::array<double, 6> minus_r{};
    for (int k = 0; k < 6; ++k) minus_r[k] = -r0[k];
    std::array<double, 6> dc{};
    if (!solve6(J, minus_r, dc)) return result;
    for (int k = 0; k < 6; ++k) c[k] += dc[k];
    // The Newton step is taken whole; one that passes the limit ends the search instead of being
    // shortened.
    if (!(peak_thrust({corr.with(c)}) <= thrust_limit)) return result;
    end = evaluate(c);
  }
  // The loop also ends when its iterations run out, so convergence is tested again.
  if (!converged(end, target)) return result;

  std::vector<Burn> burns = pre;
  burns.push_back(corr.with(c));
  // arrival comes from the whole arc, because the event line written from it must match an
  // integration from start.
  result.arrival = integrate_from(start, burns, end_epoch);
  ++result.integrations;
  // The whole arc and the arc from the correction burn differ only by rounding.
  if (!(norm(rv_of(result.arrival).r - target.r) < 20.0 && norm(rv_of(result.arrival).v - target.v) < 2e-5)) {
    // The bounds, 20 km and 2e-5 km/s, are ten times the Newton tolerances.
    return result;
  }
  result.c = c;
  result.peak = peak_thrust({corr.with(c)});
  result.ok = true;
  return result;
}

StateStruct make_state(double epoch, const Vec3& r, const Vec3& v, double mass) {
  StateStruct s;
  s.epoch = epoch;
  for (int k = 0; k < 3; ++k) {
    s.r[k] = r[k];
    s.v[k] = v[k];
  }
  s.mass = mass;
  return s;
}

RV rv_of(const StateStruct& s) {
  RV rv;
  for (int k = 0; k < 3; ++k) {
    rv.r[k] = s.r[k];
    rv.v[k] = s.v[k];
  }
  return rv;
}

// Both lines share epoch, position and mass; vinf changes the velocity alone.
void ShipBuilder::launch(double mjd, const Vec3& vinf, double mass) {
  const RV earth = body_state(0, mjd);
  lines_.push_back({id_, 0, mjd, earth.r, earth.v, mass});
  lines_.push_back({id_, 0, mjd, earth.r, earth.v + vinf, mass});
  now_ = make_state(mjd, earth.r, earth.v + vinf, mass);
}

void ShipBuilder::add_event(const std::vector<Burn>& burns, int event_id, const StateStruct& first,
                            const StateStruct& second) {
  // Checked before anything is appended, so a throw leaves the builder unchanged. The two epochs
  // must be exactly equal.
  if (!(first.epoch > now_.epoch) || first.epoch != second.epoch) {
    throw GenerationError{"an event is not later than the one before it"};
  }
  // Same line order as in make_arc, so the written arc matches the integrated one. Points at 100,
  // 101 and 102.5 add five lines and 2.5 thrust days.
  for (const Burn& burn : burns) {
    lines_.push_back({id_, -1, burn.front().epoch, {0.0, 0.0, 0.0}, {}, 0.0});
    for (const ProfilePoint& p : burn) lines_.push_back({id_, -1, p.epoch, p.thrust, {}, 0.0});
    lines_.push_back({id_, -1, burn.back().epoch, {0.0, 0.0, 0.0}, {}, 0.0});
    thrust_lines_ += static_cast<int>(burn.size()) + 2;
    thrust_days_ += burn.back().epoch - burn.front().epoch;
  }
  lines_.push_back({id_, event_id, first.epoch, rv_of(first).r, rv_of(first).v, first.mass});
  lines_.push_back({id_, event_id, second.epoch, rv_of(second).r, rv_of(second).v, second.mass});
  // The next arc starts from the second line, which holds any change of velocity or mass made at
  // the event.
  now_ = second;
}

}  // namespace vestra::sample
