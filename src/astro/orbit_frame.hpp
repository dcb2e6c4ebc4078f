#pragma once
// What the state-to-elements conversions share: three-vector products, the
// reduction of an angle to [0, 2pi), the orbit frame of a state and the
// limit of a hyperbolic anomaly. Internal to the astrodynamics core.

#include <cmath>

#include "astro/constants.hpp"

namespace vestra::astro::detail {

// Sums x, then y, then z.
inline double norm3(const double* x) { return std::sqrt((x[0] * x[0] + x[1] * x[1]) + x[2] * x[2]); }
inline double dot3(const double* x, const double* y) { return (x[0] * y[0] + x[1] * y[1]) + x[2] * y[2]; }
inline void cross3(const double* x, const double* y, double* out) {
  out[0] = x[1] * y[2] - x[2] * y[1];
  out[1] = x[2] * y[0] - x[0] * y[2];
  out[2] = x[0] * y[1] - x[1] * y[0];
}

inline double reduce_0_2pi(double x) {
  double r = std::fmod(x, kTwoPi);
  if (r < 0.0) r = r + kTwoPi;
  return r;
}

// A state seen in its orbit: distance, speed, their unit vectors, the unit
// orbit normal, the angular momentum and the eccentricity vector.
struct OrbitFrame {
  double r;
  double v;
  double ur[3];
  double uv[3];
  double W[3];
  double h;
  double evec[3];
};

inline OrbitFrame orbit_frame(const double* rv, double mu) {
  OrbitFrame o;
  o.r = norm3(rv);
  o.v = norm3(rv + 3);
  for (int k = 0; k < 3; ++k) o.ur[k] = rv[k] / o.r;
  for (int k = 0; k < 3; ++k) o.uv[k] = rv[3 + k] / o.v;
  double hu[3];
  cross3(o.ur, o.uv, hu);
  const double hn = norm3(hu);
  for (int k = 0; k < 3; ++k) o.W[k] = hu[k] / hn;
  o.h = (o.r * o.v) * hn;
  const double q = (o.v * o.h) / mu;
  double uvW[3];
  cross3(o.uv, o.W, uvW);
  for (int k = 0; k < 3; ++k) o.evec[k] = q * uvW[k] - o.ur[k];
  return o;
}

// Keeps a hyperbolic true anomaly f (e >= 1) between the asymptote directions.
inline double between_asymptotes(double f, double e) {
  if (e >= 1.0) {
    const double theta = std::acos(1.0 / e);
    if (f > kPi - theta) {
      f = f - kTwoPi;
    } else if (f < theta - kPi) {
      f = f + kTwoPi;
    }
  }
  return f;
}

}  // namespace vestra::astro::detail
