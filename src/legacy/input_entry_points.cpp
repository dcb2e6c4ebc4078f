/*
 * Loads the asteroid catalogue and the solution file through the vestra::input readers and turns
 * what they find into one printed message, ending the run when a file cannot be opened or a
 * catalogue record is malformed. A solution passes through lines, structure and ships in that
 * order, sharing one SolutionFile and one Recorder, and a failure in one step keeps the next from
 * starting. The catalogue lands in the process-wide table, where it stays until clear_info.
 */
#include "legacy/input_entry_points.hpp"

#include <cstdio>

#include "input/catalogue.hpp"
#include "input/number_parse.hpp"
#include "input/regular_file.hpp"
#include "legacy/asteroid_table.hpp"
#include "legacy/sink.hpp"

namespace vestra::legacy {

using namespace vestra::input;

void read_asteroids_data(const char* path, std::size_t block_bytes) {
  int record = 0;
  {
    const InputFile file = InputFile::open(path);
    if (!file.is_open()) legacy::fail(msg::ErrorA00_catalogue, msg::row(msg::Id::ErrorA00_catalogue).status);
    // The rows before a malformed record stay as they were read.
    t_eles_asteroids.assign(kAsteroidTableRows, AsteroidRow{});
    record = read_catalogue_records(file.stream(), block_bytes, t_eles_asteroids);
  }
  // Judged after the inner block, so the file is already released when fail ends the run. Zero
  // means no malformed record; any other value is the record number put into the message.
  if (record != 0) legacy::fail(msg::at(msg::ErrorA00_malformed, record), msg::row(msg::Id::ErrorA00_malformed).status);
}

bool read_solution_file(std::vector<ShipClass>& ships, int& num_ships, const char* path, const ReaderLimits& limits) {
  Recorder recorder(Mode::kFirst);
  SolutionFile solution;
  {
    const InputFile file = InputFile::open(path);
    if (!file.is_open()) legacy::fail(msg::ErrorA01, msg::row(msg::Id::ErrorA01).status);
    read_lines(ByteSource(file.stream()), limits, solution, recorder);
  }
  if (!legacy::print_first(recorder)) return false;
  if (!check_structure(solution, recorder)) return legacy::print_first(recorder);
  // Written only once the structure holds; a failure in build_ships still leaves it set.
  num_ships = solution.num_ships();
  build_ships(solution, ships, recorder);
  return legacy::print_first(recorder);
}

}  // namespace vestra::legacy

void ReadAsteroidsData(const char* path) { vestra::legacy::read_asteroids_data(path, vestra::input::kReadBlockBytes); }

// Swapping with an empty temporary releases the storage too, whereas clear() would keep the
// capacity.
void clear_info() { std::vector<AsteroidRow>().swap(t_eles_asteroids); }

void string_eventline2data(int line, std::vector<std::string> fields, int& id, double& epoch, StateStruct& state) {
  // fields must hold at least 10 entries, since the indexing up to fields[9] is unchecked.
  id = vestra::input::parse_int(fields[1]);
  epoch = vestra::input::parse_real(fields[2]);
  state.line = line;
  state.epoch = epoch;
  for (int j = 0; j < 3; ++j) state.r[j] = vestra::input::parse_real(fields[3 + j]);
  for (int j = 0; j < 3; ++j) state.v[j] = vestra::input::parse_real(fields[6 + j]);
  state.mass = vestra::input::parse_real(fields[9]);
}

bool ReadSolutionFile(std::vector<ShipClass>& ships, int& num_ships, const char* path) {
  return vestra::legacy::read_solution_file(ships, num_ships, path, vestra::input::ReaderLimits{});
}
