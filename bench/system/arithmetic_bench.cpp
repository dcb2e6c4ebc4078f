// The rates that bound the re-integration's arithmetic on this processor:
// four-double divisions and square roots (AVX) and two-double ones (SSE2),
// each timed over eight independent chains so that the divider's throughput,
// not its latency, sets the figure. The counter "ns/op" is the time of one
// vector instruction; the re-integration's bound is its count of divisions
// and square roots at these rates (BM_SideBySideAvx works it out in its run).

#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <algorithm>
#include <chrono>

#include "arithmetic_rates.hpp"

namespace {

constexpr int kChains = 8;
constexpr int kSteps = 4096;

__attribute__((target("avx"))) double avx_divisions(double divisor) {
  __m256d x[kChains];
  for (int c = 0; c < kChains; ++c) x[c] = _mm256_set1_pd(1.0 + c);
  const __m256d d = _mm256_set1_pd(divisor);
  for (int s = 0; s < kSteps; ++s) {
    for (int c = 0; c < kChains; ++c) x[c] = _mm256_div_pd(x[c], d);
  }
  __m256d sum = x[0];
  for (int c = 1; c < kChains; ++c) sum = _mm256_add_pd(sum, x[c]);
  return _mm256_cvtsd_f64(sum);
}

__attribute__((target("avx"))) double avx_square_roots(double step) {
  __m256d x[kChains];
  for (int c = 0; c < kChains; ++c) x[c] = _mm256_set1_pd(2.0 + c);
  const __m256d one = _mm256_set1_pd(step);
  for (int s = 0; s < kSteps; ++s) {
    // The addition keeps each chain from settling at 1.
    for (int c = 0; c < kChains; ++c) x[c] = _mm256_add_pd(_mm256_sqrt_pd(x[c]), one);
  }
  __m256d sum = x[0];
  for (int c = 1; c < kChains; ++c) sum = _mm256_add_pd(sum, x[c]);
  return _mm256_cvtsd_f64(sum);
}

double sse2_divisions(double divisor) {
  __m128d x[kChains];
  for (int c = 0; c < kChains; ++c) x[c] = _mm_set1_pd(1.0 + c);
  const __m128d d = _mm_set1_pd(divisor);
  for (int s = 0; s < kSteps; ++s) {
    for (int c = 0; c < kChains; ++c) x[c] = _mm_div_pd(x[c], d);
  }
  __m128d sum = x[0];
  for (int c = 1; c < kChains; ++c) sum = _mm_add_pd(sum, x[c]);
  return _mm_cvtsd_f64(sum);
}

// The best time per vector instruction of a few runs of a kernel.
double best_ns(double (*kernel)(double)) {
  double best = 0.0;
  for (int run = 0; run < 20; ++run) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(kernel(1.0000001));
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                      (static_cast<double>(kChains) * kSteps);
    best = run == 0 ? ns : std::min(best, ns);
  }
  return best;
}

template <double (*Kernel)(double), bool kAvx>
void rate(benchmark::State& state) {
  if (kAvx && !__builtin_cpu_supports("avx")) {
    state.SkipWithError("the processor has no AVX");
    return;
  }
  // Unknown to the compiler at every call, so that nothing is computed ahead or once.
  double operand = 1.0000001;
  for (auto _ : state) {
    benchmark::DoNotOptimize(operand);
    benchmark::DoNotOptimize(Kernel(operand));
  }
  state.counters["ns/op"] = benchmark::Counter(static_cast<double>(kChains) * kSteps,
                                               benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

void BM_DivisionRateAvx(benchmark::State& state) { rate<avx_divisions, true>(state); }
void BM_SquareRootRateAvx(benchmark::State& state) { rate<avx_square_roots, true>(state); }
void BM_DivisionRateSse2(benchmark::State& state) { rate<sse2_divisions, false>(state); }
BENCHMARK(BM_DivisionRateAvx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SquareRootRateAvx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DivisionRateSse2)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace vestra::bench {

double avx_division_ns() { return __builtin_cpu_supports("avx") ? best_ns(&avx_divisions) : 0.0; }
double avx_square_root_ns() { return __builtin_cpu_supports("avx") ? best_ns(&avx_square_roots) : 0.0; }

}  // namespace vestra::bench
