#include "trajectory/reintegration.hpp"

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "numeric/rkf78.hpp"
#include "parallel/worker_pool.hpp"
#include "trajectory/constants.hpp"
#include "trajectory/dynamics.hpp"
#include "trajectory/lanes.hpp"
#include "trajectory/thrust_arc.hpp"

namespace vestra::trajectory {

const ArcDynamics kFastDynamics{&coast_dy, &LowThrustDyFast, StageSums::kFast};
const ArcDynamics kLiteralDynamics{&coast_dy, &burn_dy_literal, StageSums::kLiteral};

namespace {

using msg::Id;
using trajectory::kAbsErr;
using trajectory::kDimension;
using trajectory::kMaxEvaluations;
using trajectory::kRelErr;
inline constexpr int kWorkSize = 14 * kDimension;  // 13 stage rows and one scratch row

inline constexpr double kPositionLimit = 1000.0;  // km
inline constexpr double kVelocityLimit = 0.001;   // km/s
inline constexpr double kMassLimit = 0.001;       // kg
inline constexpr double kMetresPerKilometre = 1000.0;

// The integrator's tolerances and work array, kept for one record.
class Stretches {
 public:
  Stretches(StageSums sums, const StepObserver* observer) : sums_(sums), observer_(observer) {
    for (int k = 0; k < kDimension; ++k) abserr_[k] = kAbsErr[k];
  }

  // Integrates x from t to tout; true when the integration reached tout.
  bool integrate(RK::DerivFn f, double* x, const double* p, double& t, double tout) {
    int iflag = 1;
    rkf78(sums_, f, x, p, t, tout, kDimension, kRelErr, abserr_, iflag, work_, kMaxEvaluations, nullptr, observer_);
    return iflag == 2;
  }

 private:
  StageSums sums_;
  const StepObserver* observer_;
  double abserr_[kDimension];
  double work_[kWorkSize];
};

// One burn parameter array per thread, reused by every burn of every record.
std::vector<double>& burn_table() {
  thread_local std::vector<double> buffer;
  return buffer;
}

Finding sun_distance_finding(const SunDistanceViolation& v) {
  Finding f = Recorder::bounded(Id::Error101, v.first_line, v.distance, trajectory::kMinSunDistance, Unit::kAU,
                                Bound::kAtLeast, false);
  f.line2 = v.second_line;
  return f;
}

// With the integrated and the written values of the n components compared.
Finding state_error(Id id, long long line, double measured, double limit, Unit unit, double printed,
                    const double* integrated, const double* written, int n) {
  Finding f = Recorder::bounded(id, line, measured, limit, unit, Bound::kAtMost, measured <= limit);
  f.printed = printed;
  f.components = n;
  for (int k = 0; k < n; ++k) {
    f.integrated[k] = integrated[k];
    f.written[k] = written[k];
  }
  return f;
}

}  // namespace

ArcIntegration integrate_job(const ArcJob& job, const ArcDynamics& dynamics, const StepObserver* observer) {
  using trajectory::kAU;
  using trajectory::kVU;
  const BurningArc& arc = *job.arc;
  Stretches stretches(dynamics.sums, observer);
  ArcIntegration result;
  ArcWalk walk(job, burn_table());

  double t = walk.start_time();
  double x[kDimension];
  for (int k = 0; k < 3; ++k) {
    x[k] = arc.state_start.r[k] / kAU;
    x[3 + k] = arc.state_start.v[k] / kVU;
  }
  x[6] = arc.state_start.mass;

  try {
    for (;;) {
      const ArcWalk::Stretch s = walk.next(t);
      if (s.kind == ArcWalk::Kind::kDone) break;
      if (s.kind == ArcWalk::Kind::kFailed) {
        result.failure = s.failure;
        break;
      }
      const RK::DerivFn f = s.kind == ArcWalk::Kind::kBurn ? dynamics.burn : dynamics.coast;
      if (!stretches.integrate(f, x, s.p, t, s.tout)) {
        result.reached = false;
        break;
      }
    }
  } catch (const SunDistanceViolation& v) {
    result.failure = sun_distance_finding(v);
  }

  for (int k = 0; k < 3; ++k) {
    result.state[k] = x[k] * kAU;
    result.state[3 + k] = x[3 + k] * kVU;
  }
  result.state[6] = x[6];
  return result;
}

ArcIntegration integrate_burns(const BurningArc& arc, int num_burns, const std::vector<int>& burn_first_lines,
                               const std::vector<int>& burn_last_lines, const ArcDynamics& dynamics) {
  ArcJob job;
  job.arc = &arc;
  job.num_burns = num_burns;
  job.first_lines = burn_first_lines;
  job.last_lines = burn_last_lines;
  return integrate_job(job, dynamics);
}

bool judge_state(const double* a, const double* b, long long line, Recorder& recorder) {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = a[k] - b[k];
    sum += d * d;
  }
  const double dr = std::sqrt(sum);
  if (!recorder.record(state_error(Id::Error201, line, dr, kPositionLimit, Unit::kKm, dr, a, b, 3))) return false;

  sum = 0.0;
  for (int k = 3; k < 6; ++k) {
    const double d = a[k] - b[k];
    sum += d * d;
  }
  const double dv = std::sqrt(sum);
  if (!recorder.record(
          state_error(Id::Error202, line, dv, kVelocityLimit, Unit::kKmPerS, dv * kMetresPerKilometre, a + 3, b + 3,
                      3))) {
    return false;
  }

  const double dm = std::fabs(a[6] - b[6]);
  return recorder.record(state_error(Id::Error203, line, dm, kMassLimit, Unit::kKg, dm, a + 6, b + 6, 1));
}

bool compare_arc(const BurningArc& arc, const ArcIntegration& integrated, Recorder& recorder) {
  if (integrated.failure) return recorder.record(*integrated.failure);
  const StateStruct& end = arc.state_end;
  const long long line = static_cast<long long>(end.line) + 1;
  if (!integrated.reached) return recorder.fail(Id::Error204, line);
  const double target[kDimension] = {end.r[0], end.r[1], end.r[2], end.v[0], end.v[1], end.v[2], end.mass};
  return judge_state(integrated.state, target, line, recorder);
}

namespace {

// Of an arc waiting to be judged in its order: its ship, and either the
// largest thrust magnitude tested (its thrust lines passed: it waits for its
// integration) or why it is not integrated (every violation: the arcs that
// are integrated stay together in the batch, whatever lies between them).
struct Pending {
  enum class Kind { kIntegrate, kThrustFailed, kOutOfOrder };
  int ship = 0;
  Kind kind = Kind::kIntegrate;
  const BurningArc* arc = nullptr;
  Finding largest;
  ThrustLineFailures thrust;  // kThrustFailed
};

// Arcs integrated side by side per batch: the first batches are small, so
// that a failure among the first arcs is found about as soon as it would be
// one arc at a time; later ones are large enough to keep the lanes busy and
// small enough that their burn splits take little memory.
constexpr std::size_t kFirstBatchArcs = 16;
constexpr std::size_t kBatchArcs = 1024;
// Arcs waiting at most, integrated or not, before the batch is judged.
constexpr std::size_t kMaxPendingArcs = 4 * kBatchArcs;

// Every arc of the ships, for helper threads that check its thrust lines and
// integrate it side by side (LaneJobs) while the verification judges the arcs
// in order, each as soon as it is ready.
class StreamedArcs final : public LaneJobs {
 public:
  struct Item {
    int ship = 0;
    ArcJob job;
    ThrustLineFailures thrust;  // when any failed, it is not integrated
    bool out_of_order = false;  // every violation: its events are out of time order, not integrated
    Finding largest;
    LaneOutcome outcome;
    std::atomic<bool> ready{false};
  };

  StreamedArcs(std::span<const ShipClass> ships, std::size_t arcs, bool every_violation)
      : items_(arcs), every_violation_(every_violation) {
    std::size_t k = 0;
    for (const ShipClass& ship : ships) {
      for (const BurningArc& arc : ship.arcs) {
        items_[k].ship = ship.id;
        items_[k].job.arc = &arc;
        ++k;
      }
    }
  }

  const ArcJob* take(std::size_t& place) override {
    for (;;) {
      if (stop_.load(std::memory_order_relaxed)) return nullptr;
      place = next_.fetch_add(1, std::memory_order_relaxed);
      if (place >= items_.size()) return nullptr;
      Item& item = items_[place];
      ArcJob& job = item.job;
      thrust_line_failures(*job.arc, every_violation_, job.num_burns, job.first_lines, job.last_lines, item.thrust,
                           &item.largest);
      item.out_of_order = every_violation_ && !events_in_time_order(*job.arc);
      if (!item.thrust.failed() && !item.out_of_order) return &job;
      publish(item);
    }
  }

  void done(std::size_t place, const LaneOutcome& outcome) override {
    items_[place].outcome = outcome;
    publish(items_[place]);
  }

  std::size_t size() const { return items_.size(); }

  // Arc k once it is ready, or nullptr when a helper failed.
  Item* wait(std::size_t k) {
    Item& item = items_[k];
    // Arcs are mostly ready one soon after the other: look a while before
    // sleeping.
    parallel::spin_until([&item, this] {
      return item.ready.load(std::memory_order_acquire) || failed_.load(std::memory_order_acquire);
    });
    for (;;) {
      if (item.ready.load(std::memory_order_acquire)) return &item;
      const std::uint32_t seen = progress_.load(std::memory_order_acquire);
      if (item.ready.load(std::memory_order_acquire)) return &item;
      if (failed_.load(std::memory_order_acquire)) return nullptr;
      progress_.wait(seen, std::memory_order_acquire);
    }
  }

  // No arc is taken from now on.
  void stop() { stop_.store(true, std::memory_order_relaxed); }

  // A helper ends with an exception: the verification stops waiting.
  void fail() {
    stop();
    failed_.store(true, std::memory_order_release);
    progress_.fetch_add(1, std::memory_order_release);
    progress_.notify_all();
  }

 private:
  void publish(Item& item) {
    item.ready.store(true, std::memory_order_release);
    progress_.fetch_add(1, std::memory_order_release);
    progress_.notify_all();
  }

  std::vector<Item> items_;
  const bool every_violation_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::atomic<bool> failed_{false};
  std::atomic<std::uint32_t> progress_{0};
};

class Reintegration {
 public:
  Reintegration(const ReintegrationOptions& options, Recorder& recorder)
      : options_(options),
        recorder_(recorder),
        side_by_side_(options.side_by_side && options.dynamics == &kFastDynamics),
        every_violation_(recorder.every_violation()) {}

  bool run(std::span<const ShipClass> ships) {
    std::size_t arcs = 0;
    for (const ShipClass& ship : ships) arcs += ship.arcs.size();
    const int threads = side_by_side_ ? side_by_side_threads(arcs, options_.threads) : 1;
    if (threads > 1) {
      if (WorkerPool* pool = options_.pool) {
        StreamedArcs stream(ships, arcs, every_violation_);
        const lanes::LaneKernel& kernel = verification_kernel();
        const auto work = [&stream, &kernel] {
          try {
            integrate_lanes(stream, kernel);
          } catch (...) {
            stream.fail();
            throw;
          }
        };
        if (pool->start(threads, work)) {
          const bool go_on = judge_streamed(stream, *pool);
          list_arcs_left_out();
          return go_on;
        }
      }
    }
    for (const ShipClass& ship : ships) {
      for (const BurningArc& arc : ship.arcs) {
        ArcJob job;
        job.arc = &arc;
        Pending pending;
        pending.ship = ship.id;
        thrust_line_failures(arc, every_violation_, job.num_burns, job.first_lines, job.last_lines, thrust_,
                             &pending.largest);
        pending.arc = &arc;
        if (thrust_.failed() && !every_violation_) {
          // The first failure: every earlier arc is judged first.
          if (!flush()) return false;
          if (!record_thrust_failures(ship.id, arc, thrust_)) return false;
          continue;
        }
        if (thrust_.failed()) {
          pending.kind = Pending::Kind::kThrustFailed;
          pending.thrust = thrust_;
        } else if (every_violation_ && !events_in_time_order(arc)) {
          pending.kind = Pending::Kind::kOutOfOrder;
        } else {
          jobs_.push_back(std::move(job));
        }
        pending_.push_back(std::move(pending));
        if (jobs_.size() >= batch_arcs_ || pending_.size() >= kMaxPendingArcs) {
          if (!flush()) return false;
          batch_arcs_ = batch_arcs_ < kBatchArcs ? 2 * batch_arcs_ : kBatchArcs;
        }
      }
    }
    const bool go_on = flush();
    recorder_.set_ship(0);
    list_arcs_left_out();
    return go_on;
  }

 private:
  // The arcs checked and integrated by the pool's threads and judged here in
  // their order as each is ready: the findings of run() one arc after the
  // other. A finding that stops the recorder stops the threads at the next
  // arc they would take.
  bool judge_streamed(StreamedArcs& stream, WorkerPool& pool) {
    // However the judging ends, the threads are stopped and waited for
    // before the arcs they work on go away.
    struct Finish {
      StreamedArcs& stream;
      WorkerPool& pool;
      bool waited = false;
      void now() {
        stream.stop();
        waited = true;
        pool.wait();
      }
      ~Finish() {
        if (waited) return;
        stream.stop();
        try {
          pool.wait();
        } catch (...) {
        }
      }
    } finish{stream, pool};
    bool go_on = true;
    for (std::size_t k = 0; k < stream.size() && go_on; ++k) {
      StreamedArcs::Item* item = stream.wait(k);
      if (item == nullptr) break;  // wait() rethrows the thread's exception
      recorder_.set_ship(item->ship);
      if (item->thrust.failed()) {
        go_on = record_thrust_failures(item->ship, *item->job.arc, item->thrust);
        continue;
      }
      // Its thrust lines passed, whether it is integrated or not.
      if (recorder_.keeps_passing() && item->largest.line != 0) recorder_.record(item->largest);
      if (item->out_of_order) {
        skip_out_of_order(item->ship, *item->job.arc);
        continue;
      }
      const ArcIntegration integrated =
          item->outcome.plain ? item->outcome.integration : integrate_job(item->job, *options_.dynamics);
      go_on = judge(item->ship, *item->job.arc, integrated);
    }
    finish.now();  // rethrows what a thread threw
    if (go_on) recorder_.set_ship(0);
    return go_on;
  }

  // Integrates and judges the arcs waiting, in order.
  bool flush() {
    if (pending_.empty()) return true;
    std::vector<LaneOutcome> outcomes;
    if (side_by_side_ && !jobs_.empty()) {
      const int threads = side_by_side_threads(jobs_.size(), options_.threads);
      outcomes = integrate_side_by_side(jobs_, verification_kernel(), threads, options_.pool);
    }
    bool go_on = true;
    std::size_t i = 0;  // the next job
    for (std::size_t k = 0; k < pending_.size() && go_on; ++k) {
      const Pending& p = pending_[k];
      if (p.kind == Pending::Kind::kThrustFailed) {
        go_on = record_thrust_failures(p.ship, *p.arc, p.thrust);
        continue;
      }
      recorder_.set_ship(p.ship);
      // Its thrust lines passed, whether it is integrated or not.
      if (recorder_.keeps_passing() && p.largest.line != 0) recorder_.record(p.largest);
      if (p.kind == Pending::Kind::kOutOfOrder) {
        skip_out_of_order(p.ship, *p.arc);
        continue;
      }
      const ArcJob& job = jobs_[i];
      // A lane that left the plain course is integrated again one at a time,
      // which finds what made it leave.
      const ArcIntegration integrated = side_by_side_ && outcomes[i].plain
                                            ? outcomes[i].integration
                                            : integrate_job(job, *options_.dynamics);
      go_on = judge(p.ship, *job.arc, integrated);
      ++i;
    }
    jobs_.clear();
    pending_.clear();
    return go_on;
  }

  // ---- every violation: what an arc's failures leave unchecked ----

  // The arc's thrust-line failures, in order, and what they leave unchecked.
  // The texts name lines by their marks: 0 and 1 the arc's events, 2 and on
  // the lines given to skip_arc.
  bool record_thrust_failures(int ship, const BurningArc& arc, const ThrustLineFailures& thrust) {
    recorder_.set_ship(ship);
    for (const Finding& f : thrust.failures) {
      if (!recorder_.record(f)) return false;
    }
    if (thrust.burns_lost_at && thrust.lines_unsplit_first != 0) {
      const Finding& lost = *thrust.burns_lost_at;
      skip_arc(ship, arc,
               "where the burns of thrust lines " + skipped_line(2) + " to " + skipped_line(3) +
                   " open and close (ErrorA03 to ErrorA08)",
               "not known after " + failure_name(lost, 4) +
                   "; each of those lines but the last was still checked against the 0.6 N limit (Error401)",
               {thrust.lines_unsplit_first, thrust.lines_unsplit_last, lost.line, lost.line2});
    }
    skip_arc(ship, arc, whole_integration(), "its thrust lines failed their checks");
    return true;
  }

  void skip_out_of_order(int ship, const BurningArc& arc) {
    skip_arc(ship, arc, whole_integration(),
             "its events are out of time order: line " + skipped_line(1) + " is not later than line " +
                 skipped_line(0) + " (Error005)");
  }

  // The comparison of an integrated arc, and in every-violation mode what an
  // integration that stopped early leaves unchecked.
  bool judge(int ship, const BurningArc& arc, const ArcIntegration& integrated) {
    const bool go_on = compare_arc(arc, integrated, recorder_);
    if (!every_violation_) return go_on;
    const std::string end = skipped_line(1);
    if (integrated.failure) {
      skip_arc(ship, arc, "the rest of its re-integration and its comparison with line " + end +
                              " (Error204, Error201 to Error203)",
               "the integration stopped at " + failure_name(*integrated.failure, 2),
               {integrated.failure->line, integrated.failure->line2});
    } else if (!integrated.reached) {
      skip_arc(ship, arc, "its comparison with line " + end + " (Error201 to Error203)",
               "the integration did not reach line " + end + " (Error204)");
    }
    return go_on;
  }

  static std::string whole_integration() {
    return "its re-integration and its comparison with line " + skipped_line(1) +
           " (Error101, Error003, Error004, Error204, Error201 to Error203)";
  }

  // A finding of an arc's lines, its lines the marks first and first + 1.
  static std::string failure_name(const Finding& f, std::size_t first) {
    std::string s(f.code());
    s += f.line2 != 0 ? " between line " + skipped_line(first) + " and line " + skipped_line(first + 1)
                      : " on line " + skipped_line(first);
    return s;
  }

  // Skipped: what of ship's arc did not run, and why. Past kListedArcs arcs
  // they are counted, and listed as one at the end.
  void skip_arc(int ship, const BurningArc& arc, const std::string& what, const std::string& why,
                std::initializer_list<long long> more_lines = {}) {
    if (arcs_listed_ >= kListedArcs) {
      ++arcs_left_out_;
      return;
    }
    ++arcs_listed_;
    std::vector<long long> lines{arc.state_start.line + 1, arc.state_end.line + 1};
    lines.insert(lines.end(), more_lines.begin(), more_lines.end());
    recorder_.skip(ship, std::move(lines),
                   "ship " + skipped_ship() + ", arc from line " + skipped_line(0) + " to line " + skipped_line(1) +
                       ": " + what,
                   why);
  }

  void list_arcs_left_out() {
    if (arcs_left_out_ == 0) return;
    recorder_.skip(std::to_string(arcs_left_out_) + " more checks of arcs that did not run, as those listed above",
                   "only the first " + std::to_string(kListedArcs) + " are listed one by one");
    arcs_left_out_ = 0;
  }

  static constexpr std::size_t kListedArcs = 1000;

  const ReintegrationOptions& options_;
  Recorder& recorder_;
  const bool side_by_side_;
  const bool every_violation_;
  ThrustLineFailures thrust_;
  std::size_t arcs_listed_ = 0;
  std::size_t arcs_left_out_ = 0;
  std::size_t batch_arcs_ = kFirstBatchArcs;
  std::vector<ArcJob> jobs_;
  std::vector<Pending> pending_;
};

}  // namespace

bool reintegrate(std::span<const ShipClass> ships, const ReintegrationOptions& options, Recorder& recorder) {
  return Reintegration(options, recorder).run(ships);
}

bool integrate_arc(const BurningArc& arc, double out[7]) {
  ArcJob job;
  job.arc = &arc;
  if (thrust_line_failure(arc, job.num_burns, job.first_lines, job.last_lines)) return false;
  const ArcIntegration integrated = integrate_job(job, kFastDynamics);
  for (int k = 0; k < kDimension; ++k) out[k] = integrated.state[k];
  return integrated.reached && !integrated.failure;
}

}  // namespace vestra::trajectory
