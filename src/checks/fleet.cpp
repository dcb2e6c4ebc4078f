// The fleet-size rule and the score file.

#include "checks/fleet.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "checks/constants.hpp"
#include "model/messages.hpp"
#include "numeric/report.hpp"

namespace msg = vestra::msg;
namespace lim = vestra::checks;

namespace vestra {

int max_mining_ships(double total_mass, int num_ships) {
  const double x = lim::kFleetFactor * std::exp((lim::kFleetExponent * total_mass) / static_cast<double>(num_ships));
  // Compared before the conversion, so that a huge value never overflows the int;
  // a value that is not a number allows no ship at all.
  if (x >= lim::kFleetCapFrom) return lim::kFleetCap;
  if (!(x >= 0.0)) return 0;
  return static_cast<int>(x);  // toward zero
}

bool write_score_file(const std::vector<StoreDmStruct>& store, const char* path) {
  std::FILE* f = std::fopen(path, "w");
  if (!f) report::fail(msg::ErrorA00_score, 0);

  bool ok = std::fprintf(f, "%zu\n", store.size()) >= 0 && std::fflush(f) == 0;
  for (std::size_t k = 0; ok && k < store.size(); ++k) {
    // The same characters as setw(20) for the id and setw(30), precision 17 in
    // the default float format for the mass.
    ok = std::fprintf(f, "%20d%30.17g\n", store[k].asteroid_id, store[k].mass) >= 0 && std::fflush(f) == 0;
  }
  if (std::fclose(f) != 0) ok = false;
  // A lost score file must never be followed by the summary.
  if (!ok) report::fail(msg::ErrorA00_score, 0);
  return true;
}

}  // namespace vestra

bool Test_MotherShipNum(int num_ships, const std::vector<StoreDmStruct>& store, double& total_mass) {
  double m = 0.0;
  for (const StoreDmStruct& entry : store) m += entry.mass;  // in list order
  total_mass = m;

  const int max_ships = vestra::max_mining_ships(m, num_ships);
  if (max_ships < num_ships) {
    std::string text(msg::Error301_head);
    text += std::to_string(num_ships);
    text += msg::Error301_middle;
    text += std::to_string(max_ships);
    text += msg::Error301_tail;
    vestra::report::fail(text, 3);
  }
  return true;
}

bool Output_Solution(const std::vector<StoreDmStruct>& store) {
  return vestra::write_score_file(store, "./ScoreData.txt");
}
