/*
 * Draws the re-integrated paths, the events and the findings as one SVG text, seen from above the
 * ecliptic. trajectory_plot first measures how far the planets, paths and events reach, and
 * frame_for turns that into the Frame through which every position in AU becomes pixels. The
 * layers are then appended from back to front, since SVG paints later elements over earlier ones.
 * Drawing the paths and the events also records their pixels in arc_pixels and event_at, which
 * finding_marks looks up, so it has to run after both. Paths are thinned in pixels, and only then
 * written as compact path data.
 */
#include "emit/trajectory_plot.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "astro/constants.hpp"
#include "astro/ephemeris.hpp"
#include "model/constants.hpp"
#include "emit/markup.hpp"
#include "emit/text_report.hpp"

namespace vestra::report {

namespace {

using markup::coordinate;
using markup::escape;

// The drawing, in pixels: a square plot with room for the axes around it.
constexpr double kSide = 860.0;
// The margins hold text placed at fixed distances from the plot: on the left the tick numbers end
// 6 px and the axis name stands 42 px away; at the bottom they lie 15 and 36 px below. Smaller
// margins would cut them off.
constexpr double kLeft = 58.0;
constexpr double kTop = 18.0;
constexpr double kRight = 18.0;
constexpr double kBottom = 46.0;
// One column holds a 22 px stroke and, 28 px from its start, the ship's name.
constexpr double kLegendColumn = 92.0;  // the standalone legend of the ships
constexpr double kLegendRow = 17.0;

// Beyond this distance from the Sun no mining flight goes; points there are
// broken states and do not widen the plot.
constexpr double kFarAu = 12.0;
// Sets the radius of the circle around the Sun and the smallest reach of the plot. The circle's
// title and its label spell out 0.3 AU as text, so they have to be changed along with it.
constexpr double kForbiddenAu = 0.3;

struct Planet {
  int id;
  const char* name;
};
// Each Orbit keeps a pointer into this table. planet_orbits picks the semi-major axis by comparing
// ids, with Mars as the last case, so another planet here needs a case of its own there.
constexpr Planet kPlanets[] = {{mission::kVenus, "Venus"}, {mission::kEarth, "Earth"}, {mission::kMars, "Mars"}};

// t is the foot of the perpendicular as a fraction of the segment, held to 0..1 so that beyond an
// end the distance is to that end. From (0,0) to (10,0), the point (13,4) has t = 1.3, held to 1,
// and the distance 5. When a and b coincide, as on a closed path, t stays 0 and the distance is to
// that point.
double distance_to_segment(const PlotPoint& p, const PlotPoint& a, const PlotPoint& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = 0.0;
  if (len2 > 0.0) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Tenths of a pixel as SVG path numbers: "12.3", "-.5", "7".
void append_tenths(std::string& d, long long v, bool separate) {
  // A minus sign already ends the number before it, so a negative value never needs the space.
  if (v < 0) {
    d += '-';
    v = -v;
  } else if (separate) {
    d += ' ';
  }
  const long long whole = v / 10;
  const long long tenth = v % 10;
  // The zero before the point is dropped, but a plain zero must still be written: 5 gives ".5", 70
  // gives "7", 0 gives "0" and -123 gives "-12.3".
  if (whole != 0 || tenth == 0) d += std::to_string(whole);
  if (tenth != 0) {
    d += '.';
    d += static_cast<char>('0' + tenth);
  }
}

}  // namespace

void append_polyline(std::string& d, std::span<const PlotPoint> points) {
  if (points.size() < 2) return;
  long long x = std::llround(points[0].x * 10.0);
  long long y = std::llround(points[0].y * 10.0);
  d += 'M';
  append_tenths(d, x, false);
  append_tenths(d, y, true);
  d += 'l';
  bool first = true;
  for (std::size_t k = 1; k < points.size(); ++k) {
    const long long nx = std::llround(points[k].x * 10.0);
    const long long ny = std::llround(points[k].y * 10.0);
    // Points that round to the one before are left out, except the last. The l command therefore
    // always has at least one pair after it: two equal points at (5,5) give "M5 5l0 0".
    if (nx == x && ny == y && k + 1 < points.size()) continue;
    append_tenths(d, nx - x, !first);
    append_tenths(d, ny - y, true);
    first = false;
    x = nx;
    y = ny;
  }
}

namespace {

// The plotted range and the mapping from AU to pixels.
struct Frame {
  double extent = 2.0;  // AU from the Sun to each side of the plot
  double step = 0.5;    // AU between grid lines
  double left = kLeft;
  double top = kTop;
  // Pixels per AU. With an extent of 2 this is 860 / 4 = 215, so x = 1 AU lies at 58 + 430 + 215 =
  // 703 px.
  double scale() const { return kSide / (2.0 * extent); }
  double px(double x_au) const { return left + kSide / 2.0 + x_au * scale(); }
  // SVG counts y downward, hence the minus: positive y in AU goes above the Sun.
  double py(double y_au) const { return top + kSide / 2.0 - y_au * scale(); }
  // A point worth drawing: finite, and not so far out that it is a broken state.
  bool drawable(double x_au, double y_au) const {
    // The limit is three extents and not one, so that a line leaving the plot runs on past the
    // edge, where plot-clip cuts it, instead of stopping short of it.
    return std::isfinite(x_au) && std::isfinite(y_au) && std::fabs(x_au) <= 3.0 * extent &&
           std::fabs(y_au) <= 3.0 * extent;
  }
};

// Adds 4 % of room and rounds up to whole grid steps. A reach of 1.7 AU has the step 0.5: 1.768 /
// 0.5 = 3.536 goes up to 4 steps, an extent of 2 AU. grid counts its lines on the extent being a
// whole number of steps.
Frame frame_for(double reach_au) {
  Frame f;
  f.step = reach_au <= 2.2 ? 0.5 : (reach_au <= 6.0 ? 1.0 : 2.0);
  f.extent = std::max(1.0, std::ceil(reach_au * 1.04 / f.step) * f.step);
  return f;
}

struct Orbit {
  const Planet* planet;
  std::vector<PlotPoint> au;  // one revolution from the mission start
};

std::vector<Orbit> planet_orbits() {
  std::vector<Orbit> orbits;
  const std::span<const AsteroidRow> no_table;
  for (const Planet& p : kPlanets) {
    const double a = p.id == mission::kVenus   ? astro::kVenusElements[0]
                     : p.id == mission::kEarth ? astro::kEarthElements[0]
                                               : astro::kMarsElements[0];
    // Kepler's third law, T = 2 pi sqrt(a^3 / mu), turned from seconds into days; a and kMuSun
    // must use the same unit of length.
    const double period_days = astro::kTwoPi * std::sqrt(a * a * a / astro::kMuSun) / astro::kSecondsPerDay;
    Orbit o{&p, {}};
    constexpr int kSamples = 240;
    // The end is included: sample 240 lies a full period after sample 0, which brings the curve
    // back to its start.
    for (int k = 0; k <= kSamples; ++k) {
      int flag = 0;
      double rv[6];
      astro::body_rv(no_table, flag, rv, p.id, mission::kStartMjd + period_days * k / kSamples);
      // A sample whose flag is not 1 is skipped, and the line then joins the samples on either
      // side of it.
      if (flag == 1) o.au.push_back(PlotPoint{rv[0] / astro::kAU, rv[1] / astro::kAU});
    }
    orbits.push_back(std::move(o));
  }
  return orbits;
}

// Widens reach to take in a point. The larger of |x| and |y| counts, not the radius, because the
// plot is square. With a reach of 2, the point (1.2, -2.5) gives 2.5, while (40, 0) lies beyond
// kFarAu and leaves 2.
double reach_of(double x, double y, double reach) {
  if (!std::isfinite(x) || !std::isfinite(y)) return reach;
  const double r = std::max(std::fabs(x), std::fabs(y));
  return r <= kFarAu ? std::max(reach, r) : reach;
}

// A position on the plot, moved onto its edge when it lies beyond it.
struct Placed {
  bool shown = false;
  bool off = false;  // beyond the edge
  double x = 0.0;
  double y = 0.0;
};

// Both coordinates shrink by the same factor, so a mark on the edge keeps its direction from the
// Sun: with an extent of 2, (4, 1) goes to (2, 0.5). A position that is not finite comes back with
// shown false and must not be drawn.
Placed place(const Frame& f, const double r_km[3]) {
  Placed p;
  double x = r_km[0] / astro::kAU;
  double y = r_km[1] / astro::kAU;
  if (!std::isfinite(x) || !std::isfinite(y)) return p;
  const double m = std::max(std::fabs(x), std::fabs(y));
  if (m > f.extent) {
    p.off = true;
    x *= f.extent / m;
    y *= f.extent / m;
  }
  p.shown = true;
  p.x = f.px(x);
  p.y = f.py(y);
  return p;
}

// The drawn lines of one arc in pixels: its drawable runs, thinned.
std::vector<std::vector<PlotPoint>> arc_lines(const Frame& f, const trajectory::ArcPath& path, double tolerance) {
  std::vector<std::vector<PlotPoint>> lines;
  std::vector<PlotPoint> run;
  // Ends the current run and thins it. A run of a single point makes no line and is dropped.
  const auto flush = [&] {
    if (run.size() >= 2) {
      std::vector<PlotPoint> kept;
      for (std::size_t k : thin_polyline(run, tolerance)) kept.push_back(run[k]);
      lines.push_back(std::move(kept));
    }
    run.clear();
  };
  for (const trajectory::PathPoint& p : path.points) {
    const double x = p.r[0] / astro::kAU;
    const double y = p.r[1] / astro::kAU;
    if (!f.drawable(x, y)) {
      // A state that cannot be drawn splits the arc, so the good points on its two sides are not
      // joined by a line that no ship flew.
      flush();
      continue;
    }
    run.push_back(PlotPoint{f.px(x), f.py(y)});
  }
  flush();
  return lines;
}

std::string where_text(const MarkedEvent& e, const Placed& p) {
  std::string s = "Ship " + std::to_string(e.ref.ship) + ": " + describe(e.ref) + ", MJD " + markup::number(e.epoch);
  if (e.mark == Mark::kMiner) s += ", miner left";
  if (e.mark == Mark::kCollection) s += ", resources collected";
  // A mark moved to the edge no longer shows where the event was, so the text gives its true
  // coordinates.
  if (p.off) {
    s += " (off the plot at x " + markup::number(e.r[0] / astro::kAU) + " AU, y " +
         markup::number(e.r[1] / astro::kAU) + " AU)";
  }
  return s;
}

// Only text is escaped. anchor and extra go into the tag as they are, so they must come from the
// code, extra as finished attributes with a leading space. "start" is SVG's default anchor and is
// not written.
void text_at(std::string& out, double x, double y, const std::string& text, const char* anchor = "start",
             const char* extra = "") {
  out += "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) + "\"";
  if (std::string_view(anchor) != "start") out += std::string(" text-anchor=\"") + anchor + "\"";
  out += extra;
  out += ">" + escape(text) + "</text>";
}

std::string axis_number(double v) {
  char buf[32];
  // Values next to zero are set to 0.0, so that a rounding remainder or a negative zero at the
  // origin is labelled 0.
  std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
  return buf;
}

void grid(std::string& out, const Frame& f) {
  out += "<g class=\"grid\" stroke=\"#e3e3e3\" stroke-width=\"1\">";
  const double lo = f.top;
  const double hi = f.top + kSide;
  // The quotient is whole but for rounding error, which lround removes where a plain cast could
  // lose a line. An extent of 2 with the step 0.5 gives n = 4, that is nine lines each way.
  const int n = static_cast<int>(std::lround(f.extent / f.step));
  for (int k = -n; k <= n; ++k) {
    const double v = k * f.step;
    const std::string x = coordinate(f.px(v));
    const std::string y = coordinate(f.py(v));
    // The two lines through the Sun are darker than the rest of the grid.
    const char* colour = k == 0 ? " stroke=\"#bdbdbd\"" : "";
    out += "<path d=\"M" + x + " " + coordinate(lo) + "V" + coordinate(hi) + "\"" + colour + "/>";
    out += "<path d=\"M" + coordinate(f.left) + " " + y + "H" + coordinate(f.left + kSide) + "\"" + colour + "/>";
  }
  out += "</g><rect x=\"" + coordinate(f.left) + "\" y=\"" + coordinate(f.top) + "\" width=\"" + coordinate(kSide) +
         "\" height=\"" + coordinate(kSide) + "\" fill=\"none\" stroke=\"#888\"/>";
  out += "<g class=\"ticks\" fill=\"#444\" font-size=\"11\">";
  for (int k = -n; k <= n; ++k) {
    const double v = k * f.step;
    text_at(out, f.px(v), f.top + kSide + 15.0, axis_number(v), "middle");
    text_at(out, f.left - 6.0, f.py(v) + 4.0, axis_number(v), "end");
  }
  out += "</g>";
  text_at(out, f.left + kSide / 2.0, f.top + kSide + 36.0, "x [AU], ecliptic", "middle",
          " class=\"axis-name axis-u\" fill=\"#222\"");
  const std::string cx = coordinate(f.left - 42.0);
  const std::string cy = coordinate(f.top + kSide / 2.0);
  // The rotation is about the text's own anchor point, so cx and cy have to appear both as the
  // position and in the transform.
  out += "<text class=\"axis-name axis-v\" x=\"" + cx + "\" y=\"" + cy +
         "\" text-anchor=\"middle\" fill=\"#222\" transform=\"rotate(-90 " + cx + " " + cy + ")\">y [AU]</text>";
}

// The planets' names, drawn over the paths with a white halo: each where its
// orbit is lowest on the plot, just outside it.
void planet_names(std::string& out, const Frame& f, const std::vector<Orbit>& orbits) {
  out +=
      "<g class=\"planet-names\" fill=\"#555\" font-size=\"11\" stroke=\"#fff\" stroke-width=\"3\" "
      "paint-order=\"stroke\">";
  for (const Orbit& o : orbits) {
    // The smallest y in AU is the lowest point on the screen, since py turns the axis over; 13 px
    // more then puts the name below the line.
    const auto low = std::min_element(o.au.begin(), o.au.end(),
                                      [](const PlotPoint& a, const PlotPoint& b) { return a.y < b.y; });
    // An orbit without a single sample has no lowest point to stand at.
    if (low == o.au.end()) continue;
    text_at(out, f.px(low->x), f.py(low->y) + 13.0, o.planet->name, "middle");
  }
  out += "</g>";
}

void sun_and_orbits(std::string& out, const Frame& f, const std::vector<Orbit>& orbits) {
  const double r = kForbiddenAu * f.scale();
  out += "<circle class=\"forbidden\" cx=\"" + coordinate(f.px(0)) + "\" cy=\"" + coordinate(f.py(0)) + "\" r=\"" +
         coordinate(r) + "\" fill=\"#fde4e4\" stroke=\"#d33\" stroke-dasharray=\"4 3\"><title>Closer than " +
         "0.3 AU to the Sun: no flight may pass here</title></circle>";
  out += "<g class=\"orbits\" fill=\"none\" stroke=\"#9a9a9a\" stroke-width=\"1\" stroke-dasharray=\"2 2\">";
  for (const Orbit& o : orbits) {
    std::vector<PlotPoint> px;
    for (const PlotPoint& p : o.au) px.push_back(PlotPoint{f.px(p.x), f.py(p.y)});
    std::string d;
    append_polyline(d, px);
    // The z closes the small gap that rounding to tenths may leave between the last sample and the
    // first.
    out += "<path class=\"orbit\" d=\"" + d + "z\"><title>Orbit of " + std::string(o.planet->name) +
           " (ephemeris)</title></path>";
  }
  out += "</g>";
  out += "<circle class=\"sun\" cx=\"" + coordinate(f.px(0)) + "\" cy=\"" + coordinate(f.py(0)) +
         "\" r=\"5\" fill=\"#f5b700\" stroke=\"#b07d00\"><title>The Sun</title></circle>";
  // 0.72 is slightly more than cos 45 degrees (0.707), so the label starts just outside the
  // circle, down and to the right, at every scale.
  text_at(out, f.px(0) + r * 0.72 + 3.0, f.py(0) + r * 0.72 + 11.0, "0.3 AU", "start",
          " fill=\"#c22\" font-size=\"10\"");
}

// The legend of the marks, in the plot's upper left corner.
void kinds_legend(std::string& out, const Frame& f) {
  struct Row {
    const char* text;
    int kind;  // a Mark, or -1 path, -2 finding
  };
  // Kinds from 0 up are cast to Mark, so these numbers have to keep step with the enumerators. The
  // negative kinds have no Mark and are drawn by the branches below, in the same strokes that the
  // plot uses for them.
  static constexpr Row kRows[] = {
      {"re-integrated path", -1},
      {"launch", 0},
      {"flyby", 1},
      {"unloading at the Earth", 2},
      {"miner left (rendezvous)", 3},
      {"collection (rendezvous)", 4},
      {"finding at an event", -2},
      {"finding along a flight", -3},
      {"flight not integrated", -4},
  };
  const double x = f.left + 8.0;
  const double y = f.top + 8.0;
  const double h = 17.0;
  const double n = static_cast<double>(std::size(kRows));
  // The box grows with the rows: nine rows of 17 px and 8 px of padding make it 161 px high. Its
  // width is fixed and has to fit the longest text.
  out += "<g class=\"legend\" font-size=\"11\" fill=\"#222\"><rect x=\"" + coordinate(x) + "\" y=\"" + coordinate(y) +
         "\" width=\"178\" height=\"" + coordinate(n * h + 8.0) +
         "\" fill=\"#fff\" fill-opacity=\"0.9\" stroke=\"#ccc\"/>";
  for (std::size_t k = 0; k < std::size(kRows); ++k) {
    const double cy = y + 12.0 + h * static_cast<double>(k);
    const double cx = x + 14.0;
    if (kRows[k].kind == -1) {
      out += "<path d=\"M" + coordinate(cx - 9) + " " + coordinate(cy) + "h18\" stroke=\"#555\" stroke-width=\"1.6\"/>";
    } else if (kRows[k].kind == -3) {
      out += "<path d=\"M" + coordinate(cx - 9) + " " + coordinate(cy) +
             "h18\" stroke=\"#e00\" stroke-opacity=\"0.45\" stroke-width=\"7\" stroke-linecap=\"round\"/>";
    } else if (kRows[k].kind == -4) {
      out += "<path d=\"M" + coordinate(cx - 10) + " " + coordinate(cy) +
             "h20\" stroke=\"#e00\" stroke-width=\"3\" stroke-dasharray=\"6 4\"/>";
    } else if (kRows[k].kind == -2) {
      out += "<circle cx=\"" + coordinate(cx) + "\" cy=\"" + coordinate(cy) +
             "\" r=\"6\" fill=\"none\" stroke=\"#e00\" stroke-width=\"2\"/>";
    } else {
      out += mark_shape(static_cast<Mark>(kRows[k].kind), cx, cy, 9.0, "#777");
    }
    text_at(out, x + 30.0, cy + 4.0, kRows[k].text);
  }
  out += "</g>";
}

using PlaceKey = std::tuple<int, int, long long, long long>;  // on, ship, first line, last line

}  // namespace

// The Douglas-Peucker method: keep the two ends, find the point farthest from the segment between
// them, and if it lies beyond the tolerance keep it and treat both halves alike. The result holds
// indexes in rising order, the first and last point always among them. With (0,0), (1,1.4), (2,3),
// (3,0) and the tolerance 0.5, index 2 is kept at distance 3; index 1 then lies about 0.06 from
// the segment 0-2 and is dropped, which leaves 0, 2, 3.
std::vector<std::size_t> thin_polyline(std::span<const PlotPoint> points, double tolerance) {
  const std::size_t n = points.size();
  if (n <= 2) {
    std::vector<std::size_t> all(n);
    for (std::size_t k = 0; k < n; ++k) all[k] = k;
    return all;
  }
  std::vector<char> keep(n, 0);
  keep[0] = keep[n - 1] = 1;
  // A list of pending segments instead of recursion, so that a path of very many points cannot
  // exhaust the call stack. The order of work does not matter, as it only sets flags in keep.
  std::vector<std::pair<std::size_t, std::size_t>> todo{{0, n - 1}};
  while (!todo.empty()) {
    const auto [a, b] = todo.back();
    todo.pop_back();
    // Neighbouring points have nothing between them to test.
    if (b <= a + 1) continue;
    double worst = -1.0;
    std::size_t at = a;
    for (std::size_t k = a + 1; k < b; ++k) {
      const double d = distance_to_segment(points[k], points[a], points[b]);
      if (d > worst) {
        worst = d;
        at = k;
      }
    }
    if (worst > tolerance) {
      keep[at] = 1;
      todo.emplace_back(a, at);
      todo.emplace_back(at, b);
    }
  }
  std::vector<std::size_t> kept;
  for (std::size_t k = 0; k < n; ++k) {
    if (keep[k]) kept.push_back(k);
  }
  return kept;
}

std::string_view mark_name(Mark mark) {
  switch (mark) {
    case Mark::kLaunch: return "launch";
    case Mark::kFlyby: return "flyby";
    case Mark::kUnloading: return "unloading";
    case Mark::kMiner: return "miner left";
    case Mark::kCollection: return "collection";
  }
  return "";
}

// Gathers a ship's launch, flybys and rendezvous, which it holds in separate places, into one list
// in the order of the file's lines. The epoch and the position are those of each event's first
// state.
std::vector<MarkedEvent> marked_events(const ShipClass& ship) {
  std::vector<MarkedEvent> events;
  const auto add = [&](Mark mark, EventKind kind, int body, const StateStruct& a, const StateStruct& b) {
    MarkedEvent e;
    e.mark = mark;
    // Lines are counted from 0 in the states and from 1 in an EventRef. These two numbers also
    // become the event's key when trajectory_plot looks up findings.
    e.ref = EventRef{kind, ship.id, body, a.line + 1LL, b.line + 1LL};
    e.epoch = a.epoch;
    for (int k = 0; k < 3; ++k) e.r[k] = a.r[k];
    events.push_back(e);
  };
  add(Mark::kLaunch, EventKind::kLaunch, 0, ship.launch.state_1, ship.launch.state_2);
  for (const FlybyClass& f : ship.flybys) {
    const bool unloading = is_unloading(ship, f);
    add(unloading ? Mark::kUnloading : Mark::kFlyby, unloading ? EventKind::kUnloading : EventKind::kFlyby, f.body_id,
        f.state_1, f.state_2);
  }
  for (const VisitClass& v : ship.visits) {
    // The sign of the mass change tells the two kinds of rendezvous apart: a loss means that a
    // miner was left, anything else is drawn as a collection.
    add(v.dm < 0.0 ? Mark::kMiner : Mark::kCollection, EventKind::kRendezvous, v.body_id, v.state_1, v.state_2);
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const MarkedEvent& a, const MarkedEvent& b) { return a.ref.first_line < b.ref.first_line; });
  return events;
}

// Returns one self-closing element centred on (x, y). trajectory_plot reopens its end to put a
// title inside, so a shape made of several elements would break that step. Without own_style the
// fill and the outline are left to the group around the marks; the hollow miner mark writes its
// own in either case, as the group's fill would close it.
std::string mark_shape(Mark mark, double x, double y, double size, const std::string& colour, bool own_style) {
  const double h = size / 2.0;
  const std::string style = own_style ? " fill=\"" + colour + "\"" + kMarkGroupStyle : std::string();
  switch (mark) {
    case Mark::kLaunch:
      return "<path d=\"M" + coordinate(x) + " " + coordinate(y - h * 1.1) + "l" + coordinate(h) + " " +
             coordinate(h * 1.9) + "h" + coordinate(-2 * h) + "z\"" + style + "/>";
    case Mark::kFlyby:
      return "<path d=\"M" + coordinate(x) + " " + coordinate(y - h * 1.15) + "l" + coordinate(h) + " " +
             coordinate(h * 1.15) + " " + coordinate(-h) + " " + coordinate(h * 1.15) + " " + coordinate(-h) + " " +
             coordinate(-h * 1.15) + "z\"" + style + "/>";
    case Mark::kUnloading:
      return "<rect x=\"" + coordinate(x - h * 0.85) + "\" y=\"" + coordinate(y - h * 0.85) + "\" width=\"" +
             coordinate(h * 1.7) + "\" height=\"" + coordinate(h * 1.7) + "\"" + style + "/>";
    case Mark::kMiner:
      return "<circle cx=\"" + coordinate(x) + "\" cy=\"" + coordinate(y) + "\" r=\"" + coordinate(h * 0.85) +
             "\" fill=\"#fff\" stroke=\"" + colour + "\" stroke-width=\"2\"/>";
    case Mark::kCollection:
      return "<circle cx=\"" + coordinate(x) + "\" cy=\"" + coordinate(y) + "\" r=\"" + coordinate(h * 0.9) + "\"" +
             style + "/>";
  }
  return "";
}

// Says where on the plot a finding is marked: at an event, along an arc, at the ship as a whole,
// or nowhere. The lines are filled in only for events and arcs, where they identify the place.
FindingPlace place_of_finding(const Finding& finding, const Locator& locator) {
  const EventRef e = locator.event_of(finding);
  FindingPlace p;
  p.ship = e.ship;
  if (e.ship == 0) return p;
  switch (e.kind) {
    case EventKind::kLaunch:
    case EventKind::kFlyby:
    case EventKind::kUnloading:
    case EventKind::kRendezvous: p.on = FindingPlace::On::kEvent; break;
    case EventKind::kArc:
      if (e.last_line == 0) return p;  // an arc its ship does not hold
      p.on = FindingPlace::On::kArc;
      break;
    // Returns before the lines are set, because a finding on the whole ship belongs to none of its
    // events.
    case EventKind::kShip: p.on = FindingPlace::On::kShip; return p;
    default: return p;
  }
  p.first_line = e.first_line;
  p.last_line = e.last_line;
  return p;
}

// The colour goes by the ship's position in the report and not by its ID, the same rule as in
// ship_legend, so path and legend agree. A ship that the report does not hold takes the colour of
// its ID less one: ship 7 that of index 6.
std::string colour_of_ship(const Report& report, int ship) {
  for (std::size_t k = 0; k < report.ships.size(); ++k) {
    if (report.ships[k].id == ship) return markup::ship_colour(k);
  }
  return markup::ship_colour(ship > 0 ? static_cast<std::size_t>(ship - 1) : 0);
}

std::string left_out_text(const trajectory::PathTotals& totals) {
  if (totals.left_out() == 0) return "";
  // trajectory_plot splits this text at its first "; " to set it on two lines, so that separator
  // has to stay.
  return std::to_string(totals.left_out()) + " of the " + std::to_string(totals.states) +
         " states of the integration left out for size; those kept are evenly spaced along each ship's flights, "
         "with every flight's first and last state";
}

namespace {

// The pixels of every arc drawn, by ship and first line.
using ArcPixels = std::map<std::pair<int, long long>, std::vector<std::vector<PlotPoint>>>;

// The findings: one mark per place, naming every finding there.
void finding_marks(std::string& out, const Report& report, const ArcPixels& arc_pixels,
                   const std::map<PlaceKey, PlotPoint>& event_at) {
  const Locator locator(report);
  std::map<PlaceKey, std::vector<std::size_t>> by_place;
  // by_place is sorted by key; this list keeps the places in the order in which their first
  // findings come, and the marks are drawn in that order.
  std::vector<PlaceKey> order;
  for (std::size_t k = 0; k < report.findings.size(); ++k) {
    const FindingPlace fp = place_of_finding(report.findings[k], locator);
    if (fp.on == FindingPlace::On::kNothing) continue;
    const PlaceKey key{static_cast<int>(fp.on), fp.ship, fp.first_line, fp.last_line};
    std::vector<std::size_t>& list = by_place[key];
    // An empty list means that the place is new, so this test must come before the push below.
    if (list.empty()) order.push_back(key);
    list.push_back(k);
  }
  out += "<g class=\"findings\" fill=\"none\" stroke=\"#e00\">";
  for (const PlaceKey& key : order) {
    // Named copies for the lambdas below: not every compiler lets one capture a structured binding.
    const int on = std::get<0>(key);
    const int ship = std::get<1>(key);
    const long long first = std::get<2>(key);
    const long long last = std::get<3>(key);
    const std::vector<std::size_t>& list = by_place[key];
    std::string ids;
    std::string title;
    findings_at_place(report, locator, list, ids, title);
    const std::string attrs = " class=\"finding-mark\" data-ship=\"" + std::to_string(ship) + "\" data-findings=\"" +
                              ids + "\"";
    const std::string titled = "><title>Ship " + std::to_string(ship) + ": " + escape(title) + "</title>";
    if (on == static_cast<int>(FindingPlace::On::kArc)) {
      std::string d;
      const auto it = arc_pixels.find({ship, first});
      if (it != arc_pixels.end()) {
        // All drawn runs of the arc go into one path, so a broken arc still has a single mark with
        // a single title.
        for (const std::vector<PlotPoint>& l : it->second) append_polyline(d, l);
      }
      if (d.empty()) {
        // Not integrated: the line between its two events, dashed.
        const auto a = std::find_if(event_at.begin(), event_at.end(), [&](const auto& x) {
          // An arc starts from the last line of the event before it and ends on the first line of
          // the event after it. The search therefore compares the third number of the key here and
          // the second one below.
          return std::get<1>(x.first) == ship && std::get<3>(x.first) == first;
        });
        const auto b = std::find_if(event_at.begin(), event_at.end(), [&](const auto& x) {
          return std::get<1>(x.first) == ship && std::get<2>(x.first) == last;
        });
        if (a != event_at.end() && b != event_at.end()) {
          const PlotPoint ends[2] = {a->second, b->second};
          append_polyline(d, ends);
        }
        // Still empty when either event was not drawn: there are no two ends to join, and the
        // finding gets no mark.
        if (d.empty()) continue;
        out += "<path" + attrs + " d=\"" + d + "\" stroke-width=\"3\" stroke-dasharray=\"6 4\"" + titled + "</path>";
      } else {
        out += "<path" + attrs + " d=\"" + d +
               "\" stroke-width=\"7\" stroke-opacity=\"0.45\" stroke-linecap=\"round\" clip-path=\"url(#plot-clip)\"" +
               titled + "</path>";
      }
      continue;
    }
    PlotPoint at;
    bool found = false;
    if (on == static_cast<int>(FindingPlace::On::kEvent)) {
      const auto it = event_at.find(key);
      found = it != event_at.end();
      if (found) at = it->second;
    } else {
      // The ship as a whole: at its last event drawn (the map is in the order of the lines).
      for (const auto& [k, p] : event_at) {
        if (std::get<1>(k) != ship) continue;
        at = p;
        found = true;
      }
    }
    if (!found) continue;
    out += "<circle" + attrs + " cx=\"" + coordinate(at.x) + "\" cy=\"" + coordinate(at.y) +
           "\" r=\"9\" stroke-width=\"2.2\"" + titled + "</circle>";
  }
  out += "</g>";
}

// The legend of the ships, beside the plot: ships in columns of per_column.
void ship_legend(std::string& out, const Report& report, std::size_t per_column) {
  const std::size_t ships = report.ships.size();
  out += "<g class=\"ship-legend\" font-size=\"11\" fill=\"#222\">";
  for (std::size_t k = 0; k < ships; ++k) {
    // Fills the columns from top to bottom: with 50 rows to a column, index 53 goes to column 1,
    // row 3.
    const double x = kLeft + kSide + kRight + static_cast<double>(k / per_column) * kLegendColumn;
    const double y = kTop + 10.0 + static_cast<double>(k % per_column) * kLegendRow;
    const int id = report.ships[k].id;
    out += "<path d=\"M" + coordinate(x) + " " + coordinate(y) + "h22\" stroke=\"" + markup::ship_colour(k) +
           "\" stroke-width=\"3\"/>";
    text_at(out, x + 28.0, y + 4.0, "Ship " + std::to_string(id));
  }
  out += "</g>";
}

}  // namespace

std::string trajectory_plot(const Document& document, std::span<const trajectory::ArcPath> paths,
                            const PlotOptions& options) {
  const Report& report = document.report;
  const std::vector<Orbit> orbits = planet_orbits();

  // The range: every finite point of the paths, the events and the orbits
  // within kFarAu of the Sun.
  double reach = kForbiddenAu;
  for (const Orbit& o : orbits) {
    for (const PlotPoint& p : o.au) reach = reach_of(p.x, p.y, reach);
  }
  for (const trajectory::ArcPath& path : paths) {
    for (const trajectory::PathPoint& p : path.points)
      reach = reach_of(p.r[0] / astro::kAU, p.r[1] / astro::kAU, reach);
  }
  // Kept by ship ID for the drawing further down, so each ship's events are worked out once and
  // serve both the range and the marks.
  std::map<int, std::vector<MarkedEvent>> events;
  for (const ShipClass& ship : report.ships) {
    events[ship.id] = marked_events(ship);
    for (const MarkedEvent& e : events[ship.id]) reach = reach_of(e.r[0] / astro::kAU, e.r[1] / astro::kAU, reach);
  }
  // Only now are all points measured. Everything below takes its pixels from this frame, so
  // nothing may be placed before it.
  Frame f = frame_for(reach);

  const std::size_t ships = report.ships.size();
  const std::size_t per_column = static_cast<std::size_t>(kSide / kLegendRow);
  // The division rounds up. A row of 17 px fits 50 times into 860 px, so 120 ships need (120 + 49)
  // / 50 = 3 columns and the drawing becomes 58 + 860 + 18 + 276 = 1212 px wide.
  const std::size_t columns = options.standalone && ships > 0 ? (ships + per_column - 1) / per_column : 0;
  const double width = kLeft + kSide + kRight + static_cast<double>(columns) * kLegendColumn;
  const double height = kTop + kSide + kBottom;

  std::string out;
  if (options.standalone) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"plot\" viewBox=\"0 0 " + coordinate(width) + " " +
         coordinate(height) + "\" width=\"" + coordinate(width) + "\" height=\"" + coordinate(height) +
         "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"12\" role=\"img\" "
         "aria-labelledby=\"plot-title\"";
  if (!options.standalone) {
    // The frame, for the page's script that redraws the plot at other scales and projections.
    out += " data-left=\"" + coordinate(f.left) + "\" data-top=\"" + coordinate(f.top) + "\" data-side=\"" +
           coordinate(kSide) + "\" data-extent-au=\"" + coordinate(f.extent) + "\"";
  }
  out += ">";
  const std::string folder = options.working_folder.empty() ? markup::working_folder() : options.working_folder;
  out += "<title id=\"plot-title\">" + escape(markup::shown_path(document.solution, folder, options.publish)) +
         ": the re-integrated paths in the ecliptic plane, the Sun at the origin</title>";
  out += "<defs><clipPath id=\"plot-clip\"><rect x=\"" + coordinate(f.left) + "\" y=\"" + coordinate(f.top) +
         "\" width=\"" + coordinate(kSide) + "\" height=\"" + coordinate(kSide) + "\"/></clipPath></defs>";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>";
  // What the page's script replaces when it draws the plot itself: everything but the legends.
  out += "<g class=\"static-view\">";
  // The grid comes first and so lies beneath everything else.
  grid(out, f);
  sun_and_orbits(out, f, orbits);

  // Every ship's path: one path element per ship, one subpath per drawn run.
  ArcPixels arc_pixels;
  out +=
      "<g class=\"paths\" clip-path=\"url(#plot-clip)\" fill=\"none\" stroke-width=\"1.3\" stroke-linejoin=\"round\">";
  for (const ShipClass& ship : report.ships) {
    std::string d;
    for (const trajectory::ArcPath& path : paths) {
      if (path.ship != ship.id) continue;
      std::vector<std::vector<PlotPoint>> lines = arc_lines(f, path, options.tolerance_px);
      for (const std::vector<PlotPoint>& l : lines) append_polyline(d, l);
      // The same thinned lines serve again as the highlight of a finding along this arc, so the
      // two match exactly. An arc without drawable lines is stored as an empty list, which
      // finding_marks treats like a missing one.
      arc_pixels[{ship.id, path.start_line}] = std::move(lines);
    }
    // Every ship gets its element, even one with no line to draw, so the order of the elements
    // follows that of the report's ships.
    out += "<path class=\"ship-path\" data-ship=\"" + std::to_string(ship.id) + "\" stroke=\"" +
           colour_of_ship(report, ship.id) + "\" d=\"" + d + "\"><title>Ship " + std::to_string(ship.id) +
           "</title></path>";
  }
  out += "</g>";

  // The events, ship by ship.
  out += "<g class=\"events\">";
  std::map<PlaceKey, PlotPoint> event_at;  // where each event is drawn
  for (const ShipClass& ship : report.ships) {
    const std::string colour = colour_of_ship(report, ship.id);
    out += "<g class=\"ship-events\" data-ship=\"" + std::to_string(ship.id) + "\" fill=\"" + colour + "\"" +
           kMarkGroupStyle + ">";
    for (const MarkedEvent& e : events[ship.id]) {
      const Placed p = place(f, e.r);
      if (!p.shown) continue;
      // The key has to be built just as finding_marks builds its own, with the same four numbers
      // in the same order, or a finding at this event would not be placed.
      event_at[{static_cast<int>(FindingPlace::On::kEvent), ship.id, e.ref.first_line, e.ref.last_line}] = PlotPoint{
          p.x, p.y};
      std::string shape = mark_shape(e.mark, p.x, p.y, 9.0, colour, false);
      // The shape's own title: shape is "<tag .../>"; open it to hold a title.
      const std::size_t end = shape.rfind("/>");
      const std::size_t space = shape.find(' ');
      // The element's name stands between the opening bracket and the first space, for example
      // "circle" or "rect". It is needed for the closing tag, once the self-closing end has been
      // cut off to let the title in.
      const std::string tag = shape.substr(1, space - 1);
      shape = shape.substr(0, end) + " class=\"event\"><title>" + escape(where_text(e, p)) + "</title></" + tag + ">";
      out += shape;
    }
    out += "</g>";
  }
  out += "</g>";

  finding_marks(out, report, arc_pixels, event_at);

  planet_names(out, f, orbits);
  out += "</g>";
  kinds_legend(out, f);
  // What the paths left out, in the upper right corner: the count on one line, how on the next.
  const std::string left_out = left_out_text(trajectory::path_totals(paths));
  if (!left_out.empty()) {
    // The semicolon stays at the end of the first line (cut + 1), and the second line starts after
    // the space (cut + 2).
    const std::size_t cut = left_out.find("; ");
    const std::string x = coordinate(f.left + kSide - 8.0);
    out += "<text class=\"left-out\" x=\"" + x + "\" y=\"" + coordinate(f.top + 18.0) +
           "\" text-anchor=\"end\" fill=\"#a33\" font-size=\"11\" stroke=\"#fff\" stroke-width=\"3\" "
           "paint-order=\"stroke\"><tspan x=\"" +
           x + "\">" + escape(left_out.substr(0, cut + 1)) + "</tspan><tspan x=\"" + x + "\" dy=\"14\">" +
           escape(left_out.substr(cut + 2)) + ".</tspan></text>";
  }

  if (columns > 0) ship_legend(out, report, per_column);
  out += "</svg>";
  if (options.standalone) out += "\n";
  // Comes last because it works on the finished text, with the same folder that the title's path
  // was shown against.
  return markup::without_folder(std::move(out), folder);
}

// Appends each finding's index to ids, parted by spaces, and its line to title, parted by line
// breaks, both in the order of the list: findings 3 and 7 give "3 7". Both strings should come in
// empty, as the separators depend on it. The title is not escaped here; finding_marks does that
// when it writes it.
void findings_at_place(const Report& report, const Locator& locator, const std::vector<std::size_t>& list,
                       std::string& ids, std::string& title) {
  for (std::size_t k : list) {
    if (!ids.empty()) {
      ids += ' ';
      title += '\n';
    }
    ids += std::to_string(k);
    title += finding_line(report.findings[k], locator.lines_of(report.findings[k]));
  }
}

}  // namespace vestra::report
