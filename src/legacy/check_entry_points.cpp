// The event, ship, mining and fleet entry points that print their message and
// end the run, on the process-wide catalogue table.

#include "legacy/check_entry_points.hpp"

#include "checks/events.hpp"
#include "checks/fleet.hpp"
#include "checks/mining.hpp"
#include "legacy/asteroid_table.hpp"
#include "legacy/sink.hpp"
#include "report/message_text.hpp"

namespace {

using vestra::Recorder;
using vestra::checks::Context;

// Runs one check in first-failure mode and prints what it found.
template <class Check>
bool run(Check&& check) {
  // Each call gets its own recorder, so a failure found by one check cannot carry over into the
  // result of the next.
  Recorder recorder(vestra::Mode::kFirst);
  // The check works on the catalogue as it stands at the moment of the call, so a check that looks
  // up an asteroid needs ReadAsteroidsData to have run and clear_info not yet.
  const Context context{t_eles_asteroids, recorder};
  check(context);
  return vestra::legacy::print_first(recorder);
}

}  // namespace

bool check_2lines_trm(LaunchClass& launch) {
  return run([&launch](const Context& c) { vestra::checks::launch_lines(launch, c); });
}
bool check_initialmass(LaunchClass& launch) {
  return run([&launch](const Context& c) { vestra::checks::launch_mass(launch, c); });
}
bool check_vinf(LaunchClass& launch) {
  return run([&launch](const Context& c) { vestra::checks::launch_vinf(launch, c); });
}
bool check_rv_ifequal2Earth(LaunchClass& launch) {
  return run([&launch](const Context& c) { vestra::checks::launch_at_earth(launch, c); });
}
bool check_launchevent(LaunchClass& launch) {
  // The chain stops at the first false, so the later checks do not run and one launch prints at
  // most one message.
  return check_2lines_trm(launch) && check_initialmass(launch) && check_vinf(launch) && check_rv_ifequal2Earth(launch);
}

bool check_2lines_trm(FlybyClass& flyby) {
  return run([&flyby](const Context& c) { vestra::checks::flyby_lines(flyby, c); });
}
bool check_r_ifequal2Star(FlybyClass& flyby) {
  return run([&flyby](const Context& c) { vestra::checks::flyby_at_planet(flyby, c); });
}
bool check_flyby(FlybyClass& flyby) {
  return run([&flyby](const Context& c) { vestra::checks::flyby_turn(flyby, c); });
}
bool check_flybyevent(FlybyClass& flyby) {
  // The turn is judged last, only for a flyby whose lines and position have already passed.
  return check_2lines_trm(flyby) && check_r_ifequal2Star(flyby) && check_flyby(flyby);
}

bool check_2lines_trv(VisitClass& visit) {
  return run([&visit](const Context& c) { vestra::checks::rendezvous_lines(visit, c); });
}
bool check_rv_ifequal2asteroid(VisitClass& visit) {
  return run([&visit](const Context& c) { vestra::checks::rendezvous_at_asteroid(visit, c); });
}
bool check_visitevent(VisitClass& visit) { return check_2lines_trv(visit) && check_rv_ifequal2asteroid(visit); }

bool check_all(ShipClass& ship) {
  return run([&ship](const Context& c) { vestra::checks::ship_checks(ship, c); });
}
bool check_dm(ShipClass& ship) {
  return run([&ship](const Context& c) { vestra::checks::ship_balance(ship, c); });
}
// Gets neither the catalogue nor a recorder, so unlike its neighbours it reports no failure and
// has no result to test.
void calculate_time_of_LRE(ShipClass& ship) { vestra::checks::ship_last_unloading(ship); }
bool calculate_check_num_miners(ShipClass& ship) {
  return run([&ship](const Context& c) { vestra::checks::ship_miners(ship, c); });
}
bool check_final_mass(ShipClass& ship) {
  return run([&ship](const Context& c) { vestra::checks::ship_final_mass(ship, c); });
}

int check_DmStructAsteroid(DmStructAsteroid& rec) {
  Recorder recorder(vestra::Mode::kFirst);
  const vestra::checks::PairVerdict verdict = vestra::checks::judge_pair(rec, recorder);
  // The recorder is asked before the verdict, so a recorded failure gives 0 whatever judge_pair
  // returned.
  if (!vestra::legacy::print_first(recorder)) return 0;
  // Both values are non-zero: a caller that tests the result as a truth value takes -1, valid but
  // not counted, as a pass. Only a comparison with 1 tells the two apart.
  return verdict == vestra::checks::PairVerdict::kCounted ? 1 : -1;
}

bool CheckVisitDm(const std::vector<ShipClass>& ships, int num_ships, std::vector<DmStructAsteroid>& table,
                  std::vector<StoreDmStruct>& store) {
  Recorder recorder(vestra::Mode::kFirst);
  // The span takes its length from num_ships, not from the vector, so num_ships must lie between 0
  // and ships.size(). With 3 ships stored and num_ships 2, the third is left out.
  vestra::checks::mining_bookkeeping(std::span<const ShipClass>(ships.data(), static_cast<std::size_t>(num_ships)),
                                     table, store, recorder);
  return vestra::legacy::print_first(recorder);
}

bool Test_MotherShipNum(int num_ships, const std::vector<StoreDmStruct>& store, double& total_mass) {
  // Set before the rule is judged, because fleet_rule takes this sum as its input.
  total_mass = vestra::checks::total_resource_mass(store);
  Recorder recorder(vestra::Mode::kFirst);
  vestra::checks::fleet_rule(num_ships, total_mass, recorder);
  // A violation ends the run here, which is why the function has no path that returns false.
  vestra::legacy::end_on_first(recorder);
  return true;
}

bool Output_Solution(const std::vector<StoreDmStruct>& store) {
  // The path is relative, so the file lands in the working directory of the process.
  if (!vestra::checks::write_score_file(store, "./ScoreData.txt")) {
    // A lost score file must never be followed by the summary.
    vestra::legacy::fail(vestra::msg::ErrorA00_score, vestra::msg::row(vestra::msg::Id::ErrorA00_score).status);
  }
  return true;
}
