#pragma once
// The sample scenarios: a catalogue (in t_eles_asteroids) and the lines of a
// solution the verifier accepts.

#include <cstdint>
#include <string>
#include <vector>

#include "ship_builder.hpp"

namespace vestra::sample {

struct LargeOptions {
  int ships = 36;
  int years = 14;             // Earth years of flight of each ship
  double thrust_share = 0.85; // share of the days under thrust
};

struct SampleStats {
  int ships = 0;
  int lines = 0;
  int thrust_lines = 0;
  int deployments = 0;
  int collections = 0;
  int earth_events = 0;     // Earth events after the launch (all slow enough to unload)
  int unloadings = 0;       // of them, those that unload resources
  int flybys = 0;           // Venus, Mars and plain Earth flybys
  double resources = 0.0;   // kg collected and unloaded
  double thrust_days = 0.0;
  double flight_days = 0.0;
  long long integrations = 0;
};

struct Sample {
  std::vector<SolutionLine> lines;
  SampleStats stats;
};

// Fills t_eles_asteroids with 60000 main-belt-like rows.
void fill_random_catalogue(std::uint64_t seed);

Sample make_minimal(std::uint64_t seed);
Sample make_mining(std::uint64_t seed);
Sample make_large(std::uint64_t seed, const LargeOptions& options);

}  // namespace vestra::sample
