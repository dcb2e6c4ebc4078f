#pragma once
// The line numbers a verification's records hold, walked in one place: the
// checks after reading index the solution's lines as if its blank lines were
// not there (see input::SolutionFile), and what they record is given back the
// lines of the file here once they ran; a ship verified alone has its lines
// moved to the whole file's the same way.

#include <span>

#include "core/verify.hpp"

namespace vestra {

// How a line number counts: a 0-based index (negative: none) or a 1-based
// line (0: none).
enum class LineCount { kIndex, kLine };

// Every line a finding names, as its message names it (a 1-based line, the
// 0-based index of ErrorA03's arc count, the two lines of a "between"
// message): fn(number, count) for each.
template <class F>
void for_each_line(Finding& f, F&& fn) {
  if (f.id == msg::Id::ErrorA00_malformed) return;  // a catalogue record
  if (f.id == msg::Id::ErrorA03_count) {
    fn(f.line, LineCount::kIndex);
    return;
  }
  switch (msg::row(f.id).form) {
    case msg::Form::kLine:
    case msg::Form::kRealLine:
    case msg::Form::kLineValue:
      fn(f.line, LineCount::kLine);
      break;
    case msg::Form::kBetween:
      fn(f.line, LineCount::kLine);
      fn(f.line2, LineCount::kLine);
      break;
    case msg::Form::kFixed:
    case msg::Form::kShip:       // prints f.ship
    case msg::Form::kTwoCounts:  // counts
    case msg::Form::kTwoLines:
      break;
  }
}

// Every line field of a ship record.
template <class F>
void for_each_line(ShipClass& ship, F&& fn) {
  fn(ship.launch.state_1.line, LineCount::kIndex);
  fn(ship.launch.state_2.line, LineCount::kIndex);
  for (FlybyClass& f : ship.flybys) {
    fn(f.state_1.line, LineCount::kIndex);
    fn(f.state_2.line, LineCount::kIndex);
  }
  for (VisitClass& v : ship.visits) {
    fn(v.state_1.line, LineCount::kIndex);
    fn(v.state_2.line, LineCount::kIndex);
  }
  for (BurningArc& arc : ship.arcs) {
    fn(arc.state_start.line, LineCount::kIndex);
    fn(arc.state_end.line, LineCount::kIndex);
    fn(arc.first_thrust_line, LineCount::kIndex);
    fn(arc.last_thrust_line, LineCount::kIndex);
  }
  for (std::vector<DmStructShip>& group : ship.dm_groups) {
    for (DmStructShip& entry : group) fn(entry.line, LineCount::kIndex);
  }
}

// The lines of the mining bookkeeping of one asteroid.
template <class F>
void for_each_line(AsteroidMining& m, F&& fn) {
  fn(m.deploy_line, LineCount::kLine);
  fn(m.collect_line, LineCount::kLine);
}

// The lines the texts of what did not run name; the texts are written again.
template <class F>
void for_each_line(Skipped& s, F&& fn) {
  if (s.lines.empty()) return;
  for (long long& line : s.lines) fn(line, LineCount::kLine);
  s.write();
}

// Every line field of the records recorded after reading, given back the
// file's lines (nothing to do for a file without blank lines).
void to_file_lines(const input::SolutionFile& file, std::span<Finding> findings);
void to_file_lines(const input::SolutionFile& file, std::span<ShipClass> ships);
void to_file_lines(const input::SolutionFile& file, std::span<AsteroidMining> mining);
void to_file_lines(const input::SolutionFile& file, std::span<Skipped> skipped);

}  // namespace vestra
