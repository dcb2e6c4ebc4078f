#pragma once
// Mission constants shared by the subsystems.

#include "astro/asteroid_table.hpp"
#include "astro/constants.hpp"

namespace vestra::mission {

inline constexpr double kStartMjd = astro::kElementEpochMjd;  // MJD: mission start, element epoch, initial time_of_LRE
inline constexpr double kEndMjd = 69807.0;                     // MJD: mission end
inline constexpr int kNumAsteroids = kAsteroidTableRows;       // catalogue records, asteroid IDs 1..60000
inline constexpr double kMaxVinf = 6.001;      // km/s: launch and unloading excess speed limit

// Event IDs of the solution file.
inline constexpr int kLaunch = 0;
inline constexpr int kVenus = -2;
inline constexpr int kEarth = -3;
inline constexpr int kMars = -4;
inline constexpr int kThrust = -1;

}  // namespace vestra::mission
