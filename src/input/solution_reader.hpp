#pragma once
// The solution file reader with its structural checks and mining groups.

#include <cstdint>
#include <string>
#include <vector>

#include "input/input_constants.hpp"
#include "model/records.hpp"

// Reads and checks the solution file and builds one ShipClass per ship.
// Returns false after printing one message; a file that cannot be opened
// prints ErrorA01 and ends the run with status 1.
bool ReadSolutionFile(std::vector<ShipClass>& ships, int& num_ships, const char* path);

// Converts the 10 fields of an event line: id from field 2, epoch from field 3,
// and state = (line, epoch, position 4-6, velocity 7-9, mass 10). Field 1 is
// not looked at.
void string_eventline2data(int line, std::vector<std::string> fields, int& id, double& epoch, StateStruct& state);

namespace vestra::input {

// The reader's limits; tests lower them to reach them with small files.
struct ReaderLimits {
  std::size_t block_bytes = kReadBlockBytes;
  std::size_t max_line_bytes = kMaxLineBytes;
  std::int64_t max_lines = kMaxLines;
};

// ReadSolutionFile with the given limits.
bool read_solution_file(std::vector<ShipClass>& ships, int& num_ships, const char* path, const ReaderLimits& limits);

// True for the event IDs of an event line: -4, -3, -2, 0 and 1 to 60000.
constexpr bool is_event_id(int id) {
  return id == -4 || id == -3 || id == -2 || id == 0 || (id >= kFirstAsteroidId && id <= kLastAsteroidId);
}

}  // namespace vestra::input
