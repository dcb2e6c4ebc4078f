#pragma once
// The re-integrated states as CSV, for those who plot with their own tools:
// one file per ship (ship-<ID>.csv), one row per state of the paths, every
// accepted step of every arc in order that the paths kept (they keep them
// all within their limits, see trajectory/paths.hpp). A ship whose paths
// left states out ends with a comment line that says how many: "# " and
// left_out_text, after its last row.
//
// Columns: ship, epoch_mjd, x_km, y_km, z_km, vx_km_s, vy_km_s, vz_km_s,
// mass_kg, and arc_line: the line of the file the arc starts from (the second
// line of the event before it), which tells the arcs apart. An arc starts with
// the state written on that line, then one row per accepted step; an arc
// whose thrust lines failed their checks was not integrated and has its first
// row alone. Numbers have 17 significant digits (they read back to the same
// doubles); a value that is not a finite number is written nan, inf or -inf.

#include <span>
#include <string>
#include <vector>

#include "trajectory/paths.hpp"

namespace vestra::report {

// The header line of every file, without its line break.
inline constexpr char kStateDumpHeader[] = "ship,epoch_mjd,x_km,y_km,z_km,vx_km_s,vy_km_s,vz_km_s,mass_kg,arc_line";

struct DumpFile {
  std::string name;  // "ship-7.csv"
  int ship = 0;
  std::string text;  // the header and the rows, each ended with a line break
};

// One file per ship that has arcs, in the order of the paths' ships.
std::vector<DumpFile> state_dump(std::span<const trajectory::ArcPath> paths);

}  // namespace vestra::report
