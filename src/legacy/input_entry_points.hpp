#pragma once
// The reader entry points that print their message and end the run: the
// catalogue into t_eles_asteroids (legacy/asteroid_table.hpp), the solution
// file into ship records.

#include <cstddef>
#include <string>
#include <vector>

#include "input/solution_file.hpp"
#include "model/records.hpp"

// Loads the catalogue into t_eles_asteroids; a file that cannot be opened, or
// that is short or malformed, prints its ErrorA00 line and ends the run with
// status 1.
void ReadAsteroidsData(const char* path);

// Releases the catalogue table.
void clear_info();

// Reads and checks the solution file and builds one ShipClass per ship.
// Returns false after printing one message; a file that cannot be opened
// prints ErrorA01 and ends the run with status 1.
bool ReadSolutionFile(std::vector<ShipClass>& ships, int& num_ships, const char* path);

// Converts the 10 fields of an event line: id from field 2, epoch from field 3,
// and state = (line, epoch, position 4-6, velocity 7-9, mass 10). Field 1 is
// not looked at.
void string_eventline2data(int line, std::vector<std::string> fields, int& id, double& epoch, StateStruct& state);

namespace vestra::legacy {

// ReadAsteroidsData reading blocks of the given size (tests use small blocks).
void read_asteroids_data(const char* path, std::size_t block_bytes);

// ReadSolutionFile with the given limits.
bool read_solution_file(std::vector<ShipClass>& ships, int& num_ships, const char* path,
                        const input::ReaderLimits& limits);

}  // namespace vestra::legacy
