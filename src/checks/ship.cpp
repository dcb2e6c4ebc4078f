// The checks of one ship: launch, every flyby, every rendezvous, then the
// unloading balance, the epoch of the last unloading, the miner count and the
// final mass.

#include <cmath>

#include "checks/constants.hpp"
#include "checks/state_errors.hpp"
#include "model/messages.hpp"
#include "model/records.hpp"
#include "numeric/report.hpp"

namespace msg = vestra::msg;
namespace lim = vestra::checks;

bool ShipClass::check_all() {
  if (!launch.check_2lines_trm()) return false;
  if (!launch.check_initialmass()) return false;
  if (!launch.check_vinf()) return false;
  if (!launch.check_rv_ifequal2Earth()) return false;

  // Every flyby before any rendezvous, whatever their order in the file.
  for (FlybyClass& flyby : flybys) {
    if (!flyby.check_2lines_trm()) return false;
    if (!flyby.check_r_ifequal2Star()) return false;
    if (!flyby.check_flyby()) return false;
  }
  for (VisitClass& visit : visits) {
    if (!visit.check_2lines_trv()) return false;
    if (!visit.check_rv_ifequal2asteroid()) return false;
  }

  if (!check_dm()) return false;
  calculate_time_of_LRE();
  if (!calculate_check_num_miners()) return false;
  return check_final_mass();
}

bool ShipClass::check_dm() {
  // The balance runs over all groups: what one unloading leaves over is carried on.
  double balance = 0.0;
  double unloaded = 0.0;
  for (const std::vector<DmStructShip>& group : dm_groups) {
    if (group.empty()) continue;  // the reader closes no empty group
    for (const DmStructShip& entry : group) balance += entry.dm;
    if (!(std::fabs(balance) <= lim::kMaxBalance)) {
      vestra::checks::report_line(msg::Error801, group.back().line);
      return false;
    }
    unloaded -= group.back().dm;
  }
  mass_of_resources = unloaded;
  return true;
}

void ShipClass::calculate_time_of_LRE() {
  if (dm_groups.empty() || dm_groups.back().empty()) return;  // never unloaded: the mission start stays
  time_of_LRE = dm_groups.back().back().epoch;
}

bool ShipClass::calculate_check_num_miners() {
  num_miners = 0;
  mass_of_collected = 0.0;
  for (const VisitClass& visit : visits) {
    if (visit.dm < 0.0) {
      ++num_miners;
    } else {
      mass_of_collected += visit.dm;
    }
  }
  if (!(num_miners <= lim::kMaxMiners)) {
    vestra::report::line(msg::at(msg::Error807, id));
    return false;
  }
  return true;
}

bool ShipClass::check_final_mass() {
  // The final mass less the resources taken on and not unloaded.
  const double dry = final_mass - (mass_of_collected - mass_of_resources);
  if (!(dry >= lim::kMinDryMass)) {
    vestra::report::line(msg::at(msg::Error901, id));
    return false;
  }
  return true;
}
