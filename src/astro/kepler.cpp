/*
 * Moves a position along a conic and measures the time between two positions. Both run through the
 * anomalies: true to eccentric or hyperbolic with f2E, then to mean, where time is linear; f0dt2ft
 * comes back by M2E and E2f. A parabola skips this chain and uses cubic formulas in tan(f/2), as
 * the single conversions just return its angle unchanged. The L functions subtract the longitude
 * of periapsis and reuse the same code.
 */
#include "astro/kepler.hpp"

#include <cmath>

#include "astro/constants.hpp"
#include "astro/notice.hpp"

using vestra::astro::kPi;
using vestra::astro::kTwoPi;

namespace {

// x reduced to [0, 2pi) (can give exactly 2pi for a tiny negative x).
double reduce_0_2pi(double x) {
  double r = std::fmod(x, kTwoPi);
  if (r < 0.0) r = r + kTwoPi;
  return r;
}

// x reduced to [-pi, pi].
double reduce_pi(double x) {
  double r = std::fmod(x, kTwoPi);
  if (r > kPi) r = r + (-kTwoPi);
  if (r < -kPi) r = r + kTwoPi;
  return r;
}

// The fourth-order correction shared by the elliptic and hyperbolic solvers:
// Newton, then Halley, then the cubic term.
double kepler_correction(double F, double F1, double F2, double F3) {
  // The Halley step d1 is only an estimate; it is fed back into the Taylor series of F, which
  // makes the final divisor F1 + d1*F2/2 + d1^2*F3/6.
  const double d1 = -F / (F1 - ((F / F1) * 0.5) * F2);
  return -F / (((d1 * vestra::astro::kOneSixth) * d1) * F3 + ((d1 * 0.5) * F2 + F1));
}

}  // namespace

double E2f(int& flag, double E, double e) {
  if (e < 0.0) {
    flag = 0;
    return E;
  }
  if (e < 1.0) {
    // The half-angle formula covers one turn only, so it works on En and the return adds the whole
    // turns back: E = 7 gives En = 0.717 and 2pi to add.
    const double En = reduce_pi(E);
    const double s = std::sqrt((e + 1.0) / (1.0 - e));
    const double w = std::atan(std::tan(0.5 * En) * s);
    flag = 1;
    return ((w + w) + E) - En;
  }
  if (e == 1.0) {
    flag = 1;
    return E;
  }
  // tanh stays within 1 in size, which bounds the result by the asymptotes: for e = 2, s is 1.732
  // and the limit 120 degrees.
  const double s = std::sqrt((1.0 + e) / (e - 1.0));
  const double w = std::atan(std::tanh(0.5 * E) * s);
  flag = 1;
  return w + w;
}

double E2M(int& flag, double E, double e) {
  if (e < 0.0) {
    flag = 0;
    return E;
  }
  if (e < 1.0) {
    const double En = std::fmod(E, kTwoPi);
    flag = 1;
    return ((En - e * std::sin(En)) + E) - En;
  }
  if (e == 1.0) {
    flag = 1;
    return E;
  }
  flag = 1;
  return e * std::sinh(E) - E;
}

double f2E(int& flag, double f, double e) {
  if (e < 0.0) {
    flag = 0;
    return f;
  }
  if (e < 1.0) {
    const double fn = reduce_pi(f);
    const double s = std::sqrt((1.0 - e) / (1.0 + e));
    const double w = std::atan(std::tan(0.5 * fn) * s);
    flag = 1;
    return (f - fn) + (w + w);
  }
  if (e == 1.0) {
    flag = 1;
    return f;
  }
  const double theta = std::acos(1.0 / e);
  if (f > kPi - theta || f < theta - kPi) {
    flag = 0;  // beyond the asymptotes
    return f;
  }
  // t is tanh(H/2), so the logarithm below needs |t| < 1. For e = 2 and f = 90 degrees, t = 0.577
  // and H = 1.317.
  const double t = std::tan(0.5 * f) * std::sqrt((e - 1.0) / (e + 1.0));
  if (!(std::fabs(t) < 1.0)) {
    flag = 0;  // on an asymptote (or not a number): no finite anomaly
    return f;
  }
  const double L = std::log((1.0 + t) / (1.0 - t));
  flag = 1;
  return 0.5 * L + 0.5 * L;
}

double M2E(int& flag, double M, double e, int maxIter, double tol) {
  if (e < 0.0 || maxIter < 1 || tol <= 0.0) {
    flag = 0;
    return M;
  }
  if (e == 1.0) {
    flag = 1;
    return M;
  }
  int k = 0;
  double delta = 1.0;  // the last correction when there is no iteration
  double result = 0.0;
  if (e < 1.0) {
    const double Mn = reduce_0_2pi(M);
    const double sMn = std::sin(Mn);
    // Three cases; a NaN falls to 0.
    const double sigma = sMn > 0.0 ? 1.0 : (sMn < 0.0 ? -1.0 : 0.0);
    // The start is moved from Mn towards the root, since E - Mn = e*sin(E) has the sign of
    // sin(Mn).
    double E = sigma * (vestra::astro::kKeplerStartFactor * e) + Mn;
    // A tol above 1 skips the iteration, and the starting value is returned with flag 1.
    if (tol <= 1.0) {
      do {
        const double sE = std::sin(E);
        const double cE = std::cos(E);
        const double F = E - e * sE - Mn;
        const double F1 = 1.0 - e * cE;
        const double F2 = e * sE;
        const double F3 = e * cE;
        delta = kepler_correction(F, F1, F2, F3);
        E = E + delta;
        k = k + 1;
        if (k >= maxIter) break;
      } while (std::fabs(delta) >= tol);
    }
    result = (E + M) - Mn;
  } else {
    const double q = M / e;
    // asinh(M/e), the root when the lone H term is dropped.
    double H = std::log(std::sqrt(q * q + 1.0) + q);
    if (tol <= 1.0) {
      for (;;) {
        const double F = e * std::sinh(H) - H - M;
        const double F1 = e * std::cosh(H) - 1.0;
        const double F2 = e * std::sinh(H);
        const double F3 = e * std::cosh(H);
        delta = kepler_correction(F, F1, F2, F3);
        H = H + delta;
        k = k + 1;
        if (std::fabs(delta) < tol || k >= maxIter) break;
      }
    }
    result = H;
  }
  // Running out of iterations is not failure by itself: with tol = 1e-12 a last correction of
  // 3e-12 is accepted and 6e-12 is not.
  if (k >= maxIter && std::fabs(delta) >= 5.0 * tol) {
    flag = 0;
    return M;
  }
  flag = 1;
  return result;
}

double f0dt2ft(int& flag, double f0, double dt, double a, double e, double mu, int maxIter, double tol) {
  if (e < 0.0 || a <= 0.0 || mu <= 0.0 || maxIter < 1) {
    flag = 0;
    return f0;
  }
  if (e == 1.0) {
    // Barker's equation with the periapsis distance q = a.
    if (f0 < -kPi || f0 > kPi) {
      vestra::astro::notice(vestra::astro::kParabolicAnomalyMessage, vestra::astro::kParabolicAnomalyMessageSize);
      flag = 0;
      return f0;
    }
    const double q = a;
    const double cB = (std::sqrt((mu + mu) / ((q * q) * q)) * 0.75) * dt;
    const double D0 = std::tan(0.5 * f0);
    // Barker's cubic D^3 + 3D = 2B has one real root. With f0 = 0 and cB = 2, W is 4.236, its cube
    // root 1.618, and D = 1.618 - 0.618 = 1, a true anomaly of 90 degrees.
    const double B = (D0 * D0 + 3.0) * (0.5 * D0) + cB;
    const double W = std::sqrt(B * B + 1.0) + B;
    const double T = (std::sqrt(((q * q) * q) / mu) * kTwoPi) / vestra::astro::kParabolicStepDivisor;
    double D;
    if (T > std::fabs(dt)) {
      // The same root written without a difference, as Y - 1/Y loses digits when Y is near 1.
      const double Z = std::pow(W, vestra::astro::kTwoThirds);
      D = (B * (Z + Z)) / ((Z + 1.0) * Z + 1.0);
    } else {
      const double Y = std::pow(W, vestra::astro::kOneThird);
      D = Y - 1.0 / Y;
    }
    flag = 1;
    return 2.0 * std::atan(D);
  }
  const double E0 = f2E(flag, f0, e);
  if (flag == 0) return f0;
  double M0;
  if (e < 1.0) {
    const double En = std::fmod(E0, kTwoPi);
    M0 = (E0 + (En - e * std::sin(En))) - En;
  } else {
    M0 = e * std::sinh(E0) - E0;
  }
  const double M = std::sqrt(mu / ((a * a) * a)) * dt + M0;
  const double E = M2E(flag, M, e, maxIter, tol);
  if (flag == 0) return f0;
  // On an ellipse ft keeps whole turns: two periods from f0 = 0 give about 4pi.
  const double ft = E2f(flag, E, e);
  if (flag == 0) return f0;
  flag = 1;
  return ft;
}

double f0ft2dt(int& flag, double f0, double ft, double a, double e, double mu) {
  flag = 0;
  if (f0 > ft || e < 0.0 || a <= 0.0 || mu <= 0.0) return 0.0;
  if (e >= 1.0) {
    const double limit = kPi - std::acos(1.0 / e);
    if (std::fmin(f0, ft) < -limit || ft > limit) return 0.0;
  }
  const double n = std::sqrt(mu / ((a * a) * a));
  double dt;
  if (e == 1.0) {
    const double D0 = std::tan(0.5 * f0);
    const double Dt = std::tan(0.5 * ft);
    dt = (((Dt * Dt + 3.0) * Dt - (D0 * D0 + 3.0) * D0) * vestra::astro::kSqrt2Over3) / n;
  } else {
    int flag0 = 0;
    int flagt = 0;
    const double E0 = f2E(flag0, f0, e);
    const double Et = f2E(flagt, ft, e);
    // A hyperbolic anomaly on an asymptote has no finite time of flight.
    if (flag0 == 0 || flagt == 0) return 0.0;
    double M0;
    double Mt;
    if (e < 1.0) {
      const double En0 = std::fmod(E0, kTwoPi);
      const double Ent = std::fmod(Et, kTwoPi);
      M0 = ((En0 - e * std::sin(En0)) + E0) - En0;
      Mt = ((Ent - e * std::sin(Ent)) + Et) - Ent;
    } else {
      M0 = e * std::sinh(E0) - E0;
      Mt = e * std::sinh(Et) - Et;
    }
    dt = (Mt - M0) / n;
  }
  flag = 1;
  return dt;
}

namespace {

// Eccentricity, semi-major axis (periapsis distance for a parabola) and longitude
// of periapsis of an equinoctial element array.
struct EquinoctialShape {
  double e;
  double a;
  double varpi;
};

EquinoctialShape equinoctial_shape(const double* ee) {
  const double p = ee[0];
  const double f = ee[1];
  const double g = ee[2];
  const double e = std::sqrt(g * g + f * f);
  const double a = (e == 1.0) ? 0.5 * p : p / std::fabs(1.0 - e * e);
  return {e, a, std::atan2(g, f)};
}

}  // namespace

// On failure f0dt2ft returns its own first angle, so adding varpi gives back L0 up to rounding.
// The difference L0 - varpi is not reduced; an open orbit needs it within the range f0dt2ft
// accepts.
double L0dt2Lt(int& flag, double L0, double dt, const double* ee, double mu) {
  const EquinoctialShape s = equinoctial_shape(ee);
  return f0dt2ft(flag, L0 - s.varpi, dt, s.a, s.e, mu, vestra::astro::kPropagatorMaxIter,
                 vestra::astro::kPropagatorTol) +
         s.varpi;
}

// Lt must not be below L0, so a passage through 2pi has to be written out: on an ellipse, from L0
// = 6 to 0.5 pass Lt = 6.783.
double L0Lt2dt(int& flag, double L0, double Lt, const double* ee, double mu) {
  const EquinoctialShape s = equinoctial_shape(ee);
  return f0ft2dt(flag, L0 - s.varpi, Lt - s.varpi, s.a, s.e, mu);
}
