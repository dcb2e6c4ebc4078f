#pragma once
// The data of four integrations stepped side by side: one RKF7(8) step attempt
// (or one derivative evaluation) for four independent states at once, each lane
// computed with the operations, in the order, of the one-state integrator and
// dynamics, so that every lane holds the bits the one-state path gives.
//
// Layout: structure of arrays, lane index last, 32-byte aligned, so that one
// component of the four lanes is one vector of four doubles.

#include <cstdint>

#include "trajectory/constants.hpp"

namespace vestra::trajectory::lanes {

inline constexpr int kLanes = 4;
inline constexpr int kDimension = trajectory::kDimension;  // position (AU), velocity (VU), mass (kg)
inline constexpr int kStages = 13;

struct alignas(32) LaneBlock {
  // Input of a step attempt: the state at t0, the step, and row 0 of K, f(t0, y0).
  double y0[kDimension][kLanes];
  double h[kLanes];
  // Stage rows, K[s][component][lane].
  double K[kStages][kDimension][kLanes];
  // The clipped thrust (N) and mass flow (kg/TU) of each stage's epoch; lanes
  // that coast ignore them. Interpolating lanes receive rows 1 to 12 from the
  // step attempt.
  double thrust[kStages][3][kLanes];
  double mass_flow[kStages][kLanes];
  // All bits set in a lane whose stage thrust (rows 1 to 12) the step attempt
  // interpolates from the four-point windows below; in other lanes thrust and
  // mass_flow are taken as given.
  std::uint64_t interpolate[kLanes];
  // All bits set in an interpolating lane where stage 7's epoch is stage 3's
  // and stage 11's is row 0's (the same expressions give the same bits): those
  // stages take the thrust of rows 3 and 0. Nonzero all_repeat: every
  // interpolating lane does, and windows 7 and 11 need not be filled.
  std::uint64_t repeat[kLanes];
  int all_repeat;
  double epoch[kStages][kLanes];  // TU, the stage's epoch
  // Each lane's profile: its epochs (TU) followed by its thrust x, y and z
  // components (N), `points` values each, as in the burn's parameter array;
  // and per stage the first profile index of the four-point window.
  const double* profile[kLanes];
  int points[kLanes];
  int window_start[kStages][kLanes];
  // All bits set in a lane that burns, zero in a lane that coasts.
  std::uint64_t burn[kLanes];
  // All bits set in a lane whose row 0 the evaluation writes (lane_evaluate).
  std::uint64_t write_k0[kLanes];

  // Output of a step attempt: the order-8 solution at t0 + h and, per component,
  // the error quotient |41/840 (K0 + K10 - K11 - K12)| / ((|ynew| + |y0|) + ae).
  double ynew[kDimension][kLanes];
  double quotient[kDimension][kLanes];
  // Nonzero in a lane where a derivative was not finite (the sum of x - x over
  // every value written), or where the ship came closer to the Sun than
  // 0.3 AU; such a lane's results are not the one-state path's and must be
  // redone by it. Cleared by each call, for the rows the call writes.
  double not_finite[kLanes];
  std::uint64_t near_sun[kLanes];

  // Also from a step attempt, ahead of the step control: f at the step's end,
  // (t0 + h, ynew) with the thrust of row 12 (whose epoch is t0 + h), which
  // becomes row 0 of the next step when the step is accepted; and its flags.
  double next_row0[kDimension][kLanes];
  double next_not_finite[kLanes];
  std::uint64_t next_near_sun[kLanes];
};

// The kernel of one instruction set.
struct LaneKernel {
  // Row 0 of K, f(t0, y0) with the thrust of row 0, for the lanes in write_k0.
  void (*evaluate)(LaneBlock& block);
  // Rows 1 to 12 of K, ynew, quotient and next_row0 for all four lanes, with
  // the error weight ae (see RK::RKF78).
  void (*step)(LaneBlock& block, double ae);
};

// The portable kernel (two-double SSE2 operations) and, where the processor has
// them, one built for four-double AVX operations; both give the same bits.
const LaneKernel& portable_kernel();
const LaneKernel* avx_kernel();  // nullptr when the processor lacks AVX

}  // namespace vestra::trajectory::lanes
