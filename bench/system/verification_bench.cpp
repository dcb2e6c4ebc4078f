// The whole verification of the `large` sample in-process, and its phases.
//   Verification        - vestra::run_verifier as main runs it, in the sample's
//                         folder (the score file is written there), with the
//                         message lines dropped;
//   VerificationPhases  - the same phases in the driver's order, each timed:
//                         counters *_ms are the mean milliseconds per phase;
//   Reintegration       - CheckBuringArc over every ship of the sample read
//                         once (four arcs side by side); counter "evaluations":
//                         derivative evaluations per pass (counted in a
//                         separate pass, one arc at a time);
//   ReintegrationOneAtATime - the same verification one arc at a time with
//                         kFastDynamics;
//   ReintegrationLiteral- one arc at a time with the literal paths (the window
//                         scan of the interpolation, RK::RKF78's literal stage
//                         sums);
//   SideBySidePortable, SideBySideAvx - the side-by-side integration of every
//                         arc alone, with each kernel (SideBySideAvx also
//                         with its arithmetic bound, measured in the run);
//   LaneStepPortable, LaneStepAvx - one kernel call, a step attempt of four
//                         burning lanes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "../common/large_sample.hpp"
#include "arithmetic_rates.hpp"
#include "kernel_cost.hpp"
#include "astro/asteroid_table.hpp"
#include "checks/fleet.hpp"
#include "checks/mining.hpp"
#include "driver/driver.hpp"
#include "input/catalogue.hpp"
#include "legacy/check_entry_points.hpp"
#include "legacy/input_entry_points.hpp"
#include "legacy/trajectory_entry_points.hpp"
#include "model/constants.hpp"
#include "model/messages.hpp"
#include "model/records.hpp"
#include "legacy/sink.hpp"
#include "numeric/rkf78.hpp"
#include "trajectory/dynamics.hpp"
#include "trajectory/lanes.hpp"
#include "trajectory/reintegration.hpp"
#include "trajectory/thrust_arc.hpp"

namespace {

// ---- the run's messages and ends ----

bool g_success = false;  // the run printed the summary
std::string g_first_line;

void recording_sink(std::string_view line) {
  if (g_first_line.empty()) g_first_line = line;
  if (line == vestra::msg::Success) g_success = true;
}

struct Ended {
  int status;
};
[[noreturn]] void throwing_exit(int status) { throw Ended{status}; }

// While alive: messages dropped (the first one kept), fatal ends thrown, and
// the working directory is the sample's folder.
class InSampleFolder {
 public:
  explicit InSampleFolder(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
    vestra::legacy::set_sink(&recording_sink);
    vestra::legacy::set_exit_handler(&throwing_exit);
  }
  ~InSampleFolder() {
    vestra::legacy::set_sink(nullptr);
    vestra::legacy::set_exit_handler(nullptr);
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
  }
  InSampleFolder(const InSampleFolder&) = delete;
  InSampleFolder& operator=(const InSampleFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

bool fail_unless_accepted(benchmark::State& state) {
  if (g_success) return true;
  state.SkipWithError(("the sample was not accepted: " + g_first_line).c_str());
  return false;
}

void BM_Verification(benchmark::State& state) {
  const vestra::bench::LargeSample* sample = vestra::bench::large_sample_or_skip(state);
  if (!sample) return;
  InSampleFolder folder(sample->dir());
  char name[] = "vestra-verify";
  char* argv[] = {name, nullptr};
  for (auto _ : state) {
    g_success = false;
    g_first_line.clear();
    try {
      benchmark::DoNotOptimize(vestra::run_verifier(1, argv, vestra::detail::VerifyInternals{}, &recording_sink));
    } catch (const Ended&) {
    }
    if (!fail_unless_accepted(state)) break;
  }
  state.counters["lines"] = static_cast<double>(sample->solution_lines());
  state.SetBytesProcessed(state.iterations() * (sample->solution_bytes() + sample->catalogue_bytes()));
}
BENCHMARK(BM_Verification)->Unit(benchmark::kMillisecond);

// The phases of vestra::run_verifier, in its order (src/driver/driver.cpp).
enum Phase { kCatalogue, kSolution, kShipChecks, kMining, kReintegration, kScore, kRelease, kPhases };
constexpr const char* kPhaseNames[kPhases] = {"catalogue_ms", "solution_ms", "ship_checks_ms", "mining_ms",
                                             "reintegration_ms", "score_ms", "release_ms"};

class PhaseClock {
 public:
  void start() { last_ = std::chrono::steady_clock::now(); }
  void stop(Phase p) {
    const auto now = std::chrono::steady_clock::now();
    total_[p] += std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
  }
  double total(int p) const { return total_[p]; }

 private:
  std::chrono::steady_clock::time_point last_;
  double total_[kPhases] = {};
};

bool run_phases(PhaseClock& clock) {
  clock.start();
  ReadAsteroidsData(vestra::bench::kLargeCatalogueName);
  clock.stop(kCatalogue);
  std::vector<ShipClass> ships;
  int num_ships = 0;
  if (!ReadSolutionFile(ships, num_ships, vestra::bench::kLargeSolutionName)) return false;
  clock.stop(kSolution);
  for (ShipClass& ship : ships) {
    if (!check_all(ship)) return false;
  }
  clock.stop(kShipChecks);
  std::vector<DmStructAsteroid> asteroids(vestra::mission::kNumAsteroids);
  std::vector<StoreDmStruct> store;
  if (!CheckVisitDm(ships, num_ships, asteroids, store)) return false;
  clock.stop(kMining);
  if (!CheckBuringArc(ships)) return false;
  clock.stop(kReintegration);
  double total_mass = 0.0;
  if (!Test_MotherShipNum(num_ships, store, total_mass)) return false;
  if (!Output_Solution(store)) return false;
  clock.stop(kScore);
  clear_info();
  std::vector<ShipClass>().swap(ships);
  clock.stop(kRelease);
  return true;
}

void BM_VerificationPhases(benchmark::State& state) {
  const vestra::bench::LargeSample* sample = vestra::bench::large_sample_or_skip(state);
  if (!sample) return;
  InSampleFolder folder(sample->dir());
  PhaseClock clock;
  for (auto _ : state) {
    g_success = false;
    g_first_line.clear();
    try {
      g_success = run_phases(clock);
    } catch (const Ended&) {
    }
    if (!fail_unless_accepted(state)) break;
  }
  double sum = 0.0;
  for (int p = 0; p < kPhases; ++p) sum += clock.total(p);
  for (int p = 0; p < kPhases; ++p) {
    const std::string name(kPhaseNames[p]);
    state.counters[name] = benchmark::Counter(clock.total(p), benchmark::Counter::kAvgIterations);
    const std::string share = name.substr(0, name.size() - 3) + "_share";
    state.counters[share] = sum > 0.0 ? clock.total(p) / sum : 0.0;
  }
}
BENCHMARK(BM_VerificationPhases)->Unit(benchmark::kMillisecond);

// ---- the re-integration phase alone ----

long g_evaluations = 0;
void counted_coast(double t, const double* x, double* dx, const double* p) {
  ++g_evaluations;
  vestra::trajectory::kFastDynamics.coast(t, x, dx, p);
}
void counted_burn(double t, const double* x, double* dx, const double* p) {
  ++g_evaluations;
  vestra::trajectory::kFastDynamics.burn(t, x, dx, p);
}
const vestra::trajectory::ArcDynamics kCountedDynamics{&counted_coast, &counted_burn, vestra::StageSums::kFast};

struct ReadSample {
  std::vector<ShipClass> ships;
  long evaluations = 0;
  long arcs = 0;
  long burn_points = 0;
  bool ok = false;
};

const ReadSample& read_sample() {
  static const ReadSample read = [] {
    ReadSample r;
    const vestra::bench::LargeSample& sample = vestra::bench::large_sample();
    if (!sample.ok()) return r;
    InSampleFolder folder(sample.dir());
    try {
      int num_ships = 0;
      if (!ReadSolutionFile(r.ships, num_ships, vestra::bench::kLargeSolutionName)) return r;
      g_evaluations = 0;
      for (const ShipClass& ship : r.ships) vestra::legacy::verify_ship_arcs(ship, kCountedDynamics);
      r.evaluations = g_evaluations;
      for (const ShipClass& ship : r.ships) {
        r.arcs += static_cast<long>(ship.arcs.size());
        for (const BurningArc& arc : ship.arcs) r.burn_points += static_cast<long>(arc.thrust_lines.size());
      }
      r.ok = true;
    } catch (const Ended&) {
    }
    return r;
  }();
  return read;
}

void reintegrate(benchmark::State& state, const vestra::trajectory::ArcDynamics& dynamics, bool side_by_side = true) {
  if (!vestra::bench::large_sample_or_skip(state)) return;
  const ReadSample& read = read_sample();
  if (!read.ok) {
    state.SkipWithError("the sample's arcs did not verify");
    return;
  }
  for (auto _ : state) {
    if (&dynamics == &vestra::trajectory::kFastDynamics && side_by_side) {
      benchmark::DoNotOptimize(CheckBuringArc(read.ships));
    } else {
      for (const ShipClass& ship : read.ships) vestra::legacy::verify_ship_arcs(ship, dynamics);
    }
  }
  state.counters["evaluations"] = static_cast<double>(read.evaluations);
  state.counters["arcs"] = static_cast<double>(read.arcs);
  state.counters["thrust_lines"] = static_cast<double>(read.burn_points);
  state.counters["evaluations/s"] =
      benchmark::Counter(static_cast<double>(read.evaluations), benchmark::Counter::kIsIterationInvariantRate);
}

// CheckBuringArc as the verifier runs it (four arcs side by side), every arc
// on its own with kFastDynamics, and every arc with the literal paths (the
// burn window scan, RK::RKF78's literal stage sums).
void BM_Reintegration(benchmark::State& state) { reintegrate(state, vestra::trajectory::kFastDynamics); }
void BM_ReintegrationOneAtATime(benchmark::State& state) { reintegrate(state, vestra::trajectory::kFastDynamics, false); }
void BM_ReintegrationLiteral(benchmark::State& state) { reintegrate(state, vestra::trajectory::kLiteralDynamics); }
BENCHMARK(BM_Reintegration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReintegrationOneAtATime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReintegrationLiteral)->Unit(benchmark::kMillisecond);

// The kernel given, with the divisions and square roots of its calls counted.
const vestra::trajectory::lanes::LaneKernel* g_counted = nullptr;
vestra::bench::KernelCost g_cost;
void counted_evaluate(vestra::trajectory::lanes::LaneBlock& block) {
  const vestra::bench::KernelCost c = vestra::bench::evaluate_cost(block);
  g_cost.issued += c.issued;
  g_cost.needed += c.needed;
  g_counted->evaluate(block);
}
void counted_step(vestra::trajectory::lanes::LaneBlock& block, double ae) {
  const vestra::bench::KernelCost c = vestra::bench::step_cost(block);
  g_cost.issued += c.issued;
  g_cost.needed += c.needed;
  g_counted->step(block, ae);
}
constexpr vestra::trajectory::lanes::LaneKernel kCountedKernel{&counted_evaluate, &counted_step};

// The side-by-side integration alone (no comparison, no thrust-line checks)
// with each kernel, on one thread; with the AVX kernel also on 2 and 4
// threads (BM_SideBySideAvxThreads/N, every arc in one batch). With the AVX
// kernel on one thread, the arithmetic bound of the run, from the same process: the four-double
// divisions and square roots the kernel issues ("divisions", "square_roots"),
// at the rates measured just before the timed runs; "bound_ms" is that time,
// "x_bound" the run's time over it; "needed_bound_ms" and "x_needed" the same
// for the work the lanes holding an arc need (see kernel_cost.hpp).
void side_by_side(benchmark::State& state, const vestra::trajectory::lanes::LaneKernel* kernel, int threads = 1) {
  if (!vestra::bench::large_sample_or_skip(state)) return;
  if (kernel == nullptr) {
    state.SkipWithError("the processor has no AVX");
    return;
  }
  const ReadSample& read = read_sample();
  if (!read.ok) {
    state.SkipWithError("the sample's arcs did not verify");
    return;
  }
  std::vector<vestra::trajectory::ArcJob> jobs;
  for (const ShipClass& ship : read.ships) {
    for (const BurningArc& arc : ship.arcs) {
      vestra::trajectory::ArcJob job;
      job.arc = &arc;
      vestra::trajectory::thrust_line_failure(arc, job.num_burns, job.first_lines, job.last_lines);
      jobs.push_back(std::move(job));
    }
  }
  vestra::bench::KernelCost cost;
  double division_ns = 0.0;
  double square_root_ns = 0.0;
  const bool bound = threads == 1 && kernel == vestra::trajectory::lanes::avx_kernel();
  if (bound) {
    g_counted = kernel;
    g_cost = {};
    vestra::trajectory::integrate_side_by_side(jobs, kCountedKernel);
    cost = g_cost;
    division_ns = vestra::bench::avx_division_ns();
    square_root_ns = vestra::bench::avx_square_root_ns();
  }
  long plain = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const std::vector<vestra::trajectory::LaneOutcome> outcomes = vestra::trajectory::integrate_side_by_side(
        jobs, *kernel, threads, vestra::parallel::process_pool());
    plain = 0;
    for (const vestra::trajectory::LaneOutcome& o : outcomes) plain += o.plain;
    benchmark::DoNotOptimize(outcomes.data());
  }
  const double run_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
  state.counters["arcs"] = static_cast<double>(jobs.size());
  state.counters["plain"] = static_cast<double>(plain);
  state.counters["evaluations/s"] =
      benchmark::Counter(static_cast<double>(read.evaluations), benchmark::Counter::kIsIterationInvariantRate);
  if (bound && division_ns > 0.0) {
    const auto bound_ms = [&](const vestra::bench::KernelWork& w) {
      return (w.divisions * division_ns + w.square_roots * square_root_ns) / 1e6;
    };
    state.counters["divisions"] = cost.issued.divisions;
    state.counters["square_roots"] = cost.issued.square_roots;
    state.counters["bound_ms"] = bound_ms(cost.issued);
    state.counters["x_bound"] = run_ms / bound_ms(cost.issued);
    state.counters["needed_bound_ms"] = bound_ms(cost.needed);
    state.counters["x_needed"] = run_ms / bound_ms(cost.needed);
  }
}
void BM_SideBySidePortable(benchmark::State& state) { side_by_side(state, &vestra::trajectory::lanes::portable_kernel()); }
void BM_SideBySideAvx(benchmark::State& state) { side_by_side(state, vestra::trajectory::lanes::avx_kernel()); }
void BM_SideBySideAvxThreads(benchmark::State& state) {
  side_by_side(state, vestra::trajectory::lanes::avx_kernel(), static_cast<int>(state.range(0)));
}
BENCHMARK(BM_SideBySidePortable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SideBySideAvx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SideBySideAvxThreads)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// ---- one step attempt of the kernel ----

// LaneStepPortable, LaneStepAvx: one step attempt of a block whose every lane
// burns and interpolates a profile of 12 points, the common case of the
// sample's step attempts; with the AVX kernel, "bound_ns" is the attempt's
// divisions and square roots at the rates measured in the same run and
// "x_bound" its time over that.
struct BurningBlock {
  std::vector<double> profiles;
  vestra::trajectory::lanes::LaneBlock block{};
};

BurningBlock burning_block() {
  using vestra::trajectory::lanes::kLanes;
  BurningBlock bb;
  constexpr int kPoints = 12;
  bb.profiles.assign(static_cast<std::size_t>(kLanes * 4 * kPoints), 0.0);
  vestra::trajectory::lanes::LaneBlock& b = bb.block;
  for (int l = 0; l < kLanes; ++l) {
    const double u = 0.1 * l;
    for (int c = 0; c < 3; ++c) {
      b.y0[c][l] = c == 0 ? 1.0 + u : 0.3 * u;
      b.y0[3 + c][l] = c == 1 ? 1.0 - u : 0.1 * u;
    }
    b.y0[6][l] = 1500.0 + 100.0 * l;
    b.h[l] = 0.05 + 0.001 * l;
    b.burn[l] = ~std::uint64_t{0};
    b.interpolate[l] = ~std::uint64_t{0};
    b.repeat[l] = ~std::uint64_t{0};
    const double t0 = 10.0 + u;
    double* profile = bb.profiles.data() + l * 4 * kPoints;
    for (int j = 0; j < kPoints; ++j) {
      profile[j] = t0 - 0.03 + 0.017 * (j - 4);
      for (int i = 1; i < 4; ++i) profile[i * kPoints + j] = 0.1 * i + 0.01 * j;
    }
    b.profile[l] = profile;
    b.points[l] = kPoints;
    for (int s = 0; s < vestra::trajectory::lanes::kStages; ++s) {
      b.epoch[s][l] = t0 + RK::RKF78Coefficients::RKFa[s] * b.h[l];
      b.window_start[s][l] = 4;
      for (int i = 0; i < 3; ++i) b.thrust[s][i][l] = 0.1;
      b.mass_flow[s][l] = -1e-3;
    }
    for (int c = 0; c < 7; ++c) b.K[0][c][l] = 0.01 * (c + 1);
  }
  b.all_repeat = 1;
  return bb;
}

void lane_step(benchmark::State& state, const vestra::trajectory::lanes::LaneKernel* kernel) {
  if (kernel == nullptr) {
    state.SkipWithError("the processor has no AVX");
    return;
  }
  BurningBlock bb = burning_block();
  const vestra::bench::KernelWork issued = vestra::bench::step_cost(bb.block).issued;
  const double bound_ns = kernel == vestra::trajectory::lanes::avx_kernel()
                              ? issued.divisions * vestra::bench::avx_division_ns() +
                                    issued.square_roots * vestra::bench::avx_square_root_ns()
                              : 0.0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    kernel->step(bb.block, 2.0);
    benchmark::DoNotOptimize(bb.block.ynew);
    benchmark::ClobberMemory();
  }
  const double step_ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  state.counters["lanes"] = vestra::trajectory::lanes::kLanes;
  state.counters["ns/lane_step"] = benchmark::Counter(static_cast<double>(vestra::trajectory::lanes::kLanes),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
  if (bound_ns > 0.0) {
    state.counters["bound_ns"] = bound_ns;
    state.counters["x_bound"] = step_ns / bound_ns;
  }
}
void BM_LaneStepPortable(benchmark::State& state) { lane_step(state, &vestra::trajectory::lanes::portable_kernel()); }
void BM_LaneStepAvx(benchmark::State& state) { lane_step(state, vestra::trajectory::lanes::avx_kernel()); }
BENCHMARK(BM_LaneStepPortable);
BENCHMARK(BM_LaneStepAvx);

}  // namespace
