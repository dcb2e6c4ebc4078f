/*
 * Converts orbital elements to states and back, and carries either through a time of flight. Both
 * propagators leave the orbit's shape and orientation alone and change only the true anomaly,
 * found by f0dt2ft; rv02rvf wraps that step between rv2coe and coe2rv. The flag starts at 0 in the
 * conversions and becomes 1 once the output is written.
 */
#include "astro/elements.hpp"

#include <cmath>

#include "astro/constants.hpp"
#include "astro/kepler.hpp"
#include "astro/orbit_frame.hpp"

using vestra::astro::kPi;
using vestra::astro::kTwoPi;

using vestra::astro::detail::between_asymptotes;
using vestra::astro::detail::cross3;
using vestra::astro::detail::dot3;
using vestra::astro::detail::norm3;
using vestra::astro::detail::orbit_frame;
using vestra::astro::detail::OrbitFrame;
using vestra::astro::detail::reduce_0_2pi;

void coe2rv(int& flag, double* rv, const double* coe, double mu) {
  flag = 0;
  const double a = coe[0];
  const double e = coe[1];
  // For a parabola a is the periapsis distance, so p = 2a. Otherwise a = 2 and e = 0.5 give p =
  // 1.5.
  const double p = (e == 1.0) ? 2.0 * a : a * std::fabs(1.0 - e * e);
  const double si = std::sin(coe[2]);
  const double ci = std::cos(coe[2]);
  const double sO = std::sin(coe[3]);
  const double cO = std::cos(coe[3]);
  const double sw = std::sin(coe[4]);
  const double cw = std::cos(coe[4]);
  const double P[3] = {cO * cw - sO * sw * ci, cO * sw * ci + sO * cw, si * sw};
  // Q is the cross product of the orbit normal and P, in the orbit plane 90 degrees ahead of
  // periapsis.
  const double Q[3] = {-(si * cO) * (si * sw) - ci * P[1], ci * P[0] - (si * sO) * (si * sw),
                       (si * sO) * P[1] + (si * cO) * P[0]};
  const double cf = std::cos(coe[5]);
  const double sf = std::sin(coe[5]);
  const double den = 1.0 + e * cf;
  // A denominator of zero or less has no finite positive radius, so a huge one stands in.
  const double r = (den > 0.0) ? p / den : vestra::astro::kBeyondAsymptoteRadius;
  const double sq = std::sqrt(mu / p);
  for (int k = 0; k < 3; ++k) {
    rv[k] = (sf * Q[k] + cf * P[k]) * r;
    rv[3 + k] = ((cf + e) * Q[k] - sf * P[k]) * sq;
  }
  flag = 1;
}

void rv2coe(int& flag, double* coe, const double* rv, double mu) {
  flag = 0;
  const OrbitFrame o = orbit_frame(rv, mu);
  const double* ur = o.ur;
  const double* W = o.W;
  const double h = o.h;
  const double* evec = o.evec;
  const double e = norm3(evec);

  const double p = (h * h) / mu;
  const double a = (e == 1.0) ? 0.5 * p : p / std::fabs(1.0 - e * e);

  double P[3] = {0.0, 0.0, 0.0};
  // A circular orbit has no periapsis direction; P stays zero, and the branches below set omega to
  // 0.
  if (e > 0.0) {
    P[0] = evec[0] / e;
    P[1] = evec[1] / e;
    P[2] = evec[2] / e;
  }
  const double i = std::acos(W[2]);
  const double N[3] = {-W[1], W[0], 0.0};
  const double Nn = std::sqrt(W[0] * W[0] + W[1] * W[1]);

  double Omega;
  double omega;
  double f;
  if (Nn != 0.0) {
    Omega = std::atan2(W[0], -W[1]);
    double Nxur[3];
    cross3(N, ur, Nxur);
    const double u = std::atan2(dot3(W, Nxur), dot3(N, ur));
    if (e > 0.0) {
      double NxP[3];
      cross3(N, P, NxP);
      omega = std::atan2(dot3(W, NxP), dot3(N, P));
      f = u - omega;
    } else {
      omega = 0.0;
      f = u;
    }
  } else {
    // An equatorial orbit has no node, so angles start at the x axis; the sign of W[2] gives the
    // direction of motion.
    Omega = 0.0;
    if (e > 0.0) {
      omega = std::atan2(W[2] * P[1], P[0]);
      double Pxur[3];
      cross3(P, ur, Pxur);
      f = std::atan2(dot3(W, Pxur), dot3(P, ur));
    } else {
      omega = 0.0;
      f = std::atan2(ur[1] * W[2], ur[0]);
    }
  }
  Omega = reduce_0_2pi(Omega);
  omega = reduce_0_2pi(omega);
  f = std::fmod(f, kTwoPi);
  f = between_asymptotes(f, e);
  coe[0] = a;
  coe[1] = e;
  coe[2] = i;
  coe[3] = Omega;
  coe[4] = omega;
  coe[5] = f;
  flag = 1;
}

void coe02coef(int& flag, double* coef, const double* coe0, double dt, double mu) {
  for (int k = 0; k < 6; ++k) coef[k] = coe0[k];
  // The other five elements were copied first; the caller must check flag before using this one.
  coef[5] = f0dt2ft(flag, coe0[5], dt, coe0[0], coe0[1], mu, vestra::astro::kPropagatorMaxIter,
                    vestra::astro::kPropagatorTol);
}

void rv02rvf(int& flag, double* rvf, const double* rv0, double dt, double mu) {
  double coe[6];
  rv2coe(flag, coe, rv0, mu);
  // Stops at a failed step, leaving rvf unwritten.
  if (flag == 0) return;
  const double ft = f0dt2ft(flag, coe[5], dt, coe[0], coe[1], mu, vestra::astro::kPropagatorMaxIter,
                            vestra::astro::kPropagatorTol);
  if (flag == 0) return;
  coe[5] = std::fmod(ft, kTwoPi);
  coe2rv(flag, rvf, coe, mu);
}
