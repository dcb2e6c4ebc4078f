#pragma once
// The re-integrated states as Orbit Ephemeris Messages, the exchange format of
// trajectories between mission-analysis tools: one OEM 2.0 file per ship in
// keyword = value form (ship-<ID>.oem), one data block per flight (arc) of the
// ship, in order.
//
// The states are those of the CSV dump (state_dump.hpp): the same accepted
// steps of trajectory::arc_paths, kept within the same limits. Each data line
// is an epoch and the position (km) and velocity (km/s), 17 significant digits
// each, so that they read back to the doubles; the mass has no place in a data
// line and is given by the block's comments at the flight's two ends.
//
// The frame: the states are heliocentric (CENTER_NAME SUN) in the one frame
// the solution file, the catalogue's and the planets' elements share, which
// is written REF_FRAME ECLIPJ2000 (the ecliptic and equinox of J2000, the
// frame such elements are given in); nothing is converted.
//
// The time: the epochs of the problem are Modified Julian Dates of a uniform
// time, every day 86400 s, with no leap seconds: TIME_SYSTEM TDB, as the
// Python module's astropy view has it. The MJD is written as a calendar date,
// YYYY-MM-DDThh:mm:ss.ffffff, to the nearest microsecond, the date found from
// the whole days in integers and the time of day from the fraction alone.
//
// A state that cannot be written as a data line is left out, and the block's
// comments say how many: a value that is not a finite number, an epoch outside
// the years 0001 to 9999, or one (to the microsecond) not after the state
// before it, since a block's epochs must increase. A flight with no state to
// write has no block (the file's comments say so), and a ship with none at all
// no file. Nothing of a file's text comes from the solution's text but numbers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/records.hpp"
#include "emit/state_dump.hpp"
#include "trajectory/paths.hpp"

namespace vestra::report {

inline constexpr char kOemVersion[] = "2.0";
inline constexpr char kOemOriginator[] = "VESTRA";
inline constexpr char kOemFrame[] = "ECLIPJ2000";
inline constexpr char kOemTimeSystem[] = "TDB";

// The MJD of 0001-01-01T00:00 and of 10000-01-01T00:00 (proleptic Gregorian):
// the epochs an OEM file can hold are from the first up to the second.
inline constexpr std::int64_t kOemFirstMjd = -678575;
inline constexpr std::int64_t kOemEndMjd = 2973484;

// An epoch (MJD) as YYYY-MM-DDThh:mm:ss.ffffff, to the nearest microsecond;
// none when it is not finite or outside the years 0001 to 9999.
std::optional<std::string> oem_epoch(double mjd);

// Seconds since 1970-01-01T00:00 (UTC) as YYYY-MM-DDThh:mm:ss, for
// CREATION_DATE; none outside the years 0001 to 9999.
std::optional<std::string> oem_creation_date(std::int64_t unix_seconds);

struct OemOptions {
  std::string creation_date = "2000-01-01T00:00:00";  // the caller's clock, oem_creation_date
};

// One file per ship of the paths with a state to write, in the order of the
// paths' ships; ships are the records the paths were taken from (for the
// events at the flights' ends).
std::vector<DumpFile> oem_files(std::span<const ShipClass> ships, std::span<const trajectory::ArcPath> paths,
                                const OemOptions& options);

}  // namespace vestra::report
