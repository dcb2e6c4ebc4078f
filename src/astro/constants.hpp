#pragma once
// Constants of the astrodynamics core, as stored (the literal values, never
// recomputed from one another).

namespace vestra::astro {

inline constexpr double kTwoPi = 6.283185307179586;          // rad
inline constexpr double kPi = 3.141592653589793;             // rad
inline constexpr double kMuSun = 132712440018.0;             // km^3/s^2
inline constexpr double kAU = 149597870.691;                 // km
inline constexpr double kDeg2Rad = 0.017453292519943295;     // rad/deg
inline constexpr double kSecondsPerDay = 86400.0;            // s/day
inline constexpr double kElementEpochMjd = 64328.0;          // MJD, epoch of every element set
inline constexpr int kEphemerisMaxIter = 100;                // Kepler iterations
inline constexpr double kEphemerisTol = 1e-14;               // rad, Kepler tolerance

// Kepler solver.
inline constexpr double kKeplerStartFactor = 0.85;           // elliptic start value E = sigma*0.85*e + M
inline constexpr double kOneSixth = 0.16666666666666666;     // -
inline constexpr double kSqrt2Over3 = 0.47140452079103173;   // -, parabolic time of flight
inline constexpr double kOneThird = 0.3333333333333333;      // -, cube root
inline constexpr double kTwoThirds = 0.6666666666666666;     // -, parabolic short-step power
inline constexpr double kParabolicStepDivisor = 1000.0;      // -, short step: a thousandth of a circular period
inline constexpr int kPropagatorMaxIter = 100;               // iterations used by the element propagators
inline constexpr double kPropagatorTol = 1e-14;              // rad

// Radius written for a hyperbolic direction beyond the asymptotes.
inline constexpr double kBeyondAsymptoteRadius = 1e308;      // length unit of the elements

}  // namespace vestra::astro
