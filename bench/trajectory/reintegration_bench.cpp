// Re-integration of one arc: a 100-day burn under daily thrust lines, with the
// burn dynamics of the literal window scan and of the fast window search.
// Counter "evaluations": derivative evaluations per verification of the arc.
// Then the thrust-line walk alone, in first-failure and every-violation mode,
// over passing lines (also keeping the largest magnitude, as the verification
// does) and over lines written in mN (every one fails); and the
// every-violation re-integration of a ship whose events run 5470 days forward
// and back, the backward arcs out of time order (not integrated).

#include <benchmark/benchmark.h>

#include <cmath>
#include <span>
#include <vector>

#include "legacy/trajectory_entry_points.hpp"
#include "model/finding.hpp"
#include "model/records.hpp"
#include "trajectory/dynamics.hpp"
#include "trajectory/reintegration.hpp"
#include "trajectory/thrust_arc.hpp"

namespace {

long g_evaluations = 0;

void counted_coast(double t, const double* x, double* dx, const double* p) {
  ++g_evaluations;
  vestra::trajectory::coast_dy(t, x, dx, p);
}
void counted_literal_burn(double t, const double* x, double* dx, const double* p) {
  ++g_evaluations;
  vestra::trajectory::burn_dy_literal(t, x, dx, p);
}
void counted_fast_burn(double t, const double* x, double* dx, const double* p) {
  ++g_evaluations;
  vestra::trajectory::LowThrustDyFast(t, x, dx, p);
}

const vestra::trajectory::ArcDynamics kCountedLiteral{&counted_coast, &counted_literal_burn, vestra::StageSums::kLiteral};
const vestra::trajectory::ArcDynamics kCountedFast{&counted_coast, &counted_fast_burn, vestra::StageSums::kFast};

// Two days of coast, a burn of `days` daily lines whose thrust turns once in 40
// days, three days of coast; the following event holds the integrated state.
BurningArc daily_burn_record(int days) {
  constexpr double start = 65000.3;  // MJD
  BurningArc arc;
  arc.state_start.line = 1;
  arc.state_start.epoch = start;
  arc.state_start.r[0] = 1.02e8;
  arc.state_start.r[1] = -1.11e8;
  arc.state_start.r[2] = 2.5e6;
  arc.state_start.v[0] = 21.3;
  arc.state_start.v[1] = 19.1;
  arc.state_start.v[2] = -0.4;
  arc.state_start.mass = 2500.0;
  const double first = start + 2.0;
  arc.thrust_lines.push_back(first, {0.0, 0.0, 0.0});
  for (int k = 0; k <= days; ++k) {
    const double a = 2.0 * 3.141592653589793 * k / 40.0;
    arc.thrust_lines.push_back(first + k, {0.4 * std::cos(a), 0.4 * std::sin(a), 0.02});
  }
  arc.thrust_lines.push_back(first + days, {0.0, 0.0, 0.0});
  arc.first_thrust_line = arc.state_start.line + 1;
  arc.last_thrust_line = arc.state_start.line + static_cast<int>(arc.thrust_lines.size());
  arc.state_end.line = arc.last_thrust_line + 1;
  arc.state_end.epoch = first + days + 3.0;

  double end[7];
  vestra::trajectory::integrate_arc(arc, end);
  for (int k = 0; k < 3; ++k) {
    arc.state_end.r[k] = end[k];
    arc.state_end.v[k] = end[3 + k];
  }
  arc.state_end.mass = end[6];
  return arc;
}

void run_verification(benchmark::State& state, const vestra::trajectory::ArcDynamics& dynamics) {
  const BurningArc arc = daily_burn_record(100);
  int num_burns = 0;
  std::vector<int> firsts, lasts;
  Test_LowThrustData(arc, num_burns, firsts, lasts);
  g_evaluations = 0;
  for (auto _ : state) {
    vestra::Recorder recorder(vestra::Mode::kFirst);
    benchmark::DoNotOptimize(
        vestra::trajectory::compare_arc(arc, vestra::trajectory::integrate_burns(arc, num_burns, firsts, lasts, dynamics), recorder));
  }
  state.counters["evaluations"] =
      benchmark::Counter(static_cast<double>(g_evaluations), benchmark::Counter::kAvgIterations);
}

void BM_Reintegration100DayBurnLiteral(benchmark::State& state) { run_verification(state, kCountedLiteral); }
void BM_Reintegration100DayBurnFast(benchmark::State& state) { run_verification(state, kCountedFast); }

// The verifier's own entry point, thrust-line checks included.
void BM_TestLowThrustRKF78DailyBurn(benchmark::State& state) {
  const BurningArc arc = daily_burn_record(static_cast<int>(state.range(0)));
  int num_burns = 0;
  std::vector<int> firsts, lasts;
  for (auto _ : state) {
    Test_LowThrustData(arc, num_burns, firsts, lasts);
    benchmark::DoNotOptimize(Test_LowThrust_RKF78(arc, num_burns, firsts, lasts));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(arc.thrust_lines.size()));
}

// A burn of `days` daily lines, each thrust `scale` times a fraction of 0.6 N.
BurningArc daily_lines(int days, double scale) {
  BurningArc arc = daily_burn_record(days);
  ThrustLines lines;
  for (std::size_t k = 0; k < arc.thrust_lines.size(); ++k) {
    const auto t = arc.thrust_lines.thrust(k);
    lines.push_back(arc.thrust_lines.epoch(k), {t[0] * scale, t[1] * scale, t[2] * scale});
  }
  arc.thrust_lines = lines;
  return arc;
}

void run_walk(benchmark::State& state, double scale, bool every_violation, bool keep_largest = false) {
  const BurningArc arc = daily_lines(static_cast<int>(state.range(0)), scale);
  int num_burns = 0;
  std::vector<int> firsts, lasts;
  vestra::trajectory::ThrustLineFailures failures;
  vestra::Finding largest;
  for (auto _ : state) {
    vestra::trajectory::thrust_line_failures(arc, every_violation, num_burns, firsts, lasts, failures,
                                             keep_largest ? &largest : nullptr);
    benchmark::DoNotOptimize(failures.failures.data());
  }
  state.counters["failures"] = static_cast<double>(failures.failures.size());
  state.SetItemsProcessed(state.iterations() * static_cast<long>(arc.thrust_lines.size()));
}

void BM_ThrustLinesPassingFirstFailure(benchmark::State& state) { run_walk(state, 1.0, false); }
void BM_ThrustLinesPassingEveryViolation(benchmark::State& state) { run_walk(state, 1.0, true); }
void BM_ThrustLinesInMillinewtonsEveryViolation(benchmark::State& state) { run_walk(state, 1000.0, true); }
// As the verification walks them: the largest magnitude kept for the reports.
void BM_ThrustLinesPassingKeepingTheLargest(benchmark::State& state) { run_walk(state, 1.0, false, true); }

// One ship: events at MJD 64330.5 and 69800.5 in turn, `arcs` coasts between.
ShipClass coasts_forward_and_back(int arcs) {
  ShipClass ship;
  ship.id = 1;
  for (int k = 0; k < arcs; ++k) {
    BurningArc arc;
    arc.state_start.line = 2 * k + 1;
    arc.state_start.epoch = k % 2 == 0 ? 64330.5 : 69800.5;
    arc.state_start.r[0] = 1.496e8;
    arc.state_start.v[1] = 29.78;
    arc.state_start.mass = 2000.0;
    arc.state_end = arc.state_start;
    arc.state_end.line = 2 * k + 2;
    arc.state_end.epoch = k % 2 == 0 ? 69800.5 : 64330.5;
    ship.arcs.push_back(arc);
  }
  return ship;
}

void BM_EveryViolationCoastsForwardAndBack(benchmark::State& state) {
  const ShipClass ship = coasts_forward_and_back(static_cast<int>(state.range(0)));
  vestra::trajectory::ReintegrationOptions options;
  options.dynamics = &kCountedFast;
  options.side_by_side = false;
  g_evaluations = 0;
  for (auto _ : state) {
    vestra::Recorder recorder(vestra::Mode::kAll);
    benchmark::DoNotOptimize(vestra::trajectory::reintegrate(std::span<const ShipClass>(&ship, 1), options, recorder));
  }
  state.counters["evaluations"] =
      benchmark::Counter(static_cast<double>(g_evaluations), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_ThrustLinesPassingFirstFailure)->Arg(1000);
BENCHMARK(BM_ThrustLinesPassingEveryViolation)->Arg(1000);
BENCHMARK(BM_ThrustLinesInMillinewtonsEveryViolation)->Arg(1000);
BENCHMARK(BM_ThrustLinesPassingKeepingTheLargest)->Arg(1000);
BENCHMARK(BM_EveryViolationCoastsForwardAndBack)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reintegration100DayBurnLiteral);
BENCHMARK(BM_Reintegration100DayBurnFast);
BENCHMARK(BM_TestLowThrustRKF78DailyBurn)->Arg(100)->Arg(1000);
