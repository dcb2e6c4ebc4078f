#pragma once
// Fleet-size rule and score file.

#include <vector>

#include "model/records.hpp"

// Sums the counted masses into total_mass, then applies the fleet-size rule;
// a violation prints Error301 and ends the run with status 3.
bool Test_MotherShipNum(int num_ships, const std::vector<StoreDmStruct>& store, double& total_mass);

// Writes ./ScoreData.txt; a file that cannot be written prints the ErrorA00
// score-file line and ends the run with status 0.
bool Output_Solution(const std::vector<StoreDmStruct>& store);

namespace vestra {

// The score file written to path: the count line, then per entry the asteroid
// id right-aligned in 20 characters and the mass in 30 with 17 significant
// digits. A file that cannot be opened, written or closed prints the ErrorA00
// score-file line and ends the run with status 0.
bool write_score_file(const std::vector<StoreDmStruct>& store, const char* path);

// The largest fleet the delivered resources allow: 2 e^(0.004 M / num_ships)
// truncated, at most 100; 0 when that is not a number.
int max_mining_ships(double total_mass, int num_ships);

}  // namespace vestra
