#pragma once
// One stretch of flight as the re-integration sees it: the arc with its burn
// split, the right-hand sides it is integrated with, how its integration ended,
// and the walk over its coasts and burns that both integration paths (one arc
// at a time, and four side by side) follow.

#include <optional>
#include <vector>

#include "model/finding.hpp"
#include "model/records.hpp"
#include "numeric/rkf78.hpp"

namespace vestra::trajectory {

// The right-hand sides the re-integration hands to the integrator, and the
// integrator's stage sums. The verifier runs kFastDynamics; kLiteralDynamics
// evaluates the burn tables with the literal window scan and sums every stage
// term, and gives bit-identical results.
struct ArcDynamics {
  RK::DerivFn coast;
  RK::DerivFn burn;
  StageSums sums;
};
extern const ArcDynamics kFastDynamics;
extern const ArcDynamics kLiteralDynamics;

// One arc and its burn split (from thrust_line_failure).
struct ArcJob {
  const BurningArc* arc = nullptr;
  int num_burns = 0;
  std::vector<int> first_lines;
  std::vector<int> last_lines;
};

// How the integrations of one arc ended.
struct ArcIntegration {
  bool reached = true;   // every integration of the record reached its end
  double state[7] = {};  // where the last integration left the ship, km, km/s, kg
  // Error003, Error004 or Error101 when one of them stopped the integration.
  std::optional<Finding> failure;
};

// The following event is later than the preceding one. An arc whose events are
// out of time order (Error005 on the following event) would be integrated
// backwards over the whole gap: the every-violation mode does not integrate it.
inline bool events_in_time_order(const BurningArc& arc) { return arc.state_end.epoch > arc.state_start.epoch; }

// Fills the parameter array of the burn whose profile is the thrust lines
// s + 1 .. s + n of the arc (epochs in TU, then the x, y and z thrust) and marks
// it; table[0], the line marker, is left to the caller.
void fill_burn_table(const BurningArc& arc, int s, int n, std::vector<double>& table);

// The stretches of one arc in order: a coast to each burn that starts later
// than the ship's time, the burn, and a last coast to the following event; or
// one coast when the arc has no burn. A burn may start up to 1e-8 TU before the
// ship's time (Error003 when earlier) and the last may end up to 1e-8 TU after
// the following event (Error004 when later); a shorter coast than 1e-13 TU is
// not integrated.
class ArcWalk {
 public:
  enum class Kind { kCoast, kBurn, kDone, kFailed };
  struct Stretch {
    Kind kind = Kind::kDone;
    double tout = 0.0;           // TU, where the stretch ends
    const double* p = nullptr;   // the parameter array to integrate with
    bool new_table = false;      // the burn table was filled since the last stretch
    std::optional<Finding> failure;  // kFailed: Error003 or Error004
  };

  // table: the burn parameter array the walk fills (kept by the caller).
  ArcWalk(const ArcJob& job, std::vector<double>& table);

  double start_time() const;  // TU, the preceding event
  double end_time() const { return t_end_; }

  // The next stretch from the ship's time t.
  Stretch next(double t);

 private:
  enum class Leg { kPureCoast, kBeginBurn, kBurn, kAfterBurn, kLastCoast, kDone };
  const ArcJob& job_;
  std::vector<double>& table_;
  Leg leg_;
  int burn_ = 0;
  int last_profile_ = 0;
  double te_ = 0.0;
  double t_end_;
  double marker_[1] = {0.0};
  bool new_table_ = false;
};

}  // namespace vestra::trajectory
