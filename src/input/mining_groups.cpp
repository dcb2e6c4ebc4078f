/*
 * Sorts the mass changes of a ship's events into groups. Collections gather in current_ until an
 * Earth event, judged by its excess speed on its first line, adds its own entry and moves the
 * group to the caller's list. Grouping follows the order of the calls, so events must be passed in
 * sequence.
 */
#include "input/mining_groups.hpp"

#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "astro/asteroid_table.hpp"
#include "astro/ephemeris.hpp"
#include "input/input_constants.hpp"
#include "model/constants.hpp"

namespace vestra::input {

double vinf_of(std::span<const AsteroidRow> table, int body_id, const StateStruct& state) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  int flag = 0;
  // A velocity that body_rv leaves unwritten stays NaN and makes the speed NaN, which cannot pass
  // for a slow arrival.
  double rv[6] = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
  vestra::astro::body_rv(table, flag, rv, body_id, state.epoch);
  const double dx = state.v[0] - rv[3];
  const double dy = state.v[1] - rv[4];
  const double dz = state.v[2] - rv[5];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The Earth's ephemeris needs no catalogue.
double earth_vinf(const StateStruct& state) { return vinf_of({}, mission::kEarth, state); }

EarthEvent classify_earth_event(double vinf, double dm) {
  if (vinf <= mission::kMaxVinf) return EarthEvent::kUnloading;
  // Negated so that a NaN dm counts as a mass change; a NaN speed also gets here, and is a flyby
  // when dm is within the tolerance.
  if (!(std::fabs(dm) <= input::kFlybyMassTolerance)) return EarthEvent::kTooFast;
  return EarthEvent::kFlyby;
}

void MiningGroups::rendezvous(const StateStruct& a, const StateStruct& b) {
  const double dm = b.mass - a.mass;
  // An unchanged, smaller or NaN mass adds no entry.
  if (dm > 0.0) current_.push_back(DmStructShip{b.line, dm, a.epoch});
}

bool MiningGroups::earth_event(const StateStruct& a, const StateStruct& b,
                               std::vector<std::vector<DmStructShip>>& dm_groups, Recorder& recorder) {
  const double dm = b.mass - a.mass;
  const double v = earth_vinf(a);
  switch (classify_earth_event(v, dm)) {
    case EarthEvent::kUnloading:
      // Added whatever the sign of dm, so an unloading with nothing collected still closes a group
      // of one entry.
      current_.push_back(DmStructShip{b.line, dm, a.epoch});
      dm_groups.push_back(std::move(current_));
      // A moved-from vector has unspecified contents; the next group must start empty.
      current_ = {};
      return true;
    case EarthEvent::kFlyby:
      return true;
    case EarthEvent::kTooFast:
      break;
  }
  // Too fast to unload, yet the mass changed.
  return recorder.record(Recorder::bounded(msg::Id::Error806, static_cast<long long>(a.line) + 1, v,
                                           mission::kMaxVinf, Unit::kKmPerS, Bound::kAtMost, false));
}

}  // namespace vestra::input
