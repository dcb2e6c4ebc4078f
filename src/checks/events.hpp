#pragma once
// The checks of one ship's events and of the ship as a whole. Each measures its
// quantities, hands every outcome to the recorder and returns false only when
// the recorder stops the verification; none prints.

#include <span>

#include "astro/asteroid_table.hpp"
#include "checks/state_errors.hpp"
#include "model/finding.hpp"
#include "model/records.hpp"

namespace vestra::checks {

// What every check of one verification reads and writes.
struct Context {
  std::span<const AsteroidRow> catalogue;
  Recorder& recorder;
  // Every violation: per ship (index ID - 1), the index among the findings of
  // its first Earth event too fast to unload that drops mass (Error806), or
  // kNoCause; empty when there is none. The unloading balance after it and the
  // final dry mass follow from it.
  std::span<const long long> too_fast_unloadings = {};

  long long too_fast_unloading(int ship) const {
    const auto k = static_cast<std::size_t>(ship - 1);
    return ship >= 1 && k < too_fast_unloadings.size() ? too_fast_unloadings[k] : kNoCause;
  }
};

// Launch: the two lines equal in time, position and mass (501 to 503); the
// initial mass (504); the excess speed (505); both lines at the Earth and the
// first moving with it (506, 507).
bool launch_lines(const LaunchClass& launch, const Context& c);
bool launch_mass(const LaunchClass& launch, const Context& c);
bool launch_vinf(const LaunchClass& launch, const Context& c);
bool launch_at_earth(const LaunchClass& launch, const Context& c);

// Flyby: the two lines equal in time, position and (but at the Earth) mass (601
// to 603); both at the planet (604); the excess speed kept (607) and turned no
// more than the planet allows (605).
bool flyby_lines(const FlybyClass& flyby, const Context& c);
bool flyby_at_planet(const FlybyClass& flyby, const Context& c);
bool flyby_turn(const FlybyClass& flyby, const Context& c);
// The same with the planet's states at the two lines' epochs already taken
// (body_states): the turn is judged against the first.
bool flyby_at_planet(const FlybyClass& flyby, const Context& c, const BodyStates& planet);
bool flyby_turn(const FlybyClass& flyby, const Context& c, const double* planet);

// Rendezvous: the two lines equal in time, position and velocity (701 to 703);
// both with the asteroid in position and velocity (704, 705).
bool rendezvous_lines(const VisitClass& visit, const Context& c);
bool rendezvous_at_asteroid(const VisitClass& visit, const Context& c);

// Ship level: the unloading balance (801), the epoch of the last unloading, the
// miner count (807) and the final dry mass (901); fills the ship's derived fields.
// The balance runs on from one unloading to the next, so an imbalance after an
// earlier one, or after an Earth event too fast to unload, follows from that
// one; so does the dry mass of a ship with such an Earth event, whose mass
// change no unloading counts.
bool ship_balance(ShipClass& ship, const Context& c);
void ship_last_unloading(ShipClass& ship);
bool ship_miners(ShipClass& ship, const Context& c);
bool ship_final_mass(const ShipClass& ship, const Context& c);

// Every check of one ship in the verifier's order: the launch, every flyby, every
// rendezvous, then the ship-level rules. The derived fields are filled whatever
// the mode.
bool ship_checks(ShipClass& ship, const Context& c);

}  // namespace vestra::checks
