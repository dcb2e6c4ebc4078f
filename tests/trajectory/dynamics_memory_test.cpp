// What the fast burn dynamics remember between evaluations (the thrust of the
// last epochs and the last straddled interval of the table in use) never
// changes a result: in the order the integrator evaluates, with epochs
// repeated, with two tables taking turns and with a table changed and marked
// again at the same address, LowThrustDyFast gives the bits of LowThrustDy.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "legacy/trajectory_entry_points.hpp"
#include "numeric/rkf78.hpp"
#include "trajectory/constants.hpp"
#include "trajectory/epoch.hpp"
#include "trajectory/dynamics.hpp"

namespace {

using Dx = std::array<double, 7>;
using DynFn = void (*)(double, const double*, double*, const double*);

const double kState[7] = {0.9, -0.45, 0.02, 0.4, 0.85, -0.01, 2100.0};

// A burn of n daily points whose thrust turns with the given period (days).
std::vector<double> daily_burn(int n, double start_mjd, double period, double scale) {
  std::vector<double> p(vestra::trajectory::burn_parameter_size(n));
  p[0] = 7.0;
  p[1] = n;
  for (int k = 0; k < n; ++k) {
    const double a = 2.0 * 3.141592653589793 * k / period;
    p[2 + k] = vestra::trajectory::mjd_to_tu(start_mjd + k);
    p[2 + n + k] = scale * std::cos(a);
    p[2 + 2 * n + k] = scale * std::sin(a);
    p[2 + 3 * n + k] = 0.01 * scale;
  }
  vestra::trajectory::mark_burn_table(p.data());
  return p;
}

Dx eval(DynFn f, double t, const double* p) {
  Dx dx;
  f(t, kState, dx.data(), p);
  return dx;
}

void expect_same(double t, const std::vector<double>& p) {
  const Dx fast = eval(&vestra::trajectory::LowThrustDyFast, t, p.data());
  const Dx literal = eval(&LowThrustDy, t, p.data());
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(fast[i]), std::bit_cast<std::uint64_t>(literal[i]))
        << "t " << t << " component " << i;
  }
}

// The epochs of RKF7(8) steps of random lengths, in the integrator's order:
// stages 1 to 12 at t0 + a*h (stage 7 repeats stage 3, stage 11 is t0, stage 12
// and the evaluation after the step repeat stage 10), sometimes a rejected
// attempt with a smaller step first.
std::vector<double> stage_epochs(double t0, double t_end, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> step(0.002, 0.08);  // TU, about 0.1 to 4.6 days
  std::vector<double> ts;
  double t = t0;
  while (t < t_end) {
    double h = step(rng);
    const int attempts = rng() % 5 == 0 ? 2 : 1;
    for (int a = 0; a < attempts; ++a) {
      for (int s = 1; s < 13; ++s) ts.push_back(t + RK::RKF78Coefficients::RKFa[s] * h);
      if (a + 1 < attempts) h = 0.5 * h;
    }
    t = t + h;
    ts.push_back(t);
  }
  return ts;
}

TEST(BurnMemory, TheIntegratorsOrderOfEpochsGivesTheLiteralBits) {
  std::mt19937_64 rng(41);
  for (int n : {5, 6, 40, 400, 3000}) {
    SCOPED_TRACE(n);
    const std::vector<double> p = daily_burn(n, 65010.25, 37.0, 0.45);
    for (double t : stage_epochs(p[2], p[2 + n - 1], rng)) expect_same(t, p);
  }
}

TEST(BurnMemory, TwoTablesTakingTurnsKeepTheirOwnThrust) {
  // The same epochs on two tables of different thrust: each evaluation is of
  // its own table, whatever the other one left behind.
  const std::vector<double> a = daily_burn(300, 65100.5, 40.0, 0.3);
  const std::vector<double> b = daily_burn(300, 65100.5, 23.0, 0.55);
  std::mt19937_64 rng(5);
  const std::vector<double> ts = stage_epochs(a[2], a[2 + 299], rng);
  for (std::size_t k = 0; k < ts.size(); ++k) {
    expect_same(ts[k], k % 3 == 0 ? b : a);
    expect_same(ts[k], k % 2 == 0 ? a : b);
  }
}

TEST(BurnMemory, ATableChangedAndMarkedAgainIsEvaluatedAnew) {
  std::vector<double> p = daily_burn(50, 65200.0, 30.0, 0.4);
  const int n = 50;
  std::mt19937_64 rng(8);
  const std::vector<double> ts = stage_epochs(p[2], p[2 + n - 1], rng);
  for (double t : ts) expect_same(t, p);
  // A few epochs just evaluated, so that they are remembered.
  const std::vector<double> recent(ts.end() - 6, ts.end());
  std::vector<Dx> before;
  for (double t : recent) before.push_back(eval(&vestra::trajectory::LowThrustDyFast, t, p.data()));
  // New thrust at the same address, then the mark the integration makes for
  // every burn it starts: the same epochs at once give the new thrust.
  for (int k = 0; k < n; ++k) {
    p[2 + n + k] = -0.5 * p[2 + n + k];
    p[2 + 3 * n + k] = 0.2;
  }
  vestra::trajectory::mark_burn_table(p.data());
  for (std::size_t k = 0; k < recent.size(); ++k) {
    expect_same(recent[k], p);
    EXPECT_NE(eval(&vestra::trajectory::LowThrustDyFast, recent[k], p.data())[3], before[k][3]);
  }
  for (double t : ts) expect_same(t, p);
  // And a table of other epochs and another length at the same address.
  std::vector<double> q = daily_burn(40, 65300.0, 30.0, 0.4);
  const std::vector<double> qts = stage_epochs(q[2], q[2 + 39], rng);
  for (double t : qts) expect_same(t, q);
  std::copy(q.begin(), q.end(), p.begin());
  vestra::trajectory::mark_burn_table(p.data());
  for (double t : qts) expect_same(t, p);
}

TEST(BurnMemory, ManyEpochsOfOneStepShareTheRememberedSlots) {
  // More epochs than the memory holds, each asked twice in a row and again
  // after many others.
  const std::vector<double> p = daily_burn(200, 65400.0, 50.0, 0.5);
  std::mt19937_64 rng(13);
  std::uniform_real_distribution<double> u(p[2], p[2 + 199]);
  std::vector<double> ts(500);
  for (double& t : ts) t = u(rng);
  for (int round = 0; round < 2; ++round) {
    for (double t : ts) {
      expect_same(t, p);
      expect_same(t, p);
    }
  }
}

}  // namespace
