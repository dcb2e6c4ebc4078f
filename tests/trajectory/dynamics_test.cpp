/*
 * Checks the right-hand sides of the equations of motion: the coast TwoBodyDy, the burn
 * LowThrustDy and its counterpart LowThrustDyFast. burn() lays a thrust profile out in one
 * parameter array and marks it, eval() calls a function on it, and the results are compared
 * exactly, apart from a few tolerance checks, with formulas written out here or with each other.
 * The order of floating-point operations in the expected values is therefore part of the tests.
 * The later tests feed random and extreme epoch tables to the window search, taking the plain scan
 * LagWindowStart as the reference.
 */
#include "legacy/trajectory_entry_points.hpp"
#include "trajectory/dynamics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numeric/lagrange.hpp"
#include "support/support.hpp"
#include "trajectory/burn_window.hpp"
#include "trajectory/constants.hpp"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDenorm = std::numeric_limits<double>::denorm_min();

using Dx = std::array<double, 7>;
using DynFn = void (*)(double, const double*, double*, const double*);

// A burn parameter array: line marker, N, epochs, thrust x, y, z, and the mark.
std::vector<double> burn(double marker, const std::vector<double>& epochs,
                         const std::vector<double>& tx, const std::vector<double>& ty,
                         const std::vector<double>& tz) {
  const int n = static_cast<int>(epochs.size());
  // For n points the array has 4n + 3 slots. With n = 6, the epochs are at 2 to 7, x thrust at 8
  // to 13, y at 14 to 19, z at 20 to 25 and the mark at 26. The filler value makes a slot that was
  // never written stand out.
  std::vector<double> p(vestra::trajectory::burn_parameter_size(n), -12345.0);
  p[0] = marker;
  p[1] = n;
  for (int i = 0; i < n; ++i) {
    p[2 + i] = epochs[i];
    p[2 + n + i] = tx[i];
    p[2 + 2 * n + i] = ty[i];
    p[2 + 3 * n + i] = tz[i];
  }
  // Marking has to come last, because the mark describes the epochs already in the array; a later
  // change of them would need a new mark.
  vestra::trajectory::mark_burn_table(p.data());
  return p;
}

std::vector<double> constant_profile(int n, double value) { return std::vector<double>(n, value); }

std::vector<double> unit_epochs(int n) {
  std::vector<double> e(n);
  for (int i = 0; i < n; ++i) e[i] = i;
  return e;
}

Dx eval(DynFn f, double t, const double* x, const double* p) {
  Dx dx;
  dx.fill(-999.0);
  f(t, x, dx.data(), p);
  return dx;
}

// Stricter than ==: it tells 0.0 from -0.0, and it accepts two NaNs when their bits are equal,
// which == never does. Components that differ only in the last bit fail.
void expect_bits(const Dx& a, const Dx& b) {
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a[i]), std::bit_cast<std::uint64_t>(b[i]))
        << "component " << i << ": " << a[i] << " vs " << b[i];
}

// The burn dynamics as first described: four tables copied out of the
// parameter array, and the vector interpolation once per component.
Dx reference_burn(double t, const double* x, const double* p) {
  const int n = static_cast<int>(p[1]);
  const std::vector<double> e(p + 2, p + 2 + n);
  const std::vector<double> tx(p + 2 + n, p + 2 + 2 * n);
  const std::vector<double> ty(p + 2 + 2 * n, p + 2 + 3 * n);
  const std::vector<double> tz(p + 2 + 3 * n, p + 2 + 4 * n);
  // Each component searches its own window in the copied epochs; the argument 3 is the degree, so
  // up to four points take part.
  double c[3] = {LagInterp(e, tx, 3, t), LagInterp(e, ty, 3, t), LagInterp(e, tz, 3, t)};
  double T = std::sqrt((c[0] * c[0] + c[1] * c[1]) + c[2] * c[2]);
  // Clipping keeps the direction and sets the magnitude: (-0.4, 0.8, 0.8) has T = 1.2 and becomes
  // (-0.2, 0.4, 0.4) with T = 0.6. T is assigned, not computed again, so the mass rate gets
  // exactly 0.6. A NaN fails the comparison and passes on unclipped.
  if (T > 0.6) {
    for (double& v : c) v = (v * 0.6) / T;
    T = 0.6;
  }
  const double r = std::sqrt((x[0] * x[0] + x[1] * x[1]) + x[2] * x[2]);
  Dx dx;
  for (int i = 0; i < 3; ++i) {
    dx[i] = x[3 + i];
    dx[3 + i] = (((c[i] * 0.001) / x[6]) / 5.930083519670628e-06) - (((x[i] / r) / r) / r);
  }
  dx[6] = (((T * -0.001) / 4000.0) / 0.00980665) * 5022642.890912784;
  return dx;
}

const double kState[7] = {1.0, 0.2, -0.1, 0.01, 0.98, 0.03, 1500.0};

// ---- coast ----

TEST(TwoBodyDy, UnitDistanceGivesUnitAcceleration) {
  // The coast takes a one-element array, the line marker alone. At distance 1 the acceleration is
  // minus the position. EXPECT_EQ compares by value, so either sign of zero passes for the
  // components that vanish.
  const double x[7] = {1.0, 0.0, 0.0, 0.1, 0.9, -0.2, 2000.0};
  const double p[1] = {5.0};
  const Dx dx = eval(&TwoBodyDy, 0.0, x, p);
  EXPECT_EQ(dx[0], 0.1);
  EXPECT_EQ(dx[1], 0.9);
  EXPECT_EQ(dx[2], -0.2);
  EXPECT_EQ(dx[3], -1.0);
  EXPECT_EQ(dx[4], 0.0);
  EXPECT_EQ(dx[5], 0.0);
  EXPECT_EQ(dx[6], 0.0);
}

TEST(TwoBodyDy, GravityDividesByTheDistanceThreeTimes) {
  const double x[7] = {0.7, -1.3, 0.4, 0.0, 0.0, 0.0, 1.0};
  const double p[1] = {0.0};
  const Dx dx = eval(&TwoBodyDy, 0.0, x, p);
  const double r = std::sqrt((0.7 * 0.7 + 1.3 * 1.3) + 0.4 * 0.4);
  EXPECT_EQ(dx[3], ((-0.7 / r) / r) / r);
  EXPECT_EQ(dx[4], ((1.3 / r) / r) / r);
  EXPECT_EQ(dx[5], ((-0.4 / r) / r) / r);
}

// ---- burn ----

TEST(LowThrustDy, ZeroThrustEqualsTheCoast) {
  const double p1[1] = {0.0};
  for (int n : {1, 2, 3, 4, 5, 12}) {
    SCOPED_TRACE(n);
    const std::vector<double> zero = constant_profile(n, 0.0);
    const std::vector<double> p = burn(0.0, unit_epochs(n), zero, zero, zero);
    for (double t : {-1.0, 0.0, 0.5, 2.0, 30.0}) {
      const Dx coast = eval(&TwoBodyDy, t, kState, p1);
      for (DynFn f : {&LowThrustDy, &vestra::trajectory::LowThrustDyFast}) {
        const Dx dx = eval(f, t, kState, p.data());
        for (int i = 0; i < 6; ++i) EXPECT_EQ(dx[i], coast[i]) << i;
        EXPECT_EQ(dx[6], 0.0);
      }
    }
  }
}

TEST(LowThrustDy, ThrustAboveTheLimitIsClipped) {
  struct Case {
    const char* name;
    double tx, ty, tz;
    int n;
    double t;  // a node, so the interpolated thrust is the profile's value
  };
  const Case cases[] = {
      {"0.8 N along x, one point", 0.8, 0.0, 0.0, 1, 0.3},
      {"0.8 N along x, seven points", 0.8, 0.0, 0.0, 7, 3.0},
      {"0.8 N in the plane", 0.48, 0.64, 0.0, 5, 2.0},
      {"1.2 N", -0.4, 0.8, 0.8, 6, 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> p =
        burn(0.0, unit_epochs(c.n), constant_profile(c.n, c.tx), constant_profile(c.n, c.ty),
             constant_profile(c.n, c.tz));
    const double T = std::sqrt((c.tx * c.tx + c.ty * c.ty) + c.tz * c.tz);
    const double clipped[3] = {(c.tx * 0.6) / T, (c.ty * 0.6) / T, (c.tz * 0.6) / T};
    for (DynFn f : {&LowThrustDy, &vestra::trajectory::LowThrustDyFast}) {
      const Dx dx = eval(f, c.t, kState, p.data());
      const double r = std::sqrt((kState[0] * kState[0] + kState[1] * kState[1]) + kState[2] * kState[2]);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dx[i], kState[3 + i]);
        EXPECT_EQ(dx[3 + i], (((clipped[i] * 0.001) / kState[6]) / 5.930083519670628e-06) -
                                 (((kState[i] / r) / r) / r));
      }
      // The mass rate uses the limit itself, whatever the profile asked for, and does not depend
      // on the ship's mass. The second check gives its size as a plain number, so a slip made in
      // both copies of the formula would still show.
      EXPECT_EQ(dx[6], (((0.6 * -0.001) / 4000.0) / 0.00980665) * 5022642.890912784);
      EXPECT_NEAR(dx[6], -76.82, 0.01);
    }
  }
  // The clipped direction is kept: (0.48, 0.64) becomes (0.36, 0.48).
  const std::vector<double> p = burn(0.0, {0.0}, {0.48}, {0.64}, {0.0});
  // At distance 1 with mass 1, gravity adds exactly -1 along x and nothing along y, so adding 1 to
  // dx[3] and undoing the scale factors gives the thrust back. The tolerance covers the digits
  // lost by adding and subtracting 1.
  const double x[7] = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0};
  const Dx dx = eval(&LowThrustDy, 0.0, x, p.data());
  EXPECT_NEAR((dx[3] + 1.0) * 5.930083519670628e-06 / 0.001, 0.36, 1e-12);
  EXPECT_NEAR(dx[4] * 5.930083519670628e-06 / 0.001, 0.48, 1e-12);
}

TEST(LowThrustDy, ThrustAtOrBelowTheLimitIsUsedAsIs) {
  // 0.5 N from two points: linear interpolation between 0.3 and 0.5 along x.
  const std::vector<double> p = burn(0.0, {0.0, 2.0}, {0.3, 0.5}, {0.0, 0.0}, {0.0, 0.0});
  // Lagrange form for two points, with the operations in the order the exact comparison needs: (-1
  // * 0.3 - 1 * 0.5) / -2 = 0.4. With y and z zero, the magnitude equals tx.
  const double tx = ((1.0 - 2.0) * 0.3 - (1.0 - 0.0) * 0.5) / (0.0 - 2.0);
  const Dx dx = eval(&LowThrustDy, 1.0, kState, p.data());
  const double r = std::sqrt((kState[0] * kState[0] + kState[1] * kState[1]) + kState[2] * kState[2]);
  EXPECT_EQ(dx[3], (((tx * 0.001) / kState[6]) / 5.930083519670628e-06) - (((kState[0] / r) / r) / r));
  EXPECT_EQ(dx[6], (((tx * -0.001) / 4000.0) / 0.00980665) * 5022642.890912784);
  // Exactly 0.6 N is not clipped.
  const std::vector<double> at_limit = burn(0.0, {0.0}, {0.0}, {-0.6}, {0.0});
  const Dx lim = eval(&LowThrustDy, 5.0, kState, at_limit.data());
  EXPECT_EQ(lim[6], (((0.6 * -0.001) / 4000.0) / 0.00980665) * 5022642.890912784);
}

TEST(LowThrustDy, MatchesTheTablesCopiedPerEvaluation) {
  std::mt19937_64 rng(2024);
  // Components up to 0.45 give magnitudes up to about 0.78, so the thrust can fall on both sides
  // of the 0.6 limit.
  std::uniform_real_distribution<double> thrust(-0.45, 0.45);
  std::uniform_real_distribution<double> step(0.01, 1.0);
  for (int n : {1, 2, 3, 4, 5, 9, 40}) {
    SCOPED_TRACE(n);
    std::vector<double> e(n), tx(n), ty(n), tz(n);
    double t = 0.0;
    for (int i = 0; i < n; ++i) {
      e[i] = t;
      t += step(rng);
      tx[i] = thrust(rng);
      ty[i] = thrust(rng);
      tz[i] = thrust(rng);
    }
    const std::vector<double> p = burn(17.0, e, tx, ty, tz);
    for (int k = 0; k < 200; ++k) {
      // After the loop t is one step past the last epoch, so at runs from -1 to t + 1 and can fall
      // before, inside or after the profile.
      const double at = (t + 2.0) * std::generate_canonical<double, 53>(rng) - 1.0;
      expect_bits(eval(&LowThrustDy, at, kState, p.data()), reference_burn(at, kState, p.data()));
    }
  }
}

TEST(LowThrustDy, NoProfilePointGivesNaN) {
  // None of these counts amounts to one whole point: 0.5 truncates to 0, and NaN has no integer
  // value at all. The answer has to be seven NaNs, with no message and no exit.
  for (double count : {0.0, -3.0, 0.5, kNaN}) {
    SCOPED_TRACE(count);
    std::vector<double> p = {3.0, count, 0.0, 0.0, 0.0, 0.0, 0.0};
    vestra::trajectory::mark_burn_table(p.data());
    for (DynFn f : {&LowThrustDy, &vestra::trajectory::LowThrustDyFast}) {
      const auto outcome = vestra::testing::capture([&] {
        const Dx dx = eval(f, 0.0, kState, p.data());
        for (double v : dx) EXPECT_TRUE(std::isnan(v));
        return true;
      });
      EXPECT_FALSE(outcome.exit_status.has_value());
      EXPECT_EQ(outcome.out, "");
    }
  }
}

// ---- the Sun-distance rule ----

std::string error101(long long a, long long b) {
  return "Error101. Position Error between line " + std::to_string(a) + " and line " +
         std::to_string(b) + ": The distance to the Sun of the mining ship is less than 0.3 AU.\n";
}

TEST(SunDistance, ExactlyTheLimitPasses) {
  const std::vector<double> p = burn(10.0, unit_epochs(6), constant_profile(6, 0.1),
                                     constant_profile(6, 0.0), constant_profile(6, 0.0));
  // One state on each axis at exactly 0.3, with one of them negative. The computed distance must
  // not fall below the limit through rounding. TwoBodyDy gets the burn array as well; its own
  // tests show that it needs only the marker in slot 0.
  const double states[3][7] = {{0.3, 0.0, 0.0, 0.0, 1.0, 0.0, 100.0},
                               {0.0, -0.3, 0.0, 0.0, 1.0, 0.0, 100.0},
                               {0.0, 0.0, 0.3, 0.0, 1.0, 0.0, 100.0}};
  for (const auto& x : states) {
    for (DynFn f : {&TwoBodyDy, &LowThrustDy, &vestra::trajectory::LowThrustDyFast}) {
      const auto outcome = vestra::testing::capture([&] {
        eval(f, 2.5, x, p.data());
        return true;
      });
      EXPECT_FALSE(outcome.exit_status.has_value());
      EXPECT_EQ(outcome.out, "");
    }
  }
}

TEST(SunDistance, StateThatIsNotANumberIsNotCloser) {
  const double x[7] = {kNaN, 0.0, 0.0, 0.0, 1.0, 0.0, 100.0};
  const std::vector<double> p = burn(10.0, unit_epochs(6), constant_profile(6, 0.1),
                                     constant_profile(6, 0.0), constant_profile(6, 0.0));
  for (DynFn f : {&TwoBodyDy, &LowThrustDy, &vestra::trajectory::LowThrustDyFast}) {
    const auto outcome = vestra::testing::capture([&] {
      const Dx dx = eval(f, 2.5, x, p.data());
      EXPECT_TRUE(std::isnan(dx[3]));
      return true;
    });
    EXPECT_FALSE(outcome.exit_status.has_value());
  }
}

TEST(SunDistance, CoastFailureNamesTheBoundingLines) {
  const double x[7] = {0.2999999, 0.0, 0.0, 0.0, 1.0, 0.0, 100.0};
  const double p[1] = {41.0};
  const auto outcome = vestra::testing::capture([&] {
    eval(&TwoBodyDy, 0.0, x, p);
    return true;
  });
  ASSERT_TRUE(outcome.exit_status.has_value());
  EXPECT_EQ(*outcome.exit_status, 1);
  EXPECT_EQ(outcome.out, error101(42, 43));
}

TEST(SunDistance, BurnFailureNamesTheBracketingProfileLines) {
  struct Case {
    const char* name;
    int n;
    double t;
    long long a, b;
  };
  const double M = 100.0;
  // Interval i, counted from 0, is named by lines M + 1 + i and M + 2 + i. For t = 2.5 the
  // interval is 2, hence 103 and 104. A point shared by two intervals belongs to the one ending
  // there, so t = 2.0 gives 102 and 103. Where no interval holds t, the first pair is named.
  const Case cases[] = {
      {"between the third and fourth points", 6, 2.5, 103, 104},
      {"at the third point (the interval ending there)", 6, 2.0, 102, 103},
      {"at the first point", 6, 0.0, 101, 102},
      {"at the last point", 6, 5.0, 105, 106},
      {"after the profile", 6, 7.0, 101, 102},
      {"before the profile", 6, -1.0, 101, 102},
      {"t not a number", 6, kNaN, 101, 102},
      {"one point", 1, 0.0, 101, 102},
      {"two points", 2, 0.5, 101, 102},
      {"four points, third interval", 4, 2.5, 103, 104},
  };
  const double x[7] = {0.0, 0.2999999, 0.0, 0.0, 1.0, 0.0, 100.0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> p = burn(M, unit_epochs(c.n), constant_profile(c.n, 0.2),
                                       constant_profile(c.n, 0.0), constant_profile(c.n, 0.0));
    const auto outcome = vestra::testing::capture([&] {
      eval(&LowThrustDy, c.t, x, p.data());
      return true;
    });
    ASSERT_TRUE(outcome.exit_status.has_value());
    EXPECT_EQ(*outcome.exit_status, 1);
    EXPECT_EQ(outcome.out, error101(c.a, c.b));
    // The right-hand sides of the re-integration say the same as data.
    for (DynFn f : {&vestra::trajectory::burn_dy_literal, &vestra::trajectory::LowThrustDyFast}) {
      // These two throw the violation instead of going through the exit handler, so no Capture is
      // needed. ADD_FAILURE is reached only when eval returns normally.
      try {
        eval(f, c.t, x, p.data());
        ADD_FAILURE() << "no violation";
      } catch (const vestra::trajectory::SunDistanceViolation& v) {
        EXPECT_EQ(v.first_line, c.a);
        EXPECT_EQ(v.second_line, c.b);
        EXPECT_LT(v.distance, 0.3);
      }
    }
  }
}

// ---- the marked table and the fast window ----

TEST(BurnTable, SizeAndMark) {
  EXPECT_EQ(vestra::trajectory::burn_parameter_size(1), 7u);
  EXPECT_EQ(vestra::trajectory::burn_parameter_size(3000), 12003u);
  struct Case {
    const char* name;
    std::vector<double> epochs;
    double mark;
  };
  // The mark is 1 only for finite, strictly ascending epochs; an equal pair or an infinity at
  // either end is enough for 0. One finite point counts as ascending.
  const Case cases[] = {
      {"one point", {4.0}, 1.0},
      {"ascending", {0.0, 0.5, 0.7, 3.0}, 1.0},
      {"repeated epoch", {0.0, 0.5, 0.5, 3.0}, 0.0},
      {"descending", {3.0, 2.0, 1.0}, 0.0},
      {"not a number", {0.0, kNaN, 2.0}, 0.0},
      {"infinite last", {0.0, 1.0, kInf}, 0.0},
      {"infinite first", {-kInf, 1.0, 2.0}, 0.0},
      {"single infinite", {kInf}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t n = c.epochs.size();
    const std::vector<double> zero(n, 0.0);
    const std::vector<double> p = burn(0.0, c.epochs, zero, zero, zero);
    ASSERT_EQ(p.size(), 4 * n + 3);
    EXPECT_EQ(p[4 * n + 2], c.mark);
  }
}

enum class Kind { Regular, Repeated, Tiny, Subnormal, Huge, Unsorted, NonFinite };

std::vector<double> make_epochs(Kind kind, int n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> e(n);
  switch (kind) {
    case Kind::Regular: {
      double t = u(rng) < 0.5 ? 0.0 : 10.0 * u(rng) - 5.0;
      for (double& v : e) {
        v = t;
        t += 0.001 + u(rng);
      }
      break;
    }
    case Kind::Repeated: {
      double t = u(rng) < 0.5 ? 0.0 : u(rng);
      for (double& v : e) {
        v = t;
        if (u(rng) < 0.7) t += u(rng);
      }
      break;
    }
    case Kind::Tiny: {
      // Products of differences underflow to zero.
      const double scale = u(rng) < 0.5 ? 1e-163 : 1e-170;
      double t = u(rng) < 0.5 ? 0.0 : -3.0 * scale;
      for (double& v : e) {
        v = t;
        // With steps of about 1e-163, two neighbouring differences have a product of about 1e-326,
        // below the smallest subnormal of about 4.9e-324, and it rounds to 0.
        t += scale * (0.5 + u(rng));
      }
      break;
    }
    case Kind::Subnormal: {
      long long k = static_cast<long long>(u(rng) * 5.0) - 2;
      for (double& v : e) {
        v = static_cast<double>(k) * kDenorm;
        k += 1 + static_cast<long long>(u(rng) * 3.0);
      }
      break;
    }
    case Kind::Huge: {
      // Differences overflow to infinity.
      for (double& v : e) v = (2.0 * u(rng) - 1.0) * 1.7e308;
      std::sort(e.begin(), e.end());
      // With both ends set, the span is 3.4e308, beyond the largest double of about 1.8e308. For n
      // = 1 both lines write the same element, and 1.7e308 remains.
      if (u(rng) < 0.5) {
        e.front() = -1.7e308;
        e.back() = 1.7e308;
      }
      break;
    }
    case Kind::Unsorted:
      for (double& v : e) v = 10.0 * u(rng);
      if (u(rng) < 0.3) std::sort(e.rbegin(), e.rend());
      break;
    case Kind::NonFinite: {
      double t = 0.0;
      for (double& v : e) {
        v = t;
        t += u(rng);
      }
      const double bad[3] = {kNaN, kInf, -kInf};
      e[static_cast<std::size_t>(u(rng) * n)] = bad[static_cast<int>(u(rng) * 3.0)];
      break;
    }
  }
  return e;
}

std::vector<double> probe_times(const std::vector<double>& e, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> ts = {kNaN, -kNaN, kInf, -kInf, 0.0, -0.0, kDenorm, -kDenorm,
                            1e-300, -1e-300, 1e-320, -1e-320, 1.7e308, -1.7e308};
  for (std::size_t i = 0; i < e.size(); ++i) {
    const double v = e[i];
    ts.push_back(v);
    ts.push_back(std::nextafter(v, kInf));
    ts.push_back(std::nextafter(v, -kInf));
    if (i + 1 < e.size()) {
      ts.push_back(v + (e[i + 1] - v) * u(rng));
      // Halving before adding keeps the midpoint finite for huge epochs, where the difference in
      // the line above can overflow.
      ts.push_back(0.5 * v + 0.5 * e[i + 1]);
    }
  }
  double lo = *std::min_element(e.begin(), e.end());
  double hi = *std::max_element(e.begin(), e.end());
  if (std::isfinite(lo) && std::isfinite(hi)) {
    const double span = hi - lo;
    for (int k = 0; k < 8; ++k) {
      ts.push_back(lo - span * u(rng));
      ts.push_back(hi + span * u(rng));
      ts.push_back(lo + span * u(rng));
    }
  }
  return ts;
}

TEST(FastWindow, BitIdenticalToTheScanOnRandomTables) {
  std::mt19937_64 rng(20261218);
  std::uniform_real_distribution<double> thrust(-0.5, 0.5);
  const Kind kinds[] = {Kind::Regular, Kind::Repeated, Kind::Tiny, Kind::Subnormal,
                        Kind::Huge,    Kind::Unsorted, Kind::NonFinite};
  const int sizes[] = {1, 2, 3, 4, 5, 6, 7, 8, 13, 64, 257};
  long long compared = 0;
  long long marked = 0;
  for (Kind kind : kinds) {
    for (int n : sizes) {
      for (int rep = 0; rep < 6; ++rep) {
        const std::vector<double> e = make_epochs(kind, n, rng);
        std::vector<double> tx(n), ty(n), tz(n);
        for (int i = 0; i < n; ++i) {
          tx[i] = thrust(rng);
          ty[i] = thrust(rng);
          tz[i] = thrust(rng);
        }
        const std::vector<double> p = burn(3.0, e, tx, ty, tz);
        const bool ascending_finite = p[4 * n + 2] == 1.0;
        // These kinds must be marked and NonFinite must not. The other kinds may go either way, so
        // the mark in the table decides which checks below apply.
        if (kind == Kind::Regular || kind == Kind::Tiny || kind == Kind::Subnormal) {
          EXPECT_TRUE(ascending_finite);
        }
        if (kind == Kind::NonFinite) {
          EXPECT_FALSE(ascending_finite);
        }
        marked += ascending_finite;
        for (double t : probe_times(e, rng)) {
          SCOPED_TRACE(testing::Message() << "n " << n << " kind " << static_cast<int>(kind)
                                          << " t " << t);
          const int scanned = vestra::LagWindowStart(std::span<const double>(e), 3, t);
          EXPECT_EQ(vestra::trajectory::burn_window_start(t, p.data()), scanned);
          // With four points or fewer there is only one window, so a guess has nothing to decide;
          // the search from a guess also needs ascending epochs.
          if (ascending_finite && n > 4) {
            // From any guess, and from the interval the scan straddles.
            for (int guess : {0, n - 2, static_cast<int>(rng() % static_cast<unsigned>(n - 1)), scanned + 1,
                              std::min(scanned + 2, n - 2)}) {
              // The guess may steer the search but must not change its result. A window starting
              // at s has its middle interval at s + 1, so scanned + 1 is the straddled interval
              // unless the window was pushed to an end, and scanned + 2 is its neighbour. The
              // separate variable keeps guess unchanged for the message.
              int interval = guess;
              EXPECT_EQ(vestra::trajectory::burn_window_start(t, p.data(), interval), scanned) << "guess " << guess;
              EXPECT_EQ(vestra::trajectory::burn_window::window_start_on_ascending(t, p.data(), n, guess), scanned)
                  << "guess " << guess;
            }
          }
          expect_bits(eval(&vestra::trajectory::LowThrustDyFast, t, kState, p.data()),
                      eval(&LowThrustDy, t, kState, p.data()));
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(marked, 0);
  // The 14 fixed probe times alone give 7 * 11 * 6 * 14 = 6468 comparisons, so this bound also
  // shows that times taken from the tables were used.
  EXPECT_GT(compared, 10000);
}

TEST(FastWindow, UnderflowingProductsPickTheScannedWindow) {
  // Around t = 0 the products of the differences underflow to 0 and count as a
  // straddle even where both differences have the same sign.
  const std::vector<double> e = {0.0, 1e-170, 2e-170, 3e-170, 4e-170, 5e-170, 6e-170, 7e-170};
  const int n = static_cast<int>(e.size());
  std::vector<double> tx(n), zero(n, 0.0);
  for (int i = 0; i < n; ++i) tx[i] = 0.05 * i;
  const std::vector<double> p = burn(0.0, e, tx, zero, zero);
  ASSERT_EQ(p[4 * n + 2], 1.0);
  // For t = 6.5e-170 the first product is 6.5e-170 * 5.5e-170, about 3.6e-339, which rounds to 0.
  // The scan takes a product of 0 as a straddle, so it stops at interval 0 although t lies between
  // the last two points.
  for (double t : {-1e-170, 5.5e-170, 6.5e-170, 8e-170, -1e-300, 7e-170}) {
    SCOPED_TRACE(t);
    // The scan takes the first interval: every product is 0.
    EXPECT_EQ(vestra::LagWindowStart(std::span<const double>(e), 3, t), 0);
    EXPECT_EQ(vestra::trajectory::burn_window_start(t, p.data()), 0);
    expect_bits(eval(&vestra::trajectory::LowThrustDyFast, t, kState, p.data()),
                eval(&LowThrustDy, t, kState, p.data()));
  }
  // Further out the products are subnormal, not zero: the last window.
  EXPECT_EQ(vestra::LagWindowStart(std::span<const double>(e), 3, 1e-160), n - 4);
  // At 1e-160 the products are about 1e-320, above 0, so no interval qualifies and the scan falls
  // back to the last window, 8 - 4 = 4; the fast function has to follow it there.
  expect_bits(eval(&vestra::trajectory::LowThrustDyFast, 1e-160, kState, p.data()),
              eval(&LowThrustDy, 1e-160, kState, p.data()));
  // A start at 0: a t one subnormal before it is still in the first window
  // while a t far before it takes the last window.
  const std::vector<double> e2 = {0.0, 0.25, 0.5, 0.75, 1.0, 1.25};
  const std::vector<double> p2 = burn(0.0, e2, {0.0, 0.1, 0.2, 0.3, 0.4, 0.5}, std::vector<double>(6, 0.0),
                                      std::vector<double>(6, 0.0));
  // For t = -kDenorm the product is kDenorm * 0.25, which rounds to 0 and counts as a straddle.
  // For t = -1e-300 it is 2.5e-301, above 0, so the last window, 6 - 4 = 2, is taken.
  EXPECT_EQ(vestra::LagWindowStart(std::span<const double>(e2), 3, -kDenorm), 0);
  EXPECT_EQ(vestra::LagWindowStart(std::span<const double>(e2), 3, -1e-300), 2);
  for (double t : {-kDenorm, -1e-300, -0.0}) {
    expect_bits(eval(&vestra::trajectory::LowThrustDyFast, t, kState, p2.data()),
                eval(&LowThrustDy, t, kState, p2.data()));
  }
}

TEST(FastWindow, OverflowingDifferencesPickTheScannedWindow) {
  // At t = e[0] the first product is 0 * inf, not a number: no interval holds t.
  const std::vector<double> e = {-1e308, 1e308, 1.2e308, 1.4e308, 1.6e308, 1.7e308};
  const std::vector<double> tx = {0.1, 0.2, 0.3, 0.4, 0.5, 0.45};
  const std::vector<double> zero(6, 0.0);
  const std::vector<double> p = burn(0.0, e, tx, zero, zero);
  ASSERT_EQ(p[4 * 6 + 2], 1.0);
  // The second difference is -2e308, which overflows to minus infinity, and 0 times that is NaN.
  // Later products are plus infinity, so the scan ends without an interval and takes the last
  // window, 6 - 4 = 2.
  EXPECT_EQ(vestra::LagWindowStart(std::span<const double>(e), 3, -1e308), 2);
  EXPECT_EQ(vestra::trajectory::burn_window_start(-1e308, p.data()), 2);
  for (double t : {-1e308, 1e308, 0.0, 1.5e308}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(vestra::trajectory::burn_window_start(t, p.data()),
              vestra::LagWindowStart(std::span<const double>(e), 3, t));
    expect_bits(eval(&vestra::trajectory::LowThrustDyFast, t, kState, p.data()),
                eval(&LowThrustDy, t, kState, p.data()));
  }
}

}  // namespace
