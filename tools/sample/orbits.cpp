/*
 * Answers the generator's questions about motion round the Sun: where a body is, where a coasting
 * ship ends up, which transfer joins two positions, and which catalogue row reproduces a state.
 * Propagation and element conversion go through the project's array-based routines, so states are
 * unpacked to six doubles and packed again around those calls. The Lambert solver instead bisects
 * its own time equation, built on the Stumpff functions. The functions here keep no state of their
 * own.
 */
#include "orbits.hpp"

#include <cmath>

#include "astro/elements.hpp"
#include "astro/ephemeris.hpp"
#include "astro/kepler.hpp"
#include "legacy/asteroid_table.hpp"

namespace vestra::sample {

namespace {

void to_array(const RV& s, double* rv) {
  for (int k = 0; k < 3; ++k) {
    rv[k] = s.r[k];
    rv[3 + k] = s.v[k];
  }
}

RV from_array(const double* rv) {
  RV s;
  for (int k = 0; k < 3; ++k) {
    s.r[k] = rv[k];
    s.v[k] = rv[3 + k];
  }
  return s;
}

// Stumpff functions.
double stumpff_c(double z) {
  // Near z = 0 the closed forms cancel towards 0/0, so the first two series terms take over;
  // positive z is an ellipse, negative z a hyperbola.
  if (z > 1e-8) return (1.0 - std::cos(std::sqrt(z))) / z;
  if (z < -1e-8) return (std::cosh(std::sqrt(-z)) - 1.0) / (-z);
  return 0.5 - z / 24.0;
}

double stumpff_s(double z) {
  if (z > 1e-8) {
    const double s = std::sqrt(z);
    return (s - std::sin(s)) / (s * s * s);
  }
  if (z < -1e-8) {
    const double s = std::sqrt(-z);
    return (std::sinh(s) - s) / (s * s * s);
  }
  return 1.0 / 6.0 - z / 120.0;
}

}  // namespace

RV body_state(int id, double mjd) {
  int flag = 0;
  double rv[6];
  getrv_stats_asteroids(flag, rv, id, mjd);
  return from_array(rv);
}

RV kepler(const RV& s, double dt) {
  if (dt == 0.0) return s;
  double rv0[6];
  double rv[6];
  to_array(s, rv0);
  int flag = 0;
  rv02rvf(flag, rv, rv0, dt, kMuSun);
  return from_array(rv);
}

double earth_period_days() {
  const double a = vestra::astro::kEarthElements[0];
  const double n = std::sqrt(kMuSun / ((a * a) * a));
  return (kTwoPi / n) / kDay;
}

double perihelion(const RV& s) {
  double rv[6];
  double coe[6];
  to_array(s, rv);
  int flag = 0;
  rv2coe(flag, coe, rv, kMuSun);
  return coe[0] * (1.0 - coe[1]);
}

bool lambert(const Vec3& r1, const Vec3& r2, double tof, Vec3& v1, Vec3& v2) {
  const double n1 = norm(r1);
  const double n2 = norm(r2);
  double c = dot(r1, r2) / (n1 * n2);
  c = std::fmax(-1.0, std::fmin(1.0, c));
  double dtheta = std::acos(c);
  // acos gives at most half a turn. With r1 along +x and r2 along -y the cross product points
  // down, so the prograde angle is 270 degrees, not 90.
  if (cross(r1, r2)[2] < 0.0) dtheta = kTwoPi - dtheta;
  const double A = std::sin(dtheta) * std::sqrt((n1 * n2) / (1.0 - c));
  // A vanishes for opposite positions, where the transfer plane is undefined, and is NaN for
  // parallel ones (0 times infinity); the negated test refuses both.
  if (!(std::fabs(A) > 1e-6)) return false;

  auto y_of = [&](double z) { return n1 + n2 + A * (z * stumpff_s(z) - 1.0) / std::sqrt(stumpff_c(z)); };
  auto time_of = [&](double z) {
    const double y = y_of(z);
    // No real x exists here; -1 lies below a positive tof, so the bisection moves up to larger z.
    if (y < 0.0) return -1.0;
    const double x = std::sqrt(y / stumpff_c(z));
    return (x * x * x * stumpff_s(z) + A * std::sqrt(y)) / std::sqrt(kMuSun);
  };
  double lo = -400.0;
  double hi = 4.0 * 9.869604401089358 - 1e-9;  // below 4 pi^2: no full revolution
  // Flight time grows with z, so tof must lie below the time at hi for the bisection to bracket
  // it.
  if (!(time_of(hi) > tof)) return false;
  for (int it = 0; it < 200; ++it) {
    const double mid = 0.5 * (lo + hi);
    if (time_of(mid) < tof) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  const double z = 0.5 * (lo + hi);
  const double y = y_of(z);
  if (!(y > 0.0)) return false;
  // Lagrange coefficients: r2 = f r1 + g v1, solved for v1, and likewise for v2 with gdot.
  const double f = 1.0 - y / n1;
  const double g = A * std::sqrt(y / kMuSun);
  const double gdot = 1.0 - y / n2;
  v1 = (1.0 / g) * (r2 - f * r1);
  v2 = (1.0 / g) * (gdot * r2 - r1);
  return true;
}

double max_turn_angle(int planet, double vinf) {
  double mu = 324858.592;  // Venus
  double rmin = 6351.0;
  if (planet == -4) {
    mu = 42828.375214;
    rmin = 3689.0;
  } else if (planet == -3) {
    mu = 398600.435436;
    rmin = 6678.0;
  }
  // Half the turn has sine 1 / (1 + rmin vinf^2 / mu) when the closest approach is rmin. For the
  // Earth at 5 km/s that is about 0.705, a turn of about 90 degrees.
  return 2.0 * std::asin(mu / (vinf * vinf * rmin + mu));
}

AsteroidRow fit_row(const RV& s, double mjd, double unused_value) {
  double rv[6];
  double coe[6];
  to_array(s, rv);
  int flag = 0;
  rv2coe(flag, coe, rv, kMuSun);
  const double e = coe[1];
  const double E = f2E(flag, coe[5], e);
  const double M = E2M(flag, E, e);
  AsteroidRow row{};
  row[0] = unused_value;
  row[1] = coe[0] / kAU;
  row[2] = e;
  row[3] = coe[2] / kDeg;
  row[4] = coe[3] / kDeg;
  row[5] = coe[4] / kDeg;
  // The mean anomaly carried back to the element epoch with the mean motion the
  // ephemeris will use (from a as it reads it back).
  const double a = row[1] * kAU;
  const double n = std::sqrt(kMuSun / ((a * a) * a));
  // fmod keeps the sign of its argument: M = 1 less 8 rad of motion gives -0.717, which the next
  // line lifts to 5.566.
  double M0 = std::fmod(M - n * ((mjd - kElementEpoch) * kDay), kTwoPi);
  if (M0 < 0.0) M0 += kTwoPi;
  row[6] = M0 / kDeg;
  return row;
}

}  // namespace vestra::sample
