#pragma once
// What the side-by-side kernel's calls cost in divisions and square roots,
// counted from the block before each call, for the benchmarks' arithmetic
// bound (verification_bench.cpp). The counts follow the kernel's source
// (src/trajectory/lane_kernel.hpp): a change there that adds or removes a
// quotient changes them here.

#include <cstdint>

#include "trajectory/lane_block.hpp"

namespace vestra::bench {

using vestra::trajectory::lanes::kLanes;
using vestra::trajectory::lanes::LaneBlock;

// The divisions and square roots of one kernel call on the block as it stands
// before the call, counted in operations on four doubles (one AVX instruction,
// two SSE2 ones): what the kernel issues (every lane's thrust and
// interpolation, whether the lane uses them or not), and what the lanes that
// hold an arc (a nonzero step, or row 0 to write) need, a lane's thrust counted
// only where it burns and its interpolation only where it interpolates.
// Neither counts the three quotients of a thrust clipped to 0.6 N.
struct KernelWork {
  double divisions = 0.0;
  double square_roots = 0.0;
  KernelWork& operator+=(const KernelWork& w) {
    divisions += w.divisions;
    square_roots += w.square_roots;
    return *this;
  }
};
struct KernelCost {
  KernelWork issued;
  KernelWork needed;
};
namespace kernel_cost {

// Per derivative: r's square root, three chains of three quotients for the
// gravity and, where the thrust is formed, of two for it. Per interpolated
// stage: the twelve Lagrange quotients, the thrust's square root and the mass
// flow's two quotients. Per step: rows 1 to 12, the error's seven quotients
// and f at the step's end.
constexpr double kGravityDivisions = 9.0;
constexpr double kThrustDivisions = 6.0;
constexpr double kWindowDivisions = 14.0;
constexpr double kErrorDivisions = 7.0;

inline bool set(std::uint64_t mask) { return mask != 0; }

// The cost of `derivatives` derivatives and `windows` interpolated stages for
// `lanes` lanes, `burning` of which form the thrust; per vector of four.
inline KernelWork work(double lanes, double burning, double derivatives, double windows, double errors) {
  KernelWork w;
  w.divisions = (derivatives * (lanes * kGravityDivisions + burning * kThrustDivisions) + windows * kWindowDivisions +
                 errors * kErrorDivisions * lanes) /
                4.0;
  w.square_roots = (derivatives * lanes + windows) / 4.0;
  return w;
}

}  // namespace kernel_cost

inline KernelCost step_cost(const LaneBlock& b) {
  KernelCost cost;
  cost.issued = kernel_cost::work(kLanes, kLanes, 13.0, kLanes * (b.all_repeat != 0 ? 10.0 : 12.0), 1.0);
  for (int l = 0; l < kLanes; ++l) {
    if (b.h[l] == 0.0) continue;
    const double windows = kernel_cost::set(b.interpolate[l]) ? (kernel_cost::set(b.repeat[l]) ? 10.0 : 12.0) : 0.0;
    cost.needed += kernel_cost::work(1.0, kernel_cost::set(b.burn[l]) ? 1.0 : 0.0, 13.0, windows, 1.0);
  }
  return cost;
}

inline KernelCost evaluate_cost(const LaneBlock& b) {
  KernelCost cost;
  cost.issued = kernel_cost::work(kLanes, kLanes, 1.0, 0.0, 0.0);
  for (int l = 0; l < kLanes; ++l) {
    if (kernel_cost::set(b.write_k0[l]))
      cost.needed += kernel_cost::work(1.0, kernel_cost::set(b.burn[l]) ? 1.0 : 0.0, 1.0, 0.0, 0.0);
  }
  return cost;
}

}  // namespace vestra::bench
