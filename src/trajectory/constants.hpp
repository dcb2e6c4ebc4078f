#pragma once
// Constants of the trajectory integration, as stored (the literal values, never
// recomputed from one another).

#include "astro/constants.hpp"

namespace vestra::trajectory {

// Canonical units: the Sun's gravitational parameter is 1.
inline constexpr double kAU = astro::kAU;                  // km, length unit
inline constexpr double kTU = 5022642.890912784;           // s, time unit sqrt(AU^3 / mu_sun)
inline constexpr double kVU = 29.784691832592745;          // km/s, velocity unit AU / TU
inline constexpr double kAccelUnit = 5.930083519670628e-06;  // km/s^2, acceleration unit VU / TU

// Integration time origin.
inline constexpr double kEpochMjd = astro::kElementEpochMjd;  // MJD, t = 0
inline constexpr double kSecondsPerDay = astro::kSecondsPerDay;  // s/day

// Propulsion.
inline constexpr double kMaxThrust = 0.6;                  // N, larger interpolated thrust is clipped
inline constexpr double kIsp = 4000.0;                     // s, specific impulse
inline constexpr double kG0 = 0.00980665;                  // km/s^2, standard gravity
inline constexpr double kNewtonToKilonewton = 0.001;       // kN/N
inline constexpr int kThrustOrder = 3;                     // -, Lagrange order (4-point windows)

// Closest allowed approach to the Sun.
inline constexpr double kMinSunDistance = 0.3;             // AU

// The integrator's settings, the same for every stretch of the re-integration.
inline constexpr int kDimension = 7;                   // position, velocity, mass
inline constexpr double kRelErr = 1e-12;               // -, relative tolerance
inline constexpr double kAbsErr[kDimension] = {1e-10, 1e-10, 1e-10,  // AU
                                               1e-12, 1e-12, 1e-12,  // VU
                                               1e-8};                // kg
inline constexpr int kMaxEvaluations = 100000;         // derivative evaluations per integration

// The stretches of an arc.
inline constexpr double kCoastThreshold = 1e-13;  // TU: a shorter coast is not integrated
inline constexpr double kEpochTolerance = 1e-8;   // TU: a burn may start this much early or end this much late

}  // namespace vestra::trajectory
