// The side-by-side kernel built for AVX (four-double operations); this file
// alone is compiled with -mavx, and its kernel is only used after the processor
// has reported AVX (the check runs in portable code). AVX brings no fused
// multiply-add and contraction is off everywhere, so each lane rounds as the
// portable kernel does.
#include "trajectory/lane_kernel.hpp"

namespace vestra::trajectory::lanes {

namespace {
void evaluate_avx(LaneBlock& block) { evaluate_row0(block); }
void step_avx(LaneBlock& block, double ae) { step_attempt(block, ae); }
}  // namespace

// Constant-initialised: reading it runs no code of this file.
extern const LaneKernel kAvxLaneKernel;
constinit const LaneKernel kAvxLaneKernel{&evaluate_avx, &step_avx};

}  // namespace vestra::trajectory::lanes
