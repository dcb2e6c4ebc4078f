#pragma once
// The arithmetic of kLanes side-by-side integrations, written once and
// compiled for each instruction set: by lane_kernel_portable.cpp for the
// baseline one and by lane_kernel_avx.cpp for AVX. Every function has internal
// linkage, so the builds never mix.
//
// Each lane repeats the operations of the one-state code in the same order:
// the stage sums of RK::RKF78Step without the zero-coefficient terms (what the
// step sums while every stage value is finite), the burn dynamics of
// LowThrustDyFast and the coast dynamics of coast_dy. A vector operation rounds
// each lane as the scalar operation rounds it, so each lane gets the same bits.
//
// A vector holds four lanes, a slice of the block. With more than one slice,
// each is a chain of its own, stage after stage, the slices' stages issued in
// turn; each slice's code is that of one four-lane block, so it fits the
// registers. Each slice leaves out the work none of its lanes needs.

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
using vestra::trajectory::lanes::kLanes;
using vestra::trajectory::lanes::LaneBlock;
using Coefficients = RK::RKF78Coefficients;

constexpr int kWidth = 4;  // lanes per vector
typedef double V __attribute__((vector_size(sizeof(double) * kWidth)));
typedef long long I __attribute__((vector_size(sizeof(long long) * kWidth)));
constexpr int kSlices = kLanes / kWidth;
static_assert(kSlices * kWidth == kLanes);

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

inline V splat(double x) { return V{x, x, x, x}; }
inline V zero_vector() { return splat(0.0); }

// Whether any lane of a mask is set, and whether every lane is.
inline bool any(I mask) {
#if defined(__AVX__)
  return _mm256_testz_si256((__m256i)mask, (__m256i)mask) == 0;
#else
  return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}
inline bool all(I mask) { return !any(~mask); }

// |v|: the sign bit cleared, as fabs does.
inline V magnitude(V v) { return from_bits(bits(v) & 0x7fffffffffffffffLL); }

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

// What a slice's step attempt leaves out: the burn's quotients when every
// lane of the slice coasts, the interpolation when none interpolates (its
// stores would keep every lane's thrust as it is), and the choice between a
// lane's own value and another where every lane takes its own.
struct Active {
  bool burn;
  bool all_burn;
  bool interpolate;
  bool all_interpolate;
};

// In the functions below, O is the first lane of the slice worked on.
template <int O>
inline Active active_in(const LaneBlock& b) {
  const I burn = load_bits(b.burn + O);
  const I interpolate = load_bits(b.interpolate + O);
  return Active{any(burn), all(burn), any(interpolate), all(interpolate)};
}

// The state of a stage (Row 1 to 12) or the solution (Row 13):
// y = (sum over the rows J with a nonzero weight W[J] of W[J] * K[J]) * h + y0,
// each component summed from 0.0 in row order.
template <int O, int Row, int... J>
inline void weighted_state(const LaneBlock& b, V y[kDimension], std::integer_sequence<int, J...>) {
  constexpr const double* W = Row < 13 ? Coefficients::RKFb[Row] : Coefficients::RKFw;
  const V h = load(b.h + O);
  for (int c = 0; c < kDimension; ++c) {
    V s = zero_vector();
    ((W[J] != 0.0 ? (void)(s = s + W[J] * load(b.K[J][c] + O)) : (void)0), ...);
    y[c] = s * h + load(b.y0[c] + O);
  }
}

// f(y) into out: the coast, dx = (v, ((-x / r) / r) / r, 0), or the burn,
// dx = (v, ((T * 0.001) / m) / a_unit - ((x / r) / r) / r, mass flow), with
// r = sqrt((x^2 + y^2) + z^2). ((-x / r) / r) / r is -(((x / r) / r) / r) to the
// bit: a quotient's rounding is symmetric in sign. When every lane of the
// slice coasts, the burn's quotients, which would all be thrown away, are not
// formed.
template <int O>
[[gnu::always_inline]] inline void derivative(const LaneBlock& b, int row, Active active, const V y[kDimension],
                                              V out[kDimension], V& not_finite, I& near_sun) {
  using namespace vestra::trajectory;
  const V r = square_root((y[0] * y[0] + y[1] * y[1]) + y[2] * y[2]);
  near_sun = near_sun | (r < splat(kMinSunDistance));
  for (int i = 0; i < 3; ++i) out[i] = y[3 + i];
  if (active.all_burn) {
    const V m = y[6];
    for (int i = 0; i < 3; ++i) {
      const V gravity = ((y[i] / r) / r) / r;
      out[3 + i] = ((load(b.thrust[row][i] + O) * kNewtonToKilonewton) / m) / kAccelUnit - gravity;
    }
    out[6] = load(b.mass_flow[row] + O);
  } else if (active.burn) {
    const I burn = load_bits(b.burn + O);
    const V m = y[6];
    for (int i = 0; i < 3; ++i) {
      const V gravity = ((y[i] / r) / r) / r;
      const V thrust = ((load(b.thrust[row][i] + O) * kNewtonToKilonewton) / m) / kAccelUnit;
      out[3 + i] = select(burn, thrust - gravity, -gravity);
    }
    out[6] = select(burn, load(b.mass_flow[row] + O), zero_vector());
  } else {
    for (int i = 0; i < 3; ++i) out[3 + i] = -(((y[i] / r) / r) / r);
    out[6] = zero_vector();
  }
  for (int c = 0; c < kDimension; ++c) not_finite = not_finite + (out[c] - out[c]);
}

}  // namespace

#include "trajectory/lane_interpolation.hpp"

namespace {

// Row 0 for the lanes of write_k0.
template <int O>
inline void evaluate_row0(LaneBlock& b) {
  const I write = load_bits(b.write_k0 + O);
  if (!any(write)) {
    store(b.not_finite + O, zero_vector());
    store_bits(b.near_sun + O, bits(zero_vector()));
    return;
  }
  V y[kDimension];
  for (int c = 0; c < kDimension; ++c) y[c] = load(b.y0[c] + O);
  V out[kDimension];
  V not_finite = zero_vector();
  I near_sun = bits(zero_vector());
  derivative<O>(b, 0, active_in<O>(b), y, out, not_finite, near_sun);
  for (int c = 0; c < kDimension; ++c) store(b.K[0][c] + O, select(write, out[c], load(b.K[0][c] + O)));
  store(b.not_finite + O, select(write, not_finite, zero_vector()));
  store_bits(b.near_sun + O, near_sun & write);
}

template <int... S>
inline void evaluate_slices(LaneBlock& b, std::integer_sequence<int, S...>) {
  (evaluate_row0<S * kWidth>(b), ...);
}
inline void evaluate_row0(LaneBlock& b) { evaluate_slices(b, std::make_integer_sequence<int, kSlices>()); }

// Stage `to` takes the thrust of row `from` in the repeating lanes.
template <int O>
inline void repeat_thrust(LaneBlock& b, int from, int to) {
  const I use = load_bits(b.repeat + O);
  for (int i = 0; i < 3; ++i) {
    store(b.thrust[to][i] + O, select(use, load(b.thrust[from][i] + O), load(b.thrust[to][i] + O)));
  }
  store(b.mass_flow[to] + O, select(use, load(b.mass_flow[from] + O), load(b.mass_flow[to] + O)));
}

// One slice's running values through a step attempt.
struct SliceState {
  Active active;
  V not_finite;
  I near_sun;
};

template <int O, int S>
inline void stage(LaneBlock& b, SliceState& st) {
  if (S == 7 || S == 11) {
    if (st.active.interpolate && b.all_repeat == 0) window_thrust<O>(b, S, st.active.all_interpolate);
    repeat_thrust<O>(b, S == 7 ? 3 : 0, S);
  } else if (st.active.interpolate) {
    window_thrust<O>(b, S, st.active.all_interpolate);
  }
  V y[kDimension];
  weighted_state<O, S>(b, y, std::make_integer_sequence<int, S>());
  V out[kDimension];
  derivative<O>(b, S, st.active, y, out, st.not_finite, st.near_sun);
  for (int c = 0; c < kDimension; ++c) store(b.K[S][c] + O, out[c]);
}

// The solution, the error quotients and f at the step's end.
template <int O>
inline void finish_step(LaneBlock& b, SliceState& st, double ae) {
  V ynew[kDimension];
  weighted_state<O, 13>(b, ynew, std::make_integer_sequence<int, 13>());
  for (int c = 0; c < kDimension; ++c) {
    store(b.ynew[c] + O, ynew[c]);
    // 41/840 * (((0 + K0) + K10) - K11) - K12), as RK::RKF78 sums it.
    V sum = zero_vector();
    sum = sum + load(b.K[0][c] + O);
    sum = sum + load(b.K[10][c] + O);
    sum = sum - load(b.K[11][c] + O);
    sum = sum - load(b.K[12][c] + O);
    const V ee = magnitude(Coefficients::RKFerr * sum);
    const V et = (magnitude(ynew[c]) + magnitude(load(b.y0[c] + O))) + ae;
    store(b.quotient[c] + O, ee / et);
  }
  store(b.not_finite + O, st.not_finite);
  store_bits(b.near_sun + O, st.near_sun);

  V next[kDimension];
  V next_not_finite = zero_vector();
  I next_near_sun = bits(zero_vector());
  derivative<O>(b, 12, st.active, ynew, next, next_not_finite, next_near_sun);
  for (int c = 0; c < kDimension; ++c) store(b.next_row0[c] + O, next[c]);
  store(b.next_not_finite + O, next_not_finite);
  store_bits(b.next_near_sun + O, next_near_sun);
}

// Stage S of every slice, one slice after the other.
template <int S, int... Slice>
inline void stage_of_slices(LaneBlock& b, SliceState* st, std::integer_sequence<int, Slice...>) {
  (stage<Slice * kWidth, S>(b, st[Slice]), ...);
}

template <int... S>
inline void stages(LaneBlock& b, SliceState* st, std::integer_sequence<int, S...>) {
  (stage_of_slices<S + 1>(b, st, std::make_integer_sequence<int, kSlices>()), ...);
}

template <int... Slice>
inline void begin_slices(const LaneBlock& b, SliceState* st, std::integer_sequence<int, Slice...>) {
  ((st[Slice] = SliceState{active_in<Slice * kWidth>(b), zero_vector(), bits(zero_vector())}), ...);
}

template <int... Slice>
inline void finish_slices(LaneBlock& b, SliceState* st, double ae, std::integer_sequence<int, Slice...>) {
  (finish_step<Slice * kWidth>(b, st[Slice], ae), ...);
}

// Rows 1 to 12, the solution and the error quotients.
inline void step_attempt(LaneBlock& b, double ae) {
  SliceState st[kSlices];
  begin_slices(b, st, std::make_integer_sequence<int, kSlices>());
  stages(b, st, std::make_integer_sequence<int, 12>());
  finish_slices(b, st, ae, std::make_integer_sequence<int, kSlices>());
}

}  // namespace
