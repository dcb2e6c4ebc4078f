#pragma once
// One verification as data: a catalogue and a solution in, a report out.
//
// verify() runs every check of the verifier in its order and records what each
// measured. In first-failure mode it stops where the verifier stops; in
// every-violation mode it goes on wherever the later checks stay well defined
// and says in the report which ones could not run and why. Nothing here prints,
// ends the process or keeps state between calls: verifications may run at the
// same time on different threads, and one catalogue may serve all of them.

#include <string>
#include <string_view>
#include <vector>

#include "input/catalogue.hpp"
#include "input/regular_file.hpp"
#include "input/solution_file.hpp"
#include "model/finding.hpp"
#include "model/records.hpp"
#include "trajectory/arc.hpp"

namespace vestra {

// A solution file read: the values of its lines and what reading them found
// (ErrorA01 when it cannot be opened, ErrorA02 when it is empty, and one finding
// per line that failed its checks).
class Solution {
 public:
  // Only a regular file is read (input/regular_file.hpp): anything else is a
  // file that cannot be opened, ErrorA01.
  static Solution load(const std::string& path, const input::ReaderLimits& limits = {});
  // The rest of a file already open.
  static Solution read(input::InputFile& file, const input::ReaderLimits& limits = {});
  static Solution from_text(std::string_view text, const input::ReaderLimits& limits = {});
  // A file that was not read, for the reason given: ErrorA01.
  static Solution unread(input::InputFailure why);

  bool opened() const { return opened_; }
  // Why it was not read (kNone when it was).
  input::InputFailure failure() const { return failure_; }
  const input::SolutionFile& file() const { return file_; }
  const std::vector<Finding>& reading() const { return reading_; }
  std::size_t reading_left_out() const { return reading_left_out_; }

 private:
  bool opened_ = false;
  input::InputFailure failure_ = input::InputFailure::kNone;
  input::SolutionFile file_;
  std::vector<Finding> reading_;
  std::size_t reading_left_out_ = 0;
};

struct VerifyOptions {
  Mode mode = Mode::kFirst;
  // Keep the checks that passed too (for margins); the verifier does not.
  bool keep_passing = true;
  // The re-integration's right-hand sides, and four arcs side by side.
  const trajectory::ArcDynamics* dynamics = &trajectory::kFastDynamics;
  bool side_by_side = true;
  // Threads of the side-by-side re-integration: 1 runs it on the calling
  // thread alone (what a library call does unless asked); 0 takes one per
  // processor (vestra-verify does). The findings are the same with any number.
  int threads = 1;
};

struct Score {
  int ships = 0;
  int asteroids = 0;       // counted collections
  double mass_kg = 0.0;    // their masses summed in list order
  int max_ships = 0;       // the fleet the delivered resources allow
  std::vector<StoreDmStruct> collections;  // the score file's entries
};

// What the mining bookkeeping knows of one asteroid met at least once.
struct AsteroidMining {
  int asteroid = 0;
  int rendezvous = 0;          // how many times it was met
  int deploy_ship = 0;         // the earlier rendezvous (the miner's)
  int deploy_line = 0;         // its second line, 1-based
  double deploy_epoch = 0.0;   // MJD
  double deploy_dm = 0.0;      // kg, the ship's mass change (about -40)
  int collect_ship = 0;        // the later rendezvous, when there is one
  int collect_line = 0;
  double collect_epoch = 0.0;
  double collected_kg = 0.0;   // the ship's mass change there
  double mining_days = 0.0;    // between the two
  double produced_kg = 0.0;    // what the miner produced in that time (the limit)
  bool unloaded_after = false; // the collecting ship unloads at the Earth afterwards
  bool counted = false;        // in the score file
};

struct Report {
  Mode mode = Mode::kFirst;
  bool valid = false;              // every check ran and passed
  std::vector<Finding> findings;   // the failures, in the verifier's order (at most kMaxKeptFindings)
  std::vector<Finding> checks;     // every measured check, passing ones too (keep_passing; at most kMaxKeptChecks)
  std::size_t findings_left_out = 0;  // failures past the cap, counted and not kept
  std::size_t checks_left_out = 0;
  std::vector<Skipped> skipped;    // checks that could not run, and why
  Score score;                     // when valid; otherwise what was counted
  std::vector<ShipClass> ships;    // the ship records with their derived fields
  std::vector<AsteroidMining> mining;  // per asteroid met, by ID
  bool scored = false;             // the mining bookkeeping and the fleet rule ran

  // The verifier's message: the first finding, or nullptr when valid.
  const Finding* first() const { return findings.empty() ? nullptr : &findings.front(); }
};

// The report's ship records view the solution's values (their thrust lines)
// and keep them alive: the report stays whole after the solution is gone.
Report verify(const Catalogue& catalogue, const Solution& solution, const VerifyOptions& options = {});
// The same for a solution handed over.
Report verify(const Catalogue& catalogue, Solution&& solution, const VerifyOptions& options = {});

}  // namespace vestra
