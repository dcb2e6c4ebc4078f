#pragma once
// The trajectory plot: the re-integrated path of every ship in the ecliptic
// plane (x-y in AU, equal axes, the Sun at the origin), the 0.3 AU circle no
// flight may enter, the orbits of Venus, the Earth and Mars from the
// ephemeris, one colour per ship, the events marked by kind and the findings
// marked where they belong. vestra-report --plot writes it as an SVG file of
// its own, and the HTML page holds it inline.
//
// The paths are the verification's own integration (trajectory::arc_paths),
// thinned for drawing: of the accepted steps, those the drawn line needs to
// stay within kPlotTolerancePx of every step are kept (where the path bends
// every step may be needed, along a straight stretch few are), and the rest
// are left out. Points that are not finite, or far beyond the plotted range,
// break the line instead of being drawn.
//
// The paths themselves may be thinned already, when their flights are too
// long to keep every step (see trajectory/paths.hpp): the plot then says how
// many states it lacks, in the upper right corner.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "report/document.hpp"
#include "report/locate.hpp"
#include "trajectory/paths.hpp"

namespace vestra::report {

// The findings at one place of the plot or the timeline: their indices, blank
// separated, and their lines of text, one per line (for a mark's title).
void findings_at_place(const Report& report, const Locator& locator, const std::vector<std::size_t>& list,
                       std::string& ids, std::string& title);


// How far a drawn line may pass from an accepted step, in pixels of the plot.
inline constexpr double kPlotTolerancePx = 0.35;

struct PlotPoint {
  double x = 0.0;
  double y = 0.0;
};

// The indices of the points of a polyline that a line within tolerance of
// every point needs, in order; the first and the last are always kept. The
// points must be finite.
std::vector<std::size_t> thin_polyline(std::span<const PlotPoint> points, double tolerance);

// Appends the SVG path data of a polyline in pixels to d: a move, then lines
// relative to it, to 0.1 px (nothing for fewer than two points).
void append_polyline(std::string& d, std::span<const PlotPoint> points);

// How an event is marked in the drawings.
enum class Mark : unsigned char { kLaunch, kFlyby, kUnloading, kMiner, kCollection };

// "launch", "flyby", "unloading", "miner left", "collection".
std::string_view mark_name(Mark mark);

// One event of a ship as the drawings mark it: at the state of its first line.
struct MarkedEvent {
  Mark mark = Mark::kLaunch;
  EventRef ref;
  double epoch = 0.0;             // MJD
  double r[3] = {0.0, 0.0, 0.0};  // km
};

// The events of a ship in the order of its lines.
std::vector<MarkedEvent> marked_events(const ShipClass& ship);

// An SVG shape of the mark centred at (x, y), size pixels across, filled with
// colour and outlined in dark grey (the miner's mark: a ring in colour). With
// own_style false the shape leaves its fill and outline to the group around it
// (kMarkGroupStyle with the fill), but the miner's ring.
std::string mark_shape(Mark mark, double x, double y, double size, const std::string& colour, bool own_style = true);

// The outline of marks whose group gives their style.
inline constexpr char kMarkGroupStyle[] = " stroke=\"#222\" stroke-width=\"0.8\"";

// Where the drawings mark a finding: on an event or arc of a ship, on the ship
// as a whole, or nowhere (the file, a line, the fleet, the catalogue).
struct FindingPlace {
  enum class On : unsigned char { kNothing, kEvent, kArc, kShip } on = On::kNothing;
  int ship = 0;
  long long first_line = 0;  // of the event or arc
  long long last_line = 0;
};

FindingPlace place_of_finding(const Finding& finding, const Locator& locator);

// The colours of the ships: the k-th ship of the report gets ship_colour(k).
std::string colour_of_ship(const Report& report, int ship);

// What the paths left out, as a sentence without its full stop ("1200 of the
// 40000 states of the integration left out for size; ..."), for the plot, the
// page and the dump alike; empty when they left out nothing.
std::string left_out_text(const trajectory::PathTotals& totals);

struct PlotOptions {
  // A file of its own: the XML declaration and a legend of the ships inside
  // the drawing (the HTML page lists the ships beside it).
  bool standalone = true;
  // Paths by file name alone, for a plot to be published; else relative to
  // the working folder. Either way the working folder is taken out of every
  // text shown.
  bool publish = false;
  std::string working_folder;  // absolute; empty: the process's own
  // How far the drawn paths may pass from an accepted step.
  double tolerance_px = kPlotTolerancePx;
};

// The plot as an <svg> element (a whole SVG file when standalone).
std::string trajectory_plot(const Document& document, std::span<const trajectory::ArcPath> paths,
                            const PlotOptions& options = {});

}  // namespace vestra::report
