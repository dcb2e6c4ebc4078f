// The margin and the ratio of a check against its limit, and the closest calls.

#include "report/margins.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using vestra::Bound;
using vestra::Finding;
using vestra::msg::Id;

// Passed is taken as given and not worked out from the measured value and the limit, so a caller
// that wants a failed check must say so.
Finding check(Id id, Bound bound, double measured, double limit, bool passed = true) {
  Finding f;
  f.id = id;
  f.bound = bound;
  f.measured = measured;
  f.limit = limit;
  f.passed = passed;
  return f;
}

// NaN is unequal to itself, so results that should be NaN are tested with isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
  Bound bound;
  double measured;
  double limit;
  std::optional<double> margin;
  std::optional<double> ratio;
};

// For kAtMost the margin is limit - measured and the ratio measured / limit; for kAtLeast both are
// turned round, so 625 against 500 gives 125 and 500 / 625 = 0.8. A ratio above 1 means the limit
// is broken. There is no ratio when the limit or the value is below 0, or when a kAtLeast value of
// 0 would be the divisor.
const Case kCases[] = {
    {Bound::kAtMost, 250.0, 1000.0, 750.0, 0.25},
    {Bound::kAtMost, 1000.0, 1000.0, 0.0, 1.0},        // at the limit: passes
    {Bound::kAtMost, 1500.0, 1000.0, -500.0, 1.5},     // exceeds by 500
    {Bound::kAtMost, 0.0, 0.001, 0.001, 0.0},
    {Bound::kAtLeast, 625.0, 500.0, 125.0, 0.8},       // the limit uses 80 % of the value
    {Bound::kAtLeast, 400.0, 500.0, -100.0, 1.25},
    {Bound::kAtLeast, 2.0, -1e-8, 2.0 + 1e-8, std::nullopt},  // a limit below 0 has no ratio
    {Bound::kAtMost, -2.0, 10.0, 12.0, std::nullopt},         // a collected mass below 0
    {Bound::kAtLeast, 0.0, 0.3, -0.3, std::nullopt},
    {Bound::kNone, 1.0, 2.0, std::nullopt, std::nullopt},     // a structural check
};

TEST(Margins, MarginAndRatioPerBound) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.measured) + " against " + std::to_string(c.limit));
    const Finding f = check(Id::Error704, c.bound, c.measured, c.limit);
    // Exact equality holds because each expected number is the correctly rounded result of the
    // same single operation.
    EXPECT_EQ(vestra::report::margin(f), c.margin);
    EXPECT_EQ(vestra::report::ratio(f), c.ratio);
  }
}

// A NaN must come back as a NaN inside the optional, not as an empty one, which stands for a check
// without a bound.
TEST(Margins, AValueThatIsNotANumberHasNoNumberForMarginAndRatio) {
  for (const Bound b : {Bound::kAtMost, Bound::kAtLeast}) {
    const Finding f = check(Id::Error201, b, kNaN, 1000.0, false);
    ASSERT_TRUE(vestra::report::margin(f).has_value());
    EXPECT_TRUE(std::isnan(*vestra::report::margin(f)));
    ASSERT_TRUE(vestra::report::ratio(f).has_value());
    EXPECT_TRUE(std::isnan(*vestra::report::ratio(f)));
  }
}

TEST(Margins, ClosestCallsAreTheNearestPassingCheckOfEachCodeNearestFirst) {
  vestra::Report r;
  r.checks = {
      check(Id::Error704, Bound::kAtMost, 500.0, 1000.0),
      check(Id::Error705, Bound::kAtMost, 0.0007, 0.001),
      check(Id::Error704, Bound::kAtMost, 900.0, 1000.0),   // the nearest Error704
      check(Id::Error201, Bound::kAtMost, 2000.0, 1000.0, false),  // failed: not a close call
      check(Id::Error901, Bound::kAtLeast, 1000.0, 500.0),
      check(Id::ErrorA13, Bound::kNone, kNaN, kNaN),
  };
  // The ratios are 0.5 and 0.9 for Error704, 0.7 for Error705 and 500 / 1000 = 0.5 for Error901.
  // Keeping the highest of each code gives 0.9, 0.7, 0.5 in that order; the failed check and the
  // one without a bound drop out.
  const auto calls = vestra::report::closest_calls(r, 10);
  ASSERT_EQ(calls.size(), 3u);
  // The results point into r.checks, so r must outlive them and its checks must not be moved.
  EXPECT_EQ(calls[0], &r.checks[2]);
  EXPECT_EQ(calls[1], &r.checks[1]);
  EXPECT_EQ(calls[2], &r.checks[4]);
  EXPECT_EQ(vestra::report::closest_calls(r, 1).size(), 1u);
}

}  // namespace
