#pragma once
// What one verification found: the failures in the verifier's order, the
// checks that passed when asked, what could not run and why, the score and
// the ship records with their derived fields.

#include <cstddef>
#include <vector>

#include <vestra/finding.hpp>
#include <vestra/ships.hpp>

namespace vestra {

struct Score {
  int ships = 0;
  int asteroids = 0;                       // counted collections
  double mass_kg = 0.0;                    // their masses summed in list order
  int max_ships = 0;                       // the fleet the delivered resources allow
  std::vector<StoreDmStruct> collections;  // the score file's entries
};

// What the mining bookkeeping knows of one asteroid met at least once.
struct AsteroidMining {
  int asteroid = 0;
  int rendezvous = 0;         // how many times it was met
  int deploy_ship = 0;        // the earlier rendezvous (the miner's)
  int deploy_line = 0;        // its second line, 1-based
  double deploy_epoch = 0.0;  // MJD
  double deploy_dm = 0.0;     // kg, the ship's mass change (about -40)
  int collect_ship = 0;       // the later rendezvous, when there is one
  int collect_line = 0;
  double collect_epoch = 0.0;
  double collected_kg = 0.0;    // the ship's mass change there
  double mining_days = 0.0;     // between the two
  double produced_kg = 0.0;     // what the miner produced in that time (the limit)
  bool unloaded_after = false;  // the collecting ship unloads at the Earth afterwards
  bool counted = false;         // in the score file
};

struct Report {
  Mode mode = Mode::kFirst;
  bool valid = false;                 // every check ran and passed
  std::vector<Finding> findings;      // the failures, in the verifier's order (at most kMaxKeptFindings)
  std::vector<Finding> checks;        // every measured check, passing ones too (keep_passing; at most kMaxKeptChecks)
  std::size_t findings_left_out = 0;  // failures past the cap, counted and not kept
  std::size_t checks_left_out = 0;
  std::vector<Skipped> skipped;        // checks that could not run, and why
  Score score;                         // when valid; otherwise what was counted
  std::vector<ShipClass> ships;        // the ship records with their derived fields
  std::vector<AsteroidMining> mining;  // per asteroid met, by ID
  bool scored = false;                 // the mining bookkeeping and the fleet rule ran

  // The verifier's message: the first finding, or nullptr when valid.
  const Finding* first() const { return findings.empty() ? nullptr : &findings.front(); }
};

}  // namespace vestra
