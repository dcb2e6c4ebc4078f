#include "core/file_lines.hpp"

namespace vestra {

namespace {

// A 1-based line; 0 names no line.
long long file_number(const input::SolutionFile& file, long long number) {
  return number > 0 ? file.file_line(number - 1) + 1 : number;
}

int file_index(const input::SolutionFile& file, int line) {
  return line >= 0 ? static_cast<int>(file.file_line(line)) : line;
}

void move(const input::SolutionFile& file, StateStruct& s) { s.line = file_index(file, s.line); }

}  // namespace

void to_file_lines(const input::SolutionFile& file, std::span<Finding> findings) {
  if (file.blank_runs.empty()) return;
  for (Finding& f : findings) {
    if (f.id == msg::Id::ErrorA00_malformed) continue;  // a catalogue record
    if (f.id == msg::Id::ErrorA03_count) {
      f.line = file.file_line(f.line);  // a 0-based index
      continue;
    }
    switch (msg::row(f.id).form) {
      case msg::Form::kLine:
      case msg::Form::kRealLine:
      case msg::Form::kLineValue:
        f.line = file_number(file, f.line);
        break;
      case msg::Form::kBetween:
        f.line = file_number(file, f.line);
        f.line2 = file_number(file, f.line2);
        break;
      case msg::Form::kFixed:
      case msg::Form::kShip:
      case msg::Form::kTwoCounts:
      case msg::Form::kTwoLines:
        break;
    }
  }
}

void to_file_lines(const input::SolutionFile& file, std::span<ShipClass> ships) {
  if (file.blank_runs.empty()) return;
  for (ShipClass& ship : ships) {
    move(file, ship.launch.state_1);
    move(file, ship.launch.state_2);
    for (FlybyClass& f : ship.flybys) {
      move(file, f.state_1);
      move(file, f.state_2);
    }
    for (VisitClass& v : ship.visits) {
      move(file, v.state_1);
      move(file, v.state_2);
    }
    for (BurningArc& arc : ship.arcs) {
      move(file, arc.state_start);
      move(file, arc.state_end);
      arc.first_thrust_line = file_index(file, arc.first_thrust_line);
      arc.last_thrust_line = file_index(file, arc.last_thrust_line);
    }
    for (std::vector<DmStructShip>& group : ship.dm_groups) {
      for (DmStructShip& entry : group) entry.line = file_index(file, entry.line);
    }
  }
}

void to_file_lines(const input::SolutionFile& file, std::span<AsteroidMining> mining) {
  if (file.blank_runs.empty()) return;
  for (AsteroidMining& m : mining) {
    m.deploy_line = static_cast<int>(file_number(file, m.deploy_line));
    m.collect_line = static_cast<int>(file_number(file, m.collect_line));
  }
}

void to_file_lines(const input::SolutionFile& file, std::span<Skipped> skipped) {
  if (file.blank_runs.empty()) return;
  for (Skipped& s : skipped) {
    if (s.lines.empty()) continue;
    for (long long& line : s.lines) line = file_number(file, line);
    s.write();
  }
}

}  // namespace vestra
