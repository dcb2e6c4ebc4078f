// Cost of one Kepler solution at the ephemeris' iteration limit and tolerance.
#include <benchmark/benchmark.h>

#include <vector>

#include "astro/kepler.hpp"

namespace {

std::vector<double> mean_anomalies() {
  std::vector<double> M(1024);
  for (std::size_t k = 0; k < M.size(); ++k) M[k] = -20.0 + 120.0 * static_cast<double>(k) / 1023.0;
  return M;
}

void BM_M2E(benchmark::State& state) {
  const double e = static_cast<double>(state.range(0)) / 100.0;
  const std::vector<double> M = mean_anomalies();
  int flag = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(M2E(flag, M[k], e, 100, 1e-14));
    k = (k + 1) & 1023;
  }
}
// e = 0.02, 0.1, 0.3, 0.9 (elliptic) and 1.5 (hyperbolic), in hundredths.
BENCHMARK(BM_M2E)->Arg(2)->Arg(10)->Arg(30)->Arg(90)->Arg(150);

}  // namespace
