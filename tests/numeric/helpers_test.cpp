/*
 * Fixes how the small RK helpers treat the inputs where comparisons are delicate: NaN, zeros of
 * either sign, equal values and empty arrays. Tables of inputs and results run through the array
 * extrema, the two-value Max and Min and both forms of CopySign. The floating results are mostly
 * compared by expect_same, since plain equality cannot tell the zeros apart and rejects NaN.
 */
#include "numeric/helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Same value and, for zeros and NaN, the same class and sign bit.
void expect_same(double expected, double actual) {
  // NaN is unequal even to itself, so it needs its own branch; its sign is not compared.
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << actual;
    return;
  }
  EXPECT_EQ(expected, actual);
  // 0.0 == -0.0 holds, so only the sign bit shows which zero came back.
  EXPECT_EQ(std::signbit(expected), std::signbit(actual)) << expected << " vs " << actual;
}

TEST(ArrayExtrema, ScanFromTheFirstElement) {
  struct Case {
    std::vector<double> a;
    double max, min;
  };
  const Case cases[] = {
      {{1.0, 3.0, 2.0}, 3.0, 1.0},
      {{kNaN, 1.0}, kNaN, kNaN},    // the first element stands: nothing compares past NaN
      {{1.0, kNaN, 0.0}, 1.0, 0.0},  // a later NaN is never taken
      {{-4.0}, -4.0, -4.0},
      {{0.0, -0.0}, 0.0, 0.0},       // equal elements never replace the running value
      {{-0.0, 0.0}, -0.0, -0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.size());
    const int n = static_cast<int>(c.a.size());
    expect_same(c.max, RK::ArrayMax(c.a.data(), n));
    expect_same(c.min, RK::ArrayMin(c.a.data(), n));
  }
}

TEST(ArrayExtrema, NoElementGivesNaN) {
  const double a[1] = {7.0};
  EXPECT_TRUE(std::isnan(RK::ArrayMax(a, 0)));
  EXPECT_TRUE(std::isnan(RK::ArrayMin(a, 0)));
  EXPECT_TRUE(std::isnan(RK::ArrayMax(a, -3)));
  EXPECT_TRUE(std::isnan(RK::ArrayMin(a, -3)));
}

// The results are those of a > b ? a : b and a < b ? a : b. A comparison with NaN is false, so
// (NaN, 1) gives 1 and (1, NaN) gives NaN.
TEST(MaxMin, SecondArgumentWhenNotStrictlyOrdered) {
  struct Case {
    double a, b, max, min;
  };
  const Case cases[] = {
      {1.0, 2.0, 2.0, 1.0},   {2.0, 1.0, 2.0, 1.0},   {0.0, -0.0, -0.0, -0.0},
      {-0.0, 0.0, 0.0, 0.0},  {kNaN, 1.0, 1.0, 1.0},  {1.0, kNaN, kNaN, kNaN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    expect_same(c.max, RK::Max(c.a, c.b));
    expect_same(c.min, RK::Min(c.a, c.b));
  }
}

TEST(CopySign, DoubleTakesTheSignOfTheSecond) {
  struct Case {
    double a, b, expected;
  };
  const Case cases[] = {
      {2.0, -0.5, -2.0}, {-2.0, 3.0, 2.0},  {-2.0, -3.0, -2.0}, {2.0, 3.0, 2.0},
      {0.0, 1.0, -0.0},  {-0.0, 1.0, 0.0},  {0.0, -1.0, -0.0},  {-0.0, -1.0, 0.0},
      {2.0, kNaN, 2.0},  {-2.0, kNaN, 2.0}, {2.0, 0.0, 2.0},    {-2.0, -0.0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    expect_same(c.expected, RK::CopySign(c.a, c.b));
  }
}

TEST(CopySign, IntTakesTheSignOfTheSecond) {
  struct Case {
    int a, b, expected;
  };
  const Case cases[] = {{-7, 0, 7}, {7, -1, -7}, {-7, -1, -7}, {7, 0, 7}, {0, -1, 0}, {7, 5, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    EXPECT_EQ(RK::CopySign(c.a, c.b), c.expected);
  }
}

}  // namespace
