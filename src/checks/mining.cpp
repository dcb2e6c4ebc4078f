// Mining across ships: per asteroid a deployment of one miner, then at most one
// collection at least a year later, of no more than the miner produced.

#include "checks/mining.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "checks/constants.hpp"

namespace vestra::checks {

using msg::Id;

namespace {

// A deployment lowers the ship's mass, so its dm is negative: dm = -kMinerMass gives 0, while dm =
// 0 gives the full kMinerMass.
double miner_deviation(double dm) { return std::fabs(dm + kMinerMass); }

long long printed(int line) { return static_cast<long long>(line) + 1; }

}  // namespace

PairVerdict judge_pair(DmStructAsteroid& rec, Recorder& recorder) {
  // Rendezvous are recorded ship by ship, so the set filled first may be the later one in time.
  // All four fields move together, keeping each line, unloading epoch and mass with its own
  // rendezvous; equal epochs stay as they are and give a gap of 0.
  if (rec.epoch_1 > rec.epoch_2) {  // set 1 becomes the earlier rendezvous
    std::swap(rec.line_1, rec.line_2);
    std::swap(rec.time_of_LRE_1, rec.time_of_LRE_2);
    std::swap(rec.epoch_1, rec.epoch_2);
    std::swap(rec.dm_1, rec.dm_2);
  }
  // The recorder may log a failure and still let checking go on, so a true return below does not
  // mean the check passed. Comparing this count at the end catches such failures and keeps the
  // pair out of the score.
  const std::size_t before = recorder.failures();
  const double gap = rec.epoch_2 - rec.epoch_1;
  if (!recorder.at_least(Id::Error802, printed(rec.line_2), gap, kMinRendezvousGap, Unit::kDay)) {
    return PairVerdict::kInvalid;
  }
  if (!recorder.at_most(Id::Error803, printed(rec.line_1), miner_deviation(rec.dm_1), kMinerTolerance, Unit::kKg)) {
    return PairVerdict::kInvalid;
  }
  // Production grows linearly with the gap: a gap of 2 * kDaysPerYear allows 2 *
  // kProductionPerYear plus the tolerance.
  const double limit = (gap * kProductionPerYear) / kDaysPerYear + kMinerTolerance;
  // Nothing collected is no collection: the mass must also be positive.
  const bool mass_ok = rec.dm_2 <= limit && rec.dm_2 > 0.0;
  if (!recorder.record(Recorder::bounded(Id::Error804, printed(rec.line_2), rec.dm_2, limit, Unit::kKg,
                                         Bound::kAtMost, mass_ok))) {
    return PairVerdict::kInvalid;
  }
  if (recorder.failures() != before) return PairVerdict::kInvalid;
  // Counted only when the collecting ship unloads at the Earth afterwards.
  return rec.epoch_2 <= rec.time_of_LRE_2 ? PairVerdict::kCounted : PairVerdict::kNotCounted;
}

namespace {

// Every rendezvous of the ships in order, into the record record_of(id) of its
// asteroid. False when the recorder stopped.
template <class RecordOf>
bool record_rendezvous(std::span<const ShipClass> ships, RecordOf record_of, std::vector<StoreDmStruct>& store,
                       Recorder& recorder) {
  for (const ShipClass& ship : ships) {
    recorder.set_ship(ship.id);
    const double time_of_LRE = ship.get_time_of_LRE();
    for (const VisitClass& visit : ship.visits) {
      DmStructAsteroid& rec = record_of(visit.body_id);
      // num_rendezvous picks the step: 0 fills set 1, 1 fills set 2 and judges the pair, more is
      // refused. This needs the records to start zeroed.
      if (rec.num_rendezvous == 0) {
        rec.num_rendezvous = 1;
        rec.line_1 = visit.state_2.line;
        rec.time_of_LRE_1 = time_of_LRE;
        rec.epoch_1 = visit.state_2.epoch;
        rec.dm_1 = visit.dm;
      } else if (rec.num_rendezvous == 1) {
        rec.num_rendezvous = 2;
        rec.line_2 = visit.state_2.line;
        rec.time_of_LRE_2 = time_of_LRE;
        rec.epoch_2 = visit.state_2.epoch;
        rec.dm_2 = visit.dm;
        const PairVerdict verdict = judge_pair(rec, recorder);
        if (recorder.stopped()) return false;
        // judge_pair may have swapped the sets, so the mass stored is that of the later rendezvous
        // in time, not necessarily this visit's.
        if (verdict == PairVerdict::kCounted) store.push_back(StoreDmStruct{visit.body_id, rec.dm_2});
      } else {
        // The two sets are left untouched, and a collection already in store stays there; a fourth
        // rendezvous is reported again with count 4.
        rec.num_rendezvous += 1;
        Finding f = Recorder::bounded(Id::Error805, printed(visit.state_2.line), rec.num_rendezvous, 2.0,
                                      Unit::kCount, Bound::kAtMost, false);
        if (!recorder.record(f)) return false;
      }
    }
  }
  // Keeps findings of the scan that follows from being attributed to the last ship.
  recorder.set_ship(0);
  return true;
}

// Asteroids met once must have received a miner; the line is written as a
// real. records in asteroid-ID order.
bool scan_single_rendezvous(std::span<const DmStructAsteroid> records, Recorder& recorder) {
  for (const DmStructAsteroid& rec : records) {
    if (rec.num_rendezvous != 1) continue;
    if (!recorder.at_most(Id::Error803_scan, printed(rec.line_1), miner_deviation(rec.dm_1), kMinerTolerance,
                          Unit::kKg)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool mining_bookkeeping(std::span<const ShipClass> ships, std::span<DmStructAsteroid> table,
                        std::vector<StoreDmStruct>& store, Recorder& recorder) {
  // Ids count from 1, so id 1 is table[0]; the table must reach the largest id met.
  const auto record_of = [table](int id) -> DmStructAsteroid& { return table[static_cast<std::size_t>(id - 1)]; };
  return record_rendezvous(ships, record_of, store, recorder) && scan_single_rendezvous(table, recorder);
}

const DmStructAsteroid* VisitedAsteroids::find(int id) const {
  const auto it = std::lower_bound(ids.begin(), ids.end(), id);
  if (it == ids.end() || *it != id) return nullptr;
  return &records[static_cast<std::size_t>(it - ids.begin())];
}

bool mining_bookkeeping(std::span<const ShipClass> ships, VisitedAsteroids& visited,
                        std::vector<StoreDmStruct>& store, Recorder& recorder) {
  visited.ids.clear();
  for (const ShipClass& ship : ships) {
    for (const VisitClass& visit : ship.visits) visited.ids.push_back(visit.body_id);
  }
  std::sort(visited.ids.begin(), visited.ids.end());
  // unique drops only adjacent repeats, hence the sort first: 7, 3, 7 becomes 3, 7, 7 and then 3,
  // 7.
  visited.ids.erase(std::unique(visited.ids.begin(), visited.ids.end()), visited.ids.end());
  visited.records.assign(visited.ids.size(), DmStructAsteroid{});
  const auto record_of = [&visited](int id) -> DmStructAsteroid& {
    // ids was built from these same ships, so the search finds the id and needs no test for a
    // miss.
    const auto it = std::lower_bound(visited.ids.begin(), visited.ids.end(), id);
    return visited.records[static_cast<std::size_t>(it - visited.ids.begin())];
  };
  return record_rendezvous(ships, record_of, store, recorder) && scan_single_rendezvous(visited.records, recorder);
}

}  // namespace vestra::checks
