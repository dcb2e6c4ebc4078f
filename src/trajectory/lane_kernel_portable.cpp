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

}  // namespace vestra::trajectory::lanes
