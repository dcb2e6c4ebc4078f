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
