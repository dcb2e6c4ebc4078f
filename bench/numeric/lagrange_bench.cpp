// One thrust-component interpolation (order 3) on profiles of 4 to 30000 daily
// points: the vector form with its window scan, and the array form on a fixed
// window (the arithmetic alone).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "numeric/lagrange.hpp"

namespace {

struct Profile {
  std::vector<double> x, y, t;
};

Profile daily_profile(int n) {
  Profile p;
  p.x.resize(n);
  p.y.resize(n);
  for (int k = 0; k < n; ++k) {
    p.x[k] = (k * 86400.0) / 5022642.890912784;
    p.y[k] = 0.4 * std::cos(2.0 * 3.141592653589793 * k / 40.0);
  }
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(p.x.front(), p.x.back());
  p.t.resize(1024);
  for (double& t : p.t) t = u(rng);
  return p;
}

void BM_LagInterpVector(benchmark::State& state) {
  const Profile p = daily_profile(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(LagInterp(p.x, p.y, 3, p.t[i++ & 1023]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LagInterpVector)->Arg(4)->Arg(100)->Arg(3000)->Arg(30000);

void BM_LagInterpArrayWindow(benchmark::State& state) {
  const Profile p = daily_profile(4);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(LagInterp(p.x.data(), p.y.data(), 3, p.t[i++ & 1023]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LagInterpArrayWindow);

}  // namespace
