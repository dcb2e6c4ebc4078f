#pragma once
// Mining groups and the recognition of unloadings at Earth.
//
// While a ship is built, every rendezvous that takes resources on board adds an
// entry to the current group; an Earth event slow enough to unload closes the
// group with its own entry. A fast Earth event is a plain flyby, and must then
// leave the mass unchanged (Error806 otherwise).

#include <span>
#include <vector>

#include "astro/asteroid_table.hpp"
#include "model/finding.hpp"
#include "model/records.hpp"

namespace vestra::input {

// Hyperbolic excess speed [km/s] of state relative to body_id at state.epoch:
// |state.v - v_body|, an asteroid taken from table.
double vinf_of(std::span<const AsteroidRow> table, int body_id, const StateStruct& state);

// The excess speed [km/s] of state relative to the Earth at state.epoch.
double earth_vinf(const StateStruct& state);

enum class EarthEvent {
  kUnloading,  // slow enough: closes the current group
  kFlyby,      // fast, mass unchanged within the tolerance
  kTooFast,    // fast with a mass change: Error806
};

// The rule for an Earth event with excess speed vinf [km/s] and mass change dm
// [kg]. An unloading must be shown to be slow: a speed that is not a number is
// no unloading.
EarthEvent classify_earth_event(double vinf, double dm);

// The groups of one ship while it is built.
class MiningGroups {
 public:
  // A rendezvous with first line a and second line b: a collection when the
  // mass grows.
  void rendezvous(const StateStruct& a, const StateStruct& b);

  // An Earth event with first line a and second line b: an unloading closes
  // the current group into dm_groups; a fast event with a mass change records
  // Error806 for line a (and closes nothing). Returns false when the recorder
  // stops.
  bool earth_event(const StateStruct& a, const StateStruct& b, std::vector<std::vector<DmStructShip>>& dm_groups,
                   Recorder& recorder);

  // Collections that no unloading closed.
  const std::vector<DmStructShip>& current() const { return current_; }

 private:
  std::vector<DmStructShip> current_;
};

}  // namespace vestra::input
