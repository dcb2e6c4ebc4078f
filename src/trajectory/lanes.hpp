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

#include <span>
#include <vector>

#include "trajectory/arc.hpp"
#include "trajectory/lane_block.hpp"

namespace vestra::trajectory {

// How the side-by-side integration of one arc ended.
struct LaneOutcome {
  bool plain = false;          // integrated to its end without leaving the plain course
  ArcIntegration integration;  // when plain: the state integrate_job gives
};

// Integrates every job side by side with the given kernel; the outcomes are in
// the order of the jobs.
std::vector<LaneOutcome> integrate_side_by_side(std::span<const ArcJob> jobs, const lanes::LaneKernel& kernel);

// The kernel the verification uses: the AVX one where the processor has AVX,
// the portable one elsewhere.
const lanes::LaneKernel& verification_kernel();

}  // namespace vestra::trajectory
