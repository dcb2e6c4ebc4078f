// The side-by-side kernel for the baseline instruction set (two-double SSE2
// operations), and the choice of the kernel a run uses.
#include "trajectory/lane_kernel.hpp"

namespace vestra::trajectory::lanes {

#if VESTRA_LANE_KERNEL_AVX
extern const LaneKernel kAvxLaneKernel;  // lane_kernel_avx.cpp, built for AVX
#endif

namespace {
void evaluate_portable(LaneBlock& block) { evaluate_row0(block); }
void step_portable(LaneBlock& block, double ae) { step_attempt(block, ae); }
constinit const LaneKernel kPortableLaneKernel{&evaluate_portable, &step_portable};
}  // namespace

const LaneKernel& portable_kernel() { return kPortableLaneKernel; }

const LaneKernel* avx_kernel() {
#if VESTRA_LANE_KERNEL_AVX
  if (__builtin_cpu_supports("avx")) return &kAvxLaneKernel;
#endif
  return nullptr;
}

namespace {

// Per derivative: r's square root, three chains of three quotients for the
// gravity and, where the thrust is formed, of two for it. Per interpolated
// stage: the twelve Lagrange quotients, the thrust's square root and the mass
// flow's two quotients. Per step: rows 1 to 12, the error's seven quotients
// and f at the step's end.
constexpr double kGravityDivisions = 9.0;
constexpr double kThrustDivisions = 6.0;
constexpr double kWindowDivisions = 14.0;
constexpr double kErrorDivisions = 7.0;

bool set(std::uint64_t mask) { return mask != 0; }

// The cost of `derivatives` derivatives and `windows` interpolated stages for
// `lanes` lanes, `burning` of which form the thrust; per vector of four.
KernelWork work(double lanes, double burning, double derivatives, double windows, double errors) {
  KernelWork w;
  w.divisions = (derivatives * (lanes * kGravityDivisions + burning * kThrustDivisions) + windows * kWindowDivisions +
                 errors * kErrorDivisions * lanes) /
                4.0;
  w.square_roots = (derivatives * lanes + windows) / 4.0;
  return w;
}

}  // namespace

KernelCost step_cost(const LaneBlock& b) {
  KernelCost cost;
  cost.issued = work(kLanes, kLanes, 13.0, kLanes * (b.all_repeat != 0 ? 10.0 : 12.0), 1.0);
  for (int l = 0; l < kLanes; ++l) {
    if (b.h[l] == 0.0) continue;
    const double windows = set(b.interpolate[l]) ? (set(b.repeat[l]) ? 10.0 : 12.0) : 0.0;
    cost.needed += work(1.0, set(b.burn[l]) ? 1.0 : 0.0, 13.0, windows, 1.0);
  }
  return cost;
}

KernelCost evaluate_cost(const LaneBlock& b) {
  KernelCost cost;
  cost.issued = work(kLanes, kLanes, 1.0, 0.0, 0.0);
  for (int l = 0; l < kLanes; ++l) {
    if (set(b.write_k0[l])) cost.needed += work(1.0, set(b.burn[l]) ? 1.0 : 0.0, 1.0, 0.0, 0.0);
  }
  return cost;
}

}  // namespace vestra::trajectory::lanes
