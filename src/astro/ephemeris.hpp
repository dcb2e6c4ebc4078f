#pragma once
// Heliocentric ephemerides of the planets and of the catalogue's asteroids on
// fixed two-body orbits about the Sun, with elements at MJD 64328.

#include <array>
#include <span>

#include "astro/asteroid_table.hpp"

#include "astro/constants.hpp"

// Propagates ele0 = (a, e, i, Omega, omega, M0) by dt and writes the state into rv.
void Ele0dt2rvt(int& flag, double* rv, const double* ele0, double mu, double dt, int maxIter, double tol);

// Mean anomaly after dt: M0 + sqrt(mu/(a*a*a))*dt, not reduced.
double M0dt2Mt(double M0, double mu, double a, double dt);

// Position and velocity differences (Euclidean norms) of two states.
void get_error_shipandstar(const double* rv1, const double* rv2, double& dr, double& dv);

namespace vestra::astro {

// State (km, km/s) of body id at epoch mjd [MJD] into rv[0..5]; flag 1 when valid.
// Ids: -4 Mars, -3 and 0 Earth, -2 Venus, 1..60000 asteroids of table (row k:
// asteroid ID k + 1). Any other id, an asteroid whose row is not loaded, or a
// Kepler solution that does not converge gives flag 0 and a quiet NaN in every
// rv component.
void body_rv(std::span<const AsteroidRow> table, int& flag, double* rv, int id, double mjd);

// Elements of a planet at MJD 64328: a [km], e, i, Omega, omega, M0 [rad].
using PlanetElements = std::array<double, 6>;

inline constexpr PlanetElements kMarsElements{
    227951663.551,
    0.0933662184095,
    1.84693231241 * kDeg2Rad,
    49.4553142513 * kDeg2Rad,
    286.731029267 * kDeg2Rad,
    238.232037154 * kDeg2Rad,
};
inline constexpr PlanetElements kEarthElements{
    149579151.285,
    0.0165519129162,
    0.004643891555 * kDeg2Rad,
    198.956406477 * kDeg2Rad,
    262.9603647 * kDeg2Rad,
    358.03989947 * kDeg2Rad,
};
inline constexpr PlanetElements kVenusElements{
    108208010.521,
    0.00672988099539,
    3.39439096544 * kDeg2Rad,
    76.5796397775 * kDeg2Rad,
    55.1107191497 * kDeg2Rad,
    11.1218416921 * kDeg2Rad,
};

}  // namespace vestra::astro
