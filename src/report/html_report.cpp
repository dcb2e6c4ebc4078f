/*
 * Builds one self-contained HTML page from a Document and the arc paths by appending to a single
 * string, section after section. A Locator made from the report ties findings and checks to ships,
 * events and lines for the sections that need it. The parts are joined by attributes rather than
 * by code: data-ship lets the page's script highlight a ship wherever it appears, finding-N
 * anchors link a finding to its cause, and class names choose colours and bars in the style. A
 * change to an attribute, a class or a column order here therefore has to be matched in the style
 * and the script.
 */
#include "report/html_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "checks/constants.hpp"
#include "model/constants.hpp"
#include "report/locate.hpp"
#include "report/margins.hpp"
#include "report/markup.hpp"
#include "report/message_text.hpp"
#include "report/text_report.hpp"
#include "report/trajectory_plot.hpp"
#include "trajectory/constants.hpp"
#include "vestra/version.hpp"

namespace vestra::report {

namespace {

using markup::coordinate;
using markup::escape;
using markup::number;

// The page's style. Colours of the margins: k1 far from the limit, k2 over half
// of it, k3 over 90 %, k4 over 99 %, k5 beyond it, k0 no ratio.
constexpr std::string_view kStyle = R"css(
*{box-sizing:border-box}
body{margin:0;font:14px/1.45 "DejaVu Sans",Verdana,sans-serif;color:#1d1d1d;background:#eef0f3}
main{max-width:1260px;margin:0 auto;padding:14px 18px 40px}
header.verdict,section{background:#fff;border-radius:6px;padding:12px 18px 16px;margin-bottom:14px;box-shadow:0 1px 2px #0002}
header.verdict{border-left:10px solid #888}
header.valid{border-left-color:#2e7d32}header.invalid{border-left-color:#c62828}header.unreadable{border-left-color:#ef6c00}
h1{font-size:21px;margin:2px 0 6px;overflow-wrap:anywhere}
h1 .state{display:inline-block;padding:0 10px;border-radius:4px;color:#fff;margin-right:10px;background:#888}
.valid h1 .state{background:#2e7d32}.invalid h1 .state{background:#c62828}.unreadable h1 .state{background:#ef6c00}
h2{font-size:17px;margin:0 0 8px}h3{font-size:14px;margin:12px 0 4px}
pre.message{background:#f6f6f6;border:1px solid #ddd;border-radius:4px;padding:7px 10px;margin:4px 0 8px;white-space:pre-wrap;overflow-wrap:anywhere;font:13px/1.4 "DejaVu Sans Mono",monospace}
dl.facts{display:flex;flex-wrap:wrap;gap:8px 30px;margin:6px 0 4px}
dl.facts dt{font-size:12px;color:#666}dl.facts dd{margin:0;font-size:17px;font-weight:600}
.meta,.note{color:#555;font-size:12.5px;margin:4px 0}
nav{display:flex;flex-wrap:wrap;gap:4px 16px;margin:0 0 12px;font-size:13px}
nav a{color:#1a4f9c}
.code{font-family:"DejaVu Sans Mono",monospace;font-weight:600}
ol.findings{margin:4px 0;padding-left:28px}ol.findings li{margin:1px 0}
li.finding .place{color:#666;font-size:12px}
dl.hints dt{font-family:"DejaVu Sans Mono",monospace;font-size:12.5px;margin-top:6px}dl.hints dd{margin:0 0 0 18px}
.plot-box{display:flex;gap:14px;align-items:flex-start}
.plot-box svg.plot{flex:0 1 936px;min-width:0;width:100%;height:auto}
.ship-keys{display:grid;grid-template-columns:auto;gap:2px 6px;align-content:start;font-size:12px}
.ship-keys.cols-2{grid-template-columns:auto auto}.ship-keys.cols-3{grid-template-columns:auto auto auto}
.marks{display:flex;flex-wrap:wrap;gap:2px 16px;font-size:12px;color:#444;margin:6px 0 0}
.marks span{display:inline-flex;align-items:center;gap:4px}
a.ship-key{display:flex;align-items:center;gap:5px;padding:1px 6px;border:1px solid #ddd;border-radius:3px;color:#222;text-decoration:none;white-space:nowrap}
a.ship-key:hover,a.ship-key.on{border-color:#333;background:#eef2ff}
a.ship-key.all{grid-column:1/-1;justify-content:center;color:#1a4f9c}
svg.timeline{width:100%;height:auto;display:block}
.scroll{max-height:72vh;overflow:auto;border:1px solid #ddd;border-radius:4px}
table{border-collapse:collapse;font-size:12.5px;width:100%}
th,td{padding:2px 7px;border-bottom:1px solid #eee;text-align:left;vertical-align:top}
thead th{position:sticky;top:0;background:#f4f4f4;border-bottom:2px solid #ccc;white-space:nowrap}
table.sortable thead th{cursor:pointer}
th[aria-sort=ascending]::after{content:" \25B2"}th[aria-sort=descending]::after{content:" \25BC"}
td.n{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
td.u{min-width:86px;background-repeat:no-repeat}
#margin-table table{table-layout:fixed;width:100%}
#margin-table table.head{position:sticky;top:0;z-index:1}
#margin-table .chunk{content-visibility:auto;contain-intrinsic-size:auto 4200px}
#margin-table col:nth-child(1){width:5%}#margin-table col:nth-child(2){width:7.5%}#margin-table col:nth-child(3){width:4.5%}
#margin-table col:nth-child(4){width:23%}#margin-table col:nth-child(5){width:15%}#margin-table col:nth-child(n+6){width:12%}
#margin-table col:nth-child(9){width:9%}
#margin-table td:nth-child(1),#margin-table td:nth-child(3),#margin-table td:nth-child(n+6),#margin-table th:nth-child(1),#margin-table th:nth-child(3),#margin-table th:nth-child(n+6){text-align:right;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;font-variant-numeric:tabular-nums}
#margin-table td:nth-child(2){font-family:"DejaVu Sans Mono",monospace;font-weight:600}
#margin-table td:nth-child(9){background-repeat:no-repeat}
tr.x td{background-color:#fdeaea}
.k0{--c:#e0e0e0}.k1{--c:#a5d6a7}.k2{--c:#e6ee9c}.k3{--c:#ffcc80}.k4{--c:#ff8a65}.k5{--c:#e53935}
td.k5{color:#fff;font-weight:600;background-color:#c62828}
.w0{background-image:linear-gradient(90deg,var(--c) 2%,transparent 2%)}
.w1{background-image:linear-gradient(90deg,var(--c) 10%,transparent 10%)}
.w2{background-image:linear-gradient(90deg,var(--c) 20%,transparent 20%)}
.w3{background-image:linear-gradient(90deg,var(--c) 30%,transparent 30%)}
.w4{background-image:linear-gradient(90deg,var(--c) 40%,transparent 40%)}
.w5{background-image:linear-gradient(90deg,var(--c) 50%,transparent 50%)}
.w6{background-image:linear-gradient(90deg,var(--c) 60%,transparent 60%)}
.w7{background-image:linear-gradient(90deg,var(--c) 70%,transparent 70%)}
.w8{background-image:linear-gradient(90deg,var(--c) 80%,transparent 80%)}
.w9{background-image:linear-gradient(90deg,var(--c) 90%,transparent 90%)}
.w10{background-image:linear-gradient(90deg,var(--c) 100%,transparent 100%)}
.keys{display:flex;flex-wrap:wrap;gap:2px 14px;font-size:12px;color:#444;margin:4px 0}
.keys span::before{content:"";display:inline-block;width:12px;height:10px;margin-right:4px;vertical-align:-1px;background:var(--c);border:1px solid #0003}
.controls{display:flex;flex-wrap:wrap;gap:6px 18px;align-items:center;margin:4px 0 8px;font-size:13px}
#margins:has(#only-findings:checked) .chunk tr:not(.x),#margins:has(#only-findings:checked) .chunk:not(.has-x){display:none}
.selecting svg [data-ship]:not(.on){opacity:.12}
.selecting svg .ship-path.on{stroke-width:2.8}
.selecting svg g.row.on{opacity:1}
.selecting li.finding[data-ship]:not(.on){opacity:.45}
svg [data-ship]{cursor:pointer}
footer{color:#666;font-size:12px;text-align:center}
)css";

// The page's script: the highlighting of a ship (from the address's #ship-N,
// the keys beside the plot, or a click on a path, an event or a row) and the
// sorting of the margins table. It reads only the page's own attributes.
constexpr std::string_view kScript = R"js(
(function () {
  'use strict';
  var body = document.body, selected = null;
  function mark(ship) {
    selected = ship;
    body.classList.toggle('selecting', ship !== null);
    var all = document.querySelectorAll('[data-ship]');
    for (var i = 0; i < all.length; i++) {
      all[i].classList.toggle('on', all[i].getAttribute('data-ship') === ship);
    }
  }
  function fromAddress() {
    var m = /^#ship-(\d+)$/.exec(location.hash);
    mark(m ? m[1] : null);
  }
  window.addEventListener('hashchange', fromAddress);
  document.addEventListener('click', function (e) {
    var t = e.target.closest ? e.target.closest('svg [data-ship]') : null;
    if (!t) return;
    var s = t.getAttribute('data-ship');
    location.hash = s === selected ? 'all' : 'ship-' + s;
  });
  fromAddress();

  // The table is a header and chunks of rows that the browser lays out only
  // when they are shown; a sort deals the rows out to the chunks again.
  var box = document.getElementById('margin-table');
  var head = box ? box.querySelector('table.head') : null;
  if (head && head.tHead) {
    var chunks = box.querySelectorAll('.chunk');
    var heads = head.tHead.rows[0].cells;
    var value = function (cell, numeric) {
      var t = cell.textContent.replace(/^[^0-9a-z.+-]+/i, '');
      if (!numeric) return t;
      if (/^-?inf/.test(t)) return t.charAt(0) === '-' ? -Infinity : Infinity;
      return parseFloat(t);
    };
    var sortBy = function (col, numeric, down) {
      var keyed = [], rows = box.querySelectorAll('.chunk tr');
      for (var i = 0; i < rows.length; i++) keyed.push([value(rows[i].cells[col], numeric), i, rows[i]]);
      keyed.sort(function (a, b) {
        var x = a[0], y = b[0];
        var xn = numeric && isNaN(x), yn = numeric && isNaN(y);
        if (xn || yn) return xn === yn ? a[1] - b[1] : (xn ? 1 : -1);
        if (x < y) return down ? 1 : -1;
        if (x > y) return down ? -1 : 1;
        return a[1] - b[1];
      });
      var k = 0;
      for (var c = 0; c < chunks.length; c++) {
        var body = chunks[c].querySelector('tbody'), n = body.rows.length, frag = document.createDocumentFragment();
        var failed = false;
        for (var j = 0; j < n; j++, k++) {
          frag.appendChild(keyed[k][2]);
          failed = failed || keyed[k][2].classList.contains('x');
        }
        body.appendChild(frag);
        chunks[c].classList.toggle('has-x', failed);
      }
    };
    head.classList.add('sortable');
    Array.prototype.forEach.call(heads, function (th, col) {
      th.title = 'Sort by this column';
      th.addEventListener('click', function () {
        var numeric = th.getAttribute('data-sort') === 'num';
        var now = th.getAttribute('aria-sort');
        var down = now ? now === 'ascending' : th.getAttribute('data-first') === 'down';
        Array.prototype.forEach.call(heads, function (h) { h.removeAttribute('aria-sort'); });
        sortBy(col, numeric, down);
        th.setAttribute('aria-sort', down ? 'descending' : 'ascending');
      });
    });
  }
  document.documentElement.setAttribute('data-script', 'ran');
})();
)js";

// Only exactly 1 takes the singular, so 0 gives the plural form, as in "0 arcs". The number is put
// in front here, so the two forms are passed without it.
std::string plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string with_unit(const std::string& value, Unit unit) {
  const std::string_view u = unit_symbol(unit);
  // A unit without a symbol leaves the bare value, with no trailing space.
  return u.empty() ? value : value + " " + std::string(u);
}

std::string percent(double r) {
  // Infinities and NaN go to number(), so no percent sign is put after them.
  if (!std::isfinite(r)) return number(r);
  char buf[48];
  // A ratio of 0.987 gives "98.7 %". From a ratio of 100 on, three significant digits keep the
  // cell short: 250 is 25000 percent and prints as "2.5e+04 %".
  if (r * 100.0 < 1e4) {
    std::snprintf(buf, sizeof buf, "%.1f %%", r * 100.0);
  } else {
    std::snprintf(buf, sizeof buf, "%.3g %%", r * 100.0);
  }
  return buf;
}

// The verdict is asked first; the status only tells the two kinds of failure apart, a broken rule
// from a file that could not be read.
std::string state_word(const Document& d) {
  if (d.verdict.valid) return "valid";
  return d.status == kStatusUnreadable ? "cannot be verified" : "invalid";
}

// Makes the same choice as state_word(), but returns class names that the style has rules for. A
// new state needs a word, a class and its colours in the style.
std::string state_class(const Document& d) {
  if (d.verdict.valid) return "valid";
  return d.status == kStatusUnreadable ? "unreadable" : "invalid";
}

// ---- the verdict ----

void verdict_header(std::string& out, const Document& d) {
  const Report& r = d.report;
  out += "<header class=\"verdict " + state_class(d) + "\" id=\"verdict\"><h1><span class=\"state\">" +
         escape(state_word(d)) + "</span>" + escape(d.solution) + "</h1>";
  out += "<p class=\"note\">vestra-verify prints the following and ends with status " +
         std::to_string(d.verdict.exit_status) + ":</p>";
  out += "<pre class=\"message\" id=\"verdict-message\">" + escape(d.verdict.message) + "</pre>";
  out += "<dl class=\"facts\">";
  // Term and value are both escaped here, so callers pass plain text; markup given to fact() would
  // show up literally on the page.
  const auto fact = [&](const std::string& term, const std::string& value) {
    out += "<div><dt>" + escape(term) + "</dt><dd>" + escape(value) + "</dd></div>";
  };
  if (d.verdict.valid) {
    fact("Ships", std::to_string(r.score.ships));
    fact("Mined asteroids", std::to_string(r.score.asteroids));
    fact("Resource mass", number(r.score.mass_kg) + " kg");
  } else {
    fact("Score", "none (an invalid solution scores nothing)");
    // Findings that were counted but not kept are added, so this number can be larger than the
    // list further down. The findings section's heading uses the same sum.
    fact("Findings", std::to_string(r.findings.size() + r.findings_left_out));
  }
  // Independent of the verdict: an invalid solution shows its fleet rule as well, as long as the
  // report was scored.
  if (r.scored) {
    // Goes negative when there are too many ships. With 10 allowed, 7 ships give "room for 3
    // more", 10 give "no room for more", and 12 give room = -2, printed as "2 ships too many".
    const int room = r.score.max_ships - r.score.ships;
    fact("Fleet rule", std::to_string(r.score.ships) + " of " + std::to_string(r.score.max_ships) +
                           " ships allowed" +
                           (room > 0    ? ", room for " + plural(room, "more", "more")
                            : room == 0 ? ", no room for more"
                                        : ", " + plural(-room, "ship", "ships") + " too many"));
  }
  out += "</dl>";
  if (r.scored) out += "<p class=\"meta\">Fleet rule: " + escape(fleet_rule_text(r.score)) + ".</p>";
  out += "<p class=\"meta\">Catalogue " + escape(d.catalogue) + "; " +
         (d.mode == Mode::kFirst ? "stopped at the first failure (--first)" : "every violation looked for (--all)") +
         "; vestra-report " + escape(kVersion) + ".</p></header>";
}

// ---- the findings, the checks not made and the hints ----

std::string place_phrase(const FindingPlace& p) {
  // The switch has no default, so a compiler that warns about missing cases can point out a new
  // place kind. kNothing leaves the switch and takes the phrase after it.
  switch (p.on) {
    case FindingPlace::On::kEvent: return "marked on the plot and the timeline at the event";
    case FindingPlace::On::kArc: return "marked on the plot and the timeline along the flight";
    case FindingPlace::On::kShip: return "marked at the ship's last event";
    case FindingPlace::On::kNothing: break;
  }
  return "not on the plot";
}

void findings_section(std::string& out, const Document& d, const Locator& locator) {
  const Report& r = d.report;
  // The navigation in html_report() repeats this condition for its link; the two must change
  // together, or the link leads nowhere.
  if (r.findings.empty() && r.skipped.empty() && r.findings_left_out == 0) return;
  out += "<section id=\"findings\"><h2>Findings (" + std::to_string(r.findings.size() + r.findings_left_out) +
         (d.mode == Mode::kFirst ? ", the first; --all looks for every violation" : "") + ")</h2>";
  if (!r.findings.empty()) {
    out += "<ol class=\"findings\">";
    // k serves as the element's id and as data-finding, and caused_by is an index into the same
    // list. Findings must therefore be written in report order without skipping one, or the links
    // to causes go wrong.
    for (std::size_t k = 0; k < r.findings.size(); ++k) {
      const Finding& f = r.findings[k];
      const EventRef e = locator.event_of(f);
      const FindingPlace p = place_of_finding(f, locator);
      std::string where = describe(e);
      // The ship is named in front of the event, as in "ship 3, " and then the description. A
      // finding on the ship as a whole has no event to describe, so the next line replaces the
      // phrase. With ship 0 the description stands alone.
      if (e.ship != 0 && e.kind != EventKind::kShip) where = "ship " + std::to_string(e.ship) + ", " + where;
      if (e.kind == EventKind::kShip) where = "ship " + std::to_string(e.ship) + " as a whole";
      // data-ship is left out when there is no ship. The style dims only list items that carry the
      // attribute, so such a finding stays readable whichever ship is selected.
      out += "<li class=\"finding\" id=\"finding-" + std::to_string(k) + "\" data-finding=\"" + std::to_string(k) +
             "\"" + (e.ship != 0 ? " data-ship=\"" + std::to_string(e.ship) + "\"" : std::string()) + ">";
      out += "<span class=\"where\">" + escape(where) + ":</span> " + escape(finding_line(f, locator.lines_of(f)));
      // The cause may lie outside the kept findings, and then there is no anchor to link to. The
      // cast also turns a negative index into a very large one, which fails the same test.
      if (f.follows() && static_cast<std::size_t>(f.caused_by) < r.findings.size()) {
        const Finding& cause = r.findings[static_cast<std::size_t>(f.caused_by)];
        out += " <a class=\"follows\" href=\"#finding-" + std::to_string(f.caused_by) + "\">" +
               escape(follows_phrase(cause, locator.lines_of(cause))) + "</a>";
      }
      out += " <span class=\"place\">(" + place_phrase(p) + ")</span></li>";
    }
    out += "</ol>";
  }
  if (r.findings_left_out > 0) {
    out += "<p class=\"note\">" + plural(static_cast<long long>(r.findings_left_out), "more finding was", "more findings were") +
           " found and not kept.</p>";
  }
  if (!r.skipped.empty()) {
    out += "<h3>Not checked</h3><ul class=\"skipped\">";
    for (const Skipped& s : r.skipped) out += "<li>" + escape(s.what) + ": " + escape(s.why) + "</li>";
    out += "</ul>";
  }
  out += "</section>";
}

void hints_section(std::string& out, const Document& d) {
  if (d.hints.empty()) return;
  out += "<section id=\"hints\"><h2>Hints</h2><dl class=\"hints\">";
  for (const Hint& h : d.hints) {
    std::string about;
    // The codes are joined until the text is over 60 characters, then cut with dots. The length is
    // tested before a code is added, so the result can run somewhat past 60. The indexes are used
    // unchecked: the hints have to belong to this same report.
    for (std::size_t k : h.findings) {
      if (about.size() > 60) {
        about += ", ...";
        break;
      }
      if (!about.empty()) about += ", ";
      const Finding& f = d.report.findings[k];
      about += std::string(f.code());
      if (const auto line = printed_line(f)) about += " line " + std::to_string(*line);
    }
    out += "<dt>[" + escape(h.id) + "]" + (about.empty() ? "" : " (" + escape(about) + ")") + "</dt><dd>" +
           escape(h.text) + "</dd>";
  }
  out += "</dl></section>";
}

// ---- the trajectories ----

std::string swatch(const std::string& colour) {
  // The colour goes into the attribute as it stands, so pass a plain CSS colour such as the one
  // from ship_colour(). The picture is hidden from screen readers, since the ship's name or number
  // stands next to it.
  return "<svg width=\"16\" height=\"10\" aria-hidden=\"true\"><rect width=\"16\" height=\"10\" rx=\"2\" fill=\"" +
         colour + "\"/></svg>";
}

void trajectories_section(std::string& out, const Document& d, std::span<const trajectory::ArcPath> paths) {
  const Report& r = d.report;
  out += "<section id=\"trajectories\"><h2>Trajectories</h2>";
  if (r.ships.empty()) {
    // This early return closes the section itself. Each way out of a section writer must leave its
    // elements closed, because the next section is appended straight after.
    out += "<p class=\"note\">No ship was built from the file: there is no path to draw.</p></section>";
    return;
  }
  std::size_t integrated = 0;
  // Arcs that were not integrated stay out of this count.
  for (const trajectory::ArcPath& p : paths) {
    if (p.integrated) ++integrated;
  }
  const trajectory::PathTotals totals = trajectory::path_totals(paths);
  out += "<p class=\"note\">The paths of the verification's own re-integration (" +
         plural(static_cast<long long>(integrated), "arc", "arcs") + " integrated, " +
         plural(static_cast<long long>(totals.states), "state", "states") +
         " at its accepted steps, drawn to within " + coordinate(kPlotTolerancePx) +
         " px), projected on the ecliptic plane; the events at the states of their first lines. Select a ship to "
         "highlight it; hover a mark for its details.</p>";
  // An empty text means that there is nothing to say about omissions, and the paragraph is dropped
  // as a whole.
  const std::string left_out = left_out_text(totals);
  if (!left_out.empty()) out += "<p class=\"note left-out\">" + escape(left_out) + ".</p>";
  out += "<div class=\"plot-box\">";
  PlotOptions options;
  options.standalone = false;
  out += trajectory_plot(d, paths, options);
  {
    // The number of columns follows the number of ships: 25 ships stay in one column, 26 to 50
    // take two, and 51 or more take three. The style has a rule for each of these counts, so a
    // fourth column needs one as well.
    const std::size_t cols = r.ships.size() > 50 ? 3 : (r.ships.size() > 25 ? 2 : 1);
    out += "<nav class=\"ship-keys cols-" + std::to_string(cols) + "\" aria-label=\"Ships\">";
    // The script looks for "#ship-" and a number in the address. "#all" does not match, which
    // clears the selection and shows every ship at full strength.
    out += "<a class=\"ship-key all\" href=\"#all\">all ships</a>";
    for (std::size_t k = 0; k < r.ships.size(); ++k) {
      const std::string id = std::to_string(r.ships[k].id);
      // The colour depends on the ship's position in the report, not on its id. The timeline and
      // the ships table index ship_colour() in the same way, so a ship keeps one colour across the
      // page.
      out += "<a class=\"ship-key\" href=\"#ship-" + id + "\" data-ship=\"" + id + "\">" +
             swatch(markup::ship_colour(k)) + "Ship " + id + "</a>";
    }
    out += "</nav>";
  }
  out += "</div></section>";
}

// ---- the timeline ----

// MJD of the first of January of a year (proleptic Gregorian).
double mjd_of_new_year(int year) {
  const int y = year - 1;
  // For 2000, y is 1999: 729635 + 499 - 19 + 4 = 730119 days, and less 678575 that is MJD 51544.
  // The divisions count the leap days of the years before, and they truncate toward zero, so this
  // holds from year 1 on.
  const long long days = 365LL * y + y / 4 - y / 100 + y / 400;  // days from 0001-01-01
  return static_cast<double>(days) - 678575.0;                    // 0001-01-01 is MJD -678575
}

int year_of(double mjd) {
  // A first estimate that the two loops correct by whole years. MJD 51544 gives about 1999.99, so
  // 1999; the first loop sees that 2000 begins at exactly 51544 and moves on to 2000. The date has
  // to be finite, as it is converted to int.
  int y = static_cast<int>(std::floor(1858.87 + mjd / 365.2425));
  while (mjd_of_new_year(y + 1) <= mjd) ++y;
  while (mjd_of_new_year(y) > mjd) --y;
  return y;
}

// Maps an epoch to a horizontal position in a drawing 1100 units wide. The space left of x0 holds
// the ship names. Epochs outside the mission window are held at its ends, so a wrong date in a
// solution cannot put a mark off the picture. The middle of the window comes out at 577.
struct TimeAxis {
  double t0 = mission::kStartMjd;
  double t1 = mission::kEndMjd;
  double x0 = 74.0;
  double x1 = 1080.0;
  double x(double t) const {
    // std::clamp would hand a NaN through and it would end up in the path data, so such an epoch
    // goes to the left end. Infinities need no test, as the clamp takes care of them.
    if (std::isnan(t)) return x0;
    return x0 + (std::clamp(t, t0, t1) - t0) / (t1 - t0) * (x1 - x0);
  }
};

constexpr double kRowHeight = 22.0;
// Rows of the margins table in one chunk: the browser lays out the chunks on
// the screen alone, which keeps a page of many thousand checks quick to open.
constexpr std::size_t kMarginChunk = 200;
// Has to fit the row: the baseline lies 5 above the row's lower edge, so a full band ends 22 - 5 -
// 13 = 4 below its upper edge.
constexpr double kBandHeight = 13.0;  // the thrust band at the largest thrust
constexpr double kTimelineTop = 26.0;

// Draws the year lines first, then a group for each ship with its name, flight line, thrust band
// and event marks. The findings are grouped by place beforehand; their marks are collected in a
// string of their own while the rows are written and appended after the last row.
void timeline_section(std::string& out, const Document& d, const Locator& locator) {
  const Report& r = d.report;
  if (r.ships.empty()) return;
  const TimeAxis ax;
  // The 26 at the end leaves room for the mission dates under the last row. Ten ships give 26 +
  // 220 + 26 = 272.
  const double height = kTimelineTop + kRowHeight * static_cast<double>(r.ships.size()) + 26.0;
  out += "<section id=\"timeline\"><h2>Timeline</h2>";
  out += "<p class=\"note\">One row per ship over the mission window (MJD " + number(ax.t0) + " to " + number(ax.t1) +
         "): the thin line is the flight, the band the thrust magnitude of the thrust lines (full height " +
         number(trajectory::kMaxThrust) + " N), the marks the events and the findings.</p>";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"timeline\" viewBox=\"0 0 1100 " + coordinate(height) +
         "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"11\" role=\"img\" aria-label=\"Timeline of the ships\">";
  // Years.
  out += "<g class=\"years\" stroke=\"#e2e2e2\" fill=\"#555\">";
  // Starts with the year after the one that holds t0, so a mission that begins on a first of
  // January gets no line on its very start. The last line is the last New Year's Day not after t1.
  for (int y = year_of(ax.t0) + 1; mjd_of_new_year(y) <= ax.t1; ++y) {
    const std::string x = coordinate(ax.x(mjd_of_new_year(y)));
    out += "<path d=\"M" + x + " " + coordinate(kTimelineTop - 4) + "V" + coordinate(height - 22) + "\"/>";
    // Each year gets a line, but in a window of 4000 days or more only the even years get a
    // number, so that the labels do not run into each other.
    if (y % 2 == 0 || ax.t1 - ax.t0 < 4000) {
      out += "<text x=\"" + x + "\" y=\"" + coordinate(kTimelineTop - 9) + "\" text-anchor=\"middle\" stroke=\"none\">" +
             std::to_string(y) + "</text>";
    }
  }
  out += "</g>";
  out += "<text x=\"" + coordinate(ax.x0) + "\" y=\"" + coordinate(height - 8) + "\" fill=\"#555\">MJD " +
         number(ax.t0) + " (mission start)</text><text x=\"" + coordinate(ax.x1) + "\" y=\"" +
         coordinate(height - 8) + "\" fill=\"#555\" text-anchor=\"end\">MJD " + number(ax.t1) +
         " (mission end)</text>";

  // Findings at the same place share one mark, otherwise they would be drawn on top of each other
  // and only the last could be hovered. The key is the kind of place, the ship and the line range.
  std::map<std::tuple<int, int, long long, long long>, std::vector<std::size_t>> by_place;
  std::vector<std::tuple<int, int, long long, long long>> order;
  for (std::size_t k = 0; k < r.findings.size(); ++k) {
    const FindingPlace fp = place_of_finding(r.findings[k], locator);
    if (fp.on == FindingPlace::On::kNothing) continue;
    const auto key = std::make_tuple(static_cast<int>(fp.on), fp.ship, fp.first_line, fp.last_line);
    auto& list = by_place[key];
    // An empty list means that the key is new. The map sorts its keys, so this vector is what
    // keeps the places in the order in which the findings came.
    if (list.empty()) order.push_back(key);
    list.push_back(k);
  }

  std::string marks;  // the findings, drawn over every row
  for (std::size_t row = 0; row < r.ships.size(); ++row) {
    const ShipClass& ship = r.ships[row];
    const std::string id = std::to_string(ship.id);
    const std::string colour = markup::ship_colour(row);
    const double top = kTimelineTop + kRowHeight * static_cast<double>(row);
    const double base = top + kRowHeight - 5.0;
    // The group carries data-ship, so a click anywhere in the row selects the ship, and its fill
    // is inherited by children that set none.
    out += "<g class=\"row\" data-ship=\"" + id + "\" fill=\"" + colour + "\"" + kMarkGroupStyle + "><title>Ship " + id +
           "</title>";
    if (row % 2 == 1) {
      out += "<rect x=\"0\" y=\"" + coordinate(top) + "\" width=\"1100\" height=\"" + coordinate(kRowHeight) +
             "\" fill=\"#f6f7f9\" stroke=\"none\"/>";
    }
    out += "<text x=\"6\" y=\"" + coordinate(base - 1) + "\" fill=\"#222\" stroke=\"none\">Ship " + id + "</text>";
    const std::vector<MarkedEvent> events = marked_events(ship);
    double first = ship.launch.state_1.epoch;
    double last = first;
    for (const MarkedEvent& e : events) {
      // Starts from the launch and only moves right, so the flight line never runs backwards.
      // Epochs that are not finite are skipped, since an infinite one would stretch the line over
      // the whole window.
      if (std::isfinite(e.epoch)) last = std::max(last, e.epoch);
    }
    out += "<path d=\"M" + coordinate(ax.x(first)) + " " + coordinate(base) + "H" + coordinate(ax.x(last)) +
           "\" stroke=\"#9a9a9a\" stroke-width=\"1\"/>";
    // The thrust band of every arc: the magnitude at each thrust line.
    std::string band;
    // The areas of a ship's arcs go into one path string, which gives a single element for each
    // ship instead of one for each arc.
    for (const BurningArc& arc : ship.arcs) {
      std::vector<PlotPoint> top_line;
      const auto flush = [&] {
        // Closes the area collected so far and begins a new one. A single point has no width and
        // is dropped. The baseline points are added around the thinned ones, so thinning cannot
        // take away the corners that bring the area down to the baseline.
        if (top_line.size() >= 2) {
          std::vector<PlotPoint> kept{PlotPoint{top_line.front().x, base}};
          for (std::size_t k : thin_polyline(top_line, 0.3)) kept.push_back(top_line[k]);
          kept.push_back(PlotPoint{top_line.back().x, base});
          // As a closed area: up from the baseline, along the magnitudes and back down.
          append_polyline(band, kept);
          band += 'z';
        }
        top_line.clear();
      };
      for (std::size_t k = 0; k < arc.thrust_lines.size(); ++k) {
        const double t = arc.thrust_lines.epoch(k);
        const auto th = arc.thrust_lines.thrust(k);
        const double mag = std::sqrt(th[0] * th[0] + th[1] * th[1] + th[2] * th[2]);
        // A line without a usable epoch or thrust ends the current area. Skipping it without
        // flush() would join its neighbours and show thrust across a stretch for which there is no
        // value.
        if (!std::isfinite(t) || !std::isfinite(mag)) {
          flush();
          continue;
        }
        // Thrust over the limit is drawn at full height so that the band stays in its row; the
        // excess itself is shown by the findings. Half the largest thrust gives 6.5. The height is
        // subtracted below, because y grows downwards.
        const double h = std::min(mag / trajectory::kMaxThrust, 1.0) * kBandHeight;
        top_line.push_back(PlotPoint{ax.x(t), base - h});
      }
      flush();
    }
    if (!band.empty()) {
      out += "<path class=\"thrust\" d=\"" + band + "\" fill=\"" + colour + "\" fill-opacity=\"0.75\" stroke=\"" +
             colour + "\" stroke-width=\"0.5\"/>";
    }
    for (const MarkedEvent& e : events) {
      if (!std::isfinite(e.epoch)) continue;
      // mark_shape() returns one self-closing element, while a tooltip has to be a child of it.
      // The text is therefore cut before its closing slash, given a class and a title, and closed
      // with the element's own name.
      std::string shape = mark_shape(e.mark, ax.x(e.epoch), base, 8.0, colour, false);
      const std::size_t end = shape.rfind("/>");
      // The name runs from the second character to the first space: for a path element the space
      // is at position 5, and 4 characters are taken. This relies on the name being followed by a
      // space, so attributes must come straight after it.
      const std::string tag = shape.substr(1, shape.find(' ') - 1);
      shape = shape.substr(0, end) + " class=\"event\"><title>Ship " + id + ": " + escape(describe(e.ref)) +
              ", MJD " + number(e.epoch) + (e.mark == Mark::kMiner ? ", miner left" : "") +
              (e.mark == Mark::kCollection ? ", resources collected" : "") + "</title></" + tag + ">";
      out += shape;
    }
    out += "</g>";

    // The findings of this ship.
    for (const auto& key : order) {
      const int on = std::get<0>(key);
      const int ship_id = std::get<1>(key);
      const long long first_line = std::get<2>(key);
      const long long last_line = std::get<3>(key);
      // The whole list of places is scanned for each ship and those of others are passed over. A
      // place whose ship is not among the report's ships thus gets no mark here and appears in the
      // list of findings only.
      if (ship_id != ship.id) continue;
      const std::vector<std::size_t>& list = by_place[key];
      std::string ids;
      std::string title;
      // Fills ids with the findings gathered at this place and title with the tooltip's text, so
      // that one mark can speak for several findings.
      findings_at_place(r, locator, list, ids, title);
      const std::string attrs = " class=\"finding-mark\" data-ship=\"" + id + "\" data-findings=\"" + ids + "\"";
      const std::string titled = "><title>Ship " + id + ": " + escape(title) + "</title>";
      if (on == static_cast<int>(FindingPlace::On::kArc)) {
        const auto arc = std::find_if(ship.arcs.begin(), ship.arcs.end(), [&](const BurningArc& a) {
          // state_start.line counts one lower than the place's first_line, hence the 1; written as
          // 1LL, it makes the sum a long long like the other side.
          return a.state_start.line + 1LL == first_line;
        });
        if (arc == ship.arcs.end()) continue;
        const double a = ax.x(arc->state_start.epoch);
        // An arc may be far shorter than a unit of the drawing. One that runs from 500 to 500.4 is
        // drawn up to 503, so its bar can still be seen and hovered.
        const double b = std::max(ax.x(arc->state_end.epoch), a + 3.0);
        marks += "<rect" + attrs + " x=\"" + coordinate(a) + "\" y=\"" + coordinate(base + 1.5) + "\" width=\"" +
                 coordinate(b - a) + "\" height=\"3.5\" fill=\"#e00\"" + titled + "</rect>";
        continue;
      }
      // A finding on the ship as a whole stays at the last event; only a finding on an event moves
      // the mark.
      double t = last;
      if (on == static_cast<int>(FindingPlace::On::kEvent)) {
        const auto e = std::find_if(events.begin(), events.end(), [&](const MarkedEvent& x) {
          return x.ref.first_line == first_line && x.ref.last_line == last_line;
        });
        if (e == events.end()) continue;
        // The epoch may be one for which the event's own mark was left out above. TimeAxis::x()
        // still gives it a position, at one end of the window, so the finding keeps its circle.
        t = e->epoch;
      }
      marks += "<circle" + attrs + " cx=\"" + coordinate(ax.x(t)) + "\" cy=\"" + coordinate(base) +
               "\" r=\"6.5\" fill=\"none\" stroke=\"#e00\" stroke-width=\"2\"" + titled + "</circle>";
    }
  }
  // Appended after the rows because SVG paints in document order: written inside the rows, a mark
  // could be covered by the stripe of the row below it.
  out += "<g class=\"findings\">" + marks + "</g></svg>";
  out += "<div class=\"marks\">";
  for (Mark m : {Mark::kLaunch, Mark::kFlyby, Mark::kUnloading, Mark::kMiner, Mark::kCollection}) {
    // The legend is drawn by the same function as the marks, so a changed shape is changed in
    // both.
    out += "<span><svg width=\"12\" height=\"12\" aria-hidden=\"true\">" + mark_shape(m, 6, 6, 9, "#777") + "</svg>" +
           std::string(mark_name(m)) + "</span>";
  }
  out += "<span><svg width=\"22\" height=\"12\" aria-hidden=\"true\"><path d=\"M1 11L5 3H17L21 11z\" fill=\"#777\"/>"
         "</svg>thrust magnitude</span><span><svg width=\"22\" height=\"12\" aria-hidden=\"true\"><rect x=\"1\" "
         "y=\"4\" width=\"20\" height=\"4\" fill=\"#e00\"/></svg>finding along a flight</span><span><svg width=\"14\" "
         "height=\"14\" aria-hidden=\"true\"><circle cx=\"7\" cy=\"7\" r=\"5.5\" fill=\"none\" stroke=\"#e00\" "
         "stroke-width=\"2\"/></svg>finding at an event</span></div>";
  out += "</section>";
}

// ---- the margins ----

struct MarginRow {
  // Points into Report::checks, so the rows are valid only as long as the report is neither
  // changed nor destroyed.
  const Finding* check;
  // Position in Report::checks. The table shows it plus 1 in its first column, and sorting by that
  // column brings back the verifier's order.
  std::size_t index;
  int group;   // 0 failed, 1 passed with a ratio, 2 passed without
  double key;  // within the group, larger first
};

std::vector<MarginRow> margin_rows(const Report& r) {
  std::vector<MarginRow> rows;
  for (std::size_t k = 0; k < r.checks.size(); ++k) {
    const Finding& c = r.checks[k];
    // Without a bound there is no limit, and so neither a ratio nor a margin to show.
    if (c.bound == Bound::kNone) continue;
    const std::optional<double> ra = ratio(c);
    MarginRow row{&c, k, 0, 0.0};
    if (!c.passed) {
      row.group = 0;
      // Also taken when a failed check has no ratio at all. Infinity puts these at the top, and it
      // keeps NaN out of the keys, which would break the strict ordering that the sort needs.
      row.key = ra && !std::isnan(*ra) ? *ra : HUGE_VAL;  // a value that is not a number first
    } else if (ra && !std::isnan(*ra)) {
      row.group = 1;
      row.key = *ra;
    } else {
      // The key stays 0 for this whole group, so the stable sort leaves these rows in the
      // verifier's order.
      row.group = 2;
    }
    rows.push_back(row);
  }
  // Failures with ratios 1.2 and 3 and passes with 0.4 and 0.99 come out as 3, 1.2, 0.99, 0.4. The
  // group goes first, because a failed check must stay ahead of a passed one whatever their ratios
  // are. Equal keys keep the order of the checks.
  std::stable_sort(rows.begin(), rows.end(), [](const MarginRow& a, const MarginRow& b) {
    if (a.group != b.group) return a.group < b.group;
    return a.key > b.key;
  });
  return rows;
}

void margins_section(std::string& out, const Document& d, const Locator& locator) {
  const Report& r = d.report;
  std::vector<MarginRow> rows = margin_rows(r);
  out += "<section id=\"margins\"><h2>Margins</h2>";
  if (rows.empty()) {
    out += "<p class=\"note\">No check with a limit was measured.</p></section>";
    return;
  }
  // Counted before the rows are cut to kMaxMarginRows, so the note gives the numbers for all
  // measured checks and not just for those shown.
  std::size_t failed = 0;
  for (const MarginRow& row : rows) failed += row.group == 0 ? 1 : 0;
  const std::size_t total = rows.size();
  // The sizes are unsigned, so the difference is taken only when it is positive. The rows are
  // already sorted, so cutting the end removes the checks furthest from their limits.
  const std::size_t left_out = total > kMaxMarginRows ? total - kMaxMarginRows : 0;
  if (left_out > 0) rows.resize(kMaxMarginRows);
  out += "<p class=\"note\">Every measured check (" + std::to_string(total) + ", " + std::to_string(failed) +
         " failed), the closest calls first: the failures by how far they exceed their limit, then the checks "
         "that passed by how much of their limit they use (the ratio: measured / limit for an at-most check, limit "
         "/ measured for an at-least check; 100 % is the limit). Select a column heading to sort.";
  if (left_out > 0) {
    out += " The " + std::to_string(left_out) + " checks furthest from their limits are left out here; the JSON "
           "document (--json) has every one.";
  }
  // These are different from the rows cut above: the report itself does not hold them, so the JSON
  // document cannot list them either.
  if (r.checks_left_out > 0) {
    out += " " + plural(static_cast<long long>(r.checks_left_out), "more check was", "more checks were") +
           " made and not kept.";
  }
  out += "</p><div class=\"controls\"><label><input type=\"checkbox\" id=\"only-findings\"> findings only</label>"
         "<div class=\"keys\"><span class=\"k1\">below 50 %</span><span class=\"k2\">50 to 90 %</span>"
         "<span class=\"k3\">90 to 99 %</span><span class=\"k4\">99 to 100 %</span><span class=\"k5\">beyond the "
         "limit</span><span class=\"k0\">no ratio</span></div></div>";
  // The header and each chunk are separate tables. Their columns line up only because each has the
  // same nine columns with the widths fixed by the style, so a new column means changes here, in
  // the header, in the cells below and in the style's column rules.
  static constexpr char kColumns[] = "<colgroup><col><col><col><col><col><col><col><col><col></colgroup>";
  out += "<div class=\"scroll\" id=\"margin-table\"><table class=\"head\">" + std::string(kColumns) +
         "<thead><tr><th data-sort=\"num\" title=\"The verifier's order\">#</th><th>Check</th>"
         "<th data-sort=\"num\">Ship</th><th>Where</th><th>Quantity</th>"
         "<th data-sort=\"num\" data-first=\"down\">Measured</th><th data-sort=\"num\" data-first=\"down\">Limit</th>"
         "<th data-sort=\"num\">Margin</th><th data-sort=\"num\" data-first=\"down\">Used</th></tr></thead></table>";
  // 450 rows give chunks of 200, 200 and 50. The script refills each chunk with as many rows as it
  // had, so these sizes survive a sort.
  for (std::size_t start = 0; start < rows.size(); start += kMarginChunk) {
    const std::size_t end = std::min(rows.size(), start + kMarginChunk);
    // With the failures sorted to the front, a chunk contains one exactly when its first row is
    // one. The "findings only" box hides chunks without the has-x class, and the script sets the
    // class anew after a sort.
    const bool failures = rows[start].group == 0;  // they come first
    out += std::string("<div class=\"chunk") + (failures ? " has-x" : "") + "\"><table>" + kColumns + "<tbody>";
    for (std::size_t k = start; k < end; ++k) {
      const MarginRow& row = rows[k];
      const Finding& c = *row.check;
      const std::optional<double> ra = ratio(c);
      const std::optional<double> m = margin(c);
      // Stays 0, the class for no ratio, when a passed check has none or an infinite one. A failed
      // check is 5 whatever its ratio. Otherwise the lower end of each range belongs to it: 0.5
      // gives 2, 0.95 gives 3 and 0.99 gives 4.
      int colour = 0;
      if (!c.passed) {
        colour = 5;
      } else if (ra && std::isfinite(*ra)) {
        colour = *ra >= 0.99 ? 4 : (*ra >= 0.9 ? 3 : (*ra >= 0.5 ? 2 : 1));
      }
      std::string bar;
      if (ra && !std::isnan(*ra)) {
        // Picks one of eleven bar widths in steps of a tenth: 0.87 rounds to w9, and 1.8 is held
        // at w10. The test for infinity comes first because lround() has no usable result for it;
        // such a ratio gets the full bar.
        const long w = std::isfinite(*ra) ? std::clamp(std::lround(*ra * 10.0), 0L, 10L) : 10L;
        bar = " w" + std::to_string(w);
      }
      const EventRef e = locator.event_of(c);
      // The difference of two dates is a number of days, so a margin on an MJD value must not be
      // labelled as a date.
      const Unit margin_unit = c.unit == Unit::kMjd ? Unit::kDay : c.unit;
      // Rows without their end tags, which HTML implies: the table is most of a large page.
      out += c.passed ? "<tr><td>" : "<tr class=\"x\"><td>";
      // The cells have to follow the header's order, since the script sorts by cell position. The
      // sign in front of the limit does no harm there: the script strips leading characters other
      // than letters, digits, dots and signs before it reads the number.
      out += std::to_string(row.index + 1) + "<td>" + std::string(c.code()) + "<td>" +
             (c.ship != 0 ? std::to_string(c.ship) : std::string("-")) + "<td>" + escape(describe(e)) + "<td>" +
             escape(quantity(c.id)) + "<td>" + escape(with_unit(number(c.measured), c.unit)) + "<td>" +
             (c.bound == Bound::kAtMost ? "\u2264 " : "\u2265 ") + escape(with_unit(number(c.limit), c.unit)) +
             "<td>" + (m ? escape(with_unit(number(*m), margin_unit)) : std::string("-")) + "<td class=\"k" +
             std::to_string(colour) + bar + "\">" + (ra ? percent(*ra) : std::string("-")) + "\n";
    }
    out += "</tbody></table></div>";
  }
  out += "</div></section>";
}

// ---- the mining ----

void mining_section(std::string& out, const Document& d) {
  const Report& r = d.report;
  out += "<section id=\"mining\"><h2>Mining</h2>";
  // An empty list has two meanings, told apart by the ships: none was built at all, or there were
  // ships but no asteroid entry.
  if (r.mining.empty()) {
    out += "<p class=\"note\">" +
           std::string(r.ships.empty() ? "No ship was built from the file." : "No asteroid was met, or the mining "
                                                                              "rules were not checked.") +
           "</p></section>";
    return;
  }
  out += "<p class=\"note\">Every asteroid met: the rendezvous that left its miner, the one that collected its "
         "resources, and what the miner produced in between (" +
         number(checks::kProductionPerYear) + " kg per year at most). The bar shows the share of the produced mass "
         "that was collected.</p>";
  out += "<div class=\"scroll\"><table class=\"mining\"><thead><tr><th>Asteroid</th><th>Met</th>"
         "<th>Miner left: ship, line, MJD</th><th>Mass change</th><th>Collected: ship, line, MJD</th>"
         "<th>Mining time</th><th>Produced</th><th>Collected</th><th>Unloaded after</th><th>Counted</th>"
         "</tr></thead><tbody>";
  for (const AsteroidMining& m : r.mining) {
    out += "<tr><td class=\"n\">" + std::to_string(m.asteroid) + "</td><td class=\"n\">" +
           std::to_string(m.rendezvous) + "</td><td>ship " + std::to_string(m.deploy_ship) + ", line " +
           std::to_string(m.deploy_line) + ", MJD " + number(m.deploy_epoch) + "</td><td class=\"n\">" +
           number(m.deploy_dm) + " kg</td>";
    // The collection fields are shown only from the second rendezvous on. The other branch writes
    // five cells as well, one with text and four empty, so that "Counted" stays in the tenth
    // column.
    if (m.rendezvous >= 2) {
      // Avoids a division by zero: with nothing produced the share becomes infinite and the bar is
      // full. 45 kg collected of 60 kg is 0.75, which rounds to w8.
      const double share = m.produced_kg > 0.0 ? m.collected_kg / m.produced_kg : HUGE_VAL;
      const long w = std::isfinite(share) ? std::clamp(std::lround(share * 10.0), 0L, 10L) : 10L;
      // The colour says whether the asteroid counts, not how large the share is: the bar is green
      // when it does and red when it does not.
      const int colour = m.counted ? 1 : 5;
      out += "<td>ship " + std::to_string(m.collect_ship) + ", line " + std::to_string(m.collect_line) + ", MJD " +
             number(m.collect_epoch) + "</td><td class=\"n\">" + number(m.mining_days) + " days</td><td class=\"n\">" +
             number(m.produced_kg) + " kg</td><td class=\"n u k" + std::to_string(colour) + " w" + std::to_string(w) +
             "\">" + number(m.collected_kg) + " kg</td><td>" + (m.unloaded_after ? "yes" : "no") + "</td>";
    } else {
      out += "<td>not collected</td><td></td><td></td><td></td><td></td>";
    }
    out += std::string("<td>") + (m.counted ? "yes" : "no") + "</td></tr>";
  }
  out += "</tbody></table></div></section>";
}

// The ships: what each carried and delivered.
void ships_section(std::string& out, const Document& d) {
  const Report& r = d.report;
  if (r.ships.empty()) return;
  out += "<section id=\"ships\"><h2>Ships</h2><div class=\"scroll\"><table class=\"ships\"><thead><tr><th>Ship</th>"
         "<th>Launch</th><th>Launch mass</th><th>Miners left</th><th>Collected</th><th>Unloadings</th>"
         "<th>Unloaded</th><th>Final mass</th><th>Final dry mass</th></tr></thead><tbody>";
  for (std::size_t k = 0; k < r.ships.size(); ++k) {
    const ShipClass& s = r.ships[k];
    // Takes the resources still aboard off the final mass. With 600 kg at the end, 150 kg
    // collected and 100 kg unloaded, 50 kg are aboard and 550 kg remain.
    const double dry = s.final_mass - (s.mass_of_collected - s.mass_of_resources);
    out += "<tr><td>" + swatch(markup::ship_colour(k)) + " " + std::to_string(s.id) + "</td><td class=\"n\">MJD " +
           number(s.launch.state_1.epoch) + "</td><td class=\"n\">" + number(s.launch.state_1.mass) +
           " kg</td><td class=\"n\">" + std::to_string(s.num_miners) + "</td><td class=\"n\">" +
           number(s.mass_of_collected) + " kg</td><td class=\"n\">" + std::to_string(s.dm_groups.size()) +
           "</td><td class=\"n\">" + number(s.mass_of_resources) + " kg</td><td class=\"n\">" + number(s.final_mass) +
           " kg</td><td class=\"n\">" + number(dry) + " kg</td></tr>";
  }
  out += "</tbody></table></div></section>";
}

}  // namespace

std::string html_report(const Document& d, std::span<const trajectory::ArcPath> paths) {
  // Made once and shared by the sections. It is built from d.report, so the report must stay
  // unchanged while the page is written.
  const Locator locator(d.report);
  std::string out;
  // Starts with 1 MiB, so that the many small appends do not copy the growing page again and
  // again; a larger page still grows as needed.
  out.reserve(1 << 20);
  out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n";
  // Nothing but the page's own style and script, nothing fetched, nowhere to post.
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'sha256-" +
         markup::sha256_base64(kStyle) + "'; script-src 'sha256-" + markup::sha256_base64(kScript) +
         "'; img-src 'none'; base-uri 'none'; form-action 'none'\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<meta name=\"generator\" content=\"vestra-report " + escape(kVersion) + "\">\n";
  out += "<title>" + escape(state_word(d)) + ": " + escape(d.solution) + " (vestra-report)</title>\n";
  // The style element must hold exactly the bytes that were hashed for the policy above. Even a
  // line break added inside it would change the hash, and the browser would refuse the style.
  out += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n<main>\n";
  verdict_header(out, d);
  out += "<nav aria-label=\"Sections\">";
  // The flag repeats the condition under which a section writes itself. Sections passed as true
  // appear even without data, with a note in place of their table or plot.
  const auto link = [&](const char* id, const char* text, bool shown) {
    if (shown) out += std::string("<a href=\"#") + id + "\">" + text + "</a>";
  };
  const Report& r = d.report;
  link("findings", "Findings", !(r.findings.empty() && r.skipped.empty() && r.findings_left_out == 0));
  link("hints", "Hints", !d.hints.empty());
  link("trajectories", "Trajectories", true);
  link("timeline", "Timeline", !r.ships.empty());
  link("margins", "Margins", true);
  link("mining", "Mining", true);
  link("ships", "Ships", !r.ships.empty());
  out += "</nav>\n";
  findings_section(out, d, locator);
  hints_section(out, d);
  out += "\n";
  trajectories_section(out, d, paths);
  out += "\n";
  timeline_section(out, d, locator);
  out += "\n";
  margins_section(out, d, locator);
  out += "\n";
  mining_section(out, d);
  ships_section(out, d);
  out += "\n<footer>Made by vestra-report " + escape(kVersion) +
         ". This page is one file: it loads nothing and runs nothing from the files it describes.</footer>\n";
  // Placed last because the script looks up the ships and the margins table as soon as it runs, so
  // they have to be in the page by then. As with the style, nothing may be added to its text, or
  // it no longer matches its hash.
  out += "</main>\n<script>" + std::string(kScript) + "</script>\n</body></html>\n";
  return out;
}

}  // namespace vestra::report
