/*
 * Checks a fixed-step fourth-order Runge-Kutta integrator at two levels: one step from y0 to y,
 * and a driver that repeats steps until tout. The right-hand sides have exact answers and count
 * their calls in a shared counter, which a test sets to zero before it relies on the count. The
 * driver writes its lines to a temporary stream, which is read back and parsed, so the times, the
 * line count and the final state can be compared separately.
 */
#include "numeric/rk4.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

int g_calls = 0;

void exponential(double, const double* y, double* dy, const double*) {
  ++g_calls;
  dy[0] = y[0];
}

void unit_rate(double, const double*, double* dy, const double*) {
  ++g_calls;
  dy[0] = 1.0;
}

std::string read_all(FILE* fp) {
  std::string s;
  // The stream has just been written to; repositioning it is required before reading and also
  // starts the read at the first byte.
  std::rewind(fp);
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, fp)) > 0) s.append(buf, got);
  return s;
}

std::vector<double> times_of(const std::string& lines) {
  std::vector<double> ts;
  std::size_t pos = 0;
  while (pos < lines.size()) {
    const std::size_t end = lines.find('\n', pos);
    double t = 0.0;
    if (std::sscanf(lines.c_str() + pos, "%lf", &t) == 1) ts.push_back(t);
    // Text without a final newline ends the loop through the npos branch instead of wrapping round
    // to position 0.
    pos = end == std::string::npos ? lines.size() : end + 1;
  }
  return ts;
}

TEST(RK4Step, ZeroStepCopiesWithoutEvaluating) {
  const double y0[2] = {1.5, -2.0};
  double y[2] = {0.0, 0.0};
  double work[4];
  g_calls = 0;
  RK::RK4(&exponential, y0, nullptr, 3.0, 0.0, y, 2, work);
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(y[0], 1.5);
  EXPECT_EQ(y[1], -2.0);
}

TEST(RK4Step, ExponentialGivesTheTaylorPolynomial) {
  const double y0 = 1.0;
  double y = 0.0;
  double work[2];
  g_calls = 0;
  RK::RK4(&exponential, &y0, nullptr, 0.0, 0.1, &y, 1, work);
  EXPECT_EQ(g_calls, 4);
  // For y' = y one step gives the exponential series cut after h^4/24. That is about 8.5e-8 below
  // exp(0.1), so a comparison with std::exp would fail at this tolerance.
  EXPECT_DOUBLE_EQ(y, 1.1051708333333334);
  EXPECT_NEAR(y, 1.0 + 0.1 + 0.01 / 2 + 0.001 / 6 + 0.0001 / 24, 1e-15);
}

struct DriverCase {
  const char* name;
  double t0, tout, h;
  std::vector<double> times;
};

TEST(RK4Driver, StepsAndLines) {
  // h is a magnitude and the direction comes from tout - t0. From 0 the forward case reaches 0.9,
  // where the remaining 0.1 is less than 0.3, so the last step is shortened to land on 1.0. An
  // empty interval still yields one line.
  const DriverCase cases[] = {
      {"forward", 0.0, 1.0, 0.3, {0.3, 0.6, 0.9, 1.0}},
      {"backward", 1.0, 0.0, 0.3, {0.7, 0.4, 0.1, 0.0}},
      {"one step", 0.0, 0.25, 0.3, {0.25}},
      {"no interval", 2.0, 2.0, 0.3, {2.0}},
  };
  for (const DriverCase& c : cases) {
    SCOPED_TRACE(c.name);
    double y = 5.0;
    double t = c.t0;
    double work[3];
    FILE* fp = std::tmpfile();
    const int lines = RK::RK4(&unit_rate, &y, nullptr, t, c.tout, c.h, 1, work, fp);
    const std::string text = read_all(fp);
    std::fclose(fp);
    EXPECT_EQ(lines, static_cast<int>(c.times.size()));
    const std::vector<double> ts = times_of(text);
    ASSERT_EQ(ts.size(), c.times.size());
    for (std::size_t i = 0; i < ts.size(); ++i) EXPECT_NEAR(ts[i], c.times[i], 1e-12) << i;
    EXPECT_NEAR(t, c.tout, 1e-15);
    EXPECT_NEAR(y, 5.0 + (c.tout - c.t0), 1e-12);
    // Without a stream nothing is counted.
    double y2 = 5.0;
    double t2 = c.t0;
    EXPECT_EQ(RK::RK4(&unit_rate, &y2, nullptr, t2, c.tout, c.h, 1, work, nullptr), 0);
    // Exact equality: leaving out the stream must not change the arithmetic.
    EXPECT_EQ(y2, y);
    EXPECT_EQ(t2, t);
  }
}

// A refused step must leave t and y untouched, write nothing and not evaluate f. Near 1e17
// neighbouring doubles are 16 apart, so adding 1.0 rounds back to the same t and the loop would
// never advance.
TEST(RK4Driver, StepThatCannotReachTheEndReturnsAtOnce) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double t0, tout, h;
  } const cases[] = {
      {"zero", 0.0, 1.0, 0.0},
      {"negative zero", 0.0, 1.0, -0.0},
      {"not a number", 0.0, 1.0, std::numeric_limits<double>::quiet_NaN()},
      {"negative, forward", 0.0, 1.0, -0.3},
      {"negative, backward", 1.0, 0.0, -0.3},
      {"lost in the rounding of t", 1e17, 2e17, 1.0},
      {"from an infinite t", kInf, 0.0, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double y = 5.0;
    double t = c.t0;
    double work[3];
    FILE* fp = std::tmpfile();
    g_calls = 0;
    EXPECT_EQ(RK::RK4(&unit_rate, &y, nullptr, t, c.tout, c.h, 1, work, fp), 0);
    EXPECT_EQ(read_all(fp), "");
    std::fclose(fp);
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(t, c.t0);
    EXPECT_EQ(y, 5.0);
  }
}

// Towards an infinite end the steps go on until they no longer move t: from
// 2^53 - 10 in steps of 1, ten steps reach 2^53, where 2^53 + 1 rounds back.
TEST(RK4Driver, EndlessIntervalEndsWhenTheStepNoLongerMovesT) {
  const double start = 0x1p53 - 10.0;
  double y = 0.0;
  double t = start;
  double work[3];
  FILE* fp = std::tmpfile();
  g_calls = 0;
  EXPECT_EQ(RK::RK4(&unit_rate, &y, nullptr, t, std::numeric_limits<double>::infinity(), 1.0, 1, work, fp), 10);
  std::fclose(fp);
  // Four evaluations for each of the ten steps: the eleventh is given up before f is called.
  EXPECT_EQ(g_calls, 40);
  EXPECT_EQ(t, 0x1p53);
  EXPECT_EQ(y, 10.0);
}

}  // namespace
