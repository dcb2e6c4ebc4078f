// Any bytes as a solution file: the reader must end with true or one message,
// never crash, hang or read out of bounds.

#include <vector>

#include "astro/asteroid_table.hpp"
#include "fuzz_support.hpp"
#include "input/solution_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    vestra::fuzz::install();
    // Earth unloadings ask the ephemeris; asteroid rows are not needed by the reader.
    t_eles_asteroids.assign(kAsteroidTableRows, AsteroidRow{0.0, 2.0, 0.1, 5.0, 10.0, 20.0, 30.0});
    return true;
  }();
  (void)ready;
  const std::string& path = vestra::fuzz::write_input(data, size);
  std::vector<ShipClass> ships;
  int num_ships = 0;
  try {
    ReadSolutionFile(ships, num_ships, path.c_str());
  } catch (const vestra::fuzz::Ended&) {
  }
  return 0;
}
