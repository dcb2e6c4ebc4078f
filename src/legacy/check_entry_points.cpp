// The event, ship, mining and fleet entry points that print their message and
// end the run, on the process-wide catalogue table.

#include "astro/asteroid_table.hpp"
#include "checks/events.hpp"
#include "checks/fleet.hpp"
#include "checks/mining.hpp"
#include "facade/sink.hpp"
#include "report/message_text.hpp"

namespace {

using vestra::Recorder;
using vestra::checks::Context;

// Runs one check in first-failure mode and prints what it found.
template <class Check>
bool run(Check&& check) {
  Recorder recorder(vestra::Mode::kFirst);
  const Context context{t_eles_asteroids, recorder};
  check(context);
  return vestra::facade::print_first(recorder);
}

}  // namespace

bool LaunchClass::check_2lines_trm() {
  return run([this](const Context& c) { vestra::checks::launch_lines(*this, c); });
}
bool LaunchClass::check_initialmass() {
  return run([this](const Context& c) { vestra::checks::launch_mass(*this, c); });
}
bool LaunchClass::check_vinf() {
  return run([this](const Context& c) { vestra::checks::launch_vinf(*this, c); });
}
bool LaunchClass::check_rv_ifequal2Earth() {
  return run([this](const Context& c) { vestra::checks::launch_at_earth(*this, c); });
}
bool LaunchClass::check_launchevent() {
  return check_2lines_trm() && check_initialmass() && check_vinf() && check_rv_ifequal2Earth();
}

bool FlybyClass::check_2lines_trm() {
  return run([this](const Context& c) { vestra::checks::flyby_lines(*this, c); });
}
bool FlybyClass::check_r_ifequal2Star() {
  return run([this](const Context& c) { vestra::checks::flyby_at_planet(*this, c); });
}
bool FlybyClass::check_flyby() {
  return run([this](const Context& c) { vestra::checks::flyby_turn(*this, c); });
}
bool FlybyClass::check_flybyevent() { return check_2lines_trm() && check_r_ifequal2Star() && check_flyby(); }

bool VisitClass::check_2lines_trv() {
  return run([this](const Context& c) { vestra::checks::rendezvous_lines(*this, c); });
}
bool VisitClass::check_rv_ifequal2asteroid() {
  return run([this](const Context& c) { vestra::checks::rendezvous_at_asteroid(*this, c); });
}
bool VisitClass::check_visitevent() { return check_2lines_trv() && check_rv_ifequal2asteroid(); }

bool ShipClass::check_all() {
  return run([this](const Context& c) { vestra::checks::ship_checks(*this, c); });
}
bool ShipClass::check_dm() {
  return run([this](const Context& c) { vestra::checks::ship_balance(*this, c); });
}
void ShipClass::calculate_time_of_LRE() { vestra::checks::ship_last_unloading(*this); }
bool ShipClass::calculate_check_num_miners() {
  return run([this](const Context& c) { vestra::checks::ship_miners(*this, c); });
}
bool ShipClass::check_final_mass() {
  return run([this](const Context& c) { vestra::checks::ship_final_mass(*this, c); });
}

int check_DmStructAsteroid(DmStructAsteroid& rec) {
  Recorder recorder(vestra::Mode::kFirst);
  const vestra::checks::PairVerdict verdict = vestra::checks::judge_pair(rec, recorder);
  if (!vestra::facade::print_first(recorder)) return 0;
  return verdict == vestra::checks::PairVerdict::kCounted ? 1 : -1;
}

bool CheckVisitDm(const std::vector<ShipClass>& ships, int num_ships, std::vector<DmStructAsteroid>& table,
                  std::vector<StoreDmStruct>& store) {
  Recorder recorder(vestra::Mode::kFirst);
  vestra::checks::mining_bookkeeping(std::span<const ShipClass>(ships.data(), static_cast<std::size_t>(num_ships)),
                                     table, store, recorder);
  return vestra::facade::print_first(recorder);
}

bool Test_MotherShipNum(int num_ships, const std::vector<StoreDmStruct>& store, double& total_mass) {
  total_mass = vestra::checks::total_resource_mass(store);
  Recorder recorder(vestra::Mode::kFirst);
  vestra::checks::fleet_rule(num_ships, total_mass, recorder);
  vestra::facade::end_on_first(recorder);
  return true;
}

bool Output_Solution(const std::vector<StoreDmStruct>& store) {
  if (!vestra::checks::write_score_file(store, "./ScoreData.txt")) {
    // A lost score file must never be followed by the summary.
    vestra::facade::fail(vestra::msg::ErrorA00_score, vestra::msg::row(vestra::msg::Id::ErrorA00_score).status);
  }
  return true;
}
