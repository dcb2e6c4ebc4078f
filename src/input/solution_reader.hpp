#pragma once
// The solution file reader with its structural checks and mining groups.

#include <vector>

#include "model/records.hpp"

// Reads and checks the solution file and builds one ShipClass per ship.
// Returns false after printing one message; a file that cannot be opened
// prints ErrorA01 and ends the run with status 1.
bool ReadSolutionFile(std::vector<ShipClass>& ships, int& num_ships, const char* path);
