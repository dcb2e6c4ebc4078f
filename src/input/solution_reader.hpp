#pragma once
// The solution file reader as one call: reading, the structure checks and the
// ship records (see solution_file.hpp for the steps).

#include <string>
#include <vector>

#include "input/solution_file.hpp"
#include "model/records.hpp"

// ---- entry points that print their message and end the run (defined in src/facade) ----
// Reads and checks the solution file and builds one ShipClass per ship.
// Returns false after printing one message; a file that cannot be opened
// prints ErrorA01 and ends the run with status 1.
bool ReadSolutionFile(std::vector<ShipClass>& ships, int& num_ships, const char* path);

// Converts the 10 fields of an event line: id from field 2, epoch from field 3,
// and state = (line, epoch, position 4-6, velocity 7-9, mass 10). Field 1 is
// not looked at.
void string_eventline2data(int line, std::vector<std::string> fields, int& id, double& epoch, StateStruct& state);

namespace vestra::input {

// ReadSolutionFile with the given limits.
bool read_solution_file(std::vector<ShipClass>& ships, int& num_ships, const char* path, const ReaderLimits& limits);

}  // namespace vestra::input
