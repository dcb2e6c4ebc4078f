// The burn dynamics, one evaluation on profiles of 4 to 30000 daily points:
//   Rebuild - the four tables copied out of the parameter array and the vector
//             interpolation (with its window scan) per component, per evaluation;
//   Scan    - LowThrustDy: tables read in place, the window scan per component;
//   Fast    - LowThrustDyFast: the bisected window, one set of Lagrange products.
// And RK::RKF78 over one year of coast and over a 100-day burn of daily points
// whose thrust turns once in 40 days, at the verifier's settings.
// Counter "evaluations": derivative evaluations per integration.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "legacy/trajectory_entry_points.hpp"
#include "numeric/lagrange.hpp"
#include "numeric/rkf78.hpp"
#include "trajectory/constants.hpp"
#include "trajectory/epoch.hpp"
#include "trajectory/dynamics.hpp"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kStartMjd = 65000.3;

// A burn of n daily points from kStartMjd, thrust turning once in 40 days.
std::vector<double> daily_burn(int n) {
  std::vector<double> p(vestra::trajectory::burn_parameter_size(n));
  p[0] = 10.0;
  p[1] = n;
  for (int k = 0; k < n; ++k) {
    const double a = 2.0 * kPi * k / 40.0;
    p[2 + k] = vestra::trajectory::mjd_to_tu(kStartMjd + k);
    p[2 + n + k] = 0.4 * std::cos(a);
    p[2 + 2 * n + k] = 0.4 * std::sin(a);
    p[2 + 3 * n + k] = 0.02;
  }
  vestra::trajectory::mark_burn_table(p.data());
  return p;
}

// Evaluation times spread over the profile.
std::vector<double> spread_times(const std::vector<double>& p) {
  const int n = static_cast<int>(p[1]);
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(p[2], p[2 + n - 1]);
  std::vector<double> t(1024);
  for (double& v : t) v = u(rng);
  return t;
}

const double kState[7] = {0.68, -0.74, 0.017, 0.71, 0.64, -0.013, 2500.0};

// The burn dynamics with per-evaluation copies of the four tables.
void rebuild_burn(double t, const double* x, double* dx, const double* p) {
  const int n = static_cast<int>(p[1]);
  const std::vector<double> e(p + 2, p + 2 + n);
  const std::vector<double> tx(p + 2 + n, p + 2 + 2 * n);
  const std::vector<double> ty(p + 2 + 2 * n, p + 2 + 3 * n);
  const std::vector<double> tz(p + 2 + 3 * n, p + 2 + 4 * n);
  double c[3] = {LagInterp(e, tx, 3, t), LagInterp(e, ty, 3, t), LagInterp(e, tz, 3, t)};
  double T = std::sqrt((c[0] * c[0] + c[1] * c[1]) + c[2] * c[2]);
  if (T > 0.6) {
    for (double& v : c) v = (v * 0.6) / T;
    T = 0.6;
  }
  const double r = std::sqrt((x[0] * x[0] + x[1] * x[1]) + x[2] * x[2]);
  for (int i = 0; i < 3; ++i) {
    dx[i] = x[3 + i];
    dx[3 + i] = (((c[i] * 0.001) / x[6]) / 5.930083519670628e-06) - (((x[i] / r) / r) / r);
  }
  dx[6] = (((T * -0.001) / 4000.0) / 0.00980665) * 5022642.890912784;
}

using DynFn = void (*)(double, const double*, double*, const double*);

void evaluate(benchmark::State& state, DynFn f) {
  const std::vector<double> p = daily_burn(static_cast<int>(state.range(0)));
  const std::vector<double> times = spread_times(p);
  // All three give the same bits on these times.
  for (double t : times) {
    double a[7], b[7], c[7];
    rebuild_burn(t, kState, a, p.data());
    LowThrustDy(t, kState, b, p.data());
    vestra::trajectory::LowThrustDyFast(t, kState, c, p.data());
    if (std::memcmp(a, b, sizeof a) != 0 || std::memcmp(b, c, sizeof b) != 0) {
      state.SkipWithError("the burn dynamics differ");
      return;
    }
  }
  double dx[7];
  std::size_t i = 0;
  for (auto _ : state) {
    f(times[i++ & 1023], kState, dx, p.data());
    benchmark::DoNotOptimize(dx);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BurnEvaluationRebuild(benchmark::State& state) { evaluate(state, &rebuild_burn); }
void BM_BurnEvaluationScan(benchmark::State& state) { evaluate(state, &LowThrustDy); }
void BM_BurnEvaluationFast(benchmark::State& state) { evaluate(state, &vestra::trajectory::LowThrustDyFast); }
BENCHMARK(BM_BurnEvaluationRebuild)->Arg(4)->Arg(100)->Arg(3000)->Arg(30000);
BENCHMARK(BM_BurnEvaluationScan)->Arg(4)->Arg(100)->Arg(3000)->Arg(30000);
BENCHMARK(BM_BurnEvaluationFast)->Arg(4)->Arg(100)->Arg(3000)->Arg(30000);

// ---- whole integrations at the verifier's settings ----

long g_evaluations = 0;
DynFn g_inner = nullptr;
void counted(double t, const double* x, double* dx, const double* p) {
  ++g_evaluations;
  g_inner(t, x, dx, p);
}

struct Integration {
  double y[7];
  double t;
  int iflag;
  long evaluations;
};

Integration integrate(DynFn f, const double* p, double t0, double t1, bool count) {
  double abserr[7] = {1e-10, 1e-10, 1e-10, 1e-12, 1e-12, 1e-12, 1e-8};
  double work[98];
  Integration r;
  std::memcpy(r.y, kState, sizeof r.y);
  r.t = t0;
  r.iflag = 1;
  g_evaluations = 0;
  g_inner = f;
  RK::RKF78(count ? &counted : f, r.y, p, r.t, t1, 7, 1e-12, abserr, r.iflag, work, 100000,
            nullptr);
  r.evaluations = g_evaluations;
  return r;
}

void run_integration(benchmark::State& state, DynFn f, const std::vector<double>& p, double t0,
                     double t1) {
  const Integration counted_run = integrate(f, p.data(), t0, t1, true);
  if (counted_run.iflag != 2) {
    state.SkipWithError("the integration did not reach its end");
    return;
  }
  for (auto _ : state) {
    Integration r = integrate(f, p.data(), t0, t1, false);
    benchmark::DoNotOptimize(r);
  }
  state.counters["evaluations"] = static_cast<double>(counted_run.evaluations);
}

void BM_RKF78CoastOneYear(benchmark::State& state) {
  const std::vector<double> p = {10.0};
  run_integration(state, &TwoBodyDy, p, vestra::trajectory::mjd_to_tu(kStartMjd),
                  vestra::trajectory::mjd_to_tu(kStartMjd + 365.25));
}
BENCHMARK(BM_RKF78CoastOneYear)->Unit(benchmark::kMicrosecond);

void burn_100_days(benchmark::State& state, DynFn f) {
  const std::vector<double> p = daily_burn(101);
  const Integration a = integrate(&LowThrustDy, p.data(), p[2], p[2 + 100], false);
  const Integration b = integrate(&vestra::trajectory::LowThrustDyFast, p.data(), p[2], p[2 + 100], false);
  if (std::memcmp(a.y, b.y, sizeof a.y) != 0 || a.t != b.t) {
    state.SkipWithError("the burn integrations differ");
    return;
  }
  run_integration(state, f, p, p[2], p[2 + 100]);
}
void BM_RKF78Burn100DaysScan(benchmark::State& state) { burn_100_days(state, &LowThrustDy); }
void BM_RKF78Burn100DaysFast(benchmark::State& state) {
  burn_100_days(state, &vestra::trajectory::LowThrustDyFast);
}
BENCHMARK(BM_RKF78Burn100DaysScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RKF78Burn100DaysFast)->Unit(benchmark::kMicrosecond);

}  // namespace
