#pragma once
// The step-size control of the RKF7(8) driver, once for every state layout.
//
// The one-state driver (RK::RKF78) keeps its state and stage rows in plain
// arrays, the side-by-side integration keeps four of them as structure of
// arrays; both take every decision on the step through the functions below.
// Where a rule reads the state, row 0 of K or the absolute tolerances, it reads
// them through callables of the component index k, so each caller hands in its
// own layout: y(k), k0(k), abserr(k), q(k).
//
// Each expression is the driver's own, operation for operation and in its order:
// the step sequence, and so every integrated state, depends on its bits.

#include <cfloat>
#include <cmath>

namespace RK::step_control {

inline constexpr double kCoincidence = 1e-14;                   // |t - tout| below it: nothing to integrate
inline constexpr double kMinRelerr = 1.4440892098500627e-15;    // 2 * eps + 1e-15
inline constexpr double kU26 = 5.773159728050814e-15;           // 26 * eps: smallest relative step
inline constexpr double kErrorExponent = 0.125;                 // step factor 0.9 / esttol^0.125
inline constexpr double kShrinkLimit = 43046721.0;              // 9^8: at or above it the factor is 0.1
inline constexpr double kGrowthThreshold = 2.5657845139503485e-08;  // (0.9/8)^8: at or below it 5.0
inline constexpr double kSafety = 0.9;
inline constexpr double kMinFactor = 0.1;
inline constexpr double kMaxFactor = 5.0;

// The evaluation counter: 1 for f(t, y) at a start, 8 per step attempt, 1 per
// accepted step that the interval mode goes on from. It is compared with the
// bound only at the head of a step.
inline constexpr long long kStartEvaluations = 1;
inline constexpr long long kAttemptEvaluations = 8;
inline constexpr long long kStepEvaluations = 1;

// Max, Min and CopySign of numeric/helpers.hpp (the same comparisons), inline
// where the step control runs once per step.
inline double max_of(double a, double b) { return a > b ? a : b; }
inline double min_of(double a, double b) { return a < b ? a : b; }
inline double copy_sign(double a, double b) {
  if (b < 0.0) return a < 0.0 ? a : -a;
  return a > 0.0 ? a : -a;
}

// ---- the start ----

// pow(h, 8.0) * a > tol, the initial step's test of a component, decided
// without pow where the outcome is certain.
//
// q = ((h * h)^2)^2 * a differs from P = pow(h, 8.0) * a by a factor within
// 1 +- 11u (u = 2^-53) while every value involved is a normal number: the
// three squarings put at most (1 + u)^7 - 1 < 7.01u on h^8, pow at most one
// ulp (2u; glibc's is within 0.52 ulp), and each of the two products with a one
// rounding of u. So q above tol (1 + 2^-32), or below tol (1 - 2^-32), each
// bound computed with one more rounding of u, puts P on the same side of tol,
// with room to spare. A row value of zero (the mass of a coast) never exceeds
// a tolerance that is not negative: pow(h, 8.0) * 0 is 0, or not a number when
// h is infinite or not a number. Near the threshold, and where a value could
// leave the normal range (h^8, q or tol outside [2 DBL_MIN, DBL_MAX / 2]:
// underflow, overflow, zero, infinities, not a number), the test is made with
// pow as written.
inline bool estimate_exceeds(double h, double a, double tol) {
  constexpr double kLow = 2.0 * DBL_MIN;
  constexpr double kHigh = DBL_MAX / 2.0;
  constexpr double kMargin = 0x1p-32;
  if (a == 0.0 && tol >= 0.0) return false;
  const double h2 = h * h;
  const double h4 = h2 * h2;
  const double h8 = h4 * h4;
  const double q = h8 * a;
  if (h8 >= kLow && h8 <= kHigh && q >= kLow && q <= kHigh && tol >= kLow && tol <= kHigh) {
    if (q > tol * (1.0 + kMargin)) return true;
    if (q < tol * (1.0 - kMargin)) return false;
  }
  return std::pow(h, 8.0) * a > tol;
}

// The first step from (t, y) toward tout, row 0 of K holding f(t, y); with n
// components, relative tolerance relerr and absolute tolerances abserr(k).
// Starting from |dt|, each component whose tolerance is positive and whose
// estimate |h|^8 |K0| exceeds it sets h = (tol / |K0|)^(1/8). When the last
// component's tolerance is not positive (a zero, or not a number), h is 0.
// Then h is at least u26 max(|dt|, |t|), and takes the sign of dt.
template <class State, class Row0, class AbsErr>
inline double initial_step(double t, double tout, int n, double relerr, AbsErr abserr, State y,
                           Row0 k0) {
  const double dt = tout - t;
  double h = std::fabs(dt);
  double tol = 0.0;
  for (int k = 0; k < n; ++k) {
    tol = max_of(std::fabs(y(k)) * relerr, abserr(k));
    if (tol > 0.0 && estimate_exceeds(h, std::fabs(k0(k)), tol))
      h = std::pow(tol / std::fabs(k0(k)), kErrorExponent);
  }
  if (!(tol > 0.0)) h = 0.0;
  h = max_of(h, kU26 * max_of(std::fabs(dt), std::fabs(t)));
  return copy_sign(h, dt);
}

// True when tout is too close to t for a step: the driver then takes one Euler
// step of length tout - t.
inline bool one_euler_step(double t, double tout) {
  const double dt = tout - t;
  return std::fabs(dt) <= kU26 * std::fabs(t);
}

// The error scale 2 / relerr: esttol is the largest quotient times |h| times it.
inline double error_scale(double relerr) { return 2.0 / relerr; }

// ---- the head of a step ----

// The step from t toward tout. When twice |h| reaches past tout: h = dt if |h|
// reaches tout, and the result is true (this step ends at tout, the output
// step); otherwise h = dt / 2, looking ahead to two steps to tout.
inline bool look_ahead(double t, double tout, double& h) {
  const double dt = tout - t;
  if (2.0 * std::fabs(h) > std::fabs(dt)) {
    if (std::fabs(h) >= std::fabs(dt)) {
      h = dt;
      return true;
    }
    h = 0.5 * dt;
  }
  return false;
}

// True when the evaluation counter is past its bound: no further step.
inline bool evaluations_exhausted(long long nfe, long long maxnfe) { return nfe > maxnfe; }

// The smallest step at t: a shrunk step must stay above it, a grown one is at
// least it.
inline double min_step(double t) { return kU26 * std::fabs(t); }

// ---- after an attempt ----

// Component quotient q taken into the largest so far. A quotient that is not a
// number replaces it (and so does each later one that is not a number), so
// the estimate becomes not a number.
inline double larger_quotient(double largest, double q) {
  return std::isnan(q) ? q : (q > largest ? q : largest);
}

// The largest of the error quotients q(0) .. q(n-1), from 0.0 in component
// order; not a number when one of them is (see larger_quotient).
template <class Quotient>
inline double largest_quotient(int n, Quotient q) {
  double largest = 0.0;
  for (int k = 0; k < n; ++k) largest = larger_quotient(largest, q(k));
  return largest;
}

// The same scan for a caller that leaves the integration at a quotient that is
// not a number: false at the first one (largest is then not written); true
// otherwise, with the largest quotient in largest.
template <class Quotient>
inline bool largest_quotient_of_numbers(int n, Quotient q, double& largest) {
  double l = 0.0;
  for (int k = 0; k < n; ++k) {
    const double v = q(k);
    if (std::isnan(v)) return false;
    l = larger_quotient(l, v);
  }
  largest = l;
  return true;
}

// The error estimate of a step of length h from its largest quotient.
inline double error_estimate(double largest, double h, double scale) {
  return largest * std::fabs(h) * scale;
}

// The step is accepted at an estimate of 1 or less; an estimate that is not a
// number is not accepted.
inline bool accepted(double esttol) { return esttol <= 1.0; }

// ---- rejection ----

// 0.1 from the shrink limit on, 0.9 / esttol^(1/8) below it.
inline double shrink_factor(double esttol) {
  return esttol >= kShrinkLimit ? kMinFactor : kSafety / std::pow(esttol, kErrorExponent);
}

// h shrunk after a rejected attempt. False when the new step is not above
// hmin, or not a number: the integration cannot go on.
inline bool shrink(double& h, double esttol, double hmin) {
  h = shrink_factor(esttol) * h;
  return std::fabs(h) > hmin;
}

// ---- acceptance ----

// 5.0 up to the growth threshold, 0.9 / esttol^(1/8) above it (up to about
// 8); at most 1 when an attempt of this step was rejected.
inline double growth_factor(double esttol, bool hfailed) {
  double s = esttol <= kGrowthThreshold ? kMaxFactor : kSafety / std::pow(esttol, kErrorExponent);
  if (hfailed) s = min_of(1.0, s);
  return s;
}

// The step after an accepted step h: |h| grown, at least hmin, with the sign
// of h.
inline double next_step(double h, double esttol, double hmin, bool hfailed) {
  return copy_sign(max_of(hmin, std::fabs(h) * growth_factor(esttol, hfailed)), h);
}

}  // namespace RK::step_control
