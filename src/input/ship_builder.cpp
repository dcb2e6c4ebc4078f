// The ship records of a file that passed its structure checks.

#include "input/mining_groups.hpp"
#include "input/solution_file.hpp"
#include "model/constants.hpp"

namespace vestra::input {

namespace {

using msg::Id;

// Builds the ship of the event lines [first, end) (its launch lines first, then
// pairs) and appends it to ships. Checks of each pair in order: Error005, then
// Error806, then the number of thrust lines of the arc before it.
bool build_ship(const SolutionFile& file, std::size_t first, std::size_t end, int id, std::vector<ShipClass>& ships,
                Recorder& r) {
  const std::vector<EventLine>& events = file.events;
  ShipClass ship;
  ship.id = id;
  ship.launch.body_id = events[first].id;
  ship.launch.state_1 = file.state_of(events[first]);
  ship.launch.state_2 = file.state_of(events[first + 1]);
  StateStruct previous = ship.launch.state_2;
  std::size_t previous_values = events[first + 1].values;
  MiningGroups groups;
  // At most one arc before each event after the launch.
  ship.arcs.reserve(end - first >= 2 ? (end - first) / 2 - 1 : 0);

  for (std::size_t j = first + 2; j + 1 < end; j += 2) {
    const StateStruct a = file.state_of(events[j]);
    const StateStruct b = file.state_of(events[j + 1]);
    if (!(a.epoch > previous.epoch)) {
      Finding f;
      f.id = Id::Error005;
      f.line = static_cast<long long>(a.line) + 1;
      f.epoch = a.epoch;
      f.previous_epoch = previous.epoch;
      if (!r.record(f)) return false;
    }
    const double dm = b.mass - a.mass;
    const int body = events[j].id;
    if (body == mission::kVenus || body == mission::kMars) {
      FlybyClass flyby;
      flyby.body_id = body;
      flyby.state_1 = a;
      flyby.state_2 = b;
      ship.flybys.push_back(flyby);
    } else if (body >= kFirstAsteroidId && body <= kLastAsteroidId) {
      VisitClass visit;
      visit.body_id = body;
      visit.state_1 = a;
      visit.state_2 = b;
      visit.dm = dm;
      ship.visits.push_back(visit);
      groups.rendezvous(a, b);
    } else if (body == mission::kEarth) {
      FlybyClass flyby;
      flyby.body_id = body;
      flyby.state_1 = a;
      flyby.state_2 = b;
      ship.flybys.push_back(flyby);
      if (!groups.earth_event(a, b, ship.dm_groups, r)) return false;
    }

    // The thrust lines of the arc are the lines stored between the two
    // events: their values follow the preceding event's.
    static_assert(kThrustValues == ThrustLines::kValuesPerLine);
    const std::size_t stored = (events[j].values - previous_values - kEventValues) / kThrustValues;
    const int count = static_cast<int>(stored);
    if (count >= 1 && count < kMinThrustLines) {
      // The line printed is the 0-based index of the preceding event's line.
      Finding f = Recorder::bounded(Id::ErrorA03_count, previous.line, count, kMinThrustLines, Unit::kCount,
                                    Bound::kAtLeast, false);
      if (!r.record(f)) return false;
    } else {
      BurningArc arc;
      arc.state_start = previous;
      arc.state_end = a;
      if (count >= kMinThrustLines) {
        // The arc views the values.
        arc.thrust_lines = ThrustLines(file.values, file.values->data() + previous_values + kEventValues, stored);
        arc.first_thrust_line = previous.line + 1;
        arc.last_thrust_line = previous.line + count;
      }
      ship.arcs.push_back(std::move(arc));
    }
    previous = b;
    previous_values = events[j + 1].values;
  }

  ship.set_final_mass((*file.values)[events[end - 1].values + 7]);
  ships.push_back(std::move(ship));
  return true;
}

}  // namespace

// Ship k is the lines from its start to the line before the next ship's start;
// its event lines are a run of the event lines, found in one sweep.
bool build_ships(const SolutionFile& file, std::vector<ShipClass>& ships, Recorder& r) {
  const std::size_t before = r.failures();
  ships.reserve(ships.size() + file.ship_starts.size());
  std::size_t e = 0;
  for (std::size_t k = 0; k < file.ship_starts.size(); ++k) {
    const std::size_t first = e;
    if (k + 1 < file.ship_starts.size()) {
      const int next_start = file.ship_starts[k + 1];
      while (e < file.events.size() && file.events[e].line < next_start) ++e;
    } else {
      e = file.events.size();
    }
    r.set_ship(static_cast<int>(k) + 1);
    if (!build_ship(file, first, e, static_cast<int>(k) + 1, ships, r)) break;
  }
  r.set_ship(0);
  return r.failures() == before;
}

}  // namespace vestra::input
