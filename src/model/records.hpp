#pragma once
// The records that carry one solution through the verifier. Plain data with
// public fields and value semantics: copying a record copies everything it owns.
// Line fields are 0-based line indices of the solution file; messages print
// index + 1. Epochs MJD, positions km, velocities km/s, masses kg, thrust N.

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "model/constants.hpp"

// One event line of the solution file.
struct StateStruct {
  int line = 0;
  double epoch = 0.0;
  double r[3] = {0.0, 0.0, 0.0};
  double v[3] = {0.0, 0.0, 0.0};
  double mass = 0.0;
};

// The launch: the first two lines of a ship (event ID 0 on both).
class LaunchClass {
 public:
  int body_id = 0;
  StateStruct state_1;
  StateStruct state_2;
};

// One planetary flyby (-2 Venus, -3 Earth, also an unloading, -4 Mars).
class FlybyClass {
 public:
  int body_id = 0;
  StateStruct state_1;
  StateStruct state_2;
};

// One rendezvous with an asteroid (ID 1 to 60000).
class VisitClass {
 public:
  int body_id = 0;
  StateStruct state_1;
  StateStruct state_2;
  double dm = 0.0;  // state_2.mass - state_1.mass
};

// One entry of a mining group.
struct DmStructShip {
  int line = 0;        // second line of the event
  double dm = 0.0;     // mass change of the event
  double epoch = 0.0;  // epoch of the first line of the event
};

// The thrust lines of an arc: per line its epoch (MJD) and its thrust Tx, Ty,
// Tz (N), four values one after the other, as the solution reader keeps every
// thrust line's values. The arcs the reader builds view the values read (the
// store they point into stays alive while any arc views it) and copy nothing;
// an arc built line by line owns its lines. Copies share the lines, which are
// never changed in place: push_back on lines that are shared copies them first.
class ThrustLines {
 public:
  static constexpr std::size_t kValuesPerLine = 4;

  ThrustLines() = default;
  // count lines at rows (4 values each), kept alive by owner.
  ThrustLines(std::shared_ptr<const void> owner, const double* rows, std::size_t count)
      : owner_(std::move(owner)), rows_(rows), count_(count) {}

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  double epoch(std::size_t k) const { return rows_[kValuesPerLine * k]; }
  std::span<const double, 3> thrust(std::size_t k) const {
    return std::span<const double, 3>(rows_ + kValuesPerLine * k + 1, 3);
  }
  // The lines' values, 4 per line.
  const double* data() const { return rows_; }

  // Appends a line (arcs built by hand: tests and tools).
  void push_back(double epoch, const std::array<double, 3>& thrust);

  // The same lines, value for value.
  friend bool operator==(const ThrustLines& a, const ThrustLines& b);

 private:
  std::shared_ptr<const void> owner_;
  std::vector<double>* own_ = nullptr;  // the owner's storage when the lines were built by hand
  const double* rows_ = nullptr;
  std::size_t count_ = 0;
};

// The flight between two consecutive events of one ship.
struct BurningArc {
  StateStruct state_start;  // second line of the preceding event
  StateStruct state_end;    // first line of the following event
  // The lines between them, file lines first_thrust_line .. last_thrust_line
  // (blank lines among them hold no values and are not counted).
  ThrustLines thrust_lines;
  int first_thrust_line = -1;
  int last_thrust_line = -1;
};

// One mining ship.
class ShipClass {
 public:
  int id = -1;
  LaunchClass launch;
  std::vector<BurningArc> arcs;
  std::vector<FlybyClass> flybys;
  std::vector<VisitClass> visits;
  std::vector<std::vector<DmStructShip>> dm_groups;
  double mass_of_resources = 0.0;
  double time_of_LRE = vestra::mission::kStartMjd;
  int num_miners = 0;
  double final_mass = 500.0;
  double mass_of_collected = 0.0;

  void set_final_mass(double m) { final_mass = m; }
  double get_time_of_LRE() const { return time_of_LRE; }
  double get_num_miners() const { return static_cast<double>(num_miners); }
  void set_mass_of_resources(double m) { mass_of_resources = m; }
  double get_mass_of_resources() const { return mass_of_resources; }
};

// What is known of one asteroid's rendezvous (mining bookkeeping).
struct DmStructAsteroid {
  int num_rendezvous = 0;
  int line_1 = 0;
  double time_of_LRE_1 = 0.0;
  double epoch_1 = 0.0;
  double dm_1 = 0.0;
  int line_2 = 0;
  double time_of_LRE_2 = 0.0;
  double epoch_2 = 0.0;
  double dm_2 = 0.0;
};

// One counted collection, as written to the score file.
struct StoreDmStruct {
  int asteroid_id = 0;
  double mass = 0.0;
};
