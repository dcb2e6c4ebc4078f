/*
 * Converts between equinoctial elements, classical elements and states, and moves an element set
 * through time. ee02eef does the latter by way of the classical set: ee2coe, then f0dt2ft on the
 * true anomaly, then coe2ee. In the classical set a is a magnitude, also for a hyperbola, and
 * means the periapsis distance when e is exactly 1; f0dt2ft relies on the same convention.
 */
#include "astro/equinoctial.hpp"

#include <cmath>

#include "astro/constants.hpp"
#include "astro/kepler.hpp"
#include "astro/orbit_frame.hpp"

using vestra::astro::kPi;
using vestra::astro::kTwoPi;

using vestra::astro::detail::between_asymptotes;
using vestra::astro::detail::cross3;
using vestra::astro::detail::orbit_frame;
using vestra::astro::detail::OrbitFrame;
using vestra::astro::detail::reduce_0_2pi;

void coe2ee(int& flag, double* ee, const double* coe, double mu) {
  flag = 0;
  const double a = coe[0];
  const double e = coe[1];
  const double i = coe[2];
  if (mu <= 0.0 || a < 0.0 || e < 0.0 || i < 0.0 || i > kPi || e * std::cos(coe[5]) < -1.0) return;
  double p = a * std::fabs(1.0 - e * e);
  // The general formula gives 0 at e = 1, so the parabola takes p = 2a from its periapsis distance
  // a.
  if (e == 1.0) p = a + a;
  const double u = coe[4] + coe[3];
  const double t = std::tan(0.5 * i);
  ee[0] = p;
  ee[1] = std::cos(u) * e;
  ee[2] = std::sin(u) * e;
  ee[3] = std::cos(coe[3]) * t;
  ee[4] = std::sin(coe[3]) * t;
  ee[5] = reduce_0_2pi(u + coe[5]);
  flag = 1;
}

void ee2coe(int& flag, double* coe, const double* ee, double mu) {
  flag = 0;
  const double p = ee[0];
  if (mu <= 0.0 || p <= 0.0) return;
  const double f = ee[1];
  const double g = ee[2];
  const double h = ee[3];
  const double k = ee[4];
  const double L = ee[5];
  const double e = std::sqrt(g * g + f * f);
  const double a = (e == 1.0) ? 0.5 * p : p / std::fabs(1.0 - e * e);
  const double t = std::sqrt(k * k + h * h);
  const double i = 2.0 * std::atan(t);
  double Omega;
  double omega;
  double ftrue;
  if (t > 0.0) {
    Omega = std::atan2(k, h);
    const double u = L - Omega;
    if (e > 0.0) {
      // The difference of the angles of (f, g) and (h, k), found in one atan2 call: the arguments
      // are e*t*sin(omega) and e*t*cos(omega).
      omega = std::atan2(g * h - f * k, g * k + f * h);
      ftrue = u - omega;
    } else {
      omega = 0.0;
      ftrue = u;
    }
  } else {
    // With no inclination the node is undefined; Omega is set to 0 and omega carries the whole
    // longitude of periapsis.
    Omega = 0.0;
    if (e > 0.0) {
      omega = std::atan2(g, f);
      ftrue = L - omega;
    } else {
      omega = 0.0;
      ftrue = L;
    }
  }
  Omega = reduce_0_2pi(Omega);
  omega = reduce_0_2pi(omega);
  ftrue = reduce_0_2pi(ftrue);
  // The reduction leaves f in [0, 2pi), but an inbound hyperbolic leg needs a negative angle: for
  // e = 2 the asymptotes lie at 120 degrees either side, and 300 becomes -60.
  ftrue = between_asymptotes(ftrue, e);
  coe[0] = a;
  coe[1] = e;
  coe[2] = i;
  coe[3] = Omega;
  coe[4] = omega;
  coe[5] = ftrue;
  flag = 1;
}

void ee2rv(int& flag, double* rv, const double* ee, double mu) {
  flag = 0;
  const double p = ee[0];
  if (mu <= 0.0 || p <= 0.0) return;
  const double f = ee[1];
  const double g = ee[2];
  const double h = ee[3];
  const double k = ee[4];
  const double sL = std::sin(ee[5]);
  const double cL = std::cos(ee[5]);
  const double w = g * sL + (f * cL + 1.0);
  const double q = std::sqrt(p / mu);
  // Equals p / w, because q * q * mu is p.
  const double r = ((q / w) * q) * mu;
  const double s2 = (1.0 + h * h) + k * k;
  const double alpha2 = h * h - k * k;
  const double hk2 = (h + h) * k;
  rv[0] = (r / s2) * ((cL + alpha2 * cL) + hk2 * sL);
  rv[1] = (r / s2) * ((sL - alpha2 * sL) + hk2 * cL);
  rv[2] = (h * sL - k * cL) * ((r + r) / s2);
  const double m = (1.0 / q) / s2;
  rv[3] = -m * (g * alpha2 + ((((alpha2 * sL + sL) - hk2 * cL) + g) - f * hk2));
  rv[4] = -m * ((alpha2 * f + hk2 * g) + (((hk2 * sL + alpha2 * cL) - cL) - f));
  rv[5] = (2.0 * m) * ((k * g + f * h) + (h * cL + k * sL));
  flag = 1;
}

void rv2ee(int& flag, double* ee, const double* rv, double mu) {
  flag = 0;
  if (mu <= 0.0) return;
  const OrbitFrame o = orbit_frame(rv, mu);
  const double* ur = o.ur;
  const double* W = o.W;
  const double hm = o.h;
  const double* evec = o.evec;
  ee[0] = (hm * hm) / mu;
  const double d = 1.0 + W[2];
  if (d <= 0.0) return;  // retrograde equatorial: no equinoctial elements
  double cv[3];
  cross3(W, evec, cv);
  ee[1] = (evec[0] + cv[1]) / d;
  ee[2] = (evec[1] - cv[0]) / d;
  ee[3] = -W[1] / d;
  ee[4] = W[0] / d;
  const double m = hm / mu;
  // m*v - cv equals W x ur, so this repeats the pattern of ee[1] and ee[2] with ur in place of
  // evec. L needs no periapsis and stays defined at zero eccentricity.
  const double L = std::atan2(ur[1] - (m * rv[3] - cv[0]), (rv[4] * m - cv[1]) + ur[0]);
  ee[5] = reduce_0_2pi(L);
  flag = 1;
}

void ee02eef(int& flag, double* eef, const double* ee0, double dt, double mu) {
  double coe[6];
  ee2coe(flag, coe, ee0, mu);
  if (flag == 0) return;
  coe[5] = f0dt2ft(flag, coe[5], dt, coe[0], coe[1], mu, vestra::astro::kPropagatorMaxIter,
                   vestra::astro::kPropagatorTol);
  if (flag == 0) return;
  coe[5] = std::fmod(coe[5], kTwoPi);
  coe2ee(flag, eef, coe, mu);
}
