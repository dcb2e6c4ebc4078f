/*
 * Turns the points of the arcs into CSV text, one file per ship, in a single pass. A new file
 * begins wherever the ship number differs from the last file's, so the arcs of one ship must stand
 * next to each other. The totals of states add up over a ship's arcs and end its file as a comment
 * line when some were left out.
 */
#include "emit/state_dump.hpp"

#include <cmath>
#include <cstdio>

#include "emit/trajectory_plot.hpp"

namespace vestra::report {

namespace {

void append_real(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "nan";
  } else if (std::isinf(x)) {
    out += x > 0 ? "inf" : "-inf";
  } else {
    // The longest result has 24 characters, as in -1.7976931348623157e+308, so n stays below the
    // buffer's 40.
    char buf[40];
    const int n = std::snprintf(buf, sizeof buf, "%.17g", x);
    out.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::vector<DumpFile> state_dump(std::span<const trajectory::ArcPath> paths) {
  std::vector<DumpFile> files;
  trajectory::PathTotals ship_totals;  // of the ship of the last file
  // Ends the last file and clears the totals for the next ship. On the first call there is no file
  // yet, and only the clearing takes effect.
  const auto close = [&] {
    const std::string left_out = left_out_text(ship_totals);
    if (!files.empty() && !left_out.empty()) files.back().text += "# " + left_out + "\n";
    ship_totals = {};
  };
  for (const trajectory::ArcPath& path : paths) {
    if (files.empty() || files.back().ship != path.ship) {
      // Must come before the push: files.back() is still the ship that the totals belong to.
      close();
      DumpFile f;
      f.ship = path.ship;
      f.name = "ship-" + std::to_string(path.ship) + ".csv";
      f.text = std::string(kStateDumpHeader) + "\n";
      files.push_back(std::move(f));
    }
    std::string& out = files.back().text;
    const std::string ship = std::to_string(path.ship);
    const std::string arc = std::to_string(path.start_line);
    for (const trajectory::PathPoint& p : path.points) {
      out += ship;
      for (double v : {p.epoch, p.r[0], p.r[1], p.r[2], p.v[0], p.v[1], p.v[2], p.mass}) {
        out += ',';
        append_real(out, v);
      }
      out += ',';
      out += arc;
      out += '\n';
    }
    const trajectory::PathTotals t = trajectory::path_totals(std::span<const trajectory::ArcPath>(&path, 1));
    ship_totals.states += t.states;
    ship_totals.kept += t.kept;
  }
  close();
  return files;
}

}  // namespace vestra::report
