/*
 * Builds one self-contained HTML page from a verified solution: verdict, findings, hints,
 * trajectories, timeline, ship panels, margins, mining and ship tables. html_report drives it: it
 * makes a copy of the document with paths fit to show, sets up a Locator and a time span, then
 * calls the section functions in page order, which append their markup to one shared string. The
 * sections agree through shared keys: a ship's id ties its keys, rows, marks and panel together, a
 * ship's index picks its colour, and a finding's index is its anchor. page_data writes the numbers
 * the embedded script draws from, in a compact encoding that Series writes and the script's decode
 * reads, so the two must change together. The data block has to come before the script, which
 * looks it up as soon as it runs.
 */
#include "emit/html_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "astro/constants.hpp"
#include "astro/ephemeris.hpp"
#include "emit/digest.hpp"
#include "checks/constants.hpp"
#include "model/constants.hpp"
#include "report/condense.hpp"
#include "report/locate.hpp"
#include "report/margins.hpp"
#include "emit/markup.hpp"
#include "report/message_text.hpp"
#include "emit/text_report.hpp"
#include "emit/trajectory_plot.hpp"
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
.plot-tools{display:flex;flex-wrap:wrap;gap:6px 12px;align-items:center;margin:4px 0 6px;font-size:13px}
.plot-tools[hidden]{display:none}
.plot-tools button{font:inherit;padding:1px 9px}
#epoch{flex:1 1 420px}
#epoch-text{font-variant-numeric:tabular-nums;min-width:190px}
svg.plot.live .static-view>:not(.axis-name){display:none}
svg.plot.live{touch-action:none;cursor:grab}
svg.plot.dragging{cursor:grabbing}
svg.plot .view path,svg.plot .view circle{vector-effect:non-scaling-stroke}
.view .live-grid path{stroke:#e3e3e3;fill:none}
.live-ticks{font-size:11px;fill:#444}
.view .forbidden{fill:#fde4e4;stroke:#d33;stroke-dasharray:4 3}
.view .live-orbits path{fill:none;stroke:#9a9a9a;stroke-dasharray:2 2}
.view .sun{fill:#f5b700;stroke:#b07d00}
.view .live-path{fill:none;stroke-width:1.3;stroke-linejoin:round}
.view .live-finding-arc{fill:none;stroke:#e00;stroke-opacity:.45;stroke-width:7;stroke-linecap:round}
.view .live-events path{stroke:#222;stroke-width:.8}
.view .live-events path.miner{fill:#fff;stroke-width:2}
.view .live-finding{fill:none;stroke:#e00;stroke-width:2.2}
.view .gap path{stroke:#111;stroke-width:1.4;fill:none}
.view .gap path.end{stroke-width:2}
.view .gap .written{fill:#fff;stroke:#111;stroke-width:1.4}
.live-ticks .gap-text{fill:#111;font-size:12px}
.view .planet-at{fill:#8d8d8d;stroke:#222;stroke-width:1}
.live-ticks .planet-at-name{fill:#333;stroke:#fff;stroke-width:3px;paint-order:stroke}
.view .ship-at{stroke:#111;stroke-width:2.6}
.selecting svg .live-path.on{stroke-width:2.8}
details.ship-panel{border:1px solid #ddd;border-radius:4px;margin:4px 0;padding:3px 10px}
details.ship-panel summary{cursor:pointer;font-weight:600}
details.ship-panel summary svg{vertical-align:-1px}
svg.charts{width:100%;max-width:940px;height:auto;display:block}
svg.charts .chart-name{fill:#333;font-weight:600}
.scroll.gaps{max-height:320px;max-width:760px}
table.gaps tbody tr{cursor:pointer}
table.gaps tbody tr:hover{background:#eef2ff}
table.gaps td{text-align:right;font-variant-numeric:tabular-nums}
)css";

// The page's script: the highlighting of a ship (from the address's #ship-N,
// the keys beside the plot, or a click on a path, an event or a row), which
// opens its panel; the plot drawn from the page's data at any zoom and in any
// of three planes, with every ship and planet at the slider's epoch; each
// ship's charts; and the sorting of the margins table. It reads only the
// page's own attributes and data block, and writes text only as text.
constexpr std::string_view kScript = R"js(
(function () {
  'use strict';
  var body = document.body, selected = null, listeners = [], dragged = false;
  function paint() {
    body.classList.toggle('selecting', selected !== null);
    var all = document.querySelectorAll('[data-ship]');
    for (var i = 0; i < all.length; i++) {
      all[i].classList.toggle('on', all[i].getAttribute('data-ship') === selected);
    }
  }
  function mark(ship) {
    selected = ship;
    paint();
    for (var k = 0; k < listeners.length; k++) listeners[k](ship);
  }
  function fromAddress() {
    var m = /^#ship-(\d+)$/.exec(location.hash);
    mark(m ? m[1] : null);
  }
  window.addEventListener('hashchange', fromAddress);
  document.addEventListener('click', function (e) {
    if (dragged) { dragged = false; return; }  // the end of a drag, not a choice
    var t = e.target.closest ? e.target.closest('svg [data-ship]') : null;
    if (!t) return;
    var s = t.getAttribute('data-ship');
    location.hash = s === selected ? 'all' : 'ship-' + s;
  });
  // The plot, explorable: the page's data block holds every ship's states at
  // the integration's accepted steps, and the script draws them itself at the
  // scale and in the plane asked for, thinned to what the view can show, with
  // the ships and the planets at the slider's epoch.
  var dataBlock = document.getElementById('page-data');
  var plot = document.querySelector('svg.plot');
  if (dataBlock && plot && plot.hasAttribute('data-side')) explore(JSON.parse(dataBlock.textContent));

  function explore(data) {
    var NS = 'http://www.w3.org/2000/svg';
    var DIGITS = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_';
    var digit = {};
    for (var i = 0; i < DIGITS.length; i++) digit[DIGITS.charAt(i)] = i;
    // The series as written: per value the change of its step from the one
    // its clock (field 0) predicts; see page_data.
    function decode(s, fields) {
      var cols = [], last = [], step = [], lastClock = 0, f = 0, v = 0, mul = 1, k;
      for (k = 0; k < fields; k++) { cols.push([]); last.push(0); step.push(0); }
      for (var i = 0; i < s.length; i++) {
        var c = digit[s.charAt(i)];
        if (c >= 32) { v += (c - 32) * mul; mul *= 32; continue; }
        v += c * mul;
        var d = v % 2 === 0 ? v / 2 : -(v + 1) / 2;
        var predicted = step[f];
        if (f !== 0 && step[0] !== 0 && lastClock !== 0) predicted = Math.floor(step[f] * step[0] / lastClock + 0.5);
        if (f === 0) lastClock = step[0];
        var now = d + predicted;
        last[f] += now; step[f] = now;
        cols[f].push(last[f]);
        f = (f + 1) % fields; v = 0; mul = 1;
      }
      return cols;
    }
    var AU = data.au, q = data.quanta;
    var ships = data.ships.map(function (s) {
      var runs = s.runs.map(function (r) {
        var c = decode(r.s, 5);
        return { line: r.line, t: c[0].map(function (x) { return x / q.t; }),
                 r: [c[1].map(function (x) { return x / q.r; }), c[2].map(function (x) { return x / q.r; }),
                     c[3].map(function (x) { return x / q.r; })],
                 m: c[4].map(function (x) { return x / q.m; }) };
      });
      var thrust = s.thrust.map(function (t) {
        var c = decode(t, 2);
        return { t: c[0].map(function (x) { return x / q.t; }), f: c[1].map(function (x) { return x / q.f; }) };
      });
      var flagged = {};
      s.findings_on.forEach(function (l) { flagged[l] = true; });
      return { id: String(s.id), colour: s.colour, runs: runs, thrust: thrust, flagged: flagged,
               events: s.events, gaps: s.gaps };
    });
    var planets = data.planets.map(function (p) {
      var c = decode(p.s, 6);
      return { name: p.name, t0: p.t0, dt: p.dt, n: p.n, c: c };
    });
    var byId = {};
    ships.forEach(function (s) { byId[s.id] = s; });

    var left = +plot.getAttribute('data-left'), top = +plot.getAttribute('data-top');
    var side = +plot.getAttribute('data-side'), home = +plot.getAttribute('data-extent-au') * AU;
    var view = document.createElementNS(NS, 'svg');
    view.setAttribute('class', 'view');
    view.setAttribute('x', left); view.setAttribute('y', top);
    view.setAttribute('width', side); view.setAttribute('height', side);
    var ticks = document.createElementNS(NS, 'g');
    ticks.setAttribute('class', 'live-ticks');
    var legend = plot.querySelector('g.legend');
    plot.insertBefore(view, legend);
    plot.insertBefore(ticks, legend);
    plot.classList.add('live');
    var tools = document.querySelectorAll('.plot-tools');
    for (var t = 0; t < tools.length; t++) tools[t].hidden = false;

    var state = { cx: 0, cy: 0, w: home, plane: 'xy', epoch: data.t0 };
    var AXES = { xy: [0, 1], xz: [0, 2], yz: [1, 2] };
    var NAMES = { xy: ['x [AU], ecliptic', 'y [AU]'], xz: ['x [AU]', 'z [AU], out of the ecliptic'],
                  yz: ['y [AU]', 'z [AU], out of the ecliptic'] };

    function el(name, attrs, parent) {
      var e = document.createElementNS(NS, name);
      for (var a in attrs) e.setAttribute(a, attrs[a]);
      if (parent) parent.appendChild(e);
      return e;
    }
    function fixed(x, digits) { return x.toFixed(digits); }

    // Planets by cubic Hermite interpolation of their sampled states.
    function planetAt(p, t) {
      var u = (t - p.t0) / p.dt, k = Math.floor(u);
      if (!(k >= 0 && k + 1 < p.n)) return null;
      var s = u - k, h = p.dt * 86400, out = [];
      var h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s, h01 = -2 * s * s * s + 3 * s * s,
          h11 = s * s * s - s * s;
      for (var c = 0; c < 3; c++) {
        out.push(h00 * p.c[c][k] + h10 * h * p.c[3 + c][k] / 1000 + h01 * p.c[c][k + 1] +
                 h11 * h * p.c[3 + c][k + 1] / 1000);
      }
      return out;
    }
    // A ship between the accepted steps around t. The epochs are held to a
    // quantum: within it of a flight's end, the ship is at that end.
    var slack = 1.5 / q.t;
    function shipAt(s, t) {
      for (var k = 0; k < s.runs.length; k++) {
        var r = s.runs[k], n = r.t.length;
        if (!(t >= r.t[0] - slack && t <= r.t[n - 1] + slack)) continue;
        if (Math.abs(t - r.t[n - 1]) <= slack) t = r.t[n - 1];
        else if (Math.abs(t - r.t[0]) <= slack) t = r.t[0];
        var lo = 0, hi = n - 1;
        while (hi - lo > 1) { var mid = (lo + hi) >> 1; if (r.t[mid] <= t) lo = mid; else hi = mid; }
        var span = r.t[hi] - r.t[lo], a = span > 0 ? (t - r.t[lo]) / span : 0;
        return [0, 1, 2].map(function (c) { return r.r[c][lo] + a * (r.r[c][hi] - r.r[c][lo]); });
      }
      return null;
    }

    function niceStep(span) {
      var raw = span / 6, p = Math.pow(10, Math.floor(Math.log(raw) / Math.LN10)), m = raw / p;
      return (m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10) * p;
    }
    function markPath(kind, x, y, h) {
      switch (kind) {
        case 0: return 'M' + x + ' ' + (y - h * 1.1) + 'l' + h + ' ' + (h * 1.9) + 'h' + (-2 * h) + 'z';
        case 1: return 'M' + x + ' ' + (y - h * 1.15) + 'l' + h + ' ' + (h * 1.15) + ' ' + (-h) + ' ' + (h * 1.15) +
                       ' ' + (-h) + ' ' + (-h * 1.15) + 'z';
        case 2: return 'M' + (x - h * 0.85) + ' ' + (y - h * 0.85) + 'h' + (h * 1.7) + 'v' + (h * 1.7) + 'h' +
                       (-h * 1.7) + 'z';
        default: var r = h * 0.88;
          return 'M' + (x - r) + ' ' + y + 'a' + r + ' ' + r + ' 0 1 0 ' + (2 * r) + ' 0a' + r + ' ' + r + ' 0 1 0 ' +
                 (-2 * r) + ' 0z';
      }
    }

    var layers = {};
    function draw() {
      var w = state.w, ax = AXES[state.plane], kmPerPx = 2 * w / side;
      var digits = Math.max(0, Math.min(6, Math.ceil(-Math.log(kmPerPx / 10) / Math.LN10)));
      var cx = state.cx, cy = state.cy;
      // Relative to the centre of the view, so that numbers stay small at any zoom.
      function X(p) { return p[ax[0]] - cx; }
      function Y(p) { return -(p[ax[1]] - cy); }
      // In thousands of km: the browser holds the lengths of circles and
      // texts as fixed-point numbers that end near 3.4e7.
      var U = 1000;
      function fmt(v) { return fixed(v / U, Math.min(digits + 3, 8)); }
      // Text beside a point of the view, in the plot's own pixels: a font of
      // thousands of km would be clamped by the browser.
      function caption(x, y, words, cls) {
        var px = left + side / 2 + x / kmPerPx, py = top + side / 2 + y / kmPerPx;
        if (px < left || px > left + side - 40 || py < top + 12 || py > top + side) return;
        el('text', { x: fixed(px + 7, 1), y: fixed(py - 6, 1), 'class': cls }, ticks).textContent = words;
      }
      view.setAttribute('viewBox', [fmt(-w), fmt(-w), fmt(2 * w), fmt(2 * w)].join(' '));
      while (view.firstChild) view.removeChild(view.firstChild);
      while (ticks.firstChild) ticks.removeChild(ticks.firstChild);

      // The grid, in AU, or in thousands of km when the view is small.
      var inAu = 2 * w >= AU / 200, grid = el('g', { 'class': 'live-grid' }, view), d = '';
      var unit = inAu ? AU : 1000, step = niceStep(2 * w / unit) * unit;
      for (var g = Math.ceil((cx - w) / step); g * step <= cx + w; g++) {
        d += 'M' + fmt(g * step - cx) + ' ' + fmt(-w) + 'V' + fmt(w);
        el('text', { x: fixed(left + side / 2 + (g * step - cx) / kmPerPx, 1), y: top + side + 15,
                     'text-anchor': 'middle' }, ticks).textContent = label(g * step / unit, step / unit);
      }
      for (g = Math.ceil((cy - w) / step); g * step <= cy + w; g++) {
        d += 'M' + fmt(-w) + ' ' + fmt(-(g * step - cy)) + 'H' + fmt(w);
        el('text', { x: left - 6, y: fixed(top + side / 2 - (g * step - cy) / kmPerPx + 4, 1),
                     'text-anchor': 'end' }, ticks).textContent = label(g * step / unit, step / unit);
      }
      el('path', { d: d }, grid);
      var names = NAMES[state.plane], u = plot.querySelector('.axis-u'), v = plot.querySelector('.axis-v');
      if (u) u.textContent = inAu ? names[0] : names[0].replace('[AU]', '[1000 km]');
      if (v) v.textContent = inAu ? names[1] : names[1].replace('[AU]', '[1000 km]');

      el('circle', { 'class': 'forbidden', cx: fmt(-cx), cy: fmt(cy), r: fmt(data.forbidden_au * AU) }, view);
      var orbits = el('g', { 'class': 'live-orbits' }, view);
      planets.forEach(function (p) {
        var od = '', period = { Venus: 224.7, Earth: 365.26, Mars: 687 }[p.name] || 365;
        for (var k = 0; k <= 240; k++) {
          var at = planetAt(p, p.t0 + 1 + period * k / 240);
          if (at) od += (od ? 'L' : 'M') + fmt(X(at)) + ' ' + fmt(Y(at));
        }
        el('path', { d: od }, orbits);
      });
      el('circle', { 'class': 'sun', cx: fmt(-cx), cy: fmt(cy), r: fmt(5 * kmPerPx) }, view);

      // The paths: only what the view shows, a point where it moves a pixel.
      var near = 1.6 * w, tol = 0.5 * kmPerPx, pathsG = el('g', { 'class': 'live-paths' }, view);
      ships.forEach(function (s) {
        var pd = '', fd = '';
        s.runs.forEach(function (r) {
          var rd = '', n = r.t.length, lx = 0, ly = 0, inside = false, pen = false;
          for (var k = 0; k < n; k++) {
            var x = r.r[ax[0]][k] - cx, y = -(r.r[ax[1]][k] - cy);
            var shown = Math.abs(x) <= near && Math.abs(y) <= near;
            var nextShown = k + 1 < n && Math.abs(r.r[ax[0]][k + 1] - cx) <= near &&
                            Math.abs(r.r[ax[1]][k + 1] - cy) <= near;
            if (!shown && !inside && !nextShown) { pen = false; continue; }
            inside = shown;
            if (pen && k + 1 < n && Math.abs(x - lx) < tol && Math.abs(y - ly) < tol && shown && nextShown) continue;
            if (Math.abs(x) > 1e4 * w || Math.abs(y) > 1e4 * w) { pen = false; continue; }
            rd += (pen ? 'L' : 'M') + fmt(x) + ' ' + fmt(y);
            pen = true; lx = x; ly = y;
          }
          pd += rd;
          if (s.flagged[r.line]) fd += rd;
        });
        el('path', { 'class': 'live-path', 'data-ship': s.id, stroke: s.colour, d: pd }, pathsG);
        if (fd) el('path', { 'class': 'live-finding-arc', 'data-ship': s.id, d: fd }, pathsG);
      });

      // The events, a finding's ring round those that have one.
      var evG = el('g', { 'class': 'live-events' }, view), h = 4.5 * kmPerPx;
      ships.forEach(function (s) {
        var g = el('g', { 'data-ship': s.id, fill: s.colour }, evG);
        s.events.forEach(function (e) {
          var p = [e[3], e[4], e[5]];
          if (p[0] === null || p[1] === null || p[2] === null) return;
          var x = X(p), y = Y(p);
          if (Math.abs(x) > near || Math.abs(y) > near) return;
          var m = el('path', { d: markPath(e[1], +fmt(x), +fmt(y), h / U), 'class': e[1] === 3 ? 'miner' : '' }, g);
          if (e[1] === 3) m.setAttribute('stroke', s.colour);
          el('title', {}, m).textContent = 'Ship ' + s.id + ', line ' + e[2] + ', MJD ' + e[0];
          if (e[6]) el('circle', { 'class': 'live-finding', cx: fmt(x), cy: fmt(y), r: fmt(9 * kmPerPx) }, g);
        });
      });

      // The ships and the planets at the epoch.
      var now = el('g', { 'class': 'live-now' }, view), t = state.epoch;
      planets.forEach(function (p) {
        var at = planetAt(p, t);
        if (!at) return;
        var c = el('circle', { 'class': 'planet-at', cx: fmt(X(at)), cy: fmt(Y(at)), r: fmt(4.5 * kmPerPx) }, now);
        el('title', {}, c).textContent = p.name;
        caption(X(at), Y(at), p.name, 'planet-at-name');
      });
      ships.forEach(function (s) {
        var at = shipAt(s, t);
        if (!at) return;
        var c = el('circle', { 'class': 'ship-at', 'data-ship': s.id, fill: s.colour, cx: fmt(X(at)), cy: fmt(Y(at)),
                               r: fmt(6 * kmPerPx) }, now);
        el('title', {}, c).textContent = 'Ship ' + s.id + ' at MJD ' + number(t);
      });
      // Where each flight ended against the state written, once the view can tell them apart.
      var gapG = el('g', { 'class': 'live-gaps' }, view);
      ships.forEach(function (s) {
        s.gaps.forEach(function (gp) {
          var b = [gp[2], gp[3], gp[4]], a = [gp[2] + gp[5], gp[3] + gp[6], gp[4] + gp[7]];
          if (gp.slice(2, 8).some(function (c) { return c === null; })) return;
          var ax_ = X(a), ay = Y(a), bx = X(b), by = Y(b);
          if (Math.abs(bx) > near || Math.abs(by) > near) return;
          if (Math.hypot(ax_ - bx, ay - by) < 2 * kmPerPx && kmPerPx * side > 0.2 * AU) return;
          var g = el('g', { 'class': 'gap', 'data-ship': s.id }, gapG), c = 3 * kmPerPx;
          el('path', { d: 'M' + fmt(bx) + ' ' + fmt(by) + 'L' + fmt(ax_) + ' ' + fmt(ay) }, g);
          el('path', { 'class': 'end', d: 'M' + fmt(ax_ - c) + ' ' + fmt(ay - c) + 'l' + fmt(2 * c) + ' ' + fmt(2 * c) +
                       'm0 ' + fmt(-2 * c) + 'l' + fmt(-2 * c) + ' ' + fmt(2 * c) }, g);
          el('circle', { 'class': 'written', cx: fmt(bx), cy: fmt(by), r: fmt(2.5 * kmPerPx) }, g);
          var text = 'Ship ' + s.id + ', line ' + gp[0] + ': the integration ends ' + number(gp[8]) + ' km, ' +
                     number(gp[9]) + ' km/s and ' + number(gp[10]) + ' kg from the state written';
          el('title', {}, g).textContent = text;
          // Written where the two are told apart: a flight that ends on its state needs no words.
          if (kmPerPx * side < 0.05 * AU && Math.hypot(ax_ - bx, ay - by) >= 2 * kmPerPx) {
            caption(ax_, ay, 'line ' + gp[0] + ': ' + number(gp[8]) + ' km, ' + number(gp[9]) + ' km/s, ' +
                             number(gp[10]) + ' kg', 'gap-text');
          }
        });
      });

      var scale = document.getElementById('view-scale');
      if (scale) scale.textContent = 'view ' + distance(2 * w) + ' across';
      paint();
    }
    function number(x) {
      if (x === null) return 'nan';
      return Math.abs(x) >= 1e6 || (x !== 0 && Math.abs(x) < 1e-3) ? x.toExponential(3) : String(+x.toPrecision(6));
    }
    function label(v, step) {
      var d = Math.max(0, -Math.floor(Math.log(step) / Math.LN10 + 1e-9));
      return (Math.abs(v) < step / 2 ? 0 : v).toFixed(d);
    }
    function distance(km) { return km >= AU / 100 ? number(km / AU) + ' AU' : number(km) + ' km'; }

    // Zoom about a point of the view (fractions of its width and height from its upper left corner).
    function zoom(factor, fx, fy) {
      var w = Math.min(Math.max(state.w * factor, 50), 4 * home);
      var u = state.cx - state.w + 2 * fx * state.w, v = state.cy + state.w - 2 * fy * state.w;
      state.cx = u + w - 2 * fx * w;
      state.cy = v - w + 2 * fy * w;
      state.w = w;
      draw();
    }
    function fractions(e) {
      var box = view.getBoundingClientRect();
      return [(e.clientX - box.left) / box.width, (e.clientY - box.top) / box.height, box];
    }
    plot.addEventListener('wheel', function (e) {
      var f = fractions(e);
      if (f[0] < 0 || f[0] > 1 || f[1] < 0 || f[1] > 1) return;
      e.preventDefault();
      zoom(Math.exp(Math.max(-3, Math.min(3, e.deltaY * 0.002))), f[0], f[1]);
    }, { passive: false });
    var drag = null;
    plot.addEventListener('pointerdown', function (e) {
      if (e.button !== 0) return;
      drag = { x: e.clientX, y: e.clientY, cx: state.cx, cy: state.cy, moved: false };
    });
    window.addEventListener('pointermove', function (e) {
      if (!drag) return;
      var box = view.getBoundingClientRect(), dx = e.clientX - drag.x, dy = e.clientY - drag.y;
      if (!drag.moved && Math.abs(dx) + Math.abs(dy) < 4) return;
      drag.moved = true;
      plot.classList.add('dragging');
      state.cx = drag.cx - dx / box.width * 2 * state.w;
      state.cy = drag.cy + dy / box.height * 2 * state.w;
      draw();
    });
    window.addEventListener('pointerup', function () {
      if (drag && drag.moved) dragged = true;
      drag = null;
      plot.classList.remove('dragging');
    });
    function on(id, what, f) { var e = document.getElementById(id); if (e) e.addEventListener(what, f); return e; }
    on('zoom-in', 'click', function () { zoom(0.5, 0.5, 0.5); });
    on('zoom-out', 'click', function () { zoom(2, 0.5, 0.5); });
    on('zoom-reset', 'click', function () { state.cx = 0; state.cy = 0; state.w = home; draw(); });
    on('projection', 'change', function (e) { state.plane = e.target.value; state.cx = 0; state.cy = 0; draw(); });

    // The epoch: the slider, play, and the line on the timeline.
    var slider = document.getElementById('epoch'), text = document.getElementById('epoch-text');
    var line = document.querySelector('svg.timeline path.now'), timeline = document.querySelector('svg.timeline[data-t0]');
    function calendar(mjd) {
      var d = new Date(Math.round((mjd - 40587) * 86400000));
      return isNaN(d.getTime()) ? '' : d.toISOString().slice(0, 10);
    }
    function setEpoch(t) {
      state.epoch = Math.min(Math.max(t, data.t0), data.t1);
      if (slider) slider.value = String(state.epoch);
      if (text) text.textContent = 'MJD ' + state.epoch.toFixed(2) + ' (' + calendar(state.epoch) + ')';
      if (line && timeline) {
        var t0 = +timeline.getAttribute('data-t0'), t1 = +timeline.getAttribute('data-t1');
        var x0 = +timeline.getAttribute('data-x0'), x1 = +timeline.getAttribute('data-x1');
        var x = x0 + (state.epoch - t0) / (t1 - t0) * (x1 - x0);
        line.setAttribute('transform', 'translate(' + fixed(x - x0, 1) + ' 0)');
        line.setAttribute('visibility', 'visible');
      }
      draw();
      drawCharts();
    }
    if (slider) slider.addEventListener('input', function () { stop(); setEpoch(+slider.value); });
    var timer = null, playButton = document.getElementById('play');
    function stop() { if (timer !== null) { clearInterval(timer); timer = null; if (playButton) playButton.textContent = 'play'; } }
    if (playButton) playButton.addEventListener('click', function () {
      if (timer !== null) { stop(); return; }
      if (state.epoch >= data.t1) setEpoch(data.t0);
      playButton.textContent = 'pause';
      timer = setInterval(function () {
        if (state.epoch >= data.t1) { stop(); return; }
        setEpoch(state.epoch + (data.t1 - data.t0) / 300);
      }, 60);
    });

    // A flight's end on the plot: from a row of a ship's panel.
    document.addEventListener('click', function (e) {
      var row = e.target.closest ? e.target.closest('[data-zoom-line]') : null;
      if (!row) return;
      var s = byId[row.getAttribute('data-zoom-ship')], l = +row.getAttribute('data-zoom-line');
      var gp = s && s.gaps.filter(function (g) { return g[0] === l; })[0];
      if (!gp || gp[2] === null || gp[3] === null || gp[4] === null) return;
      var ax = AXES[state.plane], gapKm = gp[8] === null ? 0 : gp[8];
      state.w = Math.max(Math.min(gapKm * 4, home), 2000);
      state.cx = gp[2 + ax[0]];
      state.cy = gp[2 + ax[1]];
      setEpoch(gp[1]);
      plot.scrollIntoView({ block: 'center' });
    });

    // The panels: mass, thrust and Sun distance against time.
    function drawCharts() {
      var open = document.querySelectorAll('details.ship-panel[open] svg.charts');
      for (var k = 0; k < open.length; k++) chart(open[k], byId[open[k].getAttribute('data-charts')]);
    }
    function chart(svg, s) {
      if (!s) return;
      while (svg.firstChild) svg.removeChild(svg.firstChild);
      var x0 = 70, x1 = 740, t0 = data.t0, t1 = data.t1;
      function tx(t) { return x0 + (t - t0) / (t1 - t0) * (x1 - x0); }
      var rows = [
        { name: 'mass [kg]', series: s.runs.map(function (r) { return [r.t, r.m]; }) },
        { name: 'thrust [N]', series: s.thrust.map(function (r) { return [r.t, r.f]; }), zero: true },
        { name: 'Sun distance [AU]', series: s.runs.map(function (r) {
            return [r.t, r.t.map(function (_, k) { return Math.hypot(r.r[0][k], r.r[1][k], r.r[2][k]) / AU; })];
          }) }];
      rows.forEach(function (row, k) {
        var y0 = 20 + k * 108, y1 = y0 + 80, lo = Infinity, hi = -Infinity;
        row.series.forEach(function (ser) { ser[1].forEach(function (v) { if (isFinite(v)) { lo = Math.min(lo, v); hi = Math.max(hi, v); } }); });
        if (row.zero) lo = Math.min(lo, 0);
        if (!(lo <= hi)) { lo = 0; hi = 1; }
        if (hi - lo < 1e-9) { hi += 0.5; lo -= 0.5; }
        function ty(v) { return y1 - (v - lo) / (hi - lo) * (y1 - y0); }
        el('rect', { x: x0, y: y0, width: x1 - x0, height: y1 - y0, fill: '#fafafa', stroke: '#ccc' }, svg);
        el('text', { x: x0 - 4, y: y0 + 9, 'text-anchor': 'end' }, svg).textContent = number(hi);
        el('text', { x: x0 - 4, y: y1, 'text-anchor': 'end' }, svg).textContent = number(lo);
        el('text', { x: x0, y: y0 - 5, 'class': 'chart-name' }, svg).textContent = row.name;
        var ev = '', evf = '';
        s.events.forEach(function (e) {
          if (e[0] === null || e[0] < t0 || e[0] > t1) return;
          var p = 'M' + fixed(tx(e[0]), 1) + ' ' + y0 + 'V' + y1;
          if (e[6]) evf += p; else ev += p;
        });
        el('path', { d: ev, stroke: '#bbb' }, svg);
        el('path', { d: evf, stroke: '#e00', 'stroke-width': 1.6 }, svg);
        var d = '';
        row.series.forEach(function (ser) {
          var lx = -1e9, pen = false;
          for (var i = 0; i < ser[0].length; i++) {
            var x = tx(ser[0][i]), y = ty(ser[1][i]);
            if (!isFinite(x) || !isFinite(y)) { pen = false; continue; }
            if (pen && x - lx < 0.5 && i + 1 < ser[0].length) continue;
            d += (pen ? 'L' : 'M') + fixed(x, 1) + ' ' + fixed(y, 1);
            pen = true; lx = x;
          }
        });
        el('path', { d: d, stroke: s.colour, fill: 'none', 'stroke-width': 1.4, 'class': 'series' }, svg);
        el('path', { d: 'M' + fixed(tx(state.epoch), 1) + ' ' + y0 + 'V' + y1, stroke: '#1a4f9c', 'class': 'now' }, svg);
      });
      el('text', { x: x0, y: 336 - 4 }, svg).textContent = 'MJD ' + number(t0);
      el('text', { x: x1, y: 336 - 4, 'text-anchor': 'end' }, svg).textContent = 'MJD ' + number(t1);
    }
    listeners.push(function (ship) {
      var panels = document.querySelectorAll('details.ship-panel');
      for (var k = 0; k < panels.length; k++) {
        var mine = panels[k].getAttribute('data-panel') === ship;
        if (mine && !panels[k].open) panels[k].open = true;
      }
      drawCharts();
    });
    document.addEventListener('toggle', function () { drawCharts(); }, true);
    setEpoch(data.t0);
  }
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
  if (window.performance && performance.mark) performance.mark('page-ready');
})();
)js";

// Only exactly one takes the singular, so plural(1, "arc", "arcs") gives "1 arc" and plural(0,
// "arc", "arcs") gives "0 arcs". The words may be whole phrases, as in "more finding was" and
// "more findings were".
std::string plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A unit whose symbol is empty leaves the value as it stands, without a trailing space. The result
// is plain text: callers escape it before it goes into the page.
std::string with_unit(const std::string& value, Unit unit) {
  const std::string_view u = unit_symbol(unit);
  return u.empty() ? value : value + " " + std::string(u);
}

// Takes a ratio, not a percentage: 0.987 gives "98.7 %". The one decimal rounds, so 0.9996 shows
// as "100.0 %" although it is still below 1.
std::string percent(double r) {
  if (!std::isfinite(r)) return number(r);
  char buf[48];
  // From a ratio of 100 upwards the fixed form would grow with the value, so three significant
  // digits are used instead: 250 is 25000 % and prints as "2.5e+04 %". This also keeps a huge
  // ratio within the buffer and the table cell.
  if (r * 100.0 < 1e4) {
    std::snprintf(buf, sizeof buf, "%.1f %%", r * 100.0);
  } else {
    std::snprintf(buf, sizeof buf, "%.3g %%", r * 100.0);
  }
  return buf;
}

// The verdict is asked first and the status only separates the two ways of not being valid. The
// words are for the reader; state_class makes the same choice for the style sheet.
std::string state_word(const Document& d) {
  if (d.verdict.valid) return "valid";
  return d.status == kStatusUnreadable ? "cannot be verified" : "invalid";
}

// These three names are selectors in kStyle (header.valid, .invalid, .unreadable), so a name
// changed here must change there too or the header falls back to grey. The order of the tests has
// to stay the same as in state_word, or the colour and the word would disagree.
std::string state_class(const Document& d) {
  if (d.verdict.valid) return "valid";
  return d.status == kStatusUnreadable ? "unreadable" : "invalid";
}

// ---- the verdict ----

void verdict_header(std::string& out, const Document& d) {
  // The message and the exit status are taken from the verdict as they are, so the page repeats
  // the verifier's own words instead of composing others. The facts below are chosen by two
  // separate flags: valid decides between score and findings, scored decides whether the fleet
  // rule appears.
  const Report& r = d.report;
  out += "<header class=\"verdict " + state_class(d) + "\" id=\"verdict\"><h1><span class=\"state\">" +
         escape(state_word(d)) + "</span>" + escape(d.solution) + "</h1>";
  out += "<p class=\"note\">vestra-verify prints the following and ends with status " +
         std::to_string(d.verdict.exit_status) + ":</p>";
  out += "<pre class=\"message\" id=\"verdict-message\">" + escape(d.verdict.message) + "</pre>";
  out += "<dl class=\"facts\">";
  // Both the term and the value are escaped here, so callers pass plain text; text that was
  // already marked up would show its tags.
  const auto fact = [&](const std::string& term, const std::string& value) {
    out += "<div><dt>" + escape(term) + "</dt><dd>" + escape(value) + "</dd></div>";
  };
  if (d.verdict.valid) {
    fact("Ships", std::to_string(r.score.ships));
    fact("Mined asteroids", std::to_string(r.score.asteroids));
    fact("Resource mass", number(r.score.mass_kg) + " kg");
  } else {
    fact("Score", "none (an invalid solution scores nothing)");
    // Findings that were counted but not kept are included, so this number can be larger than the
    // length of the list in the findings section. The heading of that section uses the same sum.
    fact("Findings", std::to_string(r.findings.size() + r.findings_left_out));
  }
  // This does not depend on the verdict: an invalid solution that could still be scored shows how
  // its fleet stands against the rule.
  if (r.scored) {
    // Can be negative. With 12 ships where 10 are allowed, room is -2 and the text ends in ", 2
    // ships too many"; with 7 it is 3 and reads ", room for 3 more"; with 10 it is 0.
    const int room = r.score.max_ships - r.score.ships;
    fact("Fleet rule", std::to_string(r.score.ships) + " of " + std::to_string(r.score.max_ships) + " ships allowed" +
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
  // There is a case for every place the function knows and no default. kNothing breaks out to the
  // return at the end, which also serves a value outside the list.
  switch (p.on) {
    case FindingPlace::On::kEvent: return "marked on the plot and the timeline at the event";
    case FindingPlace::On::kArc: return "marked on the plot and the timeline along the flight";
    case FindingPlace::On::kShip: return "marked at the ship's last event";
    case FindingPlace::On::kNothing: break;
  }
  return "not on the plot";
}

// A run of identical findings as one entry: its place, the line range, the
// count and the range of the measured values; opened, every one of them, as
// items of their own (the page's links and marks find each by its id). The
// entry's list is closed by finding_run_end.
std::string finding_run_begin(const Report& r, const Locator& locator, const FindingRun& run) {
  // The first finding of the run speaks for the rest: its code, quantity, unit, bound and limit
  // are printed once for the whole entry. That holds only while the findings of a run share them;
  // what differs is given as ranges, the lines and the measured values.
  const Finding& f = r.findings[run.first];
  const EventRef e = locator.event_of(f);
  std::string where = describe(e);
  if (e.ship != 0 && e.kind != EventKind::kShip) where = "ship " + std::to_string(e.ship) + ", " + where;
  std::string what = std::string(f.code()) + " on lines " + std::to_string(run.first_line) + "-" +
                     std::to_string(run.last_line) + ": " + std::string(quantity(f.id));
  // A least value that is not a number means there is no measured range to show, so the phrase is
  // dropped instead of printing two NaNs.
  if (!std::isnan(run.least)) {
    what += ", measured " + with_unit(number(run.least), f.unit) + " to " + with_unit(number(run.most), f.unit);
  }
  if (f.bound != Bound::kNone) {
    what += std::string(f.bound == Bound::kAtMost ? ", at most " : ", at least ") + with_unit(number(f.limit), f.unit);
  }
  // Indexes count from 0 and the page's numbers from 1. The same number goes on the outer entry
  // and on the inner list's start, so a run beginning at index 4 is entry 5 and, opened, its items
  // read 5, 6, 7 and so on, as in the list without runs.
  const std::string first = std::to_string(run.first + 1);
  return "<li class=\"finding-run\" value=\"" + first + "\" data-run=\"" + std::to_string(run.first) + "\"" +
         (e.ship != 0 ? " data-ship=\"" + std::to_string(e.ship) + "\"" : std::string()) +
         "><details><summary><span class=\"where\">" + escape(where) + ":</span> " + escape(what) +
         " <span class=\"run-count\">(" + std::to_string(run.count) + " alike, each one when opened)</span></summary>" +
         "<ol class=\"findings\" start=\"" + first + "\">";
}

// Closes the inner list, the details element and the outer item that finding_run_begin leaves
// open. One must follow each of its calls, or the rest of the findings would be nested inside the
// run.
constexpr std::string_view finding_run_end = "</ol></details></li>";

// Writes the findings in their own order, optionally folding neighbours that are alike into runs,
// then what was left out and what was not checked. Nothing at all is written when the three are
// empty; html_report repeats that condition for its navigation link, so the two must stay the
// same.
void findings_section(std::string& out, const Document& d, const Locator& locator, bool condensed) {
  const Report& r = d.report;
  if (r.findings.empty() && r.skipped.empty() && r.findings_left_out == 0) return;
  out += "<section id=\"findings\"><h2>Findings (" + std::to_string(r.findings.size() + r.findings_left_out) +
         (d.mode == Mode::kFirst ? ", the first; --all looks for every violation" : "") + ")</h2>";
  if (!r.findings.empty()) {
    out += "<ol class=\"findings\">";
    // Without condensing, the list of runs is empty and the loop below writes plain items. With
    // it, the loop makes a single pass with one iterator, which relies on the runs being in
    // ascending order of their first finding and not overlapping.
    std::vector<FindingRun> runs = condensed ? finding_runs(r, locator) : std::vector<FindingRun>{};
    // A run of one would put a single finding behind a fold with a range from its line to itself;
    // without the run it is written as an ordinary item.
    std::erase_if(runs, [](const FindingRun& run) { return run.count < 2; });
    auto run = runs.begin();
    bool after_run = false;  // the item after a run is numbered as the finding it is
    for (std::size_t k = 0; k < r.findings.size(); ++k) {
      // Take a run with first 3 and count 4. It opens just before the item of k = 3 and closes
      // after the item of k = 6, where k + 1 equals 3 + 4; the next item, k = 7, then needs the
      // explicit number 8, as the outer list has counted the run as one entry.
      if (run != runs.end() && k == run->first) out += finding_run_begin(r, locator, *run);
      const Finding& f = r.findings[k];
      const EventRef e = locator.event_of(f);
      const FindingPlace p = place_of_finding(f, locator);
      std::string where = describe(e);
      if (e.ship != 0 && e.kind != EventKind::kShip) where = "ship " + std::to_string(e.ship) + ", " + where;
      // Overrides the text of describe for a finding that belongs to no single event of its ship.
      // The condition above skips this kind, so the prefix with the ship's number is not added
      // twice.
      if (e.kind == EventKind::kShip) where = "ship " + std::to_string(e.ship) + " as a whole";
      // The id uses the index from 0, while the reader sees k + 1. The links from follow-on
      // findings and from the ship panels are built from the same index, so both ends have to keep
      // this form.
      out += "<li class=\"finding\" id=\"finding-" + std::to_string(k) + "\" data-finding=\"" + std::to_string(k) +
             "\"" + (e.ship != 0 ? " data-ship=\"" + std::to_string(e.ship) + "\"" : std::string()) +
             (after_run ? " value=\"" + std::to_string(k + 1) + "\"" : std::string()) + ">";
      after_run = false;
      out += "<span class=\"where\">" + escape(where) + ":</span> " + escape(finding_line(f, locator.lines_of(f)));
      // The index of the cause is compared with the kept findings before it is used, as a cause
      // may be among those left out. In that case the finding is shown without a link; a negative
      // index turns into a very large one in the cast and is refused in the same way.
      if (f.follows() && static_cast<std::size_t>(f.caused_by) < r.findings.size()) {
        const Finding& cause = r.findings[static_cast<std::size_t>(f.caused_by)];
        out += " <a class=\"follows\" href=\"#finding-" + std::to_string(f.caused_by) + "\">" +
               escape(follows_phrase(cause, locator.lines_of(cause))) + "</a>";
      }
      out += " <span class=\"place\">(" + place_phrase(p) + ")</span></li>";
      // Runs after the item has been written, so that the last finding of a run is still inside
      // its fold. Moving on to the next run here is what lets the test at the top of the loop look
      // at one run only.
      if (run != runs.end() && k + 1 == run->first + run->count) {
        out += finding_run_end;
        ++run;
        after_run = true;
      }
    }
    out += "</ol>";
  }
  // Shown even when no finding was kept, so a count in the heading without a list under it is
  // explained.
  if (r.findings_left_out > 0) {
    out += "<p class=\"note\">" +
           plural(static_cast<long long>(r.findings_left_out), "more finding was", "more findings were") +
           " found and not kept.</p>";
  }
  if (!r.skipped.empty()) {
    out += "<h3>Not checked</h3><ul class=\"skipped\">";
    for (const Skipped& s : r.skipped) out += "<li>" + escape(s.what) + ": " + escape(s.why) + "</li>";
    out += "</ul>";
  }
  out += "</section>";
}

// Each hint is one term of the list, its id with the findings it is about, and one description,
// its text. The numbers in a hint's list are positions in the report's findings and are used
// directly, so they must refer to this same report.
void hints_section(std::string& out, const Document& d) {
  if (d.hints.empty()) return;
  out += "<section id=\"hints\"><h2>Hints</h2><dl class=\"hints\">";
  for (const Hint& h : d.hints) {
    std::string about;
    for (std::size_t k : h.findings) {
      // The length is tested before an entry is added, so the text may pass 60 characters by one
      // entry and is then ended with the dots. A hint about hundreds of findings therefore still
      // has a short heading.
      if (about.size() > 60) {
        about += ", ...";
        break;
      }
      if (!about.empty()) about += ", ";
      const Finding& f = d.report.findings[k];
      about += std::string(f.code());
      // A finding without a line to print contributes its code alone.
      if (const auto line = printed_line(f)) about += " line " + std::to_string(*line);
    }
    out += "<dt>[" + escape(h.id) + "]" + (about.empty() ? "" : " (" + escape(about) + ")") + "</dt><dd>" +
           escape(h.text) + "</dd>";
  }
  out += "</dl></section>";
}

// ---- the trajectories ----

// The page's own plot, drawn as it opens and without the script, is thinned a
// little further than the plot file: the script redraws it from every step.
constexpr double kPageTolerancePx = 0.7;

// A number of the script's data: null when it is not finite.
std::string json_number(double x) {
  // JSON has no way to write an infinity or a NaN. The script tests the places where a state can
  // be missing against null and leaves out the mark or prints "nan".
  if (!std::isfinite(x)) return "null";
  char buf[32];
  // Ten significant digits give an epoch with five digits before the point five decimals, which is
  // as fine as kEpochQuantum. For a coordinate of some 1.5e8 km they leave one decimal, 0.1 km.
  std::snprintf(buf, sizeof buf, "%.10g", x);
  return buf;
}


// The colour goes into the attribute without escaping, so it has to be a plain colour value such
// as ship_colour returns. The drawing is hidden from screen readers because the ship's name is
// written beside it.
std::string swatch(const std::string& colour) {
  return "<svg width=\"16\" height=\"10\" aria-hidden=\"true\"><rect width=\"16\" height=\"10\" rx=\"2\" fill=\"" +
         colour + "\"/></svg>";
}

// Writes the notes, the controls, the static plot and the ship keys. t0 and t1 become the ends of
// the epoch slider; html_report passes the same pair to page_data, and the script holds the
// slider's epoch between the values it finds there.
void trajectories_section(std::string& out, const Document& d, std::span<const trajectory::ArcPath> paths,
                          const PlotOptions& plot_options, double t0, double t1) {
  const Report& r = d.report;
  out += "<section id=\"trajectories\"><h2>Trajectories</h2>";
  // The section is closed here instead of left out, because the navigation links to it in any
  // case.
  if (r.ships.empty()) {
    out += "<p class=\"note\">No ship was built from the file: there is no path to draw.</p></section>";
    return;
  }
  std::size_t integrated = 0;
  // Paths that were not integrated are still passed in; they are counted out of the number of arcs
  // in the note.
  for (const trajectory::ArcPath& p : paths) {
    if (p.integrated) ++integrated;
  }
  const trajectory::PathTotals totals = trajectory::path_totals(paths);
  out += "<p class=\"note\">The paths of the verification's own re-integration (" +
         plural(static_cast<long long>(integrated), "arc", "arcs") + " integrated, " +
         plural(static_cast<long long>(totals.states), "state", "states") + " at its accepted steps, drawn to within " +
         coordinate(kPageTolerancePx) +
         " px), projected on the ecliptic plane; the events at the states of their first lines. Select a ship to "
         "highlight it and open its panel; hover a mark for its details. With the page's script the plot zooms "
         "(the wheel, or + and -) and pans (drag), shows the x-z and y-z planes, and places every ship and planet at "
         "the epoch of the slider; zoomed in, each flight's end is drawn against the state the file writes.</p>";
  const std::string left_out = left_out_text(totals);
  if (!left_out.empty()) out += "<p class=\"note left-out\">" + escape(left_out) + ".</p>";
  // Both rows of tools are hidden in the markup and shown by the script once it has taken over the
  // plot, so a browser without scripts has no buttons that do nothing. The script finds the
  // controls by these ids, and the option values xy, xz and yz are the keys of its tables of axes.
  out +=
      "<div class=\"plot-tools\" hidden><button type=\"button\" id=\"zoom-in\" title=\"Zoom in\">+</button>"
      "<button type=\"button\" id=\"zoom-out\" title=\"Zoom out\">\u2212</button><button type=\"button\" "
      "id=\"zoom-reset\">reset view</button><label>plane <select id=\"projection\"><option value=\"xy\">x\u2013y "
      "(ecliptic)</option><option value=\"xz\">x\u2013z</option><option value=\"yz\">y\u2013z</option></select>"
      "</label><span id=\"view-scale\" class=\"meta\"></span></div>";
  // The slider's step is "any", because the script sets it to epochs that are not whole days:
  // while playing it advances by a 300th of the span each time.
  out +=
      "<div class=\"plot-tools\" hidden><button type=\"button\" id=\"play\">play</button><input type=\"range\" "
      "id=\"epoch\" min=\"" +
      json_number(t0) + "\" max=\"" + json_number(t1) + "\" step=\"any\" value=\"" + json_number(t0) +
      "\" aria-label=\"Epoch\"><output id=\"epoch-text\" for=\"epoch\"></output><span class=\"meta\">"
      "\u25CF a ship at the epoch, grey a planet; zoomed in, \u00D7 where a flight's integration ended and "
      "\u25CB the state the file writes there</span></div>";
  out += "<div class=\"plot-box\">";
  // A copy, so that the caller's choices about publishing and folders are kept while the two
  // settings that differ for a plot inside the page are replaced.
  PlotOptions options = plot_options;
  options.standalone = false;
  options.tolerance_px = kPageTolerancePx;
  out += trajectory_plot(d, paths, options);
  {
    // Up to 25 ships take one column, 26 to 50 two, and 51 or more three, so the keys stay about
    // as tall as the plot beside them. The class names cols-2 and cols-3 are defined in kStyle.
    const std::size_t cols = r.ships.size() > 50 ? 3 : (r.ships.size() > 25 ? 2 : 1);
    out += "<nav class=\"ship-keys cols-" + std::to_string(cols) + "\" aria-label=\"Ships\">";
    out += "<a class=\"ship-key all\" href=\"#all\">all ships</a>";
    // The colour follows the ship's position in the report and not its id. The panels, the
    // timeline, the ships table and the page's data use the same position, which is what gives a
    // ship one colour throughout.
    for (std::size_t k = 0; k < r.ships.size(); ++k) {
      const std::string id = std::to_string(r.ships[k].id);
      // The link changes the page's address to #ship-N, and the script reacts to that change by
      // highlighting every element with the same data-ship. The address of a selection can thus be
      // kept or shared, and the back button undoes it.
      out += "<a class=\"ship-key\" href=\"#ship-" + id + "\" data-ship=\"" + id + "\">" +
             swatch(markup::ship_colour(k)) + "Ship " + id + "</a>";
    }
    out += "</nav>";
  }
  out += "</div></section>";
}

// ---- the data of the page's script ----
//
// The script redraws the plot at any scale and projection, places the ships
// and the planets at a chosen epoch and draws each ship's mass, thrust and
// Sun distance. Its data is numbers alone (no text from the files), in a
// block the browser does not run. The long series are written as deltas of
// quantised values, each a zigzag integer in base-32 digits of kDigits, least
// significant first, the digits of a value but its last taken from the upper
// half: short, and safe in any markup. Each value is the change of the
// previous step of its field (its second difference), which along a smooth
// path is small.

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
// The quanta of the series: epochs to 1e-5 day (a ship moves some 30 km in
// it), positions to 20 km, masses to 10 g, thrust to 1e-5 N; the planets'
// positions to 1 km and velocities to 1 m/s. The states where the flights end
// are written in full, with their gaps.
constexpr double kEpochQuantum = 1e5;
// A multiplier like the other quanta, not a step size: 0.05 per km is one unit for 20 km. A
// coordinate of 150,000,000 km becomes 7,500,000, and the script divides by the same number, which
// it reads from the data block.
constexpr double kPositionQuantum = 0.05;
// 1234.567 kg becomes 123457 and is read back as 1234.57 kg.
constexpr double kMassQuantum = 1e2;
// 0.123456 N becomes 12346 and is read back as 0.12346 N.
constexpr double kThrustQuantum = 1e5;
// Beyond this no state is a flight's: it breaks the series (and keeps the integers small).
constexpr double kSeriesFarKm = 1e11;

// Encodes rows of integers, one value for each field, as short text. It holds no marker for where
// a row begins: the script's decode counts the fields round, so the values must be added in the
// order 0, 1, ... for every row without a gap, and the number of fields must be the one decode is
// called with. The prediction and its rounding are repeated there, and a difference in either
// would shift every value that follows.
class Series {
 public:
  // Steps and values start from zero, so the first row is written in full and each series can be
  // decoded without any other.
  explicit Series(std::size_t fields) : last_(fields, 0), step_(fields, 0) {}
  // A value of field k; field 0 is the clock of the others: the step of each
  // other field is predicted as its last step scaled by the ratio of the
  // clock's steps, and what is written is the value less its prediction.
  void add(std::size_t field, long long q) {
    // With two fields and the rows (100, 1000), (110, 1020), (120, 1040), the numbers written are
    // 100 and 1000, then -90 and -80, then 0 and 0. The second row pays for the start from zero;
    // from the third on, a steady motion costs one character for each value.
    const long long step = q - last_[field];
    long long predicted = step_[field];
    // The clock itself is predicted to repeat its last step. For another field, step_[0] is
    // already the new clock step, so field 0 has to be added first in each row. If either clock
    // step is zero, as in the first row or with two equal epochs, the last step is used unscaled,
    // which avoids a division by zero.
    if (field != 0 && step_[0] != 0 && last_clock_step_ != 0) {
      // If the clock's step goes from 10 to 20 and the field last moved by 20, the prediction is
      // 20 * 20 / 10 = 40. Adding a half and taking the floor is chosen over a rounding function
      // because the script computes the same expression with Math.floor, so halves and negative
      // values fall the same way on both sides.
      predicted = static_cast<long long>(std::floor(static_cast<double>(step_[field]) * static_cast<double>(step_[0]) /
                                                        static_cast<double>(last_clock_step_) +
                                                    0.5));
    }
    // Has to happen before step_[0] is replaced below, as this is the old step the other fields of
    // this row are scaled against.
    if (field == 0) last_clock_step_ = step_[0];
    write(step - predicted);
    last_[field] = q;
    step_[field] = step;
  }
  const std::string& text() const { return text_; }

 private:
  // Zigzag order puts small numbers of either sign first: 0, -1, 1, -2, 2 become 0, 1, 2, 3, 4.
  // Writing -(d + 1) instead of -d keeps the lowest long long from overflowing when its sign is
  // turned.
  void write(long long d) {
    unsigned long long z = d >= 0 ? static_cast<unsigned long long>(d) * 2u
                                  : static_cast<unsigned long long>(-(d + 1)) * 2u + 1u;
    // A digit from the upper half says that more follow, one from the lower half ends the number.
    // For d = 50, z is 100: first 100 % 32 = 4 gives kDigits[36], 'a', then 3 gives '3', so the
    // text is "a3". The script reads 4 + 3 * 32 = 100 and halves it to 50.
    while (z >= 32) {
      text_ += kDigits[32 + (z % 32)];
      z /= 32;
    }
    // Written outside the loop, so a zero still gives one character. Without it the reader would
    // miss a value and assign the rest to the wrong fields.
    text_ += kDigits[z];
  }

  // The last quantised value of each field. Differences are taken between rounded values, so
  // rounding errors do not add up along a series.
  std::vector<long long> last_;
  // The last step of each field, the base of its next prediction.
  std::vector<long long> step_;
  long long last_clock_step_ = 0;  // the clock's step before its latest
  std::string text_;
};

// Fewer digits, for what is shown rather than placed.
std::string short_number(double x, int digits = 6) {
  // The same rule as json_number: what is not finite becomes null, since the text goes into the
  // same JSON block.
  if (!std::isfinite(x)) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*g", digits, x);
  return buf;
}

// The number is part of the page's format. The script's markPath draws shapes for 0, 1 and 2 and a
// circle for the rest, and it treats 3 as the miner's mark, so reordering the enumeration would
// change the drawings without any error.
int mark_index(Mark m) { return static_cast<int>(m); }

// The state a ship's file gives at a line (1-based), if it is one of its events' lines.
const StateStruct* written_state(const ShipClass& ship, long long line) {
  // The file's lines are held counted from 0 and asked for counted from 1. Adding 1LL makes the
  // sum a long long, so it can't overflow an int.
  const auto at = [&](const StateStruct& s) { return s.line + 1LL == line; };
  // The first state that matches wins: launch, then flybys, then visits. The pointer returned
  // points into the ship that was passed in and is good only while that ship exists unchanged.
  if (at(ship.launch.state_1)) return &ship.launch.state_1;
  if (at(ship.launch.state_2)) return &ship.launch.state_2;
  for (const FlybyClass& f : ship.flybys) {
    if (at(f.state_1)) return &f.state_1;
    if (at(f.state_2)) return &f.state_2;
  }
  for (const VisitClass& v : ship.visits) {
    if (at(v.state_1)) return &v.state_1;
    if (at(v.state_2)) return &v.state_2;
  }
  // No event has a state on that line. gaps_of takes this as a flight with nothing to be compared
  // with and leaves it out.
  return nullptr;
}

// Where a flight's integration ended against the state written for the event after it.
struct Gap {
  long long line = 0;  // the event's first line
  double epoch = 0.0;
  // Positions are in km and in the order x, y, z. page_data sends the written position in full and
  // this one as its difference from it.
  double integrated[3] = {0, 0, 0};
  double written[3] = {0, 0, 0};
  // The lengths of the difference vectors, so these two are not negative, unlike the mass gap,
  // which keeps its sign.
  double dr_km = 0.0;
  double dv_kms = 0.0;
  double dm_kg = 0.0;  // integrated - written
};

// Compares the last point of each of the ship's paths with the state the file gives at the path's
// end line. Both the panels and page_data call it with the same ship and paths, so a row of the
// table finds its gap in the script's data by the line number.
std::vector<Gap> gaps_of(const ShipClass& ship, std::span<const trajectory::ArcPath> paths) {
  std::vector<Gap> gaps;
  for (const trajectory::ArcPath& p : paths) {
    // Only a path that was integrated, is complete and has points ends at a state that can be set
    // against the written one; others would give a gap that says nothing about the flight's end.
    if (p.ship != ship.id || !p.integrated || !p.complete || p.points.empty()) continue;
    const StateStruct* w = written_state(ship, p.end_line);
    if (w == nullptr) continue;
    const trajectory::PathPoint& e = p.points.back();
    Gap g;
    g.line = p.end_line;
    // The written epoch is kept and not the one of the last point; a click on the gap's row sets
    // the slider to it.
    g.epoch = w->epoch;
    double dr2 = 0.0;
    double dv2 = 0.0;
    // Differences of 3, 4 and 0 km give a gap of 5 km. A coordinate that is not a number makes the
    // whole gap NaN, which the panels then count as the largest.
    for (int k = 0; k < 3; ++k) {
      g.integrated[k] = e.r[k];
      g.written[k] = w->r[k];
      dr2 += (e.r[k] - w->r[k]) * (e.r[k] - w->r[k]);
      dv2 += (e.v[k] - w->v[k]) * (e.v[k] - w->v[k]);
    }
    g.dr_km = std::sqrt(dr2);
    g.dv_kms = std::sqrt(dv2);
    // Positive when the integration ends with more mass than the file writes.
    g.dm_kg = e.mass - w->mass;
    gaps.push_back(g);
  }
  return gaps;
}

// The epochs the solution itself spans: its ships' first and last events.
std::pair<double, double> solution_span(const Report& r) {
  // The start is an empty range, the lower end above the upper, so the first usable epoch sets
  // both ends.
  double lo = HUGE_VAL;
  double hi = -HUGE_VAL;
  for (const ShipClass& ship : r.ships) {
    for (const MarkedEvent& e : marked_events(ship)) {
      // One epoch that is not a number or absurdly large would stretch the axis until everything
      // else fell on one pixel, so it takes no part in the span.
      if (!std::isfinite(e.epoch) || std::fabs(e.epoch) > 1e7) continue;
      lo = std::min(lo, e.epoch);
      hi = std::max(hi, e.epoch);
    }
  }
  // True when no usable epoch was found: the range is still the empty one and the mission window
  // stands in. With a single epoch both ends are equal and the test passes; timeline_axis then
  // adds the room that gives the span a width.
  if (!(lo <= hi)) return {mission::kStartMjd, mission::kEndMjd};
  return {lo, hi};
}

// Decides what may enter a series. The velocity is not looked at because it is not written. The
// limits keep the rounded integers small: at most 1e12 for an epoch, 5e9 for a coordinate and 1e14
// for a mass, all within what the script's numbers hold exactly.
bool finite_state(const trajectory::PathPoint& p) {
  if (!std::isfinite(p.epoch) || std::fabs(p.epoch) > 1e7 || !std::isfinite(p.mass) || std::fabs(p.mass) > 1e12) {
    return false;
  }
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(p.r[k]) || std::fabs(p.r[k]) > kSeriesFarKm) return false;
  }
  return true;
}

// Splits one flight's points at states that can't be drawn and writes each unbroken stretch as its
// own object. first_run belongs to the caller and lives through all the paths of a ship, so the
// commas are right between flights as well as within one.
void append_runs(std::string& out, const trajectory::ArcPath& path, bool& first_run) {
  // One series per run of states that can be drawn: epoch, x, y, z, mass.
  std::size_t k = 0;
  const std::vector<trajectory::PathPoint>& pts = path.points;
  while (k < pts.size()) {
    while (k < pts.size() && !finite_state(pts[k])) ++k;
    // The flight ended in states that can't be drawn; no empty run is written. A run that is
    // written has at least one state, which the script relies on when it reads the first and last
    // epoch.
    if (k >= pts.size()) break;
    // A new encoder for each run, since decode starts from zero every time.
    Series s(5);
    std::size_t n = 0;
    for (; k < pts.size() && finite_state(pts[k]); ++k, ++n) {
      const trajectory::PathPoint& p = pts[k];
      // The order epoch, x, y, z, mass is what the script expects when it splits the five columns.
      // The epoch comes first because it is the clock that predicts the others.
      s.add(0, std::llround(p.epoch * kEpochQuantum));
      for (int c = 0; c < 3; ++c) s.add(1 + c, std::llround(p.r[c] * kPositionQuantum));
      s.add(4, std::llround(p.mass * kMassQuantum));
    }
    out += first_run ? "" : ",";
    first_run = false;
    // The start line ties the run to the findings: page_data lists the flagged lines of a ship
    // under findings_on, and the script draws a run in the finding's colour when its line is among
    // them.
    out += "{\"line\":" + std::to_string(path.start_line) + ",\"n\":" + std::to_string(n) + ",\"s\":\"" + s.text() +
           "\"}";
  }
}

// The thrust magnitude of a ship's thrust lines, thinned as a chart of
// kChartWidth pixels across the solution's span would draw it.
constexpr double kChartWidth = 640.0;
// The height that stands for the largest thrust. With kChartWidth it only sets the scale in which
// points are thinned; the script chooses its own size for the chart.
constexpr double kChartHeight = 90.0;

// Returns a comma-separated list of quoted series, to be put between the brackets by the caller;
// it is empty for a ship without thrust lines that can be drawn. Two vectors run in step: pts
// holds the chart positions that decide which points are kept, values the epochs and magnitudes
// that are written for them.
std::string thrust_series(const ShipClass& ship, double t0, double t1) {
  std::vector<PlotPoint> pts;
  std::vector<std::pair<double, double>> values;
  // Keeps the division below from being one by zero if both ends of the span are equal.
  const double span = std::max(t1 - t0, 1e-9);
  std::string out;
  bool first = true;
  // Ends the current stretch: what was gathered becomes one series and both vectors are emptied.
  // With nothing gathered it writes nothing, so calling it twice in a row does no harm.
  const auto flush = [&] {
    if (!values.empty()) {
      Series s(2);
      // The indexes returned refer to pts and are used on values, which is why the two must always
      // be filled and cleared together. Points closer than 0.3 px to the thinned line add nothing
      // a reader could see.
      for (std::size_t k : thin_polyline(pts, 0.3)) {
        s.add(0, std::llround(values[k].first * kEpochQuantum));
        s.add(1, std::llround(values[k].second * kThrustQuantum));
      }
      out += (first ? "\"" : ",\"") + s.text() + "\"";
      first = false;
    }
    pts.clear();
    values.clear();
  };
  for (const BurningArc& arc : ship.arcs) {
    for (std::size_t k = 0; k < arc.thrust_lines.size(); ++k) {
      const double t = arc.thrust_lines.epoch(k);
      const auto th = arc.thrust_lines.thrust(k);
      const double mag = std::sqrt(th[0] * th[0] + th[1] * th[1] + th[2] * th[2]);
      // An epoch or a magnitude that can't be drawn breaks the series here, so the chart shows a
      // gap instead of a line across it. The upper limits also bound the integers, 1e6 N being
      // 1e11 in units of the quantum.
      if (!std::isfinite(t) || std::fabs(t) > 1e7 || !std::isfinite(mag) || mag > 1e6) {
        flush();
        continue;
      }
      pts.push_back(PlotPoint{(t - t0) / span * kChartWidth, mag / trajectory::kMaxThrust * kChartHeight});
      values.emplace_back(t, mag);
    }
    // Each arc ends its own series; otherwise the chart would join the last thrust of one flight
    // to the first of the next.
    flush();
  }
  return out;
}

// The planets at even steps over the solution's span, positions and
// velocities, for the script's cubic interpolation between them; and one
// revolution of each orbit to draw.
constexpr int kPlanetSamples = 1200;

// Writes the "planets" member for page_data, without a comma before or after it, as the caller
// supplies those. Each series has six fields, x, y, z in km and the velocities in m/s. Field 0 is
// x here and not a time, so the predictions of the other fields are scaled by the steps of x; the
// script decodes by the same rule.
void planets_data(std::string& out, double t0, double t1) {
  struct P {
    int id;
    const char* name;
  };
  static constexpr P kBodies[] = {{mission::kVenus, "Venus"}, {mission::kEarth, "Earth"}, {mission::kMars, "Mars"}};
  // The planets are asked for by their own ids, so no asteroid rows are handed over.
  const std::span<const AsteroidRow> no_table;
  // One day of room before the span and one after it. The script needs a sample on both sides of
  // an epoch to interpolate, so without the room a planet could be missing at the ends of the
  // slider.
  const double lo = t0 - 1.0;
  // For a span of 1198 days this is (1198 + 2) / 1200 = 1 day. The lower limit of 0.01 day keeps
  // the samples apart when the span is very short.
  const double step = std::max((t1 + 1.0 - lo) / kPlanetSamples, 0.01);
  out += "\"planets\":[";
  bool first = true;
  for (const P& p : kBodies) {
    Series s(6);
    std::size_t n = 0;
    // Runs to kPlanetSamples inclusive, which makes 1201 samples for 1200 steps, the last one a
    // day after the span.
    for (int k = 0; k <= kPlanetSamples; ++k) {
      int flag = 0;
      double rv[6];
      astro::body_rv(no_table, flag, rv, p.id, lo + step * k);
      // Stops at the first epoch without a state instead of leaving it out. The script finds a
      // sample from its epoch, (t - t0) / dt, so a hole would move every later sample; the count n
      // tells it where the series ends.
      if (flag != 1) break;
      for (int c = 0; c < 3; ++c) s.add(c, std::llround(rv[c]));
      // The factor turns km/s into m/s before rounding, as whole km/s would be far too coarse for
      // the interpolation. The script divides by 1000 again.
      for (int c = 0; c < 3; ++c) s.add(3 + c, std::llround(rv[3 + c] * 1000.0));
      ++n;
    }
    out += std::string(first ? "" : ",") + "{\"name\":\"" + p.name + "\",\"t0\":" + json_number(lo) +
           ",\"dt\":" + json_number(step) + ",\"n\":" + std::to_string(n) + ",\"s\":\"" + s.text() + "\"}";
    first = false;
  }
  out += "]";
}

// Writes the JSON object that the script's explore function reads: the time span, the constants
// and quanta, the planets, and for each ship its runs, flagged lines, events, gaps and thrust.
// Events and gaps are bare arrays whose places have fixed meanings in the script, so a value added
// in the middle would shift the rest.
void page_data(std::string& out, const Document& d, std::span<const trajectory::ArcPath> paths, const Locator& locator,
               double t0, double t1) {
  const Report& r = d.report;
  // Which events and flights have findings.
  std::map<std::pair<int, long long>, bool> event_finding;  // (ship, first line)
  std::map<std::pair<int, long long>, bool> arc_finding;    // (ship, the arc's first line)
  for (const Finding& f : r.findings) {
    const FindingPlace fp = place_of_finding(f, locator);
    // The key is the ship and the first line of the place, because that is what the events and
    // runs below carry. Several findings at one place fall on the same entry, as the script needs
    // only to know that there is one.
    if (fp.on == FindingPlace::On::kEvent) event_finding[{fp.ship, fp.first_line}] = true;
    if (fp.on == FindingPlace::On::kArc) arc_finding[{fp.ship, fp.first_line}] = true;
  }
  // The type makes this a data block: the browser keeps its text and does not run it. The quanta
  // are sent along so that the script scales back with the very numbers used for writing.
  out += "<script type=\"application/json\" id=\"page-data\">{\"t0\":" + json_number(t0) +
         ",\"t1\":" + json_number(t1) + ",\"mission\":[" + json_number(mission::kStartMjd) + "," +
         json_number(mission::kEndMjd) + "],\"au\":" + json_number(astro::kAU) +
         ",\"forbidden_au\":0.3,\"max_thrust\":" + json_number(trajectory::kMaxThrust) +
         ",\"quanta\":{\"t\":" + json_number(kEpochQuantum) + ",\"r\":" + json_number(kPositionQuantum) +
         ",\"m\":" + json_number(kMassQuantum) + ",\"f\":" + json_number(kThrustQuantum) + "},";
  planets_data(out, t0, t1);
  out += ",\"ships\":[";
  for (std::size_t k = 0; k < r.ships.size(); ++k) {
    const ShipClass& ship = r.ships[k];
    out += k == 0 ? "{" : ",{";
    out += "\"id\":" + std::to_string(ship.id) + ",\"colour\":\"" + markup::ship_colour(k) + "\",\"runs\":[";
    bool first_run = true;
    // The paths of the ships come in one list and are picked out by id; their order in it is the
    // order of the runs.
    for (const trajectory::ArcPath& p : paths) {
      if (p.ship == ship.id) append_runs(out, p, first_run);
    }
    out += "],\"findings_on\":[";
    bool first = true;
    // Line numbers of flights with findings. They are compared with the "line" of the runs, so
    // both have to be the flight's first line.
    for (const auto& [key, on] : arc_finding) {
      if (key.first != ship.id || !on) continue;
      out += (first ? "" : ",") + std::to_string(key.second);
      first = false;
    }
    out += "],\"events\":[";
    first = true;
    // The places are: 0 the epoch, 1 the mark's number, 2 the first line, 3 to 5 the position and
    // 6 whether it has a finding.
    for (const MarkedEvent& e : marked_events(ship)) {
      out += first ? "[" : ",[";
      first = false;
      out += json_number(e.epoch) + "," + std::to_string(mark_index(e.mark)) + "," + std::to_string(e.ref.first_line);
      // A coordinate that is too far away or not a number is written as null, since a comparison
      // with NaN is false as well. The script leaves out the mark of an event with a null in its
      // position but still has the event's epoch for the charts.
      for (int c = 0; c < 3; ++c) out += "," + short_number(std::fabs(e.r[c]) <= kSeriesFarKm ? e.r[c] : NAN, 9);
      out += std::string(",") + (event_finding.count({ship.id, e.ref.first_line}) ? "1" : "0") + "]";
    }
    out += "],\"gaps\":[";
    first = true;
    // The places are: 0 the line, 1 the epoch, 2 to 4 the written position, 5 to 7 the way from
    // there to the integrated one, and 8 to 10 the gaps in km, km/s and kg.
    for (const Gap& g : gaps_of(ship, paths)) {
      out += first ? "[" : ",[";
      first = false;
      // The state written, and where the integration ended from it.
      out += std::to_string(g.line) + "," + json_number(g.epoch);
      for (double v : g.written) out += "," + json_number(v);
      // Sent as a difference and not as a second position: next to a coordinate of 1.5e8 km a gap
      // of 0.0123 km would be lost in the digits, while on its own it keeps six of them.
      for (int c = 0; c < 3; ++c) out += "," + short_number(g.integrated[c] - g.written[c]);
      out += "," + short_number(g.dr_km) + "," + short_number(g.dv_kms) + "," + short_number(g.dm_kg) + "]";
    }
    out += "],\"thrust\":[" + thrust_series(ship, t0, t1) + "]}";
  }
  out += "]}</script>\n";
}

// ---- the ships one by one ----

void ship_panels_section(std::string& out, const Document& d, std::span<const trajectory::ArcPath> paths,
                         const Locator& locator) {
  // Each panel is a closed details element with an empty chart, the ship's findings and its table
  // of flight ends. The script opens a panel when its ship is selected and draws the charts of
  // open panels only.
  const Report& r = d.report;
  if (r.ships.empty()) return;
  out +=
      "<section id=\"ship-panels\"><h2>Ships one by one</h2><p class=\"note\">For each ship: its mass, thrust "
      "magnitude and distance from the Sun against time (drawn by the page's script; the events are the grey "
      "lines, those with findings red), its findings, and at every event that follows a flight the state the "
      "integration reached against the state the file writes there. Select a ship to open its panel.</p>";
  // Findings are sorted to their ships once, before the loop over the ships. An event whose ship
  // is 0 belongs to none and shows up in no panel, though it is still in the list of findings.
  std::map<int, std::vector<std::size_t>> findings_of;
  for (std::size_t k = 0; k < r.findings.size(); ++k) {
    const EventRef e = locator.event_of(r.findings[k]);
    if (e.ship != 0) findings_of[e.ship].push_back(k);
  }
  for (std::size_t k = 0; k < r.ships.size(); ++k) {
    const ShipClass& ship = r.ships[k];
    const std::string id = std::to_string(ship.id);
    const std::vector<Gap> gaps = gaps_of(ship, paths);
    double worst = 0.0;
    // A gap that is not a number counts as infinite. Left as NaN it would lose the comparison in
    // std::max and the summary could show a small gap for a ship that has an undefined one.
    for (const Gap& g : gaps) worst = std::max(worst, std::isnan(g.dr_km) ? HUGE_VAL : g.dr_km);
    // The lookup creates an empty list for a ship without findings, so the summary reads "0
    // findings". The reference stays good, as a map does not move its entries.
    const std::vector<std::size_t>& mine = findings_of[ship.id];
    // data-panel holds the bare id, the value the script compares with the selected ship; the id
    // of the element has a prefix to keep it apart from other anchors.
    out += "<details class=\"ship-panel\" id=\"panel-" + id + "\" data-panel=\"" + id + "\"><summary>" +
           swatch(markup::ship_colour(k)) + " Ship " + id + ": " +
           plural(static_cast<long long>(mine.size()), "finding", "findings") + ", " +
           plural(static_cast<long long>(gaps.size()), "flight end", "flight ends") +
           (gaps.empty() ? std::string() : ", the largest gap " + number(worst) + " km") + "</summary>";
    // Empty until the script fills it, which finds the ship through data-charts. The viewBox has
    // to hold the script's fixed layout: charts from x = 70 to 740, three of them 108 apart, and
    // the epochs written at y = 332.
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"charts\" data-charts=\"" + id +
           "\" viewBox=\"0 0 760 340\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"11\" "
           "role=\"img\" aria-label=\"Mass, thrust and Sun distance of ship " +
           id + "\"></svg>";
    if (!mine.empty()) {
      out += "<h3>Findings</h3><ul class=\"panel-findings\">";
      // These are links to the entries of the findings section, so the full text with its cause
      // and place is written just once.
      for (std::size_t f : mine) {
        out += "<li><a href=\"#finding-" + std::to_string(f) + "\">" +
               escape(finding_line(r.findings[f], locator.lines_of(r.findings[f]))) + "</a></li>";
      }
      out += "</ul>";
    }
    if (!gaps.empty()) {
      out +=
          "<h3>Where each flight ended against the state written</h3><p class=\"note\">Select a row to see it "
          "on the plot.</p><div class=\"scroll gaps\"><table "
          "class=\"gaps\"><thead><tr><th>Line</th><th>MJD</th><th>Position gap</th><th>Velocity gap</th>"
          "<th>Mass gap (integrated \u2212 written)</th></tr></thead><tbody>";
      // The attributes of each row carry the ship and the line. From a click the script looks up
      // the gap with that line in the ship's data and centres the plot on the written position.
      for (const Gap& g : gaps) {
        // Rows without their end tags, which HTML implies: a ship of many flights has many.
        out += "<tr data-zoom-ship=\"" + id + "\" data-zoom-line=\"" + std::to_string(g.line) + "\"><td>" +
               std::to_string(g.line) + "<td>" + number(g.epoch) + "<td>" + number(g.dr_km) + " km<td>" +
               number(g.dv_kms) + " km/s<td>" + number(g.dm_kg) + " kg\n";
      }
      out += "</tbody></table></div>";
    }
    out += "</details>";
  }
  out += "</section>";
}

// ---- the timeline ----

// MJD of the first of January of a year (proleptic Gregorian).
double mjd_of_new_year(int year) {
  // The number of whole years before the given one, counted from year 1. For 2000 it is 1999: 365
  // * 1999 = 729635, plus 499 - 19 + 4 leap days is 730119, and less 678575 this gives MJD 51544.
  // The divisions are whole-number ones, so the year must be 1 or later.
  const int y = year - 1;
  const long long days = 365LL * y + y / 4 - y / 100 + y / 400;  // days from 0001-01-01
  return static_cast<double>(days) - 678575.0;                   // 0001-01-01 is MJD -678575
}

int year_of(double mjd) {
  // Only a first guess from the mean length of a year; the loops below move it to the right year.
  // For MJD 51544, the first of January 2000, the guess is 1999.99 and so 1999, and the first loop
  // raises it to 2000. As the guess is near, the loops take few steps.
  int y = static_cast<int>(std::floor(1858.87 + mjd / 365.2425));
  while (mjd_of_new_year(y + 1) <= mjd) ++y;
  while (mjd_of_new_year(y) > mjd) --y;
  return y;
}

// Maps epochs to horizontal positions in the timeline's drawing, which is 1100 units wide. The
// room to the left of x0 is for the ships' names. t1 must be greater than t0; timeline_axis makes
// sure of it by adding room on both sides.
struct TimeAxis {
  double t0 = mission::kStartMjd;
  double t1 = mission::kEndMjd;
  double x0 = 74.0;
  double x1 = 1080.0;
  // An epoch outside the axis is drawn at its nearer edge instead of outside the picture. With an
  // axis from 64000 to 65000, the epoch 64500 lies at 74 + 0.5 * 1006 = 577.
  double x(double t) const {
    // Clamping would let a NaN through into the page as a coordinate, so it is put at the left
    // edge.
    if (std::isnan(t)) return x0;
    return x0 + (std::clamp(t, t0, t1) - t0) / (t1 - t0) * (x1 - x0);
  }
};

// The height of one ship's row. Its baseline lies 5 above the lower edge, which leaves 17 above it
// for the thrust band of kBandHeight and the marks.
constexpr double kRowHeight = 22.0;
// Rows of the margins table in one chunk: the browser lays out the chunks on
// the screen alone, which keeps a page of many thousand checks quick to open.
constexpr std::size_t kMarginChunk = 200;
constexpr double kBandHeight = 13.0;  // the thrust band at the largest thrust
// The space over the first row, where the years are written.
constexpr double kTimelineTop = 26.0;

// The timeline's span: the solution's own epochs, a little room on each side.
TimeAxis timeline_axis(const Report& r) {
  // The span comes from the events alone; the points of the integration have no part in it.
  const auto [lo, hi] = solution_span(r);
  // One and a half per cent of the span, but at least two days: 60000 to 61000 gets 15 days on
  // each side and becomes 59985 to 61015. A solution with a single epoch still gets an axis of
  // four days, so the division in TimeAxis::x is not one by zero.
  const double room = std::max((hi - lo) * 0.015, 2.0);
  TimeAxis ax;
  ax.t0 = lo - room;
  ax.t1 = hi + room;
  return ax;
}

// The mission window, and where in it the solution lies.
void timeline_window(std::string& out, const TimeAxis& ax) {
  // This bar has a scale of its own, the whole mission, while sharing the left and right edges of
  // the axis below it. The part that stands for the solution is at least 1.5 wide, so a short one
  // can still be seen.
  const double w0 = mission::kStartMjd;
  const double w1 = mission::kEndMjd;
  // Epochs before or after the mission are held to the ends of the bar. The caption in the middle
  // of the solution's part is held 40 away from both ends, so that its text is not cut off.
  const auto wx = [&](double t) { return ax.x0 + (std::clamp(t, w0, w1) - w0) / (w1 - w0) * (ax.x1 - ax.x0); };
  out +=
      "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"timeline window\" viewBox=\"0 0 1100 40\" "
      "font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"11\" role=\"img\" aria-label=\"The "
      "solution within the mission window\"><rect x=\"" +
      coordinate(ax.x0) + "\" y=\"15\" width=\"" + coordinate(ax.x1 - ax.x0) +
      "\" height=\"8\" fill=\"#e6e8ec\" stroke=\"#b9bcc2\"/><rect class=\"span\" x=\"" + coordinate(wx(ax.t0)) +
      "\" y=\"15\" width=\"" + coordinate(std::max(wx(ax.t1) - wx(ax.t0), 1.5)) +
      "\" height=\"8\" fill=\"#5b6b8c\"/><text x=\"" + coordinate(ax.x0) +
      "\" y=\"36\" fill=\"#555\">mission start, MJD " + number(w0) + "</text><text x=\"" + coordinate(ax.x1) +
      "\" y=\"36\" fill=\"#555\" text-anchor=\"end\">mission end, MJD " + number(w1) + "</text><text x=\"" +
      coordinate(std::clamp((wx(ax.t0) + wx(ax.t1)) / 2.0, ax.x0 + 40.0, ax.x1 - 40.0)) +
      "\" y=\"11\" fill=\"#222\" text-anchor=\"middle\">this solution</text></svg>";
}

// A ship's row of the timeline, as its findings' marks need it.
struct TimelineRow {
  std::string id;
  std::string colour;
  double base;  // the row's baseline
  // The events as they were drawn, including those without a finite epoch, which have no mark in
  // the row.
  std::vector<MarkedEvent> events;
  double last;  // the epoch of its last event
};

// The row of a ship: its flight, the thrust band of its arcs and its events.
TimelineRow timeline_row(std::string& out, const ShipClass& ship, std::size_t row, const TimeAxis& ax) {
  // The baseline and the last epoch start as zero and are set further down, once the row's
  // position and events are known. Nothing may read them before that.
  TimelineRow t{std::to_string(ship.id), markup::ship_colour(row), 0.0, marked_events(ship), 0.0};
  const std::string& id = t.id;
  const std::string& colour = t.colour;
  // The first row, 0, begins at 26. Row 2 begins at 26 + 44 = 70 and has its baseline at 70 + 22 -
  // 5 = 87.
  const double top = kTimelineTop + kRowHeight * static_cast<double>(row);
  t.base = top + kRowHeight - 5.0;
  const double base = t.base;
  out += "<g class=\"row\" data-ship=\"" + id + "\" fill=\"" + colour + "\"" + kMarkGroupStyle + "><title>Ship " + id +
         "</title>";
  // Every second row has a grey background. It is written before the rest of the row because SVG
  // paints in the order of the text, and later it would cover the name and the marks.
  if (row % 2 == 1) {
    out += "<rect x=\"0\" y=\"" + coordinate(top) + "\" width=\"1100\" height=\"" + coordinate(kRowHeight) +
           "\" fill=\"#f6f7f9\" stroke=\"none\"/>";
  }
  out += "<text x=\"6\" y=\"" + coordinate(base - 1) + "\" fill=\"#222\" stroke=\"none\">Ship " + id + "</text>";
  const std::vector<MarkedEvent>& events = t.events;
  // The flight's line begins at the first state of the launch and runs to the latest finite epoch
  // among the events. The events are searched for the largest one and not just asked for the last,
  // so their order does not matter.
  double first = ship.launch.state_1.epoch;
  t.last = first;
  for (const MarkedEvent& e : events) {
    if (std::isfinite(e.epoch)) t.last = std::max(t.last, e.epoch);
  }
  out += "<path d=\"M" + coordinate(ax.x(first)) + " " + coordinate(base) + "H" + coordinate(ax.x(t.last)) +
         "\" stroke=\"#9a9a9a\" stroke-width=\"1\"/>";
  // The thrust band of every arc: the magnitude at each thrust line.
  std::string band;
  for (const BurningArc& arc : ship.arcs) {
    std::vector<PlotPoint> top_line;
    // Closes the outline gathered so far and adds it to the band. The outline gets a point on the
    // baseline under its first and its last magnitude. Fewer than two points enclose no area and
    // are dropped.
    const auto flush = [&] {
      if (top_line.size() >= 2) {
        std::vector<PlotPoint> kept{PlotPoint{top_line.front().x, base}};
        // Thins the magnitudes alone; the two points on the baseline are added outside, so the
        // edges of the band stay upright whatever is removed.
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
      // A thrust line that can't be drawn splits the band in two, and the part before it is closed
      // where it stands.
      if (!std::isfinite(t) || !std::isfinite(mag)) {
        flush();
        continue;
      }
      // Half the largest thrust gives 6.5, and anything above the largest is drawn at the full 13,
      // so that a thrust beyond the limit does not run into the row above. Such an excess is
      // therefore not visible in the band.
      const double h = std::min(mag / trajectory::kMaxThrust, 1.0) * kBandHeight;
      top_line.push_back(PlotPoint{ax.x(t), base - h});
    }
    // Every arc has an outline of its own, which leaves the coasting between two arcs empty.
    flush();
  }
  // All arcs of the ship share one path element, which keeps the page small; each closed outline
  // in it is filled separately.
  if (!band.empty()) {
    out += "<path class=\"thrust\" d=\"" + band + "\" fill=\"" + colour + "\" fill-opacity=\"0.75\" stroke=\"" +
           colour + "\" stroke-width=\"0.5\"/>";
  }
  // Drawn after the band so that the marks lie on top of it.
  for (const MarkedEvent& e : events) {
    if (!std::isfinite(e.epoch)) continue;
    std::string shape = mark_shape(e.mark, ax.x(e.epoch), base, 8.0, colour, false);
    // mark_shape gives an element that closes itself, which can't hold a title. It is therefore
    // opened again: for a shape such as <path d="..."/> the tag is "path", the text up to the last
    // "/>" is kept, and the title and </path> are added. This needs the shape to be one element
    // with a space after its name.
    const std::size_t end = shape.rfind("/>");
    const std::string tag = shape.substr(1, shape.find(' ') - 1);
    shape = shape.substr(0, end) + " class=\"event\"><title>Ship " + id + ": " + escape(describe(e.ref)) + ", MJD " +
            number(e.epoch) + (e.mark == Mark::kMiner ? ", miner left" : "") +
            (e.mark == Mark::kCollection ? ", resources collected" : "") + "</title></" + tag + ">";
    out += shape;
  }
  out += "</g>";
  return t;
}

// The findings, by where the timeline marks them, in the order of their first finding.
struct MarkPlaces {
  // The key is the kind of place, the ship, the first line and the last line. Findings with the
  // same key share one mark, whose title lists them together, instead of lying on top of each
  // other unseen.
  std::map<std::tuple<int, int, long long, long long>, std::vector<std::size_t>> by_place;
  // A map is sorted by its key, so the order in which places first appeared has to be kept apart.
  // It holds each key of the map once.
  std::vector<std::tuple<int, int, long long, long long>> order;
};

// The marks of the findings of one ship's row.
void timeline_marks(std::string& marks, const Report& r, const Locator& locator, MarkPlaces& places,
                    const ShipClass& ship, const TimelineRow& row, const TimeAxis& ax) {
  // The keys come from places.order, and each has its entry already, so the lookups below find a
  // list and add none.
  auto& by_place = places.by_place;
  const std::string& id = row.id;
  const double base = row.base;
  const std::vector<MarkedEvent>& events = row.events;
  const double last = row.last;
  for (const auto& key : places.order) {
    const int on = std::get<0>(key);
    const int ship_id = std::get<1>(key);
    const long long first_line = std::get<2>(key);
    const long long last_line = std::get<3>(key);
    // The places of all ships are gone through for each row and the others passed over, which
    // keeps the marks in the order of the rows and, within a row, in the order of the findings.
    if (ship_id != ship.id) continue;
    const std::vector<std::size_t>& list = by_place[key];
    std::string ids;
    std::string title;
    // Gives back the ids for the data-findings attribute and the text of the title through its
    // last two arguments, which start empty for every place.
    findings_at_place(r, locator, list, ids, title);
    const std::string attrs = " class=\"finding-mark\" data-ship=\"" + id + "\" data-findings=\"" + ids + "\"";
    const std::string titled = "><title>Ship " + id + ": " + escape(title) + "</title>";
    if (on == static_cast<int>(FindingPlace::On::kArc)) {
      // A flight is known by the line of its start state, counted from 0 in the arc and from 1 in
      // the key. If no arc has that line, the finding has no bar here and stays in the list of
      // findings.
      const auto arc = std::find_if(ship.arcs.begin(), ship.arcs.end(),
                                    [&](const BurningArc& a) { return a.state_start.line + 1LL == first_line; });
      if (arc == ship.arcs.end()) continue;
      const double a = ax.x(arc->state_start.epoch);
      // At least 3 wide, so the bar of a short flight, or of one whose end lies before its start,
      // can still be seen and pointed at.
      const double b = std::max(ax.x(arc->state_end.epoch), a + 3.0);
      marks += "<rect" + attrs + " x=\"" + coordinate(a) + "\" y=\"" + coordinate(base + 1.5) + "\" width=\"" +
               coordinate(b - a) + "\" height=\"3.5\" fill=\"#e00\"" + titled + "</rect>";
      continue;
    }
    // The place for a finding about the ship as a whole: the end of its line. Only a finding at an
    // event replaces it.
    double t = last;
    if (on == static_cast<int>(FindingPlace::On::kEvent)) {
      // Both lines are compared, not just the first, so the ring goes to the event with exactly
      // the lines the finding was placed at.
      const auto e = std::find_if(events.begin(), events.end(), [&](const MarkedEvent& x) {
        return x.ref.first_line == first_line && x.ref.last_line == last_line;
      });
      if (e == events.end()) continue;
      t = e->epoch;
    }
    marks += "<circle" + attrs + " cx=\"" + coordinate(ax.x(t)) + "\" cy=\"" + coordinate(base) +
             "\" r=\"6.5\" fill=\"none\" stroke=\"#e00\" stroke-width=\"2\"" + titled + "</circle>";
  }
}

// What the marks of the timeline are.
void timeline_legend(std::string& out) {
  out += "<div class=\"marks\">";
  // The samples come from mark_shape as well, so they change together with the marks in the rows.
  // They are grey because the colour of a mark stands for its ship.
  for (Mark m : {Mark::kLaunch, Mark::kFlyby, Mark::kUnloading, Mark::kMiner, Mark::kCollection}) {
    out += "<span><svg width=\"12\" height=\"12\" aria-hidden=\"true\">" + mark_shape(m, 6, 6, 9, "#777") + "</svg>" +
           std::string(mark_name(m)) + "</span>";
  }
  out +=
      "<span><svg width=\"22\" height=\"12\" aria-hidden=\"true\"><path d=\"M1 11L5 3H17L21 11z\" fill=\"#777\"/>"
      "</svg>thrust magnitude</span><span><svg width=\"22\" height=\"12\" aria-hidden=\"true\"><rect x=\"1\" "
      "y=\"4\" width=\"20\" height=\"4\" fill=\"#e00\"/></svg>finding along a flight</span><span><svg width=\"14\" "
      "height=\"14\" aria-hidden=\"true\"><circle cx=\"7\" cy=\"7\" r=\"5.5\" fill=\"none\" stroke=\"#e00\" "
      "stroke-width=\"2\"/></svg>finding at an event</span></div>";
}

// Draws the mission bar, the year lines, one row per ship and the marks of the findings, then the
// legend. The axis is worked out from the same report as the one html_report uses for the slider,
// so both cover the same epochs.
void timeline_section(std::string& out, const Document& d, const Locator& locator) {
  const Report& r = d.report;
  if (r.ships.empty()) return;
  const TimeAxis ax = timeline_axis(r);
  // Three ships need 26 + 3 * 22 + 26 = 118. The last 26 hold the epochs at both ends.
  const double height = kTimelineTop + kRowHeight * static_cast<double>(r.ships.size()) + 26.0;
  out += "<section id=\"timeline\"><h2>Timeline</h2>";
  out += "<p class=\"note\">One row per ship over the solution's epochs (MJD " + number(ax.t0) + " to " +
         number(ax.t1) + "; the bar above shows them within the mission window, MJD " + number(mission::kStartMjd) +
         " to " + number(mission::kEndMjd) +
         "): the thin line is the flight, the band the thrust magnitude of the thrust lines (full height " +
         number(trajectory::kMaxThrust) + " N), the marks the events and the findings.</p>";
  timeline_window(out, ax);
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"timeline\" viewBox=\"0 0 1100 " + coordinate(height) +
         "\" font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"11\" role=\"img\" aria-label=\"Timeline of "
         "the ships\" "
         "data-t0=\"" +
         json_number(ax.t0) + "\" data-t1=\"" + json_number(ax.t1) + "\" data-x0=\"" + coordinate(ax.x0) +
         "\" data-x1=\"" + coordinate(ax.x1) + "\">";
  // Years.
  out += "<g class=\"years\" stroke=\"#e2e2e2\" fill=\"#555\">";
  // Begins with the year after the one the axis starts in, because the new year of the first one
  // lies at or before the left edge and would be drawn on it.
  for (int y = year_of(ax.t0) + 1; mjd_of_new_year(y) <= ax.t1; ++y) {
    const std::string x = coordinate(ax.x(mjd_of_new_year(y)));
    out += "<path d=\"M" + x + " " + coordinate(kTimelineTop - 4) + "V" + coordinate(height - 22) + "\"/>";
    // From 4000 days on, about eleven years, only even years are written out so that the numbers
    // do not run together. The lines are still drawn for every year.
    if (y % 2 == 0 || ax.t1 - ax.t0 < 4000) {
      out += "<text x=\"" + x + "\" y=\"" + coordinate(kTimelineTop - 9) +
             "\" text-anchor=\"middle\" stroke=\"none\">" + std::to_string(y) + "</text>";
    }
  }
  out += "</g>";
  out += "<text x=\"" + coordinate(ax.x0) + "\" y=\"" + coordinate(height - 8) + "\" fill=\"#555\">MJD " +
         number(ax.t0) + "</text><text x=\"" + coordinate(ax.x1) + "\" y=\"" + coordinate(height - 8) +
         "\" fill=\"#555\" text-anchor=\"end\">MJD " + number(ax.t1) + "</text>";
  // The epoch the plot shows, moved by the page's script.
  out += "<path class=\"now\" d=\"M" + coordinate(ax.x0) + " " + coordinate(kTimelineTop - 4) + "V" +
         coordinate(height - 22) + "\" stroke=\"#1a4f9c\" stroke-width=\"1.2\" visibility=\"hidden\"/>";

  // The findings are grouped once for the whole timeline, and each row then takes the places of
  // its ship.
  MarkPlaces places;
  for (std::size_t k = 0; k < r.findings.size(); ++k) {
    const FindingPlace fp = place_of_finding(r.findings[k], locator);
    if (fp.on == FindingPlace::On::kNothing) continue;
    const auto key = std::make_tuple(static_cast<int>(fp.on), fp.ship, fp.first_line, fp.last_line);
    auto& list = places.by_place[key];
    // An empty list means the key was created just now by the lookup, so this is the first finding
    // at that place and the moment to note its order. It must be tested before the finding is
    // added.
    if (list.empty()) places.order.push_back(key);
    list.push_back(k);
  }

  std::string marks;  // the findings, drawn over every row
  // Each row goes straight into the page while its marks are collected apart and written after the
  // last row. Otherwise the background of the next row could cover part of a mark.
  for (std::size_t row = 0; row < r.ships.size(); ++row) {
    const ShipClass& ship = r.ships[row];
    const TimelineRow t = timeline_row(out, ship, row, ax);
    timeline_marks(marks, r, locator, places, ship, t, ax);
  }
  out += "<g class=\"findings\">" + marks + "</g></svg>";
  timeline_legend(out);
  out += "</section>";
}

// ---- the margins ----

struct MarginRow {
  const Finding* check;
  // The check's place in the report, from 0. The table shows it plus one in its first column, so
  // sorting by that column brings back the verifier's order.
  std::size_t index;
  int group;   // 0 failed, 1 passed with a ratio, 2 passed without
  double key;  // within the group, larger first
};

// Orders the checks that have a limit. Passed checks with the ratios 0.4 and 0.99, failed ones
// with 1.2 and 3.0 and a passed one without a ratio come out as 3.0, 1.2, 0.99, 0.4 and then the
// one without.
std::vector<MarginRow> margin_rows(const Report& r) {
  std::vector<MarginRow> rows;
  for (std::size_t k = 0; k < r.checks.size(); ++k) {
    const Finding& c = r.checks[k];
    // Without a bound there is neither a ratio nor a margin to show, so the check is not counted
    // in the table's totals either.
    if (c.bound == Bound::kNone) continue;
    const std::optional<double> ra = ratio(c);
    MarginRow row{&c, k, 0, 0.0};
    if (!c.passed) {
      row.group = 0;
      row.key = ra && !std::isnan(*ra) ? *ra : HUGE_VAL;  // a value that is not a number first
    } else if (ra && !std::isnan(*ra)) {
      row.group = 1;
      row.key = *ra;
    } else {
      row.group = 2;
    }
    rows.push_back(row);
  }
  // Stable, so that checks with equal keys, among them all of group 2, stay in the order in which
  // they were made.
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
  // Counted before the list is cut, so the numbers in the text are those of all rows and not just
  // of the ones shown.
  std::size_t failed = 0;
  for (const MarginRow& row : rows) failed += row.group == 0 ? 1 : 0;
  const std::size_t total = rows.size();
  const std::size_t left_out = total > kMaxMarginRows ? total - kMaxMarginRows : 0;
  // Cuts from the end of the sorted list, where the checks with no ratio and the smallest ones
  // are. Failures are at the front and are lost only if there are more of them than the limit of
  // rows.
  if (left_out > 0) rows.resize(kMaxMarginRows);
  out += "<p class=\"note\">Every measured check (" + std::to_string(total) + ", " + std::to_string(failed) +
         " failed), the closest calls first: the failures by how far they exceed their limit, then the checks "
         "that passed by how much of their limit they use (the ratio: measured / limit for an at-most check, limit "
         "/ measured for an at-least check; 100 % is the limit). Select a column heading to sort.";
  if (left_out > 0) {
    out += " The " + std::to_string(left_out) +
           " checks furthest from their limits are left out here; the JSON "
           "document (--json) has every one.";
  }
  // These are checks the report itself did not keep; they are apart from the rows left out here
  // and are not part of the total.
  if (r.checks_left_out > 0) {
    out += " " + plural(static_cast<long long>(r.checks_left_out), "more check was", "more checks were") +
           " made and not kept.";
  }
  out +=
      "</p><div class=\"controls\"><label><input type=\"checkbox\" id=\"only-findings\"> findings only</label>"
      "<div class=\"keys\"><span class=\"k1\">below 50 %</span><span class=\"k2\">50 to 90 %</span>"
      "<span class=\"k3\">90 to 99 %</span><span class=\"k4\">99 to 100 %</span><span class=\"k5\">beyond the "
      "limit</span><span class=\"k0\">no ratio</span></div></div>";
  // The heading and each chunk are separate tables, so nothing but equal column widths keeps them
  // in line. All of them use these nine columns and the fixed layout in kStyle; a new column needs
  // a change in both and in the style's numbered selectors.
  static constexpr char kColumns[] = "<colgroup><col><col><col><col><col><col><col><col><col></colgroup>";
  // The script reads data-sort to compare a column as numbers and data-first to begin with the
  // largest value. In the columns without them it compares text and begins with the smallest.
  out += "<div class=\"scroll\" id=\"margin-table\"><table class=\"head\">" + std::string(kColumns) +
         "<thead><tr><th data-sort=\"num\" title=\"The verifier's order\">#</th><th>Check</th>"
         "<th data-sort=\"num\">Ship</th><th>Where</th><th>Quantity</th>"
         "<th data-sort=\"num\" data-first=\"down\">Measured</th><th data-sort=\"num\" data-first=\"down\">Limit</th>"
         "<th data-sort=\"num\">Margin</th><th data-sort=\"num\" data-first=\"down\">Used</th></tr></thead></table>";
  // 450 rows make chunks of 200, 200 and 50. A sort in the script keeps the number of rows in each
  // chunk and deals the sorted rows out again.
  for (std::size_t start = 0; start < rows.size(); start += kMarginChunk) {
    const std::size_t end = std::min(rows.size(), start + kMarginChunk);
    // As the failures are at the front, a chunk has one exactly if its first row is one. The class
    // lets the "findings only" box hide chunks without a failure as a whole; the script sets it
    // again after a sort.
    const bool failures = rows[start].group == 0;  // they come first
    out += std::string("<div class=\"chunk") + (failures ? " has-x" : "") + "\"><table>" + kColumns + "<tbody>";
    for (std::size_t k = start; k < end; ++k) {
      const MarginRow& row = rows[k];
      const Finding& c = *row.check;
      const std::optional<double> ra = ratio(c);
      const std::optional<double> m = margin(c);
      // The number is the k class of the style sheet. Failure is decided by the check's own result
      // and not by the ratio, so a failed check is red even when it has no ratio.
      int colour = 0;
      if (!c.passed) {
        colour = 5;
      } else if (ra && std::isfinite(*ra)) {
        // Each limit belongs to the upper class: 0.99 gives 4, 0.95 gives 3, 0.5 gives 2 and 0.49
        // gives 1. An infinite ratio of a passed check keeps the 0.
        colour = *ra >= 0.99 ? 4 : (*ra >= 0.9 ? 3 : (*ra >= 0.5 ? 2 : 1));
      }
      std::string bar;
      if (ra && !std::isnan(*ra)) {
        // The bar comes in tenths, since the style sheet has the classes w0 to w10 and no inline
        // styles are used: 0.47 rounds to 5 and is drawn at 50 %. Ratios over 1 and infinite ones
        // fill the cell.
        const long w = std::isfinite(*ra) ? std::clamp(std::lround(*ra * 10.0), 0L, 10L) : 10L;
        bar = " w" + std::to_string(w);
      }
      const EventRef e = locator.event_of(c);
      // The measured value and the limit may be dates, but the difference of two dates is a number
      // of days and would be misread with the unit of a date.
      const Unit margin_unit = c.unit == Unit::kMjd ? Unit::kDay : c.unit;
      // Rows without their end tags, which HTML implies: the table is most of a large page.
      out += c.passed ? "<tr><td>" : "<tr class=\"x\"><td>";
      // The cells have to follow the nine headings, because the script sorts by the cell's
      // position. It skips signs in front of a number, such as the one before the limit, and reads
      // the number up to the unit.
      out += std::to_string(row.index + 1) + "<td>" + std::string(c.code()) + "<td>" +
             (c.ship != 0 ? std::to_string(c.ship) : std::string("-")) + "<td>" + escape(describe(e)) + "<td>" +
             escape(quantity(c.id)) + "<td>" + escape(with_unit(number(c.measured), c.unit)) + "<td>" +
             (c.bound == Bound::kAtMost ? "\u2264 " : "\u2265 ") + escape(with_unit(number(c.limit), c.unit)) + "<td>" +
             (m ? escape(with_unit(number(*m), margin_unit)) : std::string("-")) + "<td class=\"k" +
             std::to_string(colour) + bar + "\">" + (ra ? percent(*ra) : std::string("-")) + "\n";
    }
    out += "</tbody></table></div>";
  }
  out += "</div></section>";
}

// ---- the mining ----

void mining_section(std::string& out, const Document& d) {
  // One row for each asteroid met. The section is always written, as the navigation always links
  // to it; an empty table is replaced by a sentence that tells a file without ships from one
  // without mining results.
  const Report& r = d.report;
  out += "<section id=\"mining\"><h2>Mining</h2>";
  if (r.mining.empty()) {
    out += "<p class=\"note\">" +
           std::string(r.ships.empty() ? "No ship was built from the file."
                                       : "No asteroid was met, or the mining "
                                         "rules were not checked.") +
           "</p></section>";
    return;
  }
  out +=
      "<p class=\"note\">Every asteroid met: the rendezvous that left its miner, the one that collected its "
      "resources, and what the miner produced in between (" +
      number(checks::kProductionPerYear) +
      " kg per year at most). The bar shows the share of the produced mass "
      "that was collected.</p>";
  out +=
      "<div class=\"scroll\"><table class=\"mining\"><thead><tr><th>Asteroid</th><th>Met</th>"
      "<th>Miner left: ship, line, MJD</th><th>Mass change</th><th>Collected: ship, line, MJD</th>"
      "<th>Mining time</th><th>Produced</th><th>Collected</th><th>Unloaded after</th><th>Counted</th>"
      "</tr></thead><tbody>";
  for (const AsteroidMining& m : r.mining) {
    out += "<tr><td class=\"n\">" + std::to_string(m.asteroid) + "</td><td class=\"n\">" +
           std::to_string(m.rendezvous) + "</td><td>ship " + std::to_string(m.deploy_ship) + ", line " +
           std::to_string(m.deploy_line) + ", MJD " + number(m.deploy_epoch) + "</td><td class=\"n\">" +
           number(m.deploy_dm) + " kg</td>";
    // With fewer than two rendezvous there is no collection, and the fields for it hold nothing to
    // show.
    if (m.rendezvous >= 2) {
      // 450 kg collected of 600 kg produced is 0.75, which rounds to 8 tenths. With nothing
      // produced there is no share to form; the infinite value avoids a division by zero and gives
      // a full bar.
      const double share = m.produced_kg > 0.0 ? m.collected_kg / m.produced_kg : HUGE_VAL;
      const long w = std::isfinite(share) ? std::clamp(std::lround(share * 10.0), 0L, 10L) : 10L;
      // The colour tells whether the asteroid counts for the score and has nothing to do with the
      // length of the bar: 1 is green, 5 is red, as in the margins table.
      const int colour = m.counted ? 1 : 5;
      out += "<td>ship " + std::to_string(m.collect_ship) + ", line " + std::to_string(m.collect_line) + ", MJD " +
             number(m.collect_epoch) + "</td><td class=\"n\">" + number(m.mining_days) + " days</td><td class=\"n\">" +
             number(m.produced_kg) + " kg</td><td class=\"n u k" + std::to_string(colour) + " w" + std::to_string(w) +
             "\">" + number(m.collected_kg) + " kg</td><td>" + (m.unloaded_after ? "yes" : "no") + "</td>";
    } else {
      // Five cells, as many as the other branch writes, so that the last column stays under its
      // heading.
      out += "<td>not collected</td><td></td><td></td><td></td><td></td>";
    }
    out += std::string("<td>") + (m.counted ? "yes" : "no") + "</td></tr>";
  }
  out += "</tbody></table></div></section>";
}

// The ships: what each carried and delivered.
void ships_section(std::string& out, const Document& d) {
  // Unlike the mining section this one is left out without ships, and html_report drops its link
  // under the same condition.
  const Report& r = d.report;
  if (r.ships.empty()) return;
  out +=
      "<section id=\"ships\"><h2>Ships</h2><div class=\"scroll\"><table class=\"ships\"><thead><tr><th>Ship</th>"
      "<th>Launch</th><th>Launch mass</th><th>Miners left</th><th>Collected</th><th>Unloadings</th>"
      "<th>Unloaded</th><th>Final mass</th><th>Final dry mass</th></tr></thead><tbody>";
  for (std::size_t k = 0; k < r.ships.size(); ++k) {
    const ShipClass& s = r.ships[k];
    // Takes off what is still on board: collected less unloaded. A ship that ends at 1200 kg,
    // having collected 900 kg and unloaded 700 kg, carries 200 kg and has a dry mass of 1000 kg.
    const double dry = s.final_mass - (s.mass_of_collected - s.mass_of_resources);
    // The number of unloadings is the number of the ship's dm_groups, while the unloaded mass is
    // kept as a sum of its own.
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

// Puts the page together in one string and returns it; nothing is written to a file here. The
// document is not changed, and the paths must come from the same verification, since they are
// matched to its ships by id and line.
std::string html_report(const Document& document, std::span<const trajectory::ArcPath> paths, const PageOptions& page) {
  const std::string folder = page.working_folder.empty() ? markup::working_folder() : page.working_folder;
  // A full copy, so that the two paths can be rewritten for display. From here on the sections use
  // d, which is this copy; the original still has the paths as they were given.
  Document shown = document;
  shown.solution = markup::shown_path(document.solution, folder, page.publish);
  shown.catalogue = markup::shown_path(document.catalogue, folder, page.publish);
  const Document& d = shown;
  // Built on the copy's report, which lives until the function returns, as the locator does.
  const Locator locator(d.report);
  PlotOptions plot_options;
  plot_options.publish = page.publish;
  plot_options.working_folder = folder;
  // The timeline's axis also serves as the span of the slider, the charts and the planets. If they
  // had spans of their own, the line for the shown epoch could run off the timeline.
  const TimeAxis span = timeline_axis(d.report);
  std::string out;
  // One mebibyte from the start, so the many small additions do not make the string grow and move
  // its contents again and again.
  out.reserve(1 << 20);
  out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n";
  // Nothing but the page's own style and script, nothing fetched, nowhere to post.
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'sha256-" +
         emit::sha256_base64(kStyle) + "'; script-src 'sha256-" + emit::sha256_base64(kScript) +
         "'; img-src 'none'; base-uri 'none'; form-action 'none'\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<meta name=\"generator\" content=\"vestra-report " + escape(kVersion) + "\">\n";
  out += "<title>" + escape(state_word(d)) + ": " + escape(d.solution) + " (vestra-report)</title>\n";
  // The policy above allows this block by the hash of kStyle, and a browser hashes exactly what
  // stands between the tags. A line break or space added inside would make it refuse the whole
  // style; the same goes for kScript in its element below.
  out += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n<main>\n";
  verdict_header(out, d);
  out += "<nav aria-label=\"Sections\">";
  // The third argument hides, inside this lambda, the document of the same name. id and text go in
  // without escaping, so they have to be fixed words like those below.
  const auto link = [&](const char* id, const char* text, bool shown) {
    if (shown) out += std::string("<a href=\"#") + id + "\">" + text + "</a>";
  };
  const Report& r = d.report;
  // Each condition repeats the one under which the section writes nothing. If a section's early
  // return changes, its line here must follow, or a link would lead nowhere. Trajectories, margins
  // and mining are written in every case.
  link("findings", "Findings", !(r.findings.empty() && r.skipped.empty() && r.findings_left_out == 0));
  link("hints", "Hints", !d.hints.empty());
  link("trajectories", "Trajectories", true);
  link("timeline", "Timeline", !r.ships.empty());
  link("ship-panels", "Ships one by one", !r.ships.empty());
  link("margins", "Margins", true);
  link("mining", "Mining", true);
  link("ships", "Ships", !r.ships.empty());
  out += "</nav>\n";
  findings_section(out, d, locator, page.condensed);
  hints_section(out, d);
  out += "\n";
  // Takes the ends of the axis and not the axis itself; its pixel positions belong to the timeline
  // alone.
  trajectories_section(out, d, paths, plot_options, span.t0, span.t1);
  out += "\n";
  timeline_section(out, d, locator);
  out += "\n";
  ship_panels_section(out, d, paths, locator);
  out += "\n";
  margins_section(out, d, locator);
  out += "\n";
  mining_section(out, d);
  ships_section(out, d);
  out += "\n<footer>Made by vestra-report " + escape(kVersion) +
         ". This page is one file: it loads nothing and runs nothing from the files it describes.</footer>\n";
  out += "</main>\n";
  // Has to come before the script, which runs as soon as it is read and looks for this block at
  // once. Without ships there is no block, and the script then leaves out the explorable plot and
  // sets up only the rest.
  if (!r.ships.empty()) page_data(out, d, paths, locator, span.t0, span.t1);
  // Last in the body, because the script looks up the plot, the controls and the margins table
  // when it starts and does not wait for the page to finish loading.
  out += "<script>" + std::string(kScript) + "</script>\n</body></html>\n";
  // Applied to the finished page and not to single fields, since only the solution's and the
  // catalogue's paths were rewritten above, while other text, such as the verdict's message, went
  // in as it was.
  return markup::without_folder(std::move(out), folder);
}

}  // namespace vestra::report
