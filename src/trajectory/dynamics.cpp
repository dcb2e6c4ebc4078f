#include "trajectory/dynamics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "model/messages.hpp"
#include "numeric/lagrange.hpp"
#include "numeric/report.hpp"
#include "trajectory/constants.hpp"

namespace {

using namespace vestra::trajectory;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

[[noreturn]] void sun_distance_failure(long long a, long long b) {
  vestra::report::fail(vestra::msg::between(vestra::msg::Error101, a, b), 1);
}

// r = sqrt((x^2 + y^2) + z^2).
inline double sun_distance(const double* x) {
  return std::sqrt((x[0] * x[0] + x[1] * x[1]) + x[2] * x[2]);
}

// The first profile interval k whose epochs straddle t:
// (e[k] - t) * (e[k+1] - t) <= 0; a product that is not a number does not count.
// -1 when no interval holds t.
inline int straddle_scan(const double* e, int n, double t) {
  for (int k = 0; k < n - 1; ++k)
    if ((e[k] - t) * (e[k + 1] - t) <= 0.0) return k;
  return -1;
}

// The same interval on a table of finite, strictly ascending epochs, found by
// bisection. The rounded differences a_k = e[k] - t keep the sign of the exact
// ones and are non-decreasing in k, and rounding a product is monotone in its
// magnitude. So:
// - t < e[0]: every a_k > 0 and the products grow with k; only k = 0 can count
//   (a product that underflows to 0).
// - t > e[n-1]: every a_k < 0 and the products shrink with k; when the last one
//   stays positive none counts, otherwise the scan decides.
// - e[0] <= t <= e[n-1]: k is the first interval with e[k+1] >= t; it must count,
//   and every earlier product is at least the one of interval k-1 (both
//   differences negative and not smaller in magnitude), so interval k-1 staying
//   positive proves that none before k counts. Otherwise the scan decides.
// - t not a number: no product counts.
inline int straddle_bisect(const double* e, int n, double t) {
  if (t < e[0]) return (e[0] - t) * (e[1] - t) <= 0.0 ? 0 : -1;
  if (t > e[n - 1]) {
    if ((e[n - 2] - t) * (e[n - 1] - t) > 0.0) return -1;
    return straddle_scan(e, n, t);
  }
  if (!(t == t)) return -1;
  const int k = static_cast<int>(std::lower_bound(e + 1, e + n, t) - e) - 1;
  if (!((e[k] - t) * (e[k + 1] - t) <= 0.0)) return straddle_scan(e, n, t);
  if (k > 0 && !((e[k - 1] - t) * (e[k] - t) > 0.0)) return straddle_scan(e, n, t);
  return k;
}

// The window rule of the interpolation for order 3 on n > 4 points, from the
// straddling interval k (-1: none).
inline int window_start(int k, int n) {
  constexpr int order = kThrustOrder;
  constexpr int m = order + 1;
  int start = k >= 0 ? k - order / 2 : -order;
  if (start == -order) start = n - m;
  if (start > n - m) start = n - m;
  if (start < 0) start = 0;
  return start;
}

// Thrust, Sun-distance test and derivatives of the burn, from the interpolated
// thrust components.
inline void burn_derivatives(double t, const double* x, double* dx, const double* p,
                             const double* epochs, int n, double tx, double ty, double tz) {
  double T = std::sqrt((tx * tx + ty * ty) + tz * tz);
  if (T > kMaxThrust) {
    tx = (tx * kMaxThrust) / T;
    ty = (ty * kMaxThrust) / T;
    tz = (tz * kMaxThrust) / T;
    T = kMaxThrust;
  }

  const double r = sun_distance(x);
  if (r < kMinSunDistance) {
    const long long line = static_cast<int>(p[0]);
    const int k = straddle_scan(epochs, n, t);
    if (k >= 0) sun_distance_failure(line + k + 1, line + k + 2);
    sun_distance_failure(line + 1, line + 2);
  }

  const double m = x[6];
  const double thrust[3] = {tx, ty, tz};
  for (int i = 0; i < 3; ++i)
    dx[3 + i] = (((thrust[i] * kNewtonToKilonewton) / m) / kAccelUnit) - (((x[i] / r) / r) / r);
  dx[6] = (((T * -kNewtonToKilonewton) / kIsp) / kG0) * kTU;
}

inline void fill_nan(double* dx) {
  for (int i = 0; i < 7; ++i) dx[i] = kNaN;
}

// The two-point rule of the interpolation.
inline double linear_rule(const double* X, const double* Y, double t) {
  return ((t - X[1]) * Y[0] - (t - X[0]) * Y[1]) / (X[0] - X[1]);
}

// The three thrust components on k points at X (k at most 4): the Lagrange
// products depend on the abscissae and t only, so they are formed once, each
// exactly as the interpolation forms it, and summed per component in the same
// order.
inline void lagrange3(const double* X, const double* const Y[3], int k, double t,
                      double out[3]) {
  double w[4];
  for (int j = 0; j < k; ++j) {
    double q = 1.0;
    for (int i = 0; i < k; ++i) {
      if (i == j) continue;
      q = q * ((t - X[i]) / (X[j] - X[i]));
    }
    w[j] = q;
  }
  for (int c = 0; c < 3; ++c) {
    double result = 0.0;
    for (int j = 0; j < k; ++j) result = result + w[j] * Y[c][j];
    out[c] = result;
  }
}

}  // namespace

void TwoBodyDy(double t, const double* x, double* dx, const double* p) {
  (void)t;
  dx[0] = x[3];
  dx[1] = x[4];
  dx[2] = x[5];
  const double r = sun_distance(x);
  if (r < kMinSunDistance) {
    const long long line = static_cast<int>(p[0]);
    sun_distance_failure(line + 1, line + 2);
  }
  for (int i = 0; i < 3; ++i) dx[3 + i] = ((-x[i] / r) / r) / r;
  dx[6] = 0.0;
}

void LowThrustDy(double t, const double* x, double* dx, const double* p) {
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
  burn_derivatives(t, x, dx, p, epochs.data(), n, tx, ty, tz);
}

namespace vestra {

std::size_t burn_parameter_size(int n_points) {
  const std::size_t n = n_points > 0 ? static_cast<std::size_t>(n_points) : 0;
  return 4 * n + 3;
}

void mark_burn_table(double* p) {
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

int burn_window_start(double t, const double* p) {
  if (!(p[1] >= 1.0)) return 0;
  const int n = static_cast<int>(p[1]);
  if (n <= kThrustOrder + 1) return 0;
  const double* e = p + 2;
  const int k = p[4 * n + 2] == 1.0 ? straddle_bisect(e, n, t) : straddle_scan(e, n, t);
  return window_start(k, n);
}

void LowThrustDyFast(double t, const double* x, double* dx, const double* p) {
  if (!(p[1] >= 1.0)) {  // no profile point
    fill_nan(dx);
    return;
  }
  const int n = static_cast<int>(p[1]);
  const double* e = p + 2;
  const double* const tables[3] = {p + 2 + n, p + 2 + 2 * n, p + 2 + 3 * n};

  dx[0] = x[3];
  dx[1] = x[4];
  dx[2] = x[5];
  double thrust[3];
  if (n == 1) {
    for (int c = 0; c < 3; ++c) thrust[c] = tables[c][0];
  } else if (n == 2) {
    for (int c = 0; c < 3; ++c) thrust[c] = linear_rule(e, tables[c], t);
  } else if (n <= kThrustOrder + 1) {
    lagrange3(e, tables, n, t, thrust);
  } else {
    const int start = burn_window_start(t, p);
    const double* const window[3] = {tables[0] + start, tables[1] + start, tables[2] + start};
    lagrange3(e + start, window, kThrustOrder + 1, t, thrust);
  }
  burn_derivatives(t, x, dx, p, e, n, thrust[0], thrust[1], thrust[2]);
}

}  // namespace vestra
