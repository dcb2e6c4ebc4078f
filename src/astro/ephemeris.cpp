/*
 * Computes the state of a planet or catalogue asteroid at a given date, by two-body motion about
 * the Sun. body_rv looks up the elements, carries the mean anomaly forward from their common
 * epoch, solves for the eccentric and then the true anomaly, and converts the result to km and
 * km/s. flag ends 0 for an unknown body or a failed anomaly step, and 1 otherwise.
 */
#include "astro/ephemeris.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "astro/asteroid_table.hpp"
#include "astro/elements.hpp"
#include "astro/kepler.hpp"

namespace {

using namespace vestra::astro;

void fill_nan(double* rv) {
  for (int k = 0; k < 6; ++k) rv[k] = std::numeric_limits<double>::quiet_NaN();
}

// The elements (a [km], e, i, Omega, omega, M0 [rad]) of body id, or false when
// the id names no body or its catalogue row is not loaded.
bool body_elements(std::span<const AsteroidRow> table, int id, double* ele) {
  const PlanetElements* planet = nullptr;
  switch (id) {
    case -4: planet = &kMarsElements; break;
    case -3:
    case 0: planet = &kEarthElements; break;
    case -2: planet = &kVenusElements; break;
    default: break;
  }
  if (planet != nullptr) {
    for (int k = 0; k < 6; ++k) ele[k] = (*planet)[k];
    return true;
  }
  // The table may hold fewer rows than the ID range allows, so its size is checked too; id < 1 is
  // tested first, so the cast never sees a negative.
  if (id < 1 || id > kAsteroidTableRows || static_cast<std::size_t>(id) > table.size()) {
    return false;
  }
  // ID 1 is row 0, and the row's own values start at element 1, hence the two shifts.
  const AsteroidRow& row = table[static_cast<std::size_t>(id - 1)];
  ele[0] = row[1] * kAU;
  ele[1] = row[2];
  ele[2] = row[3] * kDeg2Rad;
  ele[3] = row[4] * kDeg2Rad;
  ele[4] = row[5] * kDeg2Rad;
  ele[5] = row[6] * kDeg2Rad;
  return true;
}

}  // namespace

void vestra::astro::body_rv(std::span<const AsteroidRow> table, int& flag, double* rv, int id, double mjd) {
  double ele[6];
  if (!body_elements(table, id, ele)) {
    flag = 0;
    fill_nan(rv);
    return;
  }
  const double a = ele[0];
  const double e = ele[1];
  const double dt = (mjd - kElementEpochMjd) * kSecondsPerDay;
  const double n = std::sqrt(kMuSun / ((a * a) * a));
  const double M = n * dt + ele[5];
  const double E = M2E(flag, M, e, kEphemerisMaxIter, kEphemerisTol);
  if (flag == 0) {
    fill_nan(rv);
    return;
  }
  const double f = E2f(flag, E, e);
  if (flag == 0) {
    fill_nan(rv);
    return;
  }
  const double coe[6] = {a, e, ele[2], ele[3], ele[4], f};
  coe2rv(flag, rv, coe, kMuSun);
  flag = 1;
}

// Takes the steps of body_rv for the caller's own elements, with ele0[5] the mean anomaly at dt =
// 0. When an anomaly step fails, rv keeps its old contents instead of being filled with NaN, so
// flag must be read first.
void Ele0dt2rvt(int& flag, double* rv, const double* ele0, double mu, double dt, int maxIter, double tol) {
  const double a = ele0[0];
  const double e = ele0[1];
  const double n = std::sqrt(mu / ((a * a) * a));
  const double M = n * dt + ele0[5];
  const double E = M2E(flag, M, e, maxIter, tol);
  if (flag == 0) return;
  const double f = E2f(flag, E, e);
  if (flag == 0) return;
  const double coe[6] = {ele0[0], ele0[1], ele0[2], ele0[3], ele0[4], f};
  coe2rv(flag, rv, coe, mu);
  flag = 1;
}

double M0dt2Mt(double M0, double mu, double a, double dt) { return M0 + std::sqrt(mu / ((a * a) * a)) * dt; }

void get_error_shipandstar(const double* rv1, const double* rv2, double& dr, double& dv) {
  const double dx = rv1[0] - rv2[0];
  const double dy = rv1[1] - rv2[1];
  const double dz = rv1[2] - rv2[2];
  const double dvx = rv1[3] - rv2[3];
  const double dvy = rv1[4] - rv2[4];
  const double dvz = rv1[5] - rv2[5];
  dr = std::sqrt((dx * dx + dy * dy) + dz * dz);
  dv = std::sqrt((dvx * dvx + dvy * dvy) + dvz * dvz);
}
