#pragma once
// The interpolation of a burn's thrust at one epoch, one state at a time: the
// two-point rule, the Lagrange rule on up to four points (the products of a
// point's quotients in the order of the other points, each component summed
// from 0.0 in the order of the points), and the clip to 0.6 N in the same
// direction with the mass flow it costs. The four-lane kernel forms the same
// expressions on four states at once (lane_interpolation.hpp); both give the
// bits of the literal interpolation.
//
// Internal to the burn dynamics: everything here has internal linkage.

#include <cmath>

#include "trajectory/constants.hpp"
#include "trajectory/dynamics.hpp"

namespace vestra::trajectory::interpolation {
namespace {

// A pair of doubles in one SSE2 register: each lane is rounded exactly as the
// scalar operation rounds it, so every value formed with pairs is the one the
// scalar expression gives; the pairs only halve the number of divisions issued.
typedef double Pair __attribute__((vector_size(16)));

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

// lagrange3 on a window of four points, its twelve quotients
// (t - X[i]) / (X[j] - X[i]) formed in pairs: w01 = {w0, w1} and w23 = {w2, w3}
// are each the product of three pairs taken in the order of i, and the x and y
// components are summed in one pair.
inline void lagrange4_paired(const double* X, const double* const Y[3], double t, double out[3]) {
  const Pair tt = {t, t};
  const Pair x01 = {X[0], X[1]};
  const Pair x23 = {X[2], X[3]};
  const Pair a = (tt - Pair{X[1], X[0]}) / (x01 - Pair{X[1], X[0]});
  const Pair b = (tt - Pair{X[2], X[2]}) / (x01 - Pair{X[2], X[2]});
  const Pair c = (tt - Pair{X[3], X[3]}) / (x01 - Pair{X[3], X[3]});
  const Pair d = (tt - Pair{X[0], X[0]}) / (x23 - Pair{X[0], X[0]});
  const Pair e = (tt - Pair{X[1], X[1]}) / (x23 - Pair{X[1], X[1]});
  const Pair f = (tt - Pair{X[3], X[2]}) / (x23 - Pair{X[3], X[2]});
  const Pair w01 = (a * b) * c;
  const Pair w23 = (d * e) * f;
  const double w[4] = {w01[0], w01[1], w23[0], w23[1]};

  Pair xy = {0.0, 0.0};
  double z = 0.0;
  for (int j = 0; j < 4; ++j) {
    xy = xy + Pair{w[j], w[j]} * Pair{Y[0][j], Y[1][j]};
    z = z + w[j] * Y[2][j];
  }
  out[0] = xy[0];
  out[1] = xy[1];
  out[2] = z;
}

// The thrust of the burn from the interpolated components: clipped to 0.6 N in
// the same direction, its magnitude, and the mass flow it costs. Depends on the
// epoch and the table alone.
inline BurnThrust clipped_thrust(double tx, double ty, double tz) {
  BurnThrust b;
  double T = std::sqrt((tx * tx + ty * ty) + tz * tz);
  if (T > kMaxThrust) {
    tx = (tx * kMaxThrust) / T;
    ty = (ty * kMaxThrust) / T;
    tz = (tz * kMaxThrust) / T;
    T = kMaxThrust;
  }
  b.c[0] = tx;
  b.c[1] = ty;
  b.c[2] = tz;
  b.T = T;
  b.mass_flow = (((T * -kNewtonToKilonewton) / kIsp) / kG0) * kTU;
  return b;
}

}  // namespace
}  // namespace vestra::trajectory::interpolation
