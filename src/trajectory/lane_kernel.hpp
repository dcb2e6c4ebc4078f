#pragma once
// The arithmetic of four side-by-side integrations, written once and compiled
// twice: by lane_kernel_portable.cpp for the baseline instruction set and by
// lane_kernel_avx.cpp for AVX. Every function has internal linkage, so the two
// builds never mix.
//
// Each lane repeats the operations of the one-state code in the same order:
// the stage sums of RK::RKF78Step without the zero-coefficient terms (what the
// step sums while every stage value is finite), the burn dynamics of
// LowThrustDyFast and the coast dynamics of coast_dy. A vector operation rounds
// each lane as the scalar operation rounds it, so each lane gets the same bits.

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <cstdint>
#include <utility>

#include "numeric/rkf78.hpp"
#include "trajectory/constants.hpp"
#include "trajectory/lane_block.hpp"

namespace {

using vestra::trajectory::lanes::kDimension;
using vestra::trajectory::lanes::LaneBlock;
using Coefficients = RK::RKF78Coefficients;

typedef double V __attribute__((vector_size(32)));
typedef long long I __attribute__((vector_size(32)));

inline V load(const double* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
inline void store(double* p, V v) { __builtin_memcpy(p, &v, sizeof v); }
inline I load_bits(const std::uint64_t* p) {
  I v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
inline void store_bits(std::uint64_t* p, I v) { __builtin_memcpy(p, &v, sizeof v); }

// Vector casts between types of one size keep the bits.
inline I bits(V v) { return (I)v; }
inline V from_bits(I i) { return (V)i; }

// |v|: the sign bit cleared, as fabs does.
inline V magnitude(V v) {
  const I mask = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
  return from_bits(bits(v) & mask);
}

// a where the mask is set, b elsewhere.
inline V select(I mask, V a, V b) { return from_bits((bits(a) & mask) | (bits(b) & ~mask)); }

inline V square_root(V v) {
#if defined(__AVX__)
  return _mm256_sqrt_pd(v);
#elif defined(__SSE2__)
  double lanes[4];
  store(lanes, v);
  _mm_storeu_pd(lanes, _mm_sqrt_pd(_mm_loadu_pd(lanes)));
  _mm_storeu_pd(lanes + 2, _mm_sqrt_pd(_mm_loadu_pd(lanes + 2)));
  return load(lanes);
#else
  for (int k = 0; k < 4; ++k) v[k] = __builtin_sqrt(v[k]);
  return v;
#endif
}

// The state of a stage (Row 1 to 12) or the solution (Row 13):
// y = (sum over the rows J with a nonzero weight W[J] of W[J] * K[J]) * h + y0,
// each component summed from 0.0 in row order.
template <int Row, int... J>
inline void weighted_state(const LaneBlock& b, V y[kDimension], std::integer_sequence<int, J...>) {
  constexpr const double* W = Row < 13 ? Coefficients::RKFb[Row] : Coefficients::RKFw;
  const V h = load(b.h);
  for (int c = 0; c < kDimension; ++c) {
    V s = {0.0, 0.0, 0.0, 0.0};
    ((W[J] != 0.0 ? (void)(s = s + W[J] * load(b.K[J][c])) : (void)0), ...);
    y[c] = s * h + load(b.y0[c]);
  }
}

// f(y) into out: the coast, dx = (v, ((-x / r) / r) / r, 0), or the burn,
// dx = (v, ((T * 0.001) / m) / a_unit - ((x / r) / r) / r, mass flow), with
// r = sqrt((x^2 + y^2) + z^2). ((-x / r) / r) / r is -(((x / r) / r) / r) to the
// bit: a quotient's rounding is symmetric in sign.
[[gnu::always_inline]] inline void derivative(const LaneBlock& b, int row, const V y[kDimension], V out[kDimension], V& not_finite,
                       I& near_sun) {
  using namespace vestra::trajectory;
  const I burn = load_bits(b.burn);
  const V r = square_root((y[0] * y[0] + y[1] * y[1]) + y[2] * y[2]);
  const V min_distance = {kMinSunDistance, kMinSunDistance, kMinSunDistance, kMinSunDistance};
  near_sun = near_sun | (r < min_distance);
  const V m = y[6];
  for (int i = 0; i < 3; ++i) {
    out[i] = y[3 + i];
    const V gravity = ((y[i] / r) / r) / r;
    const V thrust = ((load(b.thrust[row][i]) * kNewtonToKilonewton) / m) / kAccelUnit;
    out[3 + i] = select(burn, thrust - gravity, -gravity);
  }
  const V zero = {0.0, 0.0, 0.0, 0.0};
  out[6] = select(burn, load(b.mass_flow[row]), zero);
  for (int c = 0; c < kDimension; ++c) not_finite = not_finite + (out[c] - out[c]);
}

inline V zero_vector() { return V{0.0, 0.0, 0.0, 0.0}; }

}  // namespace

#include "trajectory/lane_interpolation.hpp"

namespace {

// Row 0 for the lanes of write_k0.
inline void evaluate_row0(LaneBlock& b) {
  V y[kDimension];
  for (int c = 0; c < kDimension; ++c) y[c] = load(b.y0[c]);
  V out[kDimension];
  V not_finite = zero_vector();
  I near_sun = {0, 0, 0, 0};
  derivative(b, 0, y, out, not_finite, near_sun);
  const I write = load_bits(b.write_k0);
  for (int c = 0; c < kDimension; ++c) store(b.K[0][c], select(write, out[c], load(b.K[0][c])));
  store(b.not_finite, select(write, not_finite, zero_vector()));
  store_bits(b.near_sun, near_sun & write);
}

// Stage `to` takes the thrust of row `from` in the repeating lanes.
inline void repeat_thrust(LaneBlock& b, int from, int to) {
  const I use = load_bits(b.repeat);
  for (int i = 0; i < 3; ++i) store(b.thrust[to][i], select(use, load(b.thrust[from][i]), load(b.thrust[to][i])));
  store(b.mass_flow[to], select(use, load(b.mass_flow[from]), load(b.mass_flow[to])));
}

template <int S>
inline void stage(LaneBlock& b, V& not_finite, I& near_sun) {
  if (S == 7 || S == 11) {
    if (b.all_repeat == 0) window_thrust(b, S);
    repeat_thrust(b, S == 7 ? 3 : 0, S);
  } else {
    window_thrust(b, S);
  }
  V y[kDimension];
  weighted_state<S>(b, y, std::make_integer_sequence<int, S>());
  V out[kDimension];
  derivative(b, S, y, out, not_finite, near_sun);
  for (int c = 0; c < kDimension; ++c) store(b.K[S][c], out[c]);
}

template <int... S>
inline void stages(LaneBlock& b, V& not_finite, I& near_sun, std::integer_sequence<int, S...>) {
  (stage<S + 1>(b, not_finite, near_sun), ...);
}

// Rows 1 to 12, the solution and the error quotients.
inline void step_attempt(LaneBlock& b, double ae) {
  V not_finite = zero_vector();
  I near_sun = {0, 0, 0, 0};
  stages(b, not_finite, near_sun, std::make_integer_sequence<int, 12>());
  V ynew[kDimension];
  weighted_state<13>(b, ynew, std::make_integer_sequence<int, 13>());
  for (int c = 0; c < kDimension; ++c) {
    store(b.ynew[c], ynew[c]);
    // 41/840 * (((0 + K0) + K10) - K11) - K12), as RK::RKF78 sums it.
    V sum = zero_vector();
    sum = sum + load(b.K[0][c]);
    sum = sum + load(b.K[10][c]);
    sum = sum - load(b.K[11][c]);
    sum = sum - load(b.K[12][c]);
    const V ee = magnitude(Coefficients::RKFerr * sum);
    const V et = (magnitude(ynew[c]) + magnitude(load(b.y0[c]))) + ae;
    store(b.quotient[c], ee / et);
  }
  store(b.not_finite, not_finite);
  store_bits(b.near_sun, near_sun);

  V next[kDimension];
  V next_not_finite = zero_vector();
  I next_near_sun = {0, 0, 0, 0};
  derivative(b, 12, ynew, next, next_not_finite, next_near_sun);
  for (int c = 0; c < kDimension; ++c) store(b.next_row0[c], next[c]);
  store(b.next_not_finite, next_not_finite);
  store_bits(b.next_near_sun, next_near_sun);
}

}  // namespace
