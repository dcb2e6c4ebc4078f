#pragma once
// The thrust profiles of the sample ships: burns whose thrust turns smoothly
// (one turn in 25 to 60 days) in the plane across the direction of flight, laid
// out between two events with a chosen share of the days under thrust, and arcs
// that end at a required state through a correction burn.

#include <cstdint>
#include <random>
#include <vector>

#include "ship_builder.hpp"

namespace vestra::sample {

// Deterministic random numbers (the same on every platform for one seed).
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : engine_(seed) {}
  // Uniform in [lo, hi).
  double uniform(double lo, double hi) {
    const double u = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    return lo + (hi - lo) * u;
  }
  // Uniform integer in [0, n).
  int below(int n) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }
  std::uint64_t next() { return engine_(); }

 private:
  std::mt19937_64 engine_;
};

// How an arc is flown.
struct ArcStyle {
  double share = 0.85;       // share of the arc's days under thrust
  double min_thrust = 0.05;  // N, free thrust magnitude range
  double max_thrust = 0.14;  // N
};

struct FlownArc {
  std::vector<Burn> burns;
  StateStruct arrival;  // the verifier's state at the following event
  int integrations = 0;
};

// An arc with free burns only; it ends wherever the ship then is.
FlownArc fly_free(const StateStruct& start, double end_epoch, const ArcStyle& style, Rng& rng);

// An arc whose last burn carries the correction that brings the ship to the
// target state at end_epoch. Throws GenerationError when no correction is found.
FlownArc fly_targeted(const StateStruct& start, double end_epoch, const RV& target, const ArcStyle& style, Rng& rng);

}  // namespace vestra::sample
