/*
 * Checks the adaptive RKF7(8) integrator from its coefficient tables through a single step to the
 * driver. The right-hand sides are chosen for a known solution or for a particular failure, and
 * they count their calls in a shared counter. Most driver tests go through one helper that
 * supplies tolerances and work space, makes the call and gathers the state, flag, return value,
 * call count and written lines. Tests that continue an integration must hand the same work array
 * to the next call, because it carries data between calls.
 */
#include "numeric/rkf78.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using C = RK::RKF78Coefficients;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTwoPi = 6.283185307179586;

int g_calls = 0;

void exponential(double, const double* y, double* dy, const double*) {
  ++g_calls;
  dy[0] = y[0];
}

void constant_three(double, const double*, double* dy, const double* par) {
  ++g_calls;
  // The callback is not told the number of components, so the test passes it in par[0].
  const int n = static_cast<int>(par[0]);
  for (int k = 0; k < n; ++k) dy[k] = 3.0;
}

// Two-body motion with mu = 1: state x, y, z, vx, vy, vz.
void kepler(double, const double* y, double* dy, const double*) {
  ++g_calls;
  const double r = std::sqrt((y[0] * y[0] + y[1] * y[1]) + y[2] * y[2]);
  const double r3 = r * r * r;
  for (int i = 0; i < 3; ++i) {
    // Position changes by velocity and velocity by -r/|r|^3, so a radius of 1 with speed 1 gives a
    // circle of period 2 pi.
    dy[i] = y[3 + i];
    dy[3 + i] = -y[i] / r3;
  }
}

void not_a_number(double, const double*, double* dy, const double*) {
  ++g_calls;
  dy[0] = kNaN;
}

// Not a number from t = 0.5 on.
void not_a_number_later(double t, const double* y, double* dy, const double*) {
  ++g_calls;
  // An attempted step that starts before 0.5 is spoiled as well once one of its stages samples a
  // time from 0.5 on.
  dy[0] = t < 0.5 ? y[0] : kNaN;
}

// So stiff that no step above 26 eps |t| passes the error test.
void stiff(double, const double* y, double* dy, const double*) {
  ++g_calls;
  // At t = 1 the smallest step is about 5.8e-15, and times 1e20 that is still about 5.8e5, far
  // outside what an explicit method can follow.
  dy[0] = -1e20 * y[0];
}

void zero(double, const double*, double* dy, const double*) {
  ++g_calls;
  dy[0] = 0.0;
}

// What one driver call leaves behind: y, t and iflag as updated by the call, its return value, the
// evaluations of f during that call, and the stream's text, empty when no stream was asked for.
struct Outcome {
  std::vector<double> y;
  double t;
  int iflag;
  int result;
  int calls;
  std::string lines;
};

// Integrates with the verifier's settings scaled to n components.
Outcome integrate(RK::DerivFn f, std::vector<double> y, double t, double tout, int iflag,
              double relerr = 1e-12, double abserr_value = 1e-12, int maxnfe = 100000,
              bool stream = false, const double* par = nullptr, std::vector<double>* work = nullptr) {
  const int n = static_cast<int>(y.size());
  std::vector<double> abserr(n, abserr_value);
  std::vector<double> own(14 * n, 0.0);
  std::vector<double>& w = work != nullptr ? *work : own;
  // An empty array from the caller is sized here on first use. One that is already large enough
  // keeps its contents, which a continuation call needs.
  if (static_cast<int>(w.size()) < 14 * n) w.assign(14 * n, 0.0);
  FILE* fp = stream ? std::tmpfile() : nullptr;
  g_calls = 0;
  Outcome r{};
  // y is this function's own copy and is advanced in place; t and iflag are updated too, so the
  // results are read after the call.
  r.result = RK::RKF78(f, y.data(), par, t, tout, n, relerr, abserr.data(), iflag, w.data(), maxnfe, fp);
  r.y = y;
  r.t = t;
  r.iflag = iflag;
  r.calls = g_calls;
  if (fp != nullptr) {
    std::rewind(fp);
    char buf[4096];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, fp)) > 0) r.lines.append(buf, got);
    std::fclose(fp);
  }
  return r;
}

int count_lines(const std::string& s) {
  int n = 0;
  // The comparison adds 1 for a newline and 0 otherwise; a last line without a newline would not
  // be counted.
  for (char c : s) n += c == '\n';
  return n;
}

// ---- coefficients ----

TEST(RKF78Coefficients, RowsSumToTheirNodes) {
  for (int s = 1; s < 13; ++s) {
    SCOPED_TRACE(s);
    long double sum = 0.0L;
    for (int j = 0; j < 12; ++j) {
      // The method is explicit: stage s may use just the derivatives of stages 0 to s - 1, so
      // entries from column s on must be zero.
      if (j >= s) {
        EXPECT_EQ(C::RKFb[s][j], 0.0) << "coefficient beyond the stage";
      }
      sum += C::RKFb[s][j];
    }
    EXPECT_NEAR(static_cast<double>(sum), C::RKFa[s], 1e-14);
  }
  for (int j = 0; j < 12; ++j) EXPECT_EQ(C::RKFb[0][j], 0.0);
}

TEST(RKF78Coefficients, WeightsSumToOneAndAreTheNearestDoubles) {
  long double sum = 0.0L;
  for (double w : C::RKFw) sum += w;
  EXPECT_NEAR(static_cast<double>(sum), 1.0, 1e-15);
  // Compared exactly, because an error in the last bit of one weight would pass the sum test above
  // with its tolerance of 1e-15.
  EXPECT_EQ(C::RKFw[5], 0.3238095238095238);
  EXPECT_EQ(C::RKFw[6], 0.2571428571428571);
  EXPECT_EQ(C::RKFw[7], 0.2571428571428571);
  EXPECT_EQ(C::RKFw[8], 0.03214285714285714);
  EXPECT_EQ(C::RKFw[11], 0.04880952380952381);
  EXPECT_EQ(C::RKFerr, 0.04880952380952381);
  // A few stage coefficients against their nearest doubles, read back from text.
  EXPECT_EQ(C::RKFb[10][0], std::strtod("0.58121951219512195122", nullptr));
  EXPECT_EQ(C::RKFb[12][0], std::strtod("-0.43341463414634146341", nullptr));
  EXPECT_EQ(C::RKFb[9][4], std::strtod("-7.22962962962962962963", nullptr));
  EXPECT_EQ(C::RKFa[1], std::strtod("0.07407407407407407407", nullptr));
}

// ---- one step ----

TEST(RKF78Step, ExponentialStepAndItsErrorTerm) {
  const double y0 = 1.0;
  double y = 0.0;
  std::vector<double> K(13, 0.0);
  // The step expects the derivative at its start in row 0 and fills the other twelve rows itself,
  // hence 12 calls and not 13.
  K[0] = 1.0;  // f(0, 1)
  g_calls = 0;
  RK::RKF78Step(&exponential, &y0, nullptr, 0.0, 0.1, &y, 1, K.data());
  EXPECT_EQ(g_calls, 12);
  EXPECT_NEAR(y, std::exp(0.1), 1e-15);
  const double err = RK::RKF78ErrorTerm(0, 1, K.data());
  // Both bounds are negative, so the test fixes the sign of the error term as well as its size.
  EXPECT_LT(err, -1.5e-13);
  EXPECT_GT(err, -1.7e-13);
}

// ---- the driver ----

TEST(RKF78, ConstantDerivativeLandsOnTheEnd) {
  const double par[1] = {3.0};
  // The 3 in par is the component count; the slope of 3 is built into the function. Over 10 time
  // units each component gains 30, so 1 becomes 31.
  const Outcome r = integrate(&constant_three, {1.0, -2.0, 0.5}, 0.0, 10.0, 1, 1e-12, 1e-12, 100000,
                          false, par);
  EXPECT_EQ(r.iflag, 2);
  // Exact, since the driver sets t to tout at the end instead of leaving the accumulated sum.
  EXPECT_EQ(r.t, 10.0);
  EXPECT_NEAR(r.y[0], 31.0, 1e-12);
  EXPECT_NEAR(r.y[1], 28.0, 1e-12);
  EXPECT_NEAR(r.y[2], 30.5, 1e-12);
}

TEST(RKF78, CircularOrbitReturnsAfterOnePeriod) {
  const std::vector<double> start = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
  const Outcome r = integrate(&kepler, start, 0.0, kTwoPi, 1);
  EXPECT_EQ(r.iflag, 2);
  EXPECT_EQ(r.t, kTwoPi);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(r.y[i], start[i], 1e-9) << i;
}

TEST(RKF78, ForwardThenBackwardReturnsToTheStart) {
  // An eccentric orbit (e = 0.5, periapsis at 0.5), half a period and back.
  const std::vector<double> start = {0.5, 0.0, 0.0, 0.0, std::sqrt(3.0), 0.1};
  // This start has a semi-major axis of about 1.01 and a period of about 6.38, so 7.0 covers
  // slightly more than one revolution and passes the periapsis again.
  const Outcome fwd = integrate(&kepler, start, 0.0, 7.0, 1);
  ASSERT_EQ(fwd.iflag, 2);
  const Outcome back = integrate(&kepler, fwd.y, 7.0, 0.0, 1);
  ASSERT_EQ(back.iflag, 2);
  EXPECT_EQ(back.t, 0.0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(back.y[i], start[i], 1e-9) << i;
}

TEST(RKF78, AcceptedStepsWriteOneLineEach) {
  const Outcome r = integrate(&kepler, {1.0, 0.0, 0.0, 0.0, 1.0, 0.0}, 0.0, 3.0, 1, 1e-12, 1e-12,
                          100000, true);
  EXPECT_EQ(r.iflag, 2);
  ASSERT_GT(r.result, 1);
  EXPECT_EQ(count_lines(r.lines), r.result);
  // Each line: t in 22 columns, then six values in 24 columns each.
  const std::string first = r.lines.substr(0, r.lines.find('\n'));
  EXPECT_EQ(first.size(), 22u + 6u * 24u);
  double t = 0.0, x = 0.0;
  ASSERT_EQ(std::sscanf(first.c_str(), "%lf %lf", &t, &x), 2);
  // Lines are written after accepted steps, so the first one already shows a time beyond the
  // start.
  EXPECT_GT(t, 0.0);
  char expected[64];
  // The text has 15 significant digits, which a double preserves, so parsing and printing it again
  // must give the same characters.
  std::snprintf(expected, sizeof expected, "%22.14e", t);
  EXPECT_EQ(first.substr(0, 22), expected);
  // The last line shows the accumulated time, before the snap to tout.
  const std::string last = r.lines.substr(r.lines.rfind('\n', r.lines.size() - 2) + 1);
  ASSERT_EQ(std::sscanf(last.c_str(), "%lf", &t), 1);
  EXPECT_NEAR(t, 3.0, 1e-12);
}

TEST(RKF78, EvaluationCounterCountsNinePerStep) {
  // The counter is 1 after the start and grows by 9 per accepted step: with
  // maxnfe = 1 + 9k the step check passes k + 1 times.
  const std::vector<double> start = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    // For k = 2 the limit is 19: the counter passes the check at 1, 10 and 19 and stops at 28,
    // after three steps. Real evaluations are then 1 + 13 * 3 = 40, so the limit does not bound
    // the calls of f.
    const Outcome r = integrate(&kepler, start, 0.0, 100.0, 1, 1e-12, 1e-12, 1 + 9 * k, true);
    EXPECT_EQ(r.iflag, 4);
    EXPECT_EQ(r.result, k + 1);
    // No rejection on this orbit: 12 evaluations per attempt plus one per step.
    EXPECT_EQ(r.calls, 1 + 13 * (k + 1));
    // One less than the threshold loses exactly one step: with 18 the check passes at 1 and 10 and
    // fails at 19.
    const Outcome below = integrate(&kepler, start, 0.0, 100.0, 1, 1e-12, 1e-12, 9 * k, true);
    EXPECT_EQ(below.result, k);
  }
}

// One call that must return before evaluating f, with the inputs and the flag, return value and
// call count expected from it.
struct SpecialCase {
  const char* name;
  std::vector<double> y;
  double t, tout;
  int iflag_in;
  double relerr, abserr;
  int n_override;  // -1: size of y
  int iflag_out;
  int result;
  int calls;
};

TEST(RKF78, SpecialReturns) {
  // A trivial interval returns 1 even without a stream and keeps the sign of the entry flag: 1
  // becomes 2 and -1 becomes -2. Rejected arguments return 0 with flag 3 for a too small relerr
  // and 8 for the others.
  const SpecialCase cases[] = {
      {"t equals tout", {2.0}, 5.0, 5.0, 1, 1e-12, 1e-12, -1, 2, 1, 0},
      {"t equals tout, one-step mode", {2.0}, 5.0, 5.0, -1, 1e-12, 1e-12, -1, -2, 1, 0},
      {"t within 1e-14 of tout", {2.0}, 5.0, 5.0 + 8e-15, 1, 1e-12, 1e-12, -1, 2, 1, 0},
      {"relerr below the minimum", {2.0}, 0.0, 1.0, 1, 1e-16, 1e-12, -1, 3, 0, 0},
      {"negative relerr", {2.0}, 0.0, 1.0, 1, -1e-12, 1e-12, -1, 8, 0, 0},
      {"negative abserr", {2.0}, 0.0, 1.0, 1, 1e-12, -1e-12, -1, 8, 0, 0},
      {"n = 0", {2.0}, 0.0, 1.0, 1, 1e-12, 1e-12, 0, 8, 0, 0},
      {"iflag 0", {2.0}, 0.0, 1.0, 0, 1e-12, 1e-12, -1, 8, 0, 0},
      {"iflag 9", {2.0}, 0.0, 1.0, 9, 1e-12, 1e-12, -1, 8, 0, 0},
      {"iflag -9", {2.0}, 0.0, 1.0, -9, 1e-12, 1e-12, -1, 8, 0, 0},
  };
  for (const SpecialCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = c.n_override >= 0 ? c.n_override : static_cast<int>(c.y.size());
    std::vector<double> y = c.y;
    std::vector<double> abserr(y.size(), c.abserr);
    // Sized from y and not from n, so the n = 0 case still passes real arrays.
    std::vector<double> work(14 * y.size(), 0.0);
    double t = c.t;
    int iflag = c.iflag_in;
    g_calls = 0;
    const int result = RK::RKF78(&exponential, y.data(), nullptr, t, c.tout, n, c.relerr,
                                 abserr.data(), iflag, work.data(), 100000, nullptr);
    EXPECT_EQ(iflag, c.iflag_out);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(g_calls, c.calls);
    EXPECT_EQ(y, c.y);
    // t moves to tout on success alone; a rejected call must leave it as it was.
    EXPECT_EQ(t, c.iflag_out == 2 || c.iflag_out == -2 ? c.tout : c.t);
  }
}

TEST(RKF78, TrivialIntervalWritesOneLine) {
  const Outcome r = integrate(&exponential, {2.0}, 5.0, 5.0, 1, 1e-12, 1e-12, 100000, true);
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.iflag, 2);
  EXPECT_EQ(r.calls, 0);
  char expected[128];
  std::snprintf(expected, sizeof expected, "%22.14e%24.14e\n", 5.0, 2.0);
  EXPECT_EQ(r.lines, expected);
}

TEST(RKF78, MaxnfeZeroIntegratesNothing) {
  const Outcome r = integrate(&exponential, {2.0}, 0.0, 1.0, 1, 1e-12, 1e-12, 0);
  EXPECT_EQ(r.iflag, 4);
  EXPECT_EQ(r.result, 0);
  // The derivative at the start is evaluated before the limit is checked, so one call happens even
  // with a limit of 0.
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(r.t, 0.0);
  EXPECT_EQ(r.y[0], 2.0);
}

TEST(RKF78, EulerStepCloseToTheEnd) {
  // |tout - t| is above 1e-14 but not above 26 eps |t|.
  const double t0 = 10.0;
  const double tout = 10.000000000000043;
  // These two checks make sure that the rounded literals really fall between the two limits: the
  // gap is about 4.3e-14, and 26 eps |t| is about 5.8e-14.
  ASSERT_GE(std::fabs(tout - t0), 1e-14);
  ASSERT_LE(std::fabs(tout - t0), 5.773159728050814e-15 * t0);
  const Outcome r = integrate(&exponential, {2.0}, t0, tout, 1);
  EXPECT_EQ(r.iflag, 2);
  EXPECT_EQ(r.result, 0);
  // Two evaluations, against 14 for a start and one full step.
  EXPECT_EQ(r.calls, 2);
  EXPECT_EQ(r.t, tout);
  EXPECT_EQ(r.y[0], 2.0 * (tout - t0) + 2.0);
}

// Starts with flag -1 and passes the returned -2 back in until the driver reports 2. y, t, iflag
// and work all have to survive from call to call.
TEST(RKF78, OneStepModeAdvancesOneStepPerCall) {
  std::vector<double> y = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
  std::vector<double> abserr(6, 1e-12);
  std::vector<double> work(84, 0.0);
  double t = 0.0;
  int iflag = -1;
  double previous = t;
  int calls = 0;
  // The cap keeps a driver that stops advancing from hanging the test.
  while (calls < 1000) {
    ++calls;
    const int lines = RK::RKF78(&kepler, y.data(), nullptr, t, kTwoPi, 6, 1e-12, abserr.data(),
                                iflag, work.data(), 100000, nullptr);
    EXPECT_EQ(lines, 0);
    if (iflag == 2) break;
    ASSERT_EQ(iflag, -2);
    EXPECT_GT(t, previous);
    EXPECT_LT(t, kTwoPi);
    previous = t;
  }
  EXPECT_EQ(iflag, 2);
  EXPECT_EQ(t, kTwoPi);
  EXPECT_GT(calls, 2);
  EXPECT_NEAR(y[0], 1.0, 1e-9);
  EXPECT_NEAR(y[4], 1.0, 1e-9);
}

TEST(RKF78, ContinuationModes) {
  // After a first call has filled row 0, the entry flag selects the mode.
  struct Mode {
    int iflag_in;
    int iflag_out;
  };
  // Entry flags 5 to 8 resume in interval mode and run to tout. The flags 2, 3, 4 and the negative
  // ones listed take a single step and return -2.
  const Mode modes[] = {{2, -2}, {-2, -2}, {3, -2}, {4, -2}, {-3, -2}, {-4, -2}, {5, 2},
                        {-5, -2}, {6, 2}, {-6, -2}, {7, 2}, {-7, -2}, {8, 2}, {-8, -2}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.iflag_in);
    std::vector<double> work;
    Outcome first = integrate(&kepler, {1.0, 0.0, 0.0, 0.0, 1.0, 0.0}, 0.0, 1.0, 1, 1e-12, 1e-12,
                          100000, false, nullptr, &work);
    ASSERT_EQ(first.iflag, 2);
    // Continues from the first call's y and t with its work array; a fresh array would hold zeros
    // in row 0 instead of the derivative.
    const Outcome next = integrate(&kepler, first.y, first.t, 5.0, m.iflag_in, 1e-12, 1e-12, 100000,
                               false, nullptr, &work);
    EXPECT_EQ(next.iflag, m.iflag_out);
    if (m.iflag_out == 2) {
      EXPECT_EQ(next.t, 5.0);
    } else {
      EXPECT_GT(next.t, 1.0);
      EXPECT_LT(next.t, 5.0);
    }
  }
}

TEST(RKF78, ZeroSolutionWithZeroToleranceEndsWithFlag5) {
  // The error is measured relative to |y| and abserr. Both are 0 here, which leaves nothing to
  // compare it with.
  const Outcome r = integrate(&zero, {0.0}, 1.0, 2.0, 1, 1e-12, 0.0);
  EXPECT_EQ(r.iflag, 5);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.t, 1.0);
}

TEST(RKF78, EndsWhenTheStepCannotShrinkFurther) {
  const Outcome r = integrate(&stiff, {1.0}, 1.0, 2.0, 1);
  // The first step is about (1e-12 / 1e20)^(1/8) = 1e-4. Eleven cuts to a tenth bring it to about
  // 1e-15, below the floor of 5.8e-15, and the driver gives up with t and y unchanged.
  EXPECT_EQ(r.iflag, 6);
  EXPECT_EQ(r.t, 1.0);
  EXPECT_EQ(r.y[0], 1.0);
}

TEST(RKF78, NotANumberEndsWithFlag6) {
  struct Case {
    const char* name;
    RK::DerivFn f;
    double t0;
    // Compared with the final t, not with y: the latest time the integration may have reached.
    double ylimit;
  };
  const Case cases[] = {
      {"from the start, t = 0", &not_a_number, 0.0, 0.0},
      {"from the start, t = 3", &not_a_number, 3.0, 3.0},
      {"after t = 0.5", &not_a_number_later, 0.0, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The limit is set very high so that the step control has to end the run; running out of
    // evaluations would give flag 4. Starting at t = 0 is the hard case, because the floor 26 eps
    // |t| is 0 there.
    const Outcome r = integrate(c.f, {1.0}, c.t0, c.t0 + 1.0, 1, 1e-12, 1e-12, 1000000000);
    EXPECT_EQ(r.iflag, 6);
    EXPECT_LE(r.t, c.ylimit);
    EXPECT_LT(r.calls, 100000);
  }
  // A state that is not a number on entry ends the same way.
  const Outcome nan_state = integrate(&exponential, {kNaN}, 0.0, 1.0, 1);
  EXPECT_EQ(nan_state.iflag, 6);
  // So does a relative tolerance that is not a number.
  const Outcome nan_relerr = integrate(&exponential, {1.0}, 0.0, 1.0, 1, kNaN);
  EXPECT_EQ(nan_relerr.iflag, 6);
}

}  // namespace
