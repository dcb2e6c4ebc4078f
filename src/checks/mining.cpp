// Mining across ships: per asteroid a deployment of one miner, then at most one
// collection at least a year later, of no more than the miner produced.

#include "checks/mining.hpp"

#include <cmath>
#include <utility>

#include "checks/constants.hpp"
#include "checks/state_errors.hpp"
#include "model/messages.hpp"
#include "numeric/report.hpp"

namespace msg = vestra::msg;
namespace lim = vestra::checks;

namespace {

bool miner_mass_wrong(double dm) { return !(std::fabs(dm + lim::kMinerMass) <= lim::kMinerTolerance); }

}  // namespace

int check_DmStructAsteroid(DmStructAsteroid& rec) {
  if (rec.epoch_1 > rec.epoch_2) {  // set 1 becomes the earlier rendezvous
    std::swap(rec.line_1, rec.line_2);
    std::swap(rec.time_of_LRE_1, rec.time_of_LRE_2);
    std::swap(rec.epoch_1, rec.epoch_2);
    std::swap(rec.dm_1, rec.dm_2);
  }
  const double gap = rec.epoch_2 - rec.epoch_1;
  if (!(gap >= lim::kMinRendezvousGap)) {
    vestra::checks::report_line(msg::Error802, rec.line_2);
    return 0;
  }
  if (miner_mass_wrong(rec.dm_1)) {
    vestra::checks::report_line(msg::Error803, rec.line_1);
    return 0;
  }
  const double limit = (gap * lim::kProductionPerYear) / lim::kDaysPerYear + lim::kMinerTolerance;
  if (!(rec.dm_2 <= limit && rec.dm_2 > 0.0)) {
    vestra::checks::report_line(msg::Error804, rec.line_2);
    return 0;
  }
  // Counted only when the collecting ship unloads at the Earth afterwards.
  return rec.epoch_2 <= rec.time_of_LRE_2 ? 1 : -1;
}

bool CheckVisitDm(const std::vector<ShipClass>& ships, int num_ships, std::vector<DmStructAsteroid>& table,
                  std::vector<StoreDmStruct>& store) {
  for (int i = 0; i < num_ships; ++i) {
    const ShipClass& ship = ships[static_cast<std::size_t>(i)];
    const double time_of_LRE = ship.get_time_of_LRE();
    for (const VisitClass& visit : ship.visits) {
      DmStructAsteroid& rec = table[static_cast<std::size_t>(visit.body_id - 1)];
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
        const int verdict = check_DmStructAsteroid(rec);
        if (verdict == 0) return false;
        if (verdict == 1) store.push_back(StoreDmStruct{visit.body_id, rec.dm_2});
      } else {
        vestra::checks::report_line(msg::Error805, visit.state_2.line);
        return false;
      }
    }
  }

  // Asteroids met once must have received a miner; the line is written as a real.
  for (const DmStructAsteroid& rec : table) {
    if (rec.num_rendezvous == 1 && miner_mass_wrong(rec.dm_1)) {
      vestra::report::line(msg::at_g6(msg::Error803, static_cast<double>(rec.line_1) + 1.0));
      return false;
    }
  }
  return true;
}
