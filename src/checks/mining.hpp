#pragma once
// Mining bookkeeping across ships.

#include <span>
#include <vector>

#include "model/finding.hpp"
#include "model/records.hpp"

namespace vestra::checks {

// How a pair of rendezvous with one asteroid was judged.
enum class PairVerdict { kCounted, kNotCounted, kInvalid };

// Judges the record of an asteroid that has just received its second
// rendezvous (set 1 becomes the earlier one): the gap (802), the miner of the
// first (803), the mass of the second (804), then whether the collecting ship
// unloads afterwards. Stops early only when the recorder stops. The resource
// mass must be positive and at most what the miner produced: a failure
// records the bound it breaks.
PairVerdict judge_pair(DmStructAsteroid& rec, Recorder& recorder);
// The same with the ships that made the two rendezvous (of set 1 and set 2 as
// given): each finding names the ship of the line it names.
PairVerdict judge_pair(DmStructAsteroid& rec, Recorder& recorder, int ship_1, int ship_2);

// The bookkeeping over the ships in order: every rendezvous recorded for its
// asteroid in table (one record per asteroid ID, zeroed), every pair judged, a
// third rendezvous refused (805), the counted collections appended to store in
// the order their second rendezvous are met; then every asteroid met once must
// have received a miner (803), in asteroid-ID order. Each finding names the
// ship of the line it names. False when the recorder stopped.
bool mining_bookkeeping(std::span<const ShipClass> ships, std::span<DmStructAsteroid> table,
                        std::vector<StoreDmStruct>& store, Recorder& recorder);

// The records of the asteroids the ships meet, and only of them: one per
// asteroid met, in asteroid-ID order (what the table of every asteroid holds
// where it is not zero).
struct VisitedAsteroids {
  std::vector<int> ids;                   // ascending
  std::vector<DmStructAsteroid> records;  // records[k] belongs to ids[k]

  // The record of asteroid id, or nullptr when the ships do not meet it.
  const DmStructAsteroid* find(int id) const;
};

// The same bookkeeping with a record per asteroid met (visited is filled with
// them): the same findings, in the same order, and the same store.
bool mining_bookkeeping(std::span<const ShipClass> ships, VisitedAsteroids& visited,
                        std::vector<StoreDmStruct>& store, Recorder& recorder);

}  // namespace vestra::checks
