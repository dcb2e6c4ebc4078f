/*
 * Checks the conversions between true, eccentric (or hyperbolic) and mean anomaly, the
 * time-of-flight functions f0dt2ft and f0ft2dt, and their true-longitude wrappers. Results are
 * tested by inverting them or by writing out the governing equation, over ellipses, hyperbolas and
 * the parabola, where e is exactly 1. The functions report through a flag, 1 for success and 0 for
 * failure; a preset of -1 exposes a call that leaves it alone. A parabolic start beyond half a
 * turn also prints a line through a replaceable writer, which the message tests capture or remove.
 */
#include "astro/kepler.hpp"
#include "astro/notice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/support.hpp"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// e = 1 is in neither list, because there the conversions return the angle as it is; 0.99 and
// 1.0001 approach it from either side.
const std::vector<double> kEllipticE = {0.0, 0.05, 0.2, 0.5, 0.7, 0.9, 0.95, 0.99};
const std::vector<double> kHyperbolicE = {1.0001, 1.1, 1.5, 2.0, 5.0, 30.0};
// Angles across several revolutions in both directions.
const std::vector<double> kAngles = {-40.0, -13.0, -7.5, -3.1, -1.0, -1e-9, 0.0, 1e-9,
                                     0.5,   2.0,   3.1,  3.2,  6.2,  7.0,   13.0, 40.0};

// --- conversions and their inverses ---

TEST(KeplerRoundTrip, TrueToEccentricAndBackKeepsTheRevolutions) {
  for (double e : kEllipticE) {
    for (double f : kAngles) {
      SCOPED_TRACE("e=" + std::to_string(e) + " f=" + std::to_string(f));
      int flag = -1;
      const double E = f2E(flag, f, e);
      ASSERT_EQ(flag, 1);
      // E lies in the same revolution as f.
      EXPECT_LT(std::fabs(E - f), kPi);
      flag = -1;
      EXPECT_NEAR(E2f(flag, E, e), f, 1e-12 * (1.0 + std::fabs(f)));
      EXPECT_EQ(flag, 1);
    }
  }
}

// Starting from a known E gives the solver a definite answer to recover. The allowance is divided
// by 1 - e, so at e = 0.99 and E = 0 it is 1e-11 instead of 1e-13.
TEST(KeplerRoundTrip, EccentricToMeanAndBackKeepsTheRevolutions) {
  for (double e : kEllipticE) {
    for (double E : kAngles) {
      SCOPED_TRACE("e=" + std::to_string(e) + " E=" + std::to_string(E));
      int flag = -1;
      const double M = E2M(flag, E, e);
      ASSERT_EQ(flag, 1);
      // Kepler's equation, written out.
      EXPECT_NEAR(M, E - e * std::sin(E), 1e-13 * (1.0 + std::fabs(E)));
      flag = -1;
      const double E2 = M2E(flag, M, e, 100, 1e-14);
      EXPECT_EQ(flag, 1);
      // dE/dM = 1/(1 - e cos E) amplifies the rounding of M near periapsis.
      EXPECT_NEAR(E2, E, 1e-13 * (1.0 + std::fabs(E)) / (1.0 - e));
    }
  }
}

TEST(KeplerRoundTrip, MeanToEccentricSolvesKeplersEquation) {
  for (double e : kEllipticE) {
    for (double M : kAngles) {
      SCOPED_TRACE("e=" + std::to_string(e) + " M=" + std::to_string(M));
      int flag = -1;
      const double E = M2E(flag, M, e, 100, 1e-14);
      ASSERT_EQ(flag, 1);
      // Putting E back into the equation needs no second solver. The next check holds since E - M
      // = e sin E, which stays below 1 on an ellipse.
      EXPECT_NEAR(E - e * std::sin(E), M, 1e-13 * (1.0 + std::fabs(M)));
      EXPECT_LT(std::fabs(E - M), 1.0);  // same revolution as M
    }
  }
}

TEST(KeplerRoundTrip, HyperbolicAnomaliesInvertEachOther) {
  const std::vector<double> H_values = {-6.0, -2.5, -0.7, -1e-8, 0.0, 1e-8, 0.3, 1.0, 4.0, 6.0};
  for (double e : kHyperbolicE) {
    for (double H : H_values) {
      SCOPED_TRACE("e=" + std::to_string(e) + " H=" + std::to_string(H));
      int flag = -1;
      // For e above 1 the same functions take and return the hyperbolic anomaly H in place of E,
      // with M = e sinh H - H.
      const double M = E2M(flag, H, e);
      ASSERT_EQ(flag, 1);
      EXPECT_NEAR(M, e * std::sinh(H) - H, 1e-12 * (1.0 + std::fabs(M)));
      flag = -1;
      EXPECT_NEAR(M2E(flag, M, e, 100, 1e-14), H, 1e-12 * (1.0 + std::fabs(H)));
      EXPECT_EQ(flag, 1);

      flag = -1;
      const double f = E2f(flag, H, e);
      ASSERT_EQ(flag, 1);
      // tan(f/2) = sqrt((e+1)/(e-1)) tanh(H/2), inside the asymptote directions.
      const double limit = kPi - std::acos(1.0 / e);
      EXPECT_LE(std::fabs(f), limit);
      if (std::fabs(H) < 3.0) {  // far out f is too close to the asymptote to invert well
        flag = -1;
        EXPECT_NEAR(f2E(flag, f, e), H, 1e-9 * (1.0 + std::fabs(H)));
        EXPECT_EQ(flag, 1);
      }
    }
  }
}

TEST(KeplerEdges, ParabolaPassesEveryAngleThrough) {
  // The list reaches 40.0, over six turns out, and each value must come back unchanged. M2E still
  // checks its tolerance: the failure table below expects flag 0 for e = 1 with tol 0.
  for (double x : kAngles) {
    int flag = -1;
    EXPECT_EQ(E2f(flag, x, 1.0), x);
    EXPECT_EQ(flag, 1);
    flag = -1;
    EXPECT_EQ(E2M(flag, x, 1.0), x);
    EXPECT_EQ(flag, 1);
    flag = -1;
    EXPECT_EQ(f2E(flag, x, 1.0), x);
    EXPECT_EQ(flag, 1);
    flag = -1;
    EXPECT_EQ(M2E(flag, x, 1.0, 100, 1e-14), x);
    EXPECT_EQ(flag, 1);
  }
}

TEST(KeplerEdges, CircleAndZeroMeanAnomaly) {
  int flag = -1;
  EXPECT_NEAR(M2E(flag, 2.5, 0.0, 100, 1e-14), 2.5, 1e-15);
  EXPECT_EQ(flag, 1);
  // One iteration is enough for a circle: the first correction is zero.
  flag = -1;
  EXPECT_NEAR(M2E(flag, 2.5, 0.0, 1, 1e-14), 2.5, 1e-15);
  EXPECT_EQ(flag, 1);
  for (double e : {0.1, 0.5, 0.99}) {
    flag = -1;
    EXPECT_EQ(M2E(flag, 0.0, e, 100, 1e-14), 0.0);
    EXPECT_EQ(flag, 1);
  }
}

TEST(KeplerEdges, MeanAnomalyBeyondOneRevolutionStaysInItsRevolution) {
  int flag = -1;
  // 7.0 is one turn plus 0.7168. E differs from M by at most e = 0.1, so an answer without the
  // turn, near 0.8, would fail.
  const double E = M2E(flag, 7.0, 0.1, 100, 1e-14);
  EXPECT_EQ(flag, 1);
  EXPECT_NEAR(E, 7.0, 0.2);
  EXPECT_NEAR(E - 0.1 * std::sin(E), 7.0, 1e-14);
}

TEST(KeplerEdges, ToleranceAboveOneReturnsTheStartValue) {
  int flag = -1;
  const double Mn = std::fmod(7.0, kTwoPi);
  const double start = 0.85 * 0.1 + Mn;  // sin(Mn) > 0
  // The start value is accepted before any correction. Mn = 0.716815 gives start = 0.801815, and
  // adding back the turn gives 7.085. The sum is written in this order because the comparison is
  // exact.
  EXPECT_EQ(M2E(flag, 7.0, 0.1, 100, 2.0), (start + 7.0) - Mn);
  EXPECT_EQ(flag, 1);
  flag = -1;
  EXPECT_DOUBLE_EQ(M2E(flag, 2.0, 1.5, 100, 2.0), std::asinh(2.0 / 1.5));
  EXPECT_EQ(flag, 1);
}

TEST(KeplerEdges, NotANumberEndsTheSolver) {
  for (double e : {0.3, 2.0}) {
    int flag = -1;
    // Comparisons with NaN are false, so a loop waiting for a small step would not stop by that
    // test alone. The returned NaN is what is checked, not the flag.
    EXPECT_TRUE(std::isnan(M2E(flag, kNaN, e, 100, 1e-14)));
  }
}

TEST(KeplerEdges, IterationLimitReachedWithALargeCorrectionFails) {
  // After one correction from the start value the step is still far above 5 tol.
  int flag = -1;
  // A failed solution gives back M itself, not the partly corrected E.
  EXPECT_EQ(M2E(flag, 1.0, 0.95, 1, 1e-14), 1.0);
  EXPECT_EQ(flag, 0);
  flag = -1;
  EXPECT_EQ(M2E(flag, 50.0, 1.2, 1, 1e-14), 50.0);
  EXPECT_EQ(flag, 0);
}

TEST(KeplerEdges, HyperbolaAsymptoteBoundsAreInclusive) {
  // pi - acos(1/2) = 2 pi / 3.
  const double edge = 2.0 * kPi / 3.0;
  struct Case {
    double f;
    int flag;
  };
  // The offset of 1e-9 keeps these cases clear of rounding in the bound of about 2.0944; the bound
  // itself is the subject of the next test.
  const Case cases[] = {{edge - 1e-9, 1}, {-(edge - 1e-9), 1}, {edge + 1e-9, 0}, {-(edge + 1e-9), 0},
                        {3.0, 0},         {-3.0, 0},           {0.0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    int flag = -1;
    const double H = f2E(flag, c.f, 2.0);
    EXPECT_EQ(flag, c.flag);
    if (c.flag == 0) {
      EXPECT_EQ(H, c.f);
    } else {
      EXPECT_TRUE(std::isfinite(H));
    }
  }
}

TEST(KeplerEdges, DirectionOnTheAsymptoteFails) {
  // Search eccentricities for an anomaly on the bound itself whose tangent factor
  // rounds to |t| >= 1: there the hyperbolic anomaly would be infinite or NaN.
  int found = 0;
  // The eccentricities run from 1.0137 to 28.4. The outcome on the bound hangs on the last bits,
  // so t is computed here to tell which result each one should give.
  for (int k = 1; k <= 2000; ++k) {
    const double e = 1.0 + k * 0.0137;
    const double f = kPi - std::acos(1.0 / e);
    const double t = std::tan(0.5 * f) * std::sqrt((e - 1.0) / (e + 1.0));
    int flag = -1;
    const double H = f2E(flag, f, e);
    // Written with a negation so that a NaN t also counts as a failure, which |t| >= 1 would miss.
    if (!(std::fabs(t) < 1.0)) {
      ++found;
      EXPECT_EQ(flag, 0) << "e=" << e;
      EXPECT_EQ(H, f);
    } else {
      EXPECT_EQ(flag, 1) << "e=" << e;
      EXPECT_TRUE(std::isfinite(H));
    }
  }
  // Without a hit the failing branch above would never have been tested.
  EXPECT_GT(found, 0);
  int flag = -1;
  EXPECT_TRUE(std::isnan(f2E(flag, kNaN, 2.0)));
  EXPECT_EQ(flag, 0);
}

// --- documented failures: flag 0 and the first angle (or 0.0) back ---

TEST(KeplerFailures, InvalidArgumentsAreReportedByTheFlag) {
  struct Case {
    const char* name;
    std::function<double(int&)> call;
    double expected;
  };
  const double hyp_beyond = 2.0 * kPi / 3.0 + 1e-6;  // e = 2
  // Each row breaks one rule and keeps the others. Among them: a must be positive even for a
  // hyperbola, f0ft2dt needs f0 <= ft, and hyperbolic angles must lie within the asymptotes.
  const std::vector<Case> cases = {
      {"E2f e<0", [](int& fl) { return E2f(fl, 0.7, -0.1); }, 0.7},
      {"E2M e<0", [](int& fl) { return E2M(fl, 0.7, -0.1); }, 0.7},
      {"f2E e<0", [](int& fl) { return f2E(fl, 0.7, -0.1); }, 0.7},
      {"M2E e<0", [](int& fl) { return M2E(fl, 0.7, -0.1, 100, 1e-14); }, 0.7},
      {"M2E maxIter 0", [](int& fl) { return M2E(fl, 0.7, 0.3, 0, 1e-14); }, 0.7},
      {"M2E maxIter -3", [](int& fl) { return M2E(fl, 0.7, 1.3, -3, 1e-14); }, 0.7},
      {"M2E tol 0", [](int& fl) { return M2E(fl, 0.7, 0.3, 100, 0.0); }, 0.7},
      {"M2E tol<0", [](int& fl) { return M2E(fl, 0.7, 1.3, 100, -1e-14); }, 0.7},
      {"M2E tol 0 parabola", [](int& fl) { return M2E(fl, 0.7, 1.0, 100, 0.0); }, 0.7},
      {"f0dt2ft e<0", [](int& fl) { return f0dt2ft(fl, 0.4, 10.0, 1.0, -0.1, 1.0, 100, 1e-14); }, 0.4},
      {"f0dt2ft a=0", [](int& fl) { return f0dt2ft(fl, 0.4, 10.0, 0.0, 0.1, 1.0, 100, 1e-14); }, 0.4},
      {"f0dt2ft a<0", [](int& fl) { return f0dt2ft(fl, 0.4, 10.0, -1.0, 1.5, 1.0, 100, 1e-14); }, 0.4},
      {"f0dt2ft mu=0", [](int& fl) { return f0dt2ft(fl, 0.4, 10.0, 1.0, 0.1, 0.0, 100, 1e-14); }, 0.4},
      {"f0dt2ft maxIter 0", [](int& fl) { return f0dt2ft(fl, 0.4, 10.0, 1.0, 0.1, 1.0, 0, 1e-14); }, 0.4},
      {"f0dt2ft tol 0", [](int& fl) { return f0dt2ft(fl, 0.4, 10.0, 1.0, 0.1, 1.0, 100, 0.0); }, 0.4},
      {"f0dt2ft beyond asymptotes",
       [=](int& fl) { return f0dt2ft(fl, hyp_beyond, 1.0, 1.0, 2.0, 1.0, 100, 1e-14); }, hyp_beyond},
      {"f0ft2dt f0>ft", [](int& fl) { return f0ft2dt(fl, 0.5, 0.4, 1.0, 0.1, 1.0); }, 0.0},
      {"f0ft2dt e<0", [](int& fl) { return f0ft2dt(fl, 0.1, 0.4, 1.0, -0.1, 1.0); }, 0.0},
      {"f0ft2dt a=0", [](int& fl) { return f0ft2dt(fl, 0.1, 0.4, 0.0, 0.1, 1.0); }, 0.0},
      {"f0ft2dt mu<0", [](int& fl) { return f0ft2dt(fl, 0.1, 0.4, 1.0, 0.1, -1.0); }, 0.0},
      {"f0ft2dt ft beyond asymptote", [=](int& fl) { return f0ft2dt(fl, 0.1, hyp_beyond, 1.0, 2.0, 1.0); }, 0.0},
      {"f0ft2dt f0 beyond asymptote", [=](int& fl) { return f0ft2dt(fl, -hyp_beyond, 0.1, 1.0, 2.0, 1.0); }, 0.0},
      {"f0ft2dt parabola beyond pi", [](int& fl) { return f0ft2dt(fl, 0.1, 3.2, 1.0, 1.0, 1.0); }, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int flag = -1;
    EXPECT_EQ(c.call(flag), c.expected);
    EXPECT_EQ(flag, 0);
  }
}

// --- time of flight ---

TEST(TimeOfFlight, EqualAnomaliesGiveZero) {
  for (double e : {0.0, 0.4, 1.0, 1.7}) {
    int flag = -1;
    // This 0.0 is a real answer; f0ft2dt also returns 0.0 on failure, so only the flag tells them
    // apart.
    EXPECT_EQ(f0ft2dt(flag, 0.3, 0.3, 2.0, e, 3.0), 0.0);
    EXPECT_EQ(flag, 1);
  }
}

TEST(TimeOfFlight, WholePeriodsOnAnEllipseAddWholeRevolutions) {
  const double a = 1.7, mu = 2.3;
  const double period = kTwoPi * std::sqrt(a * a * a / mu);
  for (double e : {0.0, 0.3, 0.9}) {
    // Negative times are allowed: two periods back from 0.8 is 0.8 - 4 pi, about -11.766.
    for (int revs : {1, 3, -2}) {
      SCOPED_TRACE("e=" + std::to_string(e) + " revs=" + std::to_string(revs));
      int flag = -1;
      const double ft = f0dt2ft(flag, 0.8, revs * period, a, e, mu, 100, 1e-14);
      EXPECT_EQ(flag, 1);
      EXPECT_NEAR(ft, 0.8 + revs * kTwoPi, 1e-11);
    }
  }
}

TEST(TimeOfFlight, ForwardAndBackAgreeOnEveryConic) {
  struct Case {
    double e, a, f0, dt;
  };
  const double mu = 398600.4418;
  // With a = 7000 the period is about 5828 s, so 20000 s covers more than three turns; ft must
  // carry them for f0ft2dt to recover the full time.
  const Case cases[] = {
      {0.0, 7000.0, -2.0, 1234.5},   {0.2, 7000.0, 0.3, 20000.0}, {0.7, 26600.0, 5.0, 40000.0},
      {0.95, 26600.0, -1.0, 3000.0}, {1.3, 9000.0, -1.2, 5000.0}, {3.0, 20000.0, 0.2, 80000.0},
      {1.05, 7000.0, -0.5, 400.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("e=" + std::to_string(c.e) + " dt=" + std::to_string(c.dt));
    int flag = -1;
    const double ft = f0dt2ft(flag, c.f0, c.dt, c.a, c.e, mu, 100, 1e-14);
    ASSERT_EQ(flag, 1);
    EXPECT_GT(ft, c.f0);
    flag = -1;
    const double dt = f0ft2dt(flag, c.f0, ft, c.a, c.e, mu);
    EXPECT_EQ(flag, 1);
    EXPECT_NEAR(dt, c.dt, 1e-9 * c.dt);
  }
}

TEST(TimeOfFlight, ParabolaForwardAndBackOnBothSidesOfTheShortStep) {
  // q = 1, mu = 1: the short-step threshold is 2 pi / 1000.
  const double threshold = kTwoPi / 1000.0;
  struct Case {
    double f0, dt;
  };
  const Case cases[] = {{0.0, 0.5 * threshold}, {0.0, 1e-6},  {-2.0, 0.9 * threshold}, {1.0, 2.0 * threshold},
                        {0.0, 5.0},             {-2.5, 30.0}, {2.9, 1.0},              {-3.0, 1000.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("f0=" + std::to_string(c.f0) + " dt=" + std::to_string(c.dt));
    int flag = -1;
    const double ft = f0dt2ft(flag, c.f0, c.dt, 1.0, 1.0, 1.0, 100, 1e-14);
    ASSERT_EQ(flag, 1);
    EXPECT_GT(ft, c.f0);
    EXPECT_LT(ft, kPi);
    flag = -1;
    EXPECT_NEAR(f0ft2dt(flag, c.f0, ft, 1.0, 1.0, 1.0), c.dt, 1e-9 * (1.0 + c.dt));
    EXPECT_EQ(flag, 1);
    // Backwards in time returns to the start.
    flag = -1;
    EXPECT_NEAR(f0dt2ft(flag, ft, -c.dt, 1.0, 1.0, 1.0, 100, 1e-14), c.f0, 1e-8);
    EXPECT_EQ(flag, 1);
  }
}

TEST(TimeOfFlight, ParabolaBarkerTimeFromPeriapsis) {
  // Barker: t = sqrt(2 q^3 / mu) (D + D^3/3) with D = tan(f/2).
  const double q = 2.0, mu = 5.0, f = 1.3;
  const double D = std::tan(0.5 * f);
  const double expected = std::sqrt(2.0 * q * q * q / mu) * (D + D * D * D / 3.0);
  int flag = -1;
  EXPECT_NEAR(f0ft2dt(flag, 0.0, f, q, 1.0, mu), expected, 1e-12 * expected);
  EXPECT_EQ(flag, 1);
}

// --- the parabolic message ---

std::string expected_parabolic_message() {
  // The GB2312 bytes of the line, as iconv writes them.
  static const unsigned char bytes[] = {
      0xb6, 0xd4, 0xd3, 0xda, 0xc5, 0xd7, 0xce, 0xef, 0xcf, 0xdf, 0xb9, 0xec, 0xb5, 0xc0, 0x2c, 0xb3,
      0xf5, 0xca, 0xbc, 0xd5, 0xe6, 0xbd, 0xfc, 0xb5, 0xe3, 0xbd, 0xc7, 0xd3, 0xa6, 0xd4, 0xda, 0x2d,
      0x31, 0x38, 0x30, 0xd6, 0xc1, 0x31, 0x38, 0x30, 0xb6, 0xc8, 0xd6, 0xae, 0xbc, 0xe4, 0x2e};
  static_assert(sizeof bytes == 47);
  // The array has no terminating zero, so its length is passed explicitly.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(ParabolicMessage, InitialAnomalyOutsideHalfTurnPrintsTheLineAndFails) {
  // The angle is not reduced first: 7.0 is refused although it points the same way as 0.7168.
  for (double f0 : {3.5, -3.5, 7.0, -kPi - 1e-12}) {
    SCOPED_TRACE(f0);
    vestra::testing::Capture capture;
    int flag = -1;
    EXPECT_EQ(f0dt2ft(flag, f0, 10.0, 1.0, 1.0, 1.0, 100, 1e-14), f0);
    EXPECT_EQ(flag, 0);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], expected_parabolic_message());
  }
}

TEST(ParabolicMessage, HalfTurnItselfIsAcceptedSilently) {
  vestra::testing::Capture capture;
  for (double f0 : {kPi, -kPi, 0.0}) {
    int flag = -1;
    f0dt2ft(flag, f0, 10.0, 1.0, 1.0, 1.0, 100, 1e-14);
    EXPECT_EQ(flag, 1);
  }
  EXPECT_TRUE(capture.lines().empty());
  int flag = -1;
  const double ft = f0dt2ft(flag, 0.0, 3.0, 1.0, 1.0, 1.0, 100, 1e-14);
  EXPECT_GT(ft, 0.0);
  EXPECT_LT(ft, kPi);
}

TEST(ParabolicMessage, OtherFailuresPrintNothing) {
  vestra::testing::Capture capture;
  int flag = -1;
  f0dt2ft(flag, 3.0, 1.0, 1.0, 2.0, 1.0, 100, 1e-14);
  EXPECT_EQ(flag, 0);
  f0dt2ft(flag, 0.1, 1.0, 1.0, 0.5, 1.0, 0, 1e-14);
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(capture.lines().empty());
}

TEST(ParabolicMessage, WithoutAWriterTheLibraryPrintsNothing) {
  // The writer stays set after a test ends, so the previous one is kept here and restored last.
  // The checks in between are EXPECT, not ASSERT, which would return early and skip the restoring.
  const vestra::astro::NoticeWriter before = vestra::astro::set_notice_writer(nullptr);
  ::testing::internal::CaptureStdout();
  int flag = -1;
  EXPECT_EQ(f0dt2ft(flag, 3.5, 10.0, 1.0, 1.0, 1.0, 100, 1e-14), 3.5);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(flag, 0);
  vestra::astro::set_notice_writer(before);
}

// --- equinoctial wrappers ---

TEST(TrueLongitude, WrappersMatchTheAnomalyFunctionsShiftedByThePeriapsisLongitude) {
  const double mu = 1.0;
  // p, f, g with e = 0.5 and periapsis longitude 0.6.
  const double e = 0.5, varpi = 0.6, p = 1.5;
  // The array starts with the semi-latus rectum p, followed by e cos and e sin of the periapsis
  // longitude. Here a = 1.5 / 0.75 = 2.
  const double ee[6] = {p, e * std::cos(varpi), e * std::sin(varpi), 0.1, 0.2, 0.0};
  const double a = p / (1.0 - e * e);
  for (double dt : {0.5, 3.0, 40.0}) {
    SCOPED_TRACE(dt);
    int flag = -1;
    const double Lt = L0dt2Lt(flag, 1.0, dt, ee, mu);
    ASSERT_EQ(flag, 1);
    int flag2 = -1;
    EXPECT_NEAR(Lt - varpi, f0dt2ft(flag2, 1.0 - varpi, dt, a, e, mu, 100, 1e-14), 1e-12);
    flag = -1;
    EXPECT_NEAR(L0Lt2dt(flag, 1.0, Lt, ee, mu), dt, 1e-10 * dt);
    EXPECT_EQ(flag, 1);
  }
}

TEST(TrueLongitude, CircleAdvancesAtTheMeanMotion) {
  const double ee[6] = {2.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  const double n = std::sqrt(3.0 / (2.0 * 2.0 * 2.0));
  int flag = -1;
  // With e = 0 the semi-latus rectum equals a, so n = sqrt(3/8) = 0.6124 and the longitude reaches
  // about 1.3186.
  EXPECT_NEAR(L0dt2Lt(flag, 0.4, 1.5, ee, 3.0), 0.4 + n * 1.5, 1e-14);
  EXPECT_EQ(flag, 1);
}

TEST(TrueLongitude, ParabolaUsesHalfTheSemiLatusRectum) {
  // f = 1, g = 0: e = 1, periapsis distance p/2, periapsis longitude 0.
  const double ee[6] = {4.0, 1.0, 0.0, 0.0, 0.0, 0.0};
  int flag = -1;
  const double Lt = L0dt2Lt(flag, 0.2, 7.0, ee, 1.0);
  ASSERT_EQ(flag, 1);
  int flag2 = -1;
  // p / (1 - e*e) would divide by zero at e = 1, so the expected call takes p / 2 = 2.0 as its
  // length. A periapsis longitude of 0 adds no rounding, hence the exact comparison.
  EXPECT_EQ(Lt, f0dt2ft(flag2, 0.2, 7.0, 2.0, 1.0, 1.0, 100, 1e-14));
  flag = -1;
  EXPECT_NEAR(L0Lt2dt(flag, 0.2, Lt, ee, 1.0), 7.0, 1e-10);
  EXPECT_EQ(flag, 1);
}

TEST(TrueLongitude, FailureReturnsTheStartLongitude) {
  const double ee[6] = {1.0, 0.3, 0.4, 0.0, 0.0, 0.0};
  int flag = -1;
  const double varpi = std::atan2(0.4, 0.3);
  // mu = -1 makes the step fail. Subtracting the periapsis longitude and adding it back can differ
  // from 1.1 in the last bit, so the expected value repeats that arithmetic.
  EXPECT_EQ(L0dt2Lt(flag, 1.1, 5.0, ee, -1.0), (1.1 - varpi) + varpi);
  EXPECT_EQ(flag, 0);
  flag = -1;
  // 0.5 lies before 1.1, and an end longitude behind the start is refused, as in f0ft2dt.
  EXPECT_EQ(L0Lt2dt(flag, 1.1, 0.5, ee, 1.0), 0.0);
  EXPECT_EQ(flag, 0);
}

}  // namespace
