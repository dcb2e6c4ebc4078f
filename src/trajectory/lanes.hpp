#pragma once
// The re-integration of many arcs, four at a time side by side.
//
// Every arc starts again from the state of its preceding event, so arcs are
// independent: four of them are integrated in the four lanes of one kernel
// (lane_block.hpp), each lane with the step control of RK::RKF78 and the
// dynamics of the one-at-a-time path, operation for operation. A lane that
// meets anything but the plain course of an integration (a value that is not
// finite, the Sun closer than 0.3 AU, a step that fails, the evaluation limit, a
// burn that starts too early or ends too late) gives its arc up; the
// verification then integrates that arc one at a time, which finds what went
// wrong. So the side-by-side path gives the states the one-at-a-time path
// gives, and leaves every finding to it.

#include <cstddef>
#include <span>
#include <vector>

#include "parallel/worker_pool.hpp"
#include "trajectory/arc.hpp"
#include "trajectory/lane_block.hpp"

namespace vestra::trajectory {

// How the side-by-side integration of one arc ended.
struct LaneOutcome {
  bool plain = false;          // integrated to its end without leaving the plain course
  ArcIntegration integration;  // when plain: the state integrate_job gives
};

// Where blocks of four lanes take the arcs they integrate and leave their
// outcomes; blocks on several threads at once may share one.
class LaneJobs {
 public:
  // The next arc to integrate and its place, or nullptr when there is none
  // (then or from now on).
  virtual const ArcJob* take(std::size_t& place) = 0;
  // The outcome of the arc taken at place.
  virtual void done(std::size_t place, const LaneOutcome& outcome) = 0;

 protected:
  ~LaneJobs() = default;
};

// One block of four lanes on the calling thread integrates the arcs of jobs
// until there is none left.
void integrate_lanes(LaneJobs& jobs, const lanes::LaneKernel& kernel);

// Integrates every job side by side with the given kernel; the outcomes are in
// the order of the jobs. With threads > 1 that many blocks of four lanes run
// at the same time, the calling thread's and others of the worker pool given
// (parallel/worker_pool.hpp), and take the next job as a lane becomes free. An
// arc's outcome does not depend on its lane, block or thread, so it is the
// same with any number of threads; without a pool, or with a pool busy with
// other work, the calling thread does it all.
using parallel::WorkerPool;
std::vector<LaneOutcome> integrate_side_by_side(std::span<const ArcJob> jobs, const lanes::LaneKernel& kernel,
                                                int threads = 1, WorkerPool* pool = nullptr);

// The threads a re-integration of `arcs` arcs uses when it may use `limit`
// (0: one per processor the process may run on, at most kMaxThreads): none
// beyond one per kMinArcsPerThread arcs.
using parallel::kMaxThreads;
inline constexpr std::size_t kMinArcsPerThread = 4;
int side_by_side_threads(std::size_t arcs, int limit);

// The kernel the verification uses: the AVX one where the processor has AVX,
// the portable one elsewhere.
const lanes::LaneKernel& verification_kernel();

}  // namespace vestra::trajectory
