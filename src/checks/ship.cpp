// The checks of one ship: launch, every flyby, every rendezvous, then the
// unloading balance, the epoch of the last unloading, the miner count and the
// final mass.

#include <cmath>

#include "checks/constants.hpp"
#include "checks/events.hpp"

namespace vestra::checks {

using msg::Id;

bool ship_checks(ShipClass& ship, const Context& c) {
  if (!launch_lines(ship.launch, c)) return false;
  if (!launch_mass(ship.launch, c)) return false;
  if (!launch_vinf(ship.launch, c)) return false;
  if (!launch_at_earth(ship.launch, c)) return false;

  // Every flyby before any rendezvous, whatever their order in the file.
  for (const FlybyClass& flyby : ship.flybys) {
    if (!flyby_lines(flyby, c)) return false;
    const BodyStates planet = body_states(c.catalogue, flyby.body_id, flyby.state_1, flyby.state_2);
    if (!flyby_at_planet(flyby, c, planet)) return false;
    if (!flyby_turn(flyby, c, planet.first)) return false;
  }
  for (const VisitClass& visit : ship.visits) {
    if (!rendezvous_lines(visit, c)) return false;
    if (!rendezvous_at_asteroid(visit, c)) return false;
  }

  if (!ship_balance(ship, c)) return false;
  ship_last_unloading(ship);
  if (!ship_miners(ship, c)) return false;
  return ship_final_mass(ship, c);
}

bool ship_balance(ShipClass& ship, const Context& c) {
  // The balance runs over all groups: what one unloading leaves over is carried on.
  double balance = 0.0;
  double unloaded = 0.0;
  const long long too_fast = c.too_fast_unloading(ship.id);
  const long long too_fast_line = too_fast == kNoCause ? 0 : c.recorder.findings()[too_fast].line;
  long long cause = kNoCause;  // what a later imbalance follows from
  for (const std::vector<DmStructShip>& group : ship.dm_groups) {
    if (group.empty()) continue;  // the reader closes no empty group
    for (const DmStructShip& entry : group) balance += entry.dm;
    const long long line = static_cast<long long>(group.back().line) + 1;
    const double off = std::fabs(balance);
    Finding f = Recorder::bounded(Id::Error801, line, off, kMaxBalance, Unit::kKg, Bound::kAtMost, off <= kMaxBalance);
    if (!f.passed) {
      if (cause == kNoCause && too_fast != kNoCause && too_fast_line < line) cause = too_fast;
      f.caused_by = cause;
    }
    const long long index = c.recorder.next_finding_index();
    if (!c.recorder.record(f)) return false;
    if (!f.passed && cause == kNoCause) cause = index;
    unloaded -= group.back().dm;
  }
  ship.mass_of_resources = unloaded;
  return true;
}

void ship_last_unloading(ShipClass& ship) {
  if (ship.dm_groups.empty() || ship.dm_groups.back().empty()) return;  // never unloaded: the mission start stays
  ship.time_of_LRE = ship.dm_groups.back().back().epoch;
}

bool ship_miners(ShipClass& ship, const Context& c) {
  ship.num_miners = 0;
  ship.mass_of_collected = 0.0;
  for (const VisitClass& visit : ship.visits) {
    if (visit.dm < 0.0) {
      ++ship.num_miners;
    } else {
      ship.mass_of_collected += visit.dm;
    }
  }
  Finding f = Recorder::bounded(Id::Error807, 0, ship.num_miners, kMaxMiners, Unit::kCount, Bound::kAtMost,
                                ship.num_miners <= kMaxMiners);
  f.ship = ship.id;
  return c.recorder.record(f);
}

bool ship_final_mass(const ShipClass& ship, const Context& c) {
  // The final mass less the resources taken on and not unloaded.
  const double dry = ship.final_mass - (ship.mass_of_collected - ship.mass_of_resources);
  Finding f = Recorder::bounded(Id::Error901, 0, dry, kMinDryMass, Unit::kKg, Bound::kAtLeast, dry >= kMinDryMass);
  f.ship = ship.id;
  if (!f.passed) f.caused_by = c.too_fast_unloading(ship.id);
  return c.recorder.record(f);
}

}  // namespace vestra::checks
