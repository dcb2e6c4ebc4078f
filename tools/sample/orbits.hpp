#pragma once
// Two-body tools of the sample generator: body states from the project's
// ephemeris, Kepler propagation, a Lambert solver and the catalogue row of an
// orbit that passes through a given state.

#include "astro/asteroid_table.hpp"
#include "vecmath.hpp"

namespace vestra::sample {

inline constexpr double kMuSun = 132712440018.0;          // km^3/s^2
inline constexpr double kAU = 149597870.691;              // km
inline constexpr double kDeg = 0.017453292519943295;      // rad/deg
inline constexpr double kDay = 86400.0;                   // s
inline constexpr double kTwoPi = 6.283185307179586;       // rad
inline constexpr double kElementEpoch = 64328.0;          // MJD of the catalogue's elements
inline constexpr double kMissionEnd = 69807.0;            // MJD

// Body IDs of the ephemeris.
inline constexpr int kEarthId = -3;
inline constexpr int kVenusId = -2;

// Position (km) and velocity (km/s).
struct RV {
  Vec3 r{};
  Vec3 v{};
};

// The ephemeris state of a planet (-4, -3, -2, 0) or of a loaded asteroid.
RV body_state(int id, double mjd);

// Two-body propagation by dt seconds.
RV kepler(const RV& s, double dt);

// The Earth's orbital period in days: the Earth is back at the same state after it.
double earth_period_days();

// The osculating perihelion distance (km).
double perihelion(const RV& s);

// Prograde, zero-revolution Lambert arc from r1 to r2 in tof seconds; false when
// no arc is found.
bool lambert(const Vec3& r1, const Vec3& r2, double tof, Vec3& v1, Vec3& v2);

// The largest turn (rad) that a flyby of the planet allows at excess speed vinf.
double max_turn_angle(int planet, double vinf);

// The catalogue row (unused value, a [AU], e, i, Omega, omega [deg], M0 [deg] at
// MJD 64328) of the orbit through state s at epoch mjd.
AsteroidRow fit_row(const RV& s, double mjd, double unused_value);

}  // namespace vestra::sample
