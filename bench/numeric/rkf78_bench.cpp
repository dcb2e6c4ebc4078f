// One RKF7(8) step and a whole integration of a circular two-body orbit (mu = 1)
// over one period at the verifier's tolerances.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "numeric/rkf78.hpp"

namespace {

// Counts calls of the right-hand side; the period benchmark resets it before each integration.
long g_evaluations = 0;

// Two-body derivative for mu = 1: velocity, then -y / r^3 by three divisions. At (1, 0, 0) the
// acceleration is (-1, 0, 0). The seventh component has zero derivative and stays at 1000.
void kepler(double, const double* y, double* dy, const double*) {
  ++g_evaluations;
  const double r = std::sqrt((y[0] * y[0] + y[1] * y[1]) + y[2] * y[2]);
  for (int i = 0; i < 3; ++i) {
    dy[i] = y[3 + i];
    dy[3 + i] = ((-y[i] / r) / r) / r;
  }
  dy[6] = 0.0;
}

void BM_RKF78Step(benchmark::State& state) {
  const double y0[7] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1000.0};
  double y[7];
  // Room for 13 stages of 7 components; the first seven entries get the derivative at y0 before
  // timing starts.
  std::vector<double> K(13 * 7);
  kepler(0.0, y0, K.data(), nullptr);
  for (auto _ : state) {
    RK::RKF78Step(&kepler, y0, nullptr, 0.0, 0.05, y, 7, K.data());
    benchmark::DoNotOptimize(y);
  }
}
BENCHMARK(BM_RKF78Step);

void BM_RKF78CircularPeriod(benchmark::State& state) {
  double abserr[7] = {1e-10, 1e-10, 1e-10, 1e-12, 1e-12, 1e-12, 1e-8};
  std::vector<double> work(98);
  long evaluations = 0;
  for (auto _ : state) {
    // State, time and flag are set afresh so that every iteration integrates the same orbit:
    // radius 1 and speed 1 give a period of 2 pi.
    double y[7] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 1000.0};
    double t = 0.0;
    int iflag = 1;
    g_evaluations = 0;
    RK::RKF78(&kepler, y, nullptr, t, 6.283185307179586, 7, 1e-12, abserr, iflag, work.data(),
              100000, nullptr);
    // Keeps the count of the latest integration alone, not a sum over iterations.
    evaluations = g_evaluations;
    benchmark::DoNotOptimize(y);
  }
  state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_RKF78CircularPeriod)->Unit(benchmark::kMicrosecond);

}  // namespace
