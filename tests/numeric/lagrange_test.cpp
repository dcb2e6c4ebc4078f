/*
 * Tests Lagrange interpolation in two layers: the choice of a window of order + 1 points around t,
 * and the polynomial through these points. LagWindowStart gives the first index of the window, the
 * vector form of LagInterp interpolates on it, and the array form takes the points from the
 * pointer it is given. Window choice is checked on rising and falling tables, values against known
 * polynomials, and the remaining tests cover short tables, repeated points and missing input.
 */
#include "numeric/lagrange.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Multiplying by i instead of adding step repeatedly keeps rounding errors from piling up along
// the table.
std::vector<double> iota_table(int n, double first = 0.0, double step = 1.0) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = first + step * i;
  return x;
}

// An order 3 interpolation reproduces this cubic from four distinct points, so the expected value
// holds inside and outside the table.
double cubic(double t) { return ((0.5 * t - 2.0) * t + 1.0) * t - 3.0; }

TEST(LagInterpWindow, OrderThreeOnTenPoints) {
  const std::vector<double> x = iota_table(10);
  // Random ordinates make a wrong window visible; values of a cubic would give the same result
  // from each window, up to rounding.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> y(10);
  for (double& v : y) v = u(rng);
  struct Case {
    double t;
    int start;
  };
  // For t in interval k the window starts at k - order / 2, kept within 0 and 6: 4.5 has k = 4 and
  // starts at 3, 8.5 has k = 8 and is held at 6. A node belongs to the interval it ends, so 5.0
  // also has k = 4. A t in no interval, NaN included, takes the last window, even below the table.
  const Case cases[] = {{0.5, 0}, {4.5, 3}, {5.0, 3}, {8.5, 6}, {-1.0, 6}, {12.0, 6},
                        {0.0, 0}, {1.0, 0}, {9.0, 6}, {8.0, 6}, {2.0, 0}, {3.0, 1},
                        {kNaN, 6}, {kInf, 6}, {-kInf, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(vestra::LagWindowStart(x, 3, c.t), c.start);
    // The vector form equals the array form on the chosen window, to the bit.
    const double expected = LagInterp(x.data() + c.start, y.data() + c.start, 3, c.t);
    const double got = LagInterp(x, y, 3, c.t);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(got));
    } else {
      EXPECT_EQ(got, expected);
    }
  }
}

// An interval may run in either direction, but a t outside the table still takes the last window,
// here the one with the smallest abscissae.
TEST(LagInterpWindow, DescendingAbscissae) {
  std::vector<double> x(10);
  for (int i = 0; i < 10; ++i) x[i] = 9.0 - i;
  struct Case {
    double t;
    int start;
  };
  // 4.5 lies in [5, 4] (k = 4); 5 is straddled first by [6, 5] (k = 3).
  const Case cases[] = {{4.5, 3}, {5.0, 2}, {8.5, 0}, {0.5, 6}, {-1.0, 6}, {12.0, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(vestra::LagWindowStart(x, 3, c.t), c.start);
  }
}

TEST(LagInterpWindow, OtherOrders) {
  const std::vector<double> x = iota_table(8);
  struct Case {
    int order;
    double t;
    int start;
  };
  const Case cases[] = {
      // Order 0: the marker is 0, so a first interval k = 0 also takes the last window.
      {0, 0.5, 7}, {0, 2.5, 2}, {0, -1.0, 7},
      {1, 0.5, 0}, {1, 2.5, 2}, {1, 7.5, 6}, {1, 9.0, 6},
      {2, 0.5, 0}, {2, 2.5, 1}, {2, 6.5, 5}, {2, -3.0, 5},
      {4, 3.5, 1}, {4, 0.5, 0}, {4, 6.5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "order " << c.order << " t " << c.t);
    EXPECT_EQ(vestra::LagWindowStart(x, c.order, c.t), c.start);
  }
}

// Order 3 is asked for throughout, but a table of n points up to four is used whole, with degree n
// - 1. A single point gives its ordinate for whatever t, NaN included.
TEST(LagInterpSmallTables, WholeTableUpToFourPoints) {
  struct Case {
    std::vector<double> x, y;
    double t, expected;
  };
  const Case cases[] = {
      {{2.0}, {7.5}, -100.0, 7.5},
      {{2.0}, {7.5}, kNaN, 7.5},
      {{0.0, 1.0}, {1.0, 3.0}, 0.25, 1.5},                    // line 2t + 1
      {{0.0, 1.0}, {1.0, 3.0}, 4.0, 9.0},
      {{0.0, 1.0, 2.0}, {0.0, 1.0, 4.0}, 1.5, 2.25},          // parabola t^2
      {{0.0, 1.0, 2.0}, {0.0, 1.0, 4.0}, -3.0, 9.0},
      {{-1.0, 0.0, 2.0, 3.0}, {cubic(-1.0), cubic(0.0), cubic(2.0), cubic(3.0)}, 10.0, cubic(10.0)},
      {{-1.0, 0.0, 2.0, 3.0}, {cubic(-1.0), cubic(0.0), cubic(2.0), cubic(3.0)}, 0.7, cubic(0.7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x.size() << " points, t " << c.t);
    EXPECT_NEAR(LagInterp(c.x, c.y, 3, c.t), c.expected, 1e-12 * (1.0 + std::fabs(c.expected)));
    EXPECT_EQ(vestra::LagWindowStart(c.x, 3, c.t), 0);
  }
}

TEST(LagInterpRules, LinearArrangement) {
  // ((t - X1) Y0 - (t - X0) Y1) / (X0 - X1), bit for bit.
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  for (int i = 0; i < 1000; ++i) {
    const std::vector<double> x = {u(rng), u(rng)};
    const std::vector<double> y = {u(rng), u(rng)};
    const double t = u(rng);
    // Exact equality depends on this order of operations; another form of the same line could
    // round differently.
    const double expected = ((t - x[1]) * y[0] - (t - x[0]) * y[1]) / (x[0] - x[1]);
    EXPECT_EQ(LagInterp(x, y, 3, t), expected);
    EXPECT_EQ(LagInterp(x.data(), y.data(), 1, t), expected);
  }
}

TEST(LagInterpRules, CubicReproducedOnLongTables) {
  const std::vector<double> x = iota_table(30, -5.0, 0.37);
  std::vector<double> y(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) y[i] = cubic(x[i]);
  // The table spans -5 to 5.73, so both ends of this range extrapolate, and t = -6 does so from
  // the last window at the far end.
  for (double t = -6.0; t < 7.0; t += 0.05) {
    SCOPED_TRACE(t);
    EXPECT_NEAR(LagInterp(x, y, 3, t), cubic(t), 1e-11 * (1.0 + std::fabs(cubic(t))));
  }
  // At a node the ordinate is returned, to rounding.
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(LagInterp(x, y, 3, x[i]), y[i], 1e-12);
}

TEST(LagInterpRules, ArrayFormUsesTheFirstPoints) {
  const double x[6] = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0};
  double y[6];
  for (int i = 0; i < 4; ++i) y[i] = cubic(x[i]);
  // These two ordinates would spoil the result if the array form moved its window towards t = 4.5
  // instead of keeping the first four points.
  y[4] = 1e6;
  y[5] = -1e6;
  EXPECT_NEAR(LagInterp(x, y, 3, 4.5), cubic(4.5), 1e-11);
  EXPECT_EQ(LagInterp(x, y, 0, 4.5), y[0]);
  EXPECT_EQ(LagInterp(x, y, -2, 4.5), y[0]);
}

TEST(LagInterpRules, RepeatedAbscissaeAreNotFinite) {
  const std::vector<double> x = {0.0, 1.0, 1.0, 2.0, 3.0, 4.0};
  const std::vector<double> y = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0};
  // 1.5 lies in the interval from index 2, so the window starts at 1 and holds both abscissae 1.0,
  // whose difference is a zero divisor.
  EXPECT_FALSE(std::isfinite(LagInterp(x, y, 3, 1.5)));
}

TEST(LagInterpRules, NothingToInterpolateGivesNaN) {
  const std::vector<double> empty;
  EXPECT_TRUE(std::isnan(LagInterp(empty, empty, 3, 0.0)));
  const std::vector<double> x = iota_table(6);
  // A negative order gives NaN in the vector form, while the array form returns the first
  // ordinate.
  EXPECT_TRUE(std::isnan(LagInterp(x, x, -1, 0.0)));
}

}  // namespace
