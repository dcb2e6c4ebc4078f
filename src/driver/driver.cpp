#include "driver/driver.hpp"

#include <vector>

#include "checks/fleet.hpp"
#include "checks/mining.hpp"
#include "input/catalogue.hpp"
#include "input/solution_reader.hpp"
#include "model/constants.hpp"
#include "model/messages.hpp"
#include "model/records.hpp"
#include "numeric/report.hpp"
#include "trajectory/reintegration.hpp"

namespace vestra {

namespace {
constexpr const char* kCatalogueFile = "VESTRA_Asteroids_Data.txt";
constexpr const char* kSolutionFile = "Result.txt";
}  // namespace

int run_verifier(int argc, char** /*argv*/) {
  if (argc > 1) {
    report::line(msg::Error000_1);
    report::line(msg::Error000_2);
    return 0;
  }

  ReadAsteroidsData(kCatalogueFile);

  std::vector<ShipClass> ships;
  int num_ships = 0;
  if (!ReadSolutionFile(ships, num_ships, kSolutionFile)) return 0;

  for (ShipClass& ship : ships) {
    if (!ship.check_all()) return 0;
  }

  std::vector<DmStructAsteroid> asteroids(mission::kNumAsteroids);
  std::vector<StoreDmStruct> store;
  if (!CheckVisitDm(ships, num_ships, asteroids, store)) return 0;

  if (!CheckBuringArc(ships)) return 0;

  double total_mass = 0.0;
  if (!Test_MotherShipNum(num_ships, store, total_mass)) return 0;
  if (!Output_Solution(store)) return 0;

  clear_info();

  report::line(msg::Success);
  report::line(msg::at(msg::SummaryShips, num_ships));
  report::line(msg::at(msg::SummaryAsteroids, static_cast<long long>(store.size())));
  report::line(msg::at_g6(msg::SummaryMass, total_mass));
  return 0;
}

}  // namespace vestra
