/*
 * Wraps the trajectory checks so that a failure prints its message and ends the run instead of
 * reaching the caller. The right-hand sides turn a SunDistanceViolation into such an end; the
 * other checks fill a local Recorder in first-failure mode, or get a finding back, and end on it.
 * A function here that returns bool therefore only returns true.
 */
#include "legacy/trajectory_entry_points.hpp"

#include "legacy/sink.hpp"
#include "report/message_text.hpp"
#include "trajectory/dynamics.hpp"
#include "trajectory/reintegration.hpp"
#include "trajectory/thrust_arc.hpp"

namespace {

using vestra::Recorder;

// The text names the two lines carried by the exception, and the exit status comes from the
// message table's Error101 row.
[[noreturn]] void sun_distance_failure(const vestra::trajectory::SunDistanceViolation& v) {
  vestra::legacy::fail(vestra::msg::between(vestra::msg::Error101, v.first_line, v.second_line),
                       vestra::msg::row(vestra::msg::Id::Error101).status);
}

}  // namespace

// Any other exception type passes through to the caller.
void TwoBodyDy(double t, const double* x, double* dx, const double* p) {
  try {
    vestra::trajectory::coast_dy(t, x, dx, p);
  } catch (const vestra::trajectory::SunDistanceViolation& v) {
    sun_distance_failure(v);
  }
}

void LowThrustDy(double t, const double* x, double* dx, const double* p) {
  try {
    vestra::trajectory::burn_dy_literal(t, x, dx, p);
  } catch (const vestra::trajectory::SunDistanceViolation& v) {
    sun_distance_failure(v);
  }
}

bool Test_LowThrustData(const BurningArc& arc, int& num_burns, std::vector<int>& burn_first_lines,
                        std::vector<int>& burn_last_lines) {
  // The burn count and both line lists are filled through the reference parameters;
  // Test_LowThrust_RKF78 takes them as input, so this call comes first.
  const auto failure = vestra::trajectory::thrust_line_failure(arc, num_burns, burn_first_lines, burn_last_lines);
  if (failure) vestra::legacy::fail(vestra::report::message_text(*failure), failure->status());
  return true;
}

void vestra::legacy::verify_ship_arcs(const ShipClass& ship, const trajectory::ArcDynamics& dynamics) {
  Recorder recorder(Mode::kFirst);
  trajectory::ReintegrationOptions options;
  // Only the address is stored, so dynamics must outlive the reintegrate call below.
  options.dynamics = &dynamics;
  options.side_by_side = false;
  // The span views the caller's ship as a list of one, without copying it.
  trajectory::reintegrate(std::span<const ShipClass>(&ship, 1), options, recorder);
  end_on_first(recorder);
}

namespace {

// Shared by both CheckBuringArc overloads; unlike verify_ship_arcs it keeps the default options.
bool check_arcs(std::span<const ShipClass> ships) {
  Recorder recorder(vestra::Mode::kFirst);
  vestra::trajectory::reintegrate(ships, vestra::trajectory::ReintegrationOptions{}, recorder);
  vestra::legacy::end_on_first(recorder);
  return true;
}

}  // namespace

bool CheckBuringArc(const std::vector<ShipClass>& ships) { return check_arcs(ships); }

bool CheckBuringArc(const ShipClass& ship) { return check_arcs(std::span<const ShipClass>(&ship, 1)); }

bool Test_LowThrust_RKF78(const BurningArc& arc, int num_burns, const std::vector<int>& burn_first_lines,
                          const std::vector<int>& burn_last_lines) {
  Recorder recorder(vestra::Mode::kFirst);
  // The integration gets no recorder: its result goes to compare_arc, which records the failure
  // that end_on_first then acts on.
  const vestra::trajectory::ArcIntegration integrated = vestra::trajectory::integrate_burns(
      arc, num_burns, burn_first_lines, burn_last_lines, vestra::trajectory::kFastDynamics);
  vestra::trajectory::compare_arc(arc, integrated, recorder);
  vestra::legacy::end_on_first(recorder);
  return true;
}

bool Judge_rvmf(const double* a, const double* b, int line) {
  Recorder recorder(vestra::Mode::kFirst);
  // Turns the 0-based index into the printed line number, so 41 is reported as 42. Widening before
  // the addition keeps the largest int from overflowing.
  vestra::trajectory::judge_state(a, b, static_cast<long long>(line) + 1, recorder);
  vestra::legacy::end_on_first(recorder);
  return true;
}
