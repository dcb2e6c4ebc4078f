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
// verification then integrates that arc one at a time, which prints the
// message. So the side-by-side path gives the states the one-at-a-time path
// gives, and leaves every message to it.

#include <span>
#include <vector>

#include "model/records.hpp"
#include "trajectory/lane_block.hpp"
#include "trajectory/reintegration.hpp"

namespace vestra {

// One arc and its burn split (from Test_LowThrustData).
struct ArcJob {
  const BurningArc* arc = nullptr;
  int num_burns = 0;
  std::vector<int> first_lines;
  std::vector<int> last_lines;
};

// How the side-by-side integration of one arc ended.
struct LaneOutcome {
  bool plain = false;          // integrated to its end without leaving the plain course
  ArcIntegration integration;  // when plain: the state integrate_burns gives
};

// Integrates every job side by side with the given kernel; the outcomes are in
// the order of the jobs.
std::vector<LaneOutcome> integrate_side_by_side(std::span<const ArcJob> jobs, const lanes::LaneKernel& kernel);

// The kernel the verification uses: the AVX one where the processor has AVX,
// the portable one elsewhere.
const lanes::LaneKernel& verification_kernel();

// verify_ship_arcs over the ships in order, with the arcs integrated side by
// side: the same messages, in the same order, and the same ends.
bool verify_arcs_side_by_side(std::span<const ShipClass> ships);

}  // namespace vestra
