#include "trajectory/lanes.hpp"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "numeric/helpers.hpp"
#include "numeric/rkf78.hpp"
#include "parallel/worker_pool.hpp"
#include "trajectory/burn_window.hpp"
#include "trajectory/constants.hpp"
#include "trajectory/dynamics.hpp"

namespace vestra::trajectory {
namespace {

using lanes::kLanes;
using lanes::LaneBlock;
using lanes::LaneKernel;
using C = RK::RKF78Coefficients;
using namespace RK::step_control;
using trajectory::kAbsErr;
using trajectory::kCoastThreshold;
using trajectory::kDimension;
using trajectory::kEpochTolerance;
using trajectory::kMaxEvaluations;
using trajectory::kRelErr;

constexpr std::uint64_t kAllBits = ~std::uint64_t{0};

// The error weight of RK::RKF78 at the verifier's tolerances: 2 / relerr times
// the smallest absolute tolerance. It is positive, so no error denominator
// (|ynew| + |y|) + ae is zero or negative.
double error_weight() {
  double abserr[kDimension];
  for (int k = 0; k < kDimension; ++k) abserr[k] = kAbsErr[k];
  return (2.0 / kRelErr) * RK::ArrayMin(abserr, kDimension);
}

// A lane parks on this state while it has no arc: finite values far from the
// Sun, so that the kernel's work on it stays ordinary arithmetic.
constexpr double kParkedState[kDimension] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1000.0};

// ... and interpolates this profile of four points.
constexpr double kParkedProfile[16] = {0.0, 1.0, 2.0, 3.0, 0.0, 0.0, 0.0, 0.0,
                                       0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

// The stages whose thrust a step finds: all, or, when stage 7's epoch repeats
// stage 3's and stage 11's the step's start, the others.
constexpr int kAllStages[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr int kDistinctStages[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 12};

// The interval of n points a place on the profile (in first intervals from its
// start) guesses: its whole part, held to 0 .. n-2.
inline int guessed_interval(double place, int n) {
#if defined(__SSE2__)
  // A place that is not a number or beyond the int range converts to INT_MIN,
  // so to 0: a guess like any other.
  int k = _mm_cvttsd_si32(_mm_set_sd(place));
  k = k < 0 ? 0 : k;
  return k > n - 2 ? n - 2 : k;
#else
  return place >= 0.0 ? (place < static_cast<double>(n - 2) ? static_cast<int>(place) : n - 2) : 0;
#endif
}

// What the lane waits for after the evaluation of f(t, y).
enum class AfterRow0 { kInitialStep, kAcceptedStep };

struct Lane {
  int job = -1;           // -1: parked; 0: integrating the arc taken at place
  std::size_t place = 0;  // its place in the LaneJobs it came from
  std::optional<ArcWalk> walk;  // the arc's coasts and burns
  std::vector<double> table;    // the burn's parameter array

  // The stretch being integrated.
  bool burning = false;
  double tout = 0.0;

  // RK::RKF78's variables.
  double t = 0.0;
  double h = 0.0;
  double hmin = 0.0;
  double esttol = 0.0;
  bool output = false;
  bool hfailed = false;
  long long nfe = 0;

  bool needs_row0 = false;  // f(t, y) is due before the next step attempt
  AfterRow0 after_row0 = AfterRow0::kInitialStep;
  bool ready = false;       // a step attempt from (t, y, h) is due

  // The window search start on the table, and the epoch of the last stage of
  // the last attempt.
  int interval = 0;
  double points_per_tu = 0.0;  // 1 / the first interval of the profile, 1/TU
  bool have_last = false;
  std::uint64_t last_bits = 0;
};

// One block of four lanes, taking its arcs from jobs.
class SideBySide {
 public:
  SideBySide(LaneJobs& jobs, const LaneKernel& kernel) : jobs_(jobs), kernel_(kernel), ae_(error_weight()) {
    for (int l = 0; l < kLanes; ++l) park(l);
  }

  void run() {
    for (int l = 0; l < kLanes; ++l) fill(l);
    for (;;) {
      evaluate_rows0();
      bool any_ready = false;
      for (int l = 0; l < kLanes; ++l) any_ready = any_ready || lanes_[l].ready;
      if (!any_ready) break;  // every lane parked and no arc left
      attempt_steps();
    }
  }

 private:
  // ---- lanes and arcs ----

  void park(int l) {
    Lane& lane = lanes_[l];
    lane.job = -1;
    lane.ready = false;
    lane.needs_row0 = false;
    for (int c = 0; c < kDimension; ++c) {
      block_.y0[c][l] = kParkedState[c];
      for (int s = 0; s < lanes::kStages; ++s) block_.K[s][c][l] = 0.0;
    }
    block_.h[l] = 0.0;
    block_.burn[l] = 0;
    block_.interpolate[l] = 0;
    block_.repeat[l] = 0;
    park_profile(l);
    for (int s = 0; s < lanes::kStages; ++s) {
      set_thrust(l, s, BurnThrust{{0.0, 0.0, 0.0}, 0.0, 0.0});
      block_.epoch[s][l] = 0.5;
    }
  }

  // The kernel interpolates in every lane; one without a profile of its own
  // reads the parked one.
  void park_profile(int l) {
    if (block_.profile[l] == kParkedProfile) return;
    block_.profile[l] = kParkedProfile;
    block_.points[l] = 4;
    for (int s = 0; s < lanes::kStages; ++s) block_.window_start[s][l] = 0;
  }

  // Gives parked lane l the next arcs until one needs integrating.
  void fill(int l) {
    while (lanes_[l].job < 0) {
      std::size_t place = 0;
      const ArcJob* job = jobs_.take(place);
      if (job == nullptr) return;
      start(l, *job, place);
    }
  }

  // The arc leaves the side-by-side path: the verification redoes it.
  void give_up(int l) {
    jobs_.done(lanes_[l].place, LaneOutcome{});
    park(l);
    fill(l);
  }

  void finish(int l) {
    Lane& lane = lanes_[l];
    LaneOutcome outcome;
    outcome.plain = true;
    outcome.integration.reached = true;
    for (int k = 0; k < 3; ++k) {
      outcome.integration.state[k] = block_.y0[k][l] * trajectory::kAU;
      outcome.integration.state[3 + k] = block_.y0[3 + k][l] * trajectory::kVU;
    }
    outcome.integration.state[6] = block_.y0[6][l];
    jobs_.done(lane.place, outcome);
    park(l);
    fill(l);
  }

  void start(int l, const ArcJob& j, std::size_t place) {
    Lane& lane = lanes_[l];
    const BurningArc& arc = *j.arc;
    lane.job = 0;
    lane.place = place;
    lane.walk.emplace(j, lane.table);
    lane.t = lane.walk->start_time();
    for (int k = 0; k < 3; ++k) {
      block_.y0[k][l] = arc.state_start.r[k] / trajectory::kAU;
      block_.y0[3 + k][l] = arc.state_start.v[k] / trajectory::kVU;
    }
    block_.y0[6][l] = arc.state_start.mass;
    advance(l);
  }

  // Moves the arc of lane l on to its next stretch that needs integrating (or
  // to its end), along the walk the one-at-a-time integration follows.
  void advance(int l) {
    Lane& lane = lanes_[l];
    for (;;) {
      const ArcWalk::Stretch s = lane.walk->next(lane.t);
      switch (s.kind) {
        case ArcWalk::Kind::kDone:
          finish(l);
          return;
        case ArcWalk::Kind::kFailed:
          give_up(l);  // Error003 or Error004
          return;
        case ArcWalk::Kind::kCoast:
        case ArcWalk::Kind::kBurn:
          if (s.new_table) new_table(lane);
          if (begin_stretch(l, s.kind == ArcWalk::Kind::kBurn, s.tout)) return;
          break;
      }
    }
  }

  // What the lane keeps of a burn table the walk has just filled.
  static void new_table(Lane& lane) {
    const double* p = lane.table.data();
    const int n = static_cast<int>(p[1]);
    lane.interval = 0;
    lane.points_per_tu = n > 1 ? 1.0 / (p[3] - p[2]) : 0.0;
    lane.have_last = false;
  }

  // RK::RKF78 from (t, y) to tout with iflag 1: true when there is something to
  // integrate (the lane then waits for f(t, y)); false when t and tout coincide,
  // and t has become tout.
  bool begin_stretch(int l, bool burning, double tout) {
    Lane& lane = lanes_[l];
    lane.burning = burning;
    lane.tout = tout;
    block_.burn[l] = burning ? kAllBits : 0;
    if (std::fabs(lane.t - tout) < kCoincidence) {
      lane.t = tout;
      return false;
    }
    lane.needs_row0 = true;
    lane.after_row0 = AfterRow0::kInitialStep;
    lane.ready = false;
    return true;
  }

  // ---- the thrust of a burning lane ----

  BurnThrust thrust_at(Lane& lane, double t) {
    return burn_thrust(t, lane.table.data(), lane.interval);
  }

  void set_thrust(int l, int row, const BurnThrust& b) {
    for (int i = 0; i < 3; ++i) block_.thrust[row][i][l] = b.c[i];
    block_.mass_flow[row][l] = b.mass_flow;
  }

  // Row 0's thrust at t: after an accepted step t is the epoch of its last
  // stage, whose thrust is still in row 12.
  void prepare_row0(int l) {
    Lane& lane = lanes_[l];
    if (!lane.burning) return;
    if (lane.have_last && lane.last_bits == std::bit_cast<std::uint64_t>(lane.t)) {
      for (int i = 0; i < 3; ++i) block_.thrust[0][i][l] = block_.thrust[lanes::kStages - 1][i][l];
      block_.mass_flow[0][l] = block_.mass_flow[lanes::kStages - 1][l];
    } else {
      set_thrust(l, 0, thrust_at(lane, lane.t));
    }
  }

  // The thrust of stages 1 to 12 at t0 + a_s * h: on a profile of four points
  // or more, each stage's window for the kernel to interpolate; on a shorter
  // one, the thrust itself.
  void prepare_stages(int l) {
    Lane& lane = lanes_[l];
    block_.interpolate[l] = 0;
    block_.repeat[l] = 0;
    if (!lane.burning || !(lane.table[1] >= 4.0)) park_profile(l);
    if (!lane.burning) return;
    const double* p = lane.table.data();
    double epochs[lanes::kStages];
    epochs[0] = lane.t;
    for (int s = 1; s < lanes::kStages; ++s) epochs[s] = lane.t + C::RKFa[s] * lane.h;
    lane.have_last = true;
    lane.last_bits = std::bit_cast<std::uint64_t>(epochs[lanes::kStages - 1]);
    if (!(p[1] >= 4.0)) {
      for (int s = 1; s < lanes::kStages; ++s) set_thrust(l, s, thrust_at(lane, epochs[s]));
      return;
    }
    block_.interpolate[l] = kAllBits;
    block_.profile[l] = p + 2;
    block_.points[l] = static_cast<int>(p[1]);
    const bool repeats = std::bit_cast<std::uint64_t>(epochs[7]) == std::bit_cast<std::uint64_t>(epochs[3]) &&
                         std::bit_cast<std::uint64_t>(epochs[11]) == std::bit_cast<std::uint64_t>(epochs[0]);
    block_.repeat[l] = repeats ? kAllBits : 0;
    all_repeat_ = all_repeat_ && repeats;
    const int n = static_cast<int>(p[1]);
    const double* const e = p + 2;
    if (repeats) {
      // never read, always in the table
      block_.window_start[7][l] = 0;
      block_.window_start[11][l] = 0;
    }
    const std::span<const int> stages = repeats ? std::span<const int>(kDistinctStages)
                                                : std::span<const int>(kAllStages);
    const bool ascending = n > 4 && p[4 * n + 2] == 1.0;
    if (!ascending) {
      for (const int s : stages) {
        block_.epoch[s][l] = epochs[s];
        int interval = 0;
        block_.window_start[s][l] = n > 4 ? burn_window::window_start_from(epochs[s], p, n, interval) : 0;
      }
      return;
    }
    // The search finds the scan's window from any start; the place the first
    // interval's length gives is mostly right at once, and then its window
    // needs no search.
    const double e0 = e[0];
    const double ppt = lane.points_per_tu;
    for (const int s : stages) {
      const double epoch = epochs[s];
      block_.epoch[s][l] = epoch;
      block_.window_start[s][l] =
          burn_window::window_start_on_ascending(epoch, p, n, guessed_interval((epoch - e0) * ppt, n));
    }
  }

  // ---- RK::RKF78, one lane at a time between the kernel's calls ----

  // f(t, y) for every lane that waits for it, and what follows it, until no
  // lane waits.
  void evaluate_rows0() {
    for (;;) {
      bool any = false;
      for (int l = 0; l < kLanes; ++l) {
        const bool due = lanes_[l].needs_row0;
        block_.write_k0[l] = due ? kAllBits : 0;
        if (due) {
          prepare_row0(l);
          any = true;
        }
      }
      if (!any) return;
      kernel_.evaluate(block_);
      for (int l = 0; l < kLanes; ++l) {
        Lane& lane = lanes_[l];
        if (!lane.needs_row0) continue;
        lane.needs_row0 = false;
        if (block_.not_finite[l] != 0.0 || block_.near_sun[l] != 0) {
          give_up(l);
          continue;
        }
        if (lane.after_row0 == AfterRow0::kInitialStep) {
          initial_step(l);
        } else {
          after_accepted_step(l);
        }
      }
    }
  }

  // RK::RKF78 after its first evaluation: the initial step size.
  void initial_step(int l) {
    Lane& lane = lanes_[l];
    lane.nfe = kStartEvaluations;
    const auto state = [this, l](int k) { return block_.y0[k][l]; };
    const auto row0 = [this, l](int k) { return block_.K[0][k][l]; };
    const auto tolerance = [](int k) { return kAbsErr[k]; };
    lane.h = RK::step_control::initial_step(lane.t, lane.tout, kDimension, kRelErr, tolerance, state, row0);
    if (one_euler_step(lane.t, lane.tout)) {
      give_up(l);  // the one Euler step
      return;
    }
    loop_top(l);
  }

  // RK::RKF78 at the head of its step loop.
  void loop_top(int l) {
    Lane& lane = lanes_[l];
    lane.output = look_ahead(lane.t, lane.tout, lane.h);
    if (evaluations_exhausted(lane.nfe, kMaxEvaluations)) {
      give_up(l);
      return;
    }
    lane.hmin = min_step(lane.t);
    lane.hfailed = false;
    lane.ready = true;
  }

  void attempt_steps() {
    all_repeat_ = true;
    for (int l = 0; l < kLanes; ++l) {
      if (!lanes_[l].ready) continue;
      block_.h[l] = lanes_[l].h;
      prepare_stages(l);
    }
    block_.all_repeat = all_repeat_ ? 1 : 0;
    kernel_.step(block_, ae_);
    for (int l = 0; l < kLanes; ++l) {
      if (lanes_[l].ready) after_attempt(l);
    }
  }

  // RK::RKF78 after a step attempt: accepted, or shrunk and tried again.
  void after_attempt(int l) {
    Lane& lane = lanes_[l];
    if (block_.not_finite[l] != 0.0 || block_.near_sun[l] != 0) {
      give_up(l);
      return;
    }
    lane.nfe += kAttemptEvaluations;
    // A quotient that is not a number would make the estimate not a number and
    // end the one-state integration; the lane leaves that to it.
    double eeoet = 0.0;
    if (!largest_quotient_of_numbers(kDimension, [this, l](int k) { return block_.quotient[k][l]; }, eeoet)) {
      give_up(l);
      return;
    }
    const double esttol = error_estimate(eeoet, lane.h, error_scale(kRelErr));
    lane.esttol = esttol;
    if (accepted(esttol)) {
      lane.t = lane.t + lane.h;
      for (int k = 0; k < kDimension; ++k) block_.y0[k][l] = block_.ynew[k][l];
      lane.ready = false;
      // f(t, y) at the new t was made with the step when t is the epoch of
      // stage 12 (a coast does not depend on t).
      if (lane.burning && lane.last_bits != std::bit_cast<std::uint64_t>(lane.t)) {
        lane.needs_row0 = true;
        lane.after_row0 = AfterRow0::kAcceptedStep;
        return;
      }
      if (block_.next_not_finite[l] != 0.0 || block_.next_near_sun[l] != 0) {
        give_up(l);
        return;
      }
      for (int k = 0; k < kDimension; ++k) block_.K[0][k][l] = block_.next_row0[k][l];
      if (lane.burning) {
        for (int i = 0; i < 3; ++i) block_.thrust[0][i][l] = block_.thrust[lanes::kStages - 1][i][l];
        block_.mass_flow[0][l] = block_.mass_flow[lanes::kStages - 1][l];
      }
      after_accepted_step(l);
      return;
    }
    if (!shrink(lane.h, esttol, lane.hmin)) {
      give_up(l);
      return;
    }
    lane.hfailed = true;
    lane.output = false;
  }

  // RK::RKF78 after the evaluation at the accepted step's end.
  void after_accepted_step(int l) {
    Lane& lane = lanes_[l];
    lane.h = next_step(lane.h, lane.esttol, lane.hmin, lane.hfailed);
    if (lane.output) {
      lane.t = lane.tout;
      advance(l);
      return;
    }
    lane.nfe += kStepEvaluations;
    loop_top(l);
  }

  LaneJobs& jobs_;
  const LaneKernel& kernel_;
  const double ae_;
  bool all_repeat_ = true;  // see LaneBlock::all_repeat
  Lane lanes_[kLanes];
  LaneBlock block_{};
};

}  // namespace

void integrate_lanes(LaneJobs& jobs, const LaneKernel& kernel) { SideBySide(jobs, kernel).run(); }

namespace {

// The jobs of a list, taken in order by any number of blocks.
class ListJobs final : public LaneJobs {
 public:
  ListJobs(std::span<const ArcJob> jobs, std::vector<LaneOutcome>& outcomes) : jobs_(jobs), outcomes_(outcomes) {}
  const ArcJob* take(std::size_t& place) override {
    place = next_.fetch_add(1, std::memory_order_relaxed);
    return place < jobs_.size() ? &jobs_[place] : nullptr;
  }
  void done(std::size_t place, const LaneOutcome& outcome) override { outcomes_[place] = outcome; }
  void stop() { next_.store(jobs_.size(), std::memory_order_relaxed); }

 private:
  std::span<const ArcJob> jobs_;
  std::vector<LaneOutcome>& outcomes_;
  std::atomic<std::size_t> next_{0};
};

}  // namespace

std::vector<LaneOutcome> integrate_side_by_side(std::span<const ArcJob> jobs, const LaneKernel& kernel, int threads,
                                                WorkerPool* pool) {
  std::vector<LaneOutcome> outcomes(jobs.size());
  ListJobs list(jobs, outcomes);
  if (threads <= 1) {
    integrate_lanes(list, kernel);
    return outcomes;
  }
  if (pool == nullptr || !pool->start(threads - 1, [&list, &kernel] { integrate_lanes(list, kernel); })) {
    integrate_lanes(list, kernel);
    return outcomes;
  }
  try {
    integrate_lanes(list, kernel);
  } catch (...) {
    list.stop();
    try {
      pool->wait();
    } catch (...) {
    }
    throw;
  }
  pool->wait();
  return outcomes;
}

int side_by_side_threads(std::size_t arcs, int limit) { return parallel::threads_for(arcs, kMinArcsPerThread, limit); }

const LaneKernel& verification_kernel() {
  static const LaneKernel& kernel = lanes::avx_kernel() != nullptr ? *lanes::avx_kernel() : lanes::portable_kernel();
  return kernel;
}

}  // namespace vestra::trajectory
