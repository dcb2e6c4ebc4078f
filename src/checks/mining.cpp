// Mining across ships: per asteroid a deployment of one miner, then at most one
// collection at least a year later, of no more than the miner produced.

#include "checks/mining.hpp"

#include <algorithm>
#include <climits>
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

PairVerdict judge_pair(DmStructAsteroid& rec, Recorder& recorder) { return judge_pair(rec, recorder, 0, 0); }

PairVerdict judge_pair(DmStructAsteroid& rec, Recorder& recorder, int ship_1, int ship_2) {
  if (rec.epoch_1 > rec.epoch_2) {  // set 1 becomes the earlier rendezvous
    std::swap(rec.line_1, rec.line_2);
    std::swap(rec.time_of_LRE_1, rec.time_of_LRE_2);
    std::swap(rec.epoch_1, rec.epoch_2);
    std::swap(rec.dm_1, rec.dm_2);
    std::swap(ship_1, ship_2);
  }
  const std::size_t before = recorder.failures();
  const double gap = rec.epoch_2 - rec.epoch_1;
  Finding f = Recorder::bounded(Id::Error802, printed(rec.line_2), gap, kMinRendezvousGap, Unit::kDay,
                                Bound::kAtLeast, gap >= kMinRendezvousGap);
  f.ship = ship_2;
  if (!recorder.record(f)) return PairVerdict::kInvalid;
  const double deviation = miner_deviation(rec.dm_1);
  f = Recorder::bounded(Id::Error803, printed(rec.line_1), deviation, kMinerTolerance, Unit::kKg, Bound::kAtMost,
                        deviation <= kMinerTolerance);
  f.ship = ship_1;
  if (!recorder.record(f)) return PairVerdict::kInvalid;
  // The resource mass has two bounds: at most what the miner produced, and
  // more than nothing. The one it breaks is recorded.
  const double limit = (gap * kProductionPerYear) / kDaysPerYear + kMinerTolerance;
  if (rec.dm_2 > 0.0 || std::isnan(rec.dm_2)) {
    f = Recorder::bounded(Id::Error804, printed(rec.line_2), rec.dm_2, limit, Unit::kKg, Bound::kAtMost,
                          rec.dm_2 <= limit);
  } else {
    f = Recorder::bounded(Id::Error804, printed(rec.line_2), rec.dm_2, 0.0, Unit::kKg, Bound::kAtLeast, false);
  }
  f.ship = ship_2;
  if (!recorder.record(f)) return PairVerdict::kInvalid;
  if (recorder.failures() != before) return PairVerdict::kInvalid;
  // Counted only when the collecting ship unloads at the Earth afterwards.
  return rec.epoch_2 <= rec.time_of_LRE_2 ? PairVerdict::kCounted : PairVerdict::kNotCounted;
}

namespace {

// The ship of every rendezvous, by the line index of its second line.
class ShipsByLine {
 public:
  explicit ShipsByLine(std::span<const ShipClass> ships) {
    for (const ShipClass& ship : ships) {
      for (const VisitClass& visit : ship.visits) lines_.emplace_back(visit.state_2.line, ship.id);
    }
    std::sort(lines_.begin(), lines_.end());
  }

  // 0 for a line that is no rendezvous's.
  int of(int line) const {
    const auto it = std::lower_bound(lines_.begin(), lines_.end(), std::pair<int, int>(line, INT_MIN));
    return it != lines_.end() && it->first == line ? it->second : 0;
  }

 private:
  std::vector<std::pair<int, int>> lines_;
};

// Every rendezvous of the ships in order, into the record record_of(id) of its
// asteroid. A finding names the ship of the line it names. False when the
// recorder stopped.
template <class RecordOf>
bool record_rendezvous(std::span<const ShipClass> ships, const ShipsByLine& ship_of, RecordOf record_of,
                       std::vector<StoreDmStruct>& store, Recorder& recorder) {
  for (const ShipClass& ship : ships) {
    const double time_of_LRE = ship.get_time_of_LRE();
    for (const VisitClass& visit : ship.visits) {
      DmStructAsteroid& rec = record_of(visit.body_id);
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
        const PairVerdict verdict = judge_pair(rec, recorder, ship_of.of(rec.line_1), ship.id);
        if (recorder.stopped()) return false;
        if (verdict == PairVerdict::kCounted) store.push_back(StoreDmStruct{visit.body_id, rec.dm_2});
      } else {
        rec.num_rendezvous += 1;
        Finding f = Recorder::bounded(Id::Error805, printed(visit.state_2.line), rec.num_rendezvous, 2.0,
                                      Unit::kCount, Bound::kAtMost, false);
        f.ship = ship.id;
        if (!recorder.record(f)) return false;
      }
    }
  }
  return true;
}

// Asteroids met once must have received a miner; the line is written as a
// real. records in asteroid-ID order.
bool scan_single_rendezvous(std::span<const DmStructAsteroid> records, const ShipsByLine& ship_of,
                            Recorder& recorder) {
  for (const DmStructAsteroid& rec : records) {
    if (rec.num_rendezvous != 1) continue;
    const double deviation = miner_deviation(rec.dm_1);
    Finding f = Recorder::bounded(Id::Error803_scan, printed(rec.line_1), deviation, kMinerTolerance, Unit::kKg,
                                  Bound::kAtMost, deviation <= kMinerTolerance);
    f.ship = ship_of.of(rec.line_1);
    if (!recorder.record(f)) return false;
  }
  return true;
}

}  // namespace

bool mining_bookkeeping(std::span<const ShipClass> ships, std::span<DmStructAsteroid> table,
                        std::vector<StoreDmStruct>& store, Recorder& recorder) {
  const auto record_of = [table](int id) -> DmStructAsteroid& { return table[static_cast<std::size_t>(id - 1)]; };
  const ShipsByLine ship_of(ships);
  return record_rendezvous(ships, ship_of, record_of, store, recorder) &&
         scan_single_rendezvous(table, ship_of, recorder);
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
  visited.ids.erase(std::unique(visited.ids.begin(), visited.ids.end()), visited.ids.end());
  visited.records.assign(visited.ids.size(), DmStructAsteroid{});
  const auto record_of = [&visited](int id) -> DmStructAsteroid& {
    const auto it = std::lower_bound(visited.ids.begin(), visited.ids.end(), id);
    return visited.records[static_cast<std::size_t>(it - visited.ids.begin())];
  };
  const ShipsByLine ship_of(ships);
  return record_rendezvous(ships, ship_of, record_of, store, recorder) &&
         scan_single_rendezvous(visited.records, ship_of, recorder);
}

}  // namespace vestra::checks
