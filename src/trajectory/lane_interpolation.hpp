#pragma once
// The interpolation of the burns' thrust in the four-lane kernel: each stage's
// four-point window of the four lanes turned into one vector per point, the
// Lagrange products and sums of the one-state interpolation
// (thrust_interpolation.hpp) lane by lane, and the clip to 0.6 N with the mass
// flow. Part of lane_kernel.hpp, which includes it after its vector helpers;
// everything has internal linkage, so the portable and the AVX builds never mix.

namespace {

// Array `a` of the profiles (0: epochs, 1 to 3: thrust components) in the four
// lanes' windows of stage `row` as four vectors, vector j holding point j of
// every lane.
inline void transpose(const LaneBlock& b, int row, int a, V out[4]) {
  const double* w[4];
  for (int l = 0; l < 4; ++l) w[l] = b.profile[l] + a * b.points[l] + b.window_start[row][l];
#if !defined(__AVX__)
  // Two-double registers: each vector is put together from its lanes.
  for (int j = 0; j < 4; ++j) out[j] = V{w[0][j], w[1][j], w[2][j], w[3][j]};
#else
  const V r0 = load(w[0]);
  const V r1 = load(w[1]);
  const V r2 = load(w[2]);
  const V r3 = load(w[3]);
  const V t0 = __builtin_shufflevector(r0, r1, 0, 4, 2, 6);
  const V t1 = __builtin_shufflevector(r0, r1, 1, 5, 3, 7);
  const V t2 = __builtin_shufflevector(r2, r3, 0, 4, 2, 6);
  const V t3 = __builtin_shufflevector(r2, r3, 1, 5, 3, 7);
  out[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  out[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  out[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  out[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
#endif
}

// The thrust of one stage from its four-point window, for the lanes of
// interpolate: the Lagrange products and sums of LowThrustDyFast
// (w_j = product over i != j, in the order of i, of (t - X_i) / (X_j - X_i);
// each component summed from 0.0 in the order of j), then the clip to 0.6 N in
// the same direction and the mass flow.
[[gnu::always_inline]] inline void window_thrust(LaneBlock& b, int row) {
  using namespace vestra::trajectory;
  const V t = load(b.epoch[row]);
  // The four lanes' windows, turned from one row per lane into one vector per
  // point: xs[j] holds point j's epoch and ys[i][j] its thrust component i.
  V xs[4];
  V ys[3][4];
  transpose(b, row, 0, xs);
  for (int i = 0; i < 3; ++i) transpose(b, row, i + 1, ys[i]);
  const V x0 = xs[0];
  const V x1 = xs[1];
  const V x2 = xs[2];
  const V x3 = xs[3];
  const V w0 = (((t - x1) / (x0 - x1)) * ((t - x2) / (x0 - x2))) * ((t - x3) / (x0 - x3));
  const V w1 = (((t - x0) / (x1 - x0)) * ((t - x2) / (x1 - x2))) * ((t - x3) / (x1 - x3));
  const V w2 = (((t - x0) / (x2 - x0)) * ((t - x1) / (x2 - x1))) * ((t - x3) / (x2 - x3));
  const V w3 = (((t - x0) / (x3 - x0)) * ((t - x1) / (x3 - x1))) * ((t - x2) / (x3 - x2));
  V c[3];
  for (int i = 0; i < 3; ++i) {
    V s = zero_vector();
    s = s + w0 * ys[i][0];
    s = s + w1 * ys[i][1];
    s = s + w2 * ys[i][2];
    s = s + w3 * ys[i][3];
    c[i] = s;
  }
  V T = square_root((c[0] * c[0] + c[1] * c[1]) + c[2] * c[2]);
  const V max_thrust = {kMaxThrust, kMaxThrust, kMaxThrust, kMaxThrust};
  const I clip = T > max_thrust;
  if ((clip[0] | clip[1] | clip[2] | clip[3]) != 0) {
    for (int i = 0; i < 3; ++i) c[i] = select(clip, (c[i] * kMaxThrust) / T, c[i]);
    T = select(clip, max_thrust, T);
  }
  const V mass_flow = (((T * -kNewtonToKilonewton) / kIsp) / kG0) * kTU;
  const I use = load_bits(b.interpolate);
  for (int i = 0; i < 3; ++i) store(b.thrust[row][i], select(use, c[i], load(b.thrust[row][i])));
  store(b.mass_flow[row], select(use, mass_flow, load(b.mass_flow[row])));
}

}  // namespace
