#pragma once
// Helpers of the input tests: solution lines, reading a text in-process, and a
// complete description of the records a file yields.

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "legacy/input_entry_points.hpp"
#include "model/records.hpp"
#include "support/support.hpp"

namespace vestra::testing::input {

// An event line with fixed position and velocity.
inline std::string ev(int ship, int id, double epoch, double mass = 1000.0) {
  StateStruct s;
  s.epoch = epoch;
  s.r[0] = 1.5e8;
  s.r[1] = -2.5e7;
  s.r[2] = 1.0e3;
  s.v[0] = 1.0;
  s.v[1] = 2.0;
  s.v[2] = 3.0;
  s.mass = mass;
  return event_line(ship, id, s);
}

// An event line from its ten fields as written.
inline std::string fields(const std::vector<std::string>& f) {
  std::string s;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (i) s += ' ';
    s += f[i];
  }
  return s;
}

// A thrust line.
inline std::string th(int ship, double epoch, const std::array<double, 3>& t = {0.0, 0.0, 0.0}) {
  return thrust_line(ship, epoch, t);
}

// The Earth's state at epoch with the excess velocity (excess_x, 0, 0) added.
inline StateStruct earth_state(double epoch, double excess_x, double mass) {
  StateStruct s = body_state(-3, epoch, mass);
  s.v[0] = s.v[0] + excess_x;
  return s;
}

struct ReadResult {
  Outcome outcome;
  std::vector<ShipClass> ships;
  int num_ships = -1;
};

// Writes text as a solution file and reads it under a Capture.
inline ReadResult read_text(const std::string& text,
                            const vestra::input::ReaderLimits& limits = vestra::input::ReaderLimits{}) {
  TempDir dir;
  const auto file = dir / "Result.txt";
  write_file(file, text);
  ReadResult r;
  r.outcome = capture([&] { return vestra::legacy::read_solution_file(r.ships, r.num_ships, file.c_str(), limits); });
  return r;
}

inline void put(std::string& out, const char* name, double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " %s=%a", name, x);
  out += buf;
}

inline std::string describe(const StateStruct& s) {
  std::string out = "{line=" + std::to_string(s.line);
  put(out, "t", s.epoch);
  for (double x : s.r) put(out, "r", x);
  for (double x : s.v) put(out, "v", x);
  put(out, "m", s.mass);
  return out + "}";
}

// Every field of a ship, numbers in hexadecimal, for exact comparisons.
inline std::string describe(const ShipClass& ship) {
  std::string out = "ship " + std::to_string(ship.id) + " launch " + std::to_string(ship.launch.body_id) + " " +
                    describe(ship.launch.state_1) + describe(ship.launch.state_2) + "\n";
  for (const auto& a : ship.arcs) {
    out += " arc " + describe(a.state_start) + describe(a.state_end) + " lines " +
           std::to_string(a.first_thrust_line) + ".." + std::to_string(a.last_thrust_line);
    for (std::size_t i = 0; i < a.thrust_lines.size(); ++i) {
      put(out, "te", a.thrust_lines.epoch(i));
      for (double x : a.thrust_lines.thrust(i)) put(out, "T", x);
    }
    out += " epochs=" + std::to_string(a.thrust_lines.size()) + "\n";
  }
  for (const auto& f : ship.flybys) out += " flyby " + std::to_string(f.body_id) + describe(f.state_1) + describe(f.state_2) + "\n";
  for (const auto& v : ship.visits) {
    out += " visit " + std::to_string(v.body_id) + describe(v.state_1) + describe(v.state_2);
    put(out, "dm", v.dm);
    out += "\n";
  }
  for (const auto& g : ship.dm_groups) {
    out += " group";
    for (const auto& e : g) {
      out += " (" + std::to_string(e.line);
      put(out, "dm", e.dm);
      put(out, "t", e.epoch);
      out += ")";
    }
    out += "\n";
  }
  put(out, "final", ship.final_mass);
  put(out, "res", ship.mass_of_resources);
  put(out, "lre", ship.time_of_LRE);
  put(out, "col", ship.mass_of_collected);
  out += " miners=" + std::to_string(ship.num_miners) + "\n";
  return out;
}

inline std::string describe(const std::vector<ShipClass>& ships) {
  std::string out;
  for (const auto& s : ships) out += describe(s);
  return out;
}

}  // namespace vestra::testing::input
