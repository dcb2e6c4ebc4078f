#pragma once
// One ship of a sample solution, built event by event: every arc is integrated
// exactly as the verifier re-integrates it, and the following event's first line
// is written from that result.

#include <array>
#include <string>
#include <vector>

#include "model/records.hpp"
#include "orbits.hpp"

namespace vestra::sample {

// One profile point of a burn: epoch (MJD) and thrust (N).
struct ProfilePoint {
  double epoch = 0.0;
  Vec3 thrust{};
};

// The profile of one burn; it is written between a zero-thrust opening line at
// its first epoch and a zero-thrust closing line at its last.
using Burn = std::vector<ProfilePoint>;

// One line of the solution file.
struct SolutionLine {
  int ship = 0;
  int event_id = -1;  // -1: thrust line
  double epoch = 0.0;
  Vec3 a{};           // position (event) or thrust (thrust line)
  Vec3 b{};           // velocity (event)
  double mass = 0.0;  // event only
};

// The line as written: 17 significant digits, which read back to the same doubles.
std::string format_line(const SolutionLine& line);

// The epochs of a burn from start lasting duration days: daily, with one shorter
// final step when the duration is not a whole number of days.
std::vector<double> burn_epochs(double start, double duration);

// The record the verifier builds for the arc from start through the burns to
// the following event at end_epoch (line numbers count from the start line 0).
BurningArc make_arc(const StateStruct& start, const std::vector<Burn>& burns, double end_epoch);

// The verifier's integration of that arc: the state at end_epoch. Throws
// GenerationError when an integration does not reach its end.
StateStruct integrate_from(const StateStruct& start, const std::vector<Burn>& burns, double end_epoch);

// Largest thrust magnitude of the burns (N).
double peak_thrust(const std::vector<Burn>& burns);

struct GenerationError {
  std::string what;
};

// The last burn of an arc that must end at a given state: its own thrust plus
// two sin^2 bumps whose vectors (N) are found by Newton's method.
struct CorrectionBurn {
  std::vector<double> epochs;
  std::vector<Vec3> base;  // thrust without the bumps, at each epoch
  double a_start = 0.0;    // MJD, first bump
  double a_width = 0.0;    // days
  double b_start = 0.0;    // MJD, second bump
  double b_width = 0.0;    // days

  Burn with(const std::array<double, 6>& c) const;
};

struct TargetResult {
  bool ok = false;
  std::array<double, 6> c{};
  StateStruct arrival;       // the verifier's end state of the whole arc
  int integrations = 0;
  double peak = 0.0;         // largest thrust of the correction burn, N
};

// Finds the bump vectors that bring the arc from start (through pre and the
// correction burn) to the target position and velocity at end_epoch, keeping
// every thrust at or below thrust_limit.
TargetResult target_arc(const StateStruct& start, const std::vector<Burn>& pre, const CorrectionBurn& corr,
                        double end_epoch, const RV& target, double thrust_limit);

// A ship's lines and its bookkeeping.
class ShipBuilder {
 public:
  explicit ShipBuilder(int id) : id_(id) {}

  int id() const { return id_; }
  // The state after the last event, as written.
  const StateStruct& now() const { return now_; }

  // The two launch lines: at the Earth's state, then with the excess velocity.
  void launch(double mjd, const Vec3& vinf, double mass);

  // Appends the burns' thrust lines and the event's two lines; the first line
  // normally is the integrated state of the arc that ends there.
  void add_event(const std::vector<Burn>& burns, int event_id, const StateStruct& first,
                 const StateStruct& second);

  const std::vector<SolutionLine>& lines() const { return lines_; }
  int thrust_lines() const { return thrust_lines_; }
  double thrust_days() const { return thrust_days_; }

 private:
  int id_;
  StateStruct now_;
  std::vector<SolutionLine> lines_;
  int thrust_lines_ = 0;
  double thrust_days_ = 0.0;
};

// A state with the given epoch, position, velocity and mass.
StateStruct make_state(double epoch, const Vec3& r, const Vec3& v, double mass);
RV rv_of(const StateStruct& s);

}  // namespace vestra::sample
