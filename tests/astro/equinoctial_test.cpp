/*
 * Tests the conversions between classical elements, equinoctial elements and Cartesian states, and
 * the propagation of equinoctial elements. The same orbits are taken along two routes, through the
 * equinoctial set and through the classical one, and the results must meet. Equinoctial sets are
 * ordered p, f, g, h, k, L. Flags are preset to -1 before the calls under test wherever a stale 1
 * could hide a missing write, and rejected input has to leave the output array alone.
 */
#include "astro/equinoctial.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "astro/elements.hpp"

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

using Six = std::array<double, 6>;

// Difference modulo whole turns, in [-pi, pi]. For 6.28 and 0.0 it gives about -0.003, so angles
// on either side of the wrap count as close.
double angle_diff(double x, double y) { return std::remainder(x - y, kTwoPi); }

TEST(Equinoctial, FromClassicalElementsByDefinition) {
  // The order is a, e, i, Omega, omega, f. The sums used below are Omega + omega = 0.7 and Omega +
  // omega + f = 1.2, and tan(0.1) is the tangent of half the inclination.
  const Six coe = {1.0, 0.1, 0.2, 0.3, 0.4, 0.5};
  Six ee{};
  int flag = -1;
  coe2ee(flag, ee.data(), coe.data(), 1.0);
  EXPECT_EQ(flag, 1);
  // p = a (1 - e^2) = 1 - 0.01.
  EXPECT_NEAR(ee[0], 0.99, 1e-16);
  EXPECT_NEAR(ee[1], 0.1 * std::cos(0.7), 1e-16);
  EXPECT_NEAR(ee[2], 0.1 * std::sin(0.7), 1e-16);
  EXPECT_NEAR(ee[3], std::tan(0.1) * std::cos(0.3), 1e-16);
  EXPECT_NEAR(ee[4], std::tan(0.1) * std::sin(0.3), 1e-16);
  EXPECT_NEAR(ee[5], 1.2, 1e-15);
  Six back{};
  flag = -1;
  ee2coe(flag, back.data(), ee.data(), 1.0);
  EXPECT_EQ(flag, 1);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(back[k], coe[k], 1e-15) << k;
}

struct OrbitCase {
  const char* name;
  Six coe;
  double mu;
};

// The semi-major axis is positive for the hyperbola as well. Its true anomaly -1.5 lies inside the
// asymptotes, which for e = 1.8 are at about 2.16 rad on either side.
const std::vector<OrbitCase> kOrbits = {
    {"general", {1.0, 0.1, 0.2, 0.3, 0.4, 0.5}, 1.0},
    {"km and km/s", {1.5e8, 0.05, 0.03, 3.5, 4.6, 6.2}, 132712440018.0},
    {"inclined circle", {2.0, 0.0, 1.0, 2.0, 0.0, 4.0}, 3.0},
    {"equatorial ellipse", {2.0, 0.6, 0.0, 0.0, 1.0, 2.5}, 1.0},
    {"near polar retrograde", {3.0, 0.3, 2.5, 5.0, 3.0, 1.0}, 1.0},
    {"hyperbola", {2.0, 1.8, 0.7, 1.0, 2.0, -1.5}, 1.0},
};

// Compares coe2ee followed by ee2rv with coe2rv alone, then takes the classical state back through
// rv2ee.
TEST(Equinoctial, StatesAgreeWithTheClassicalConversion) {
  for (const OrbitCase& c : kOrbits) {
    SCOPED_TRACE(c.name);
    Six ee{}, rv_ee{}, rv_coe{}, ee_back{};
    int flag = -1;
    coe2ee(flag, ee.data(), c.coe.data(), c.mu);
    ASSERT_EQ(flag, 1);
    flag = -1;
    ee2rv(flag, rv_ee.data(), ee.data(), c.mu);
    EXPECT_EQ(flag, 1);
    coe2rv(flag, rv_coe.data(), c.coe.data(), c.mu);
    // The orbits range from unit size to 1.5e8 km, so the tolerances scale with the radius and the
    // speed.
    const double r = std::hypot(rv_coe[0], rv_coe[1], rv_coe[2]);
    const double v = std::hypot(rv_coe[3], rv_coe[4], rv_coe[5]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(rv_ee[k], rv_coe[k], 1e-14 * r) << k;
      EXPECT_NEAR(rv_ee[3 + k], rv_coe[3 + k], 1e-14 * v) << 3 + k;
    }
    flag = -1;
    rv2ee(flag, ee_back.data(), rv_coe.data(), c.mu);
    EXPECT_EQ(flag, 1);
    EXPECT_NEAR(ee_back[0], ee[0], 1e-13 * ee[0]);
    // f, g, h and k have no unit, so an absolute bound suits them, while p needs a relative one.
    for (int k = 1; k < 5; ++k) EXPECT_NEAR(ee_back[k], ee[k], 1e-13) << k;
    // coe2ee just adds the angles, whereas rv2ee returns L in [0, 2 pi). In the kilometre case 3.5
    // + 4.6 + 6.2 = 14.3 comes back as about 1.73.
    EXPECT_NEAR(angle_diff(ee_back[5], ee[5]), 0.0, 1e-13);
    EXPECT_GE(ee_back[5], 0.0);
    EXPECT_LT(ee_back[5], kTwoPi);
  }
}

TEST(Equinoctial, ParabolaUsesTwiceThePeriapsisDistance) {
  // For e = 1 the first classical element is the periapsis distance, since a parabola has no
  // finite semi-major axis. Here 1.5 gives p = 3.
  const Six coe = {1.5, 1.0, 0.3, 0.2, 0.1, 0.4};
  Six ee{};
  int flag = -1;
  coe2ee(flag, ee.data(), coe.data(), 1.0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(ee[0], 3.0);
  // f = 1 and g = 0 mean e = 1, so p = 4 has to come back as a periapsis distance of 2.
  const Six ee_parabola = {4.0, 1.0, 0.0, 0.0, 0.0, 0.5};
  Six back{};
  flag = -1;
  ee2coe(flag, back.data(), ee_parabola.data(), 1.0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(back[0], 2.0);
  EXPECT_EQ(back[1], 1.0);
}

TEST(Equinoctial, RetrogradeEquatorialOrbit) {
  // Accepted from classical elements, with the floating-point tangent of pi/2.
  const Six coe = {1.0, 0.2, kPi, 0.7, 0.0, 0.0};
  Six ee{};
  int flag = -1;
  coe2ee(flag, ee.data(), coe.data(), 1.0);
  EXPECT_EQ(flag, 1);
  // The double nearest pi is not pi itself, so tan(i/2) is huge but finite. Omega only splits it
  // between h and k, which is why the length of the pair is the sharper check.
  EXPECT_LE(std::fabs(ee[3]), 1.633123935319537e16);
  EXPECT_LE(std::fabs(ee[4]), 1.633123935319537e16);
  EXPECT_DOUBLE_EQ(std::hypot(ee[3], ee[4]), 1.633123935319537e16);
  // A retrograde equatorial state has none: p is already stored.
  const Six rv = {1.0, 0.0, 0.0, 0.0, -1.1, 0.0};
  Six out;
  out.fill(9.0);
  flag = -1;
  rv2ee(flag, out.data(), rv.data(), 1.0);
  EXPECT_EQ(flag, 0);
  EXPECT_NEAR(out[0], 1.21, 1e-15);
  for (int k = 1; k < 6; ++k) EXPECT_EQ(out[k], 9.0);
}

TEST(Equinoctial, EquatorialAndCircularOrbitsHaveZeroAngles) {
  Six coe{};
  int flag = -1;
  // With no node to measure from, Omega is set to 0 and the whole periapsis longitude atan2(0.4,
  // 0.3) goes to omega.
  const Six equatorial = {2.0, 0.3, 0.4, 0.0, 0.0, 1.0};  // h = k = 0
  ee2coe(flag, coe.data(), equatorial.data(), 1.0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(coe[2], 0.0);
  EXPECT_EQ(coe[3], 0.0);
  EXPECT_DOUBLE_EQ(coe[4], std::atan2(0.4, 0.3));
  // With neither node nor periapsis, L passes entirely to the true anomaly, reduced to one turn:
  // 7.0 becomes about 0.717.
  const Six circle = {2.0, 0.0, 0.0, 0.0, 0.0, 7.0};  // also f = g = 0
  flag = -1;
  ee2coe(flag, coe.data(), circle.data(), 1.0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(coe[0], 2.0);
  EXPECT_EQ(coe[3], 0.0);
  EXPECT_EQ(coe[4], 0.0);
  EXPECT_EQ(coe[5], std::fmod(7.0, kTwoPi));
}

TEST(Equinoctial, PropagationByZeroAndByWholePeriods) {
  for (const OrbitCase& c : kOrbits) {
    SCOPED_TRACE(c.name);
    Six ee0{}, eef{};
    int flag = -1;
    coe2ee(flag, ee0.data(), c.coe.data(), c.mu);
    std::vector<double> steps = {0.0};
    // Open orbits have no period, so the hyperbola is propagated by zero time only.
    if (c.coe[1] < 1.0) {
      const double a = c.coe[0];
      const double period = kTwoPi * std::sqrt(a * a * a / c.mu);
      steps.push_back(period);
      // Two periods backwards, to cover negative times.
      steps.push_back(-2.0 * period);
    }
    for (double dt : steps) {
      flag = -1;
      ee02eef(flag, eef.data(), ee0.data(), dt, c.mu);
      EXPECT_EQ(flag, 1);
      EXPECT_NEAR(eef[0], ee0[0], 1e-14 * ee0[0]);
      for (int k = 1; k < 5; ++k) EXPECT_NEAR(eef[k], ee0[k], 1e-14) << k;
      // Whole revolutions may remain in L after propagation, so it is compared modulo 2 pi.
      EXPECT_NEAR(angle_diff(eef[5], ee0[5]), 0.0, 1e-11);
    }
  }
}

TEST(Equinoctial, PropagationAgreesWithTheStatePropagator) {
  for (const OrbitCase& c : kOrbits) {
    SCOPED_TRACE(c.name);
    Six ee0{}, eef{}, rv0{}, rvf{}, rv_ee{};
    int flag = -1;
    coe2ee(flag, ee0.data(), c.coe.data(), c.mu);
    coe2rv(flag, rv0.data(), c.coe.data(), c.mu);
    // Three tenths of a period on an ellipse. For the hyperbola the same expression is merely a
    // time of suitable size.
    const double dt = 0.3 * kTwoPi * std::sqrt(c.coe[0] * c.coe[0] * c.coe[0] / c.mu);
    ee02eef(flag, eef.data(), ee0.data(), dt, c.mu);
    ASSERT_EQ(flag, 1);
    ee2rv(flag, rv_ee.data(), eef.data(), c.mu);
    rv02rvf(flag, rvf.data(), rv0.data(), dt, c.mu);
    ASSERT_EQ(flag, 1);
    const double r = std::hypot(rvf[0], rvf[1], rvf[2]);
    const double v = std::hypot(rvf[3], rvf[4], rvf[5]);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(rv_ee[k], rvf[k], 1e-11 * r) << k;
      EXPECT_NEAR(rv_ee[3 + k], rvf[3 + k], 1e-11 * v) << 3 + k;
    }
  }
}

TEST(Equinoctial, RejectionsLeaveTheOutputUnwritten) {
  struct Case {
    const char* name;
    std::function<void(int&, double*)> call;
  };
  const Six good_coe = {1.0, 0.1, 0.2, 0.3, 0.4, 0.5};
  const Six good_ee = {0.99, 0.05, 0.05, 0.1, 0.1, 1.0};
  const Six good_rv = {1.0, 0.0, 0.0, 0.0, 1.0, 0.1};
  // Returns a copy with one element replaced, so each bad classical set differs from the good one
  // in a single place.
  auto with_coe = [&](int idx, double value) {
    Six c = good_coe;
    c[idx] = value;
    return c;
  };
  const Six bad_a = with_coe(0, -1.0), bad_e = with_coe(1, -0.1), bad_i_low = with_coe(2, -0.01),
            bad_i_high = with_coe(2, kPi + 1e-12);
  // The conic equation divides by 1 + e cos f, which is -1 here, so the radius would be negative.
  const Six beyond = {1.0, 2.0, 0.2, 0.3, 0.4, kPi};  // e cos f = -2
  const Six bad_p = {0.0, 0.1, 0.1, 0.1, 0.1, 1.0};
  const std::vector<Case> cases = {
      {"coe2ee mu 0", [&](int& f, double* o) { coe2ee(f, o, good_coe.data(), 0.0); }},
      {"coe2ee a<0", [&](int& f, double* o) { coe2ee(f, o, bad_a.data(), 1.0); }},
      {"coe2ee e<0", [&](int& f, double* o) { coe2ee(f, o, bad_e.data(), 1.0); }},
      {"coe2ee i<0", [&](int& f, double* o) { coe2ee(f, o, bad_i_low.data(), 1.0); }},
      {"coe2ee i>pi", [&](int& f, double* o) { coe2ee(f, o, bad_i_high.data(), 1.0); }},
      {"coe2ee beyond asymptotes", [&](int& f, double* o) { coe2ee(f, o, beyond.data(), 1.0); }},
      {"ee2coe mu<0", [&](int& f, double* o) { ee2coe(f, o, good_ee.data(), -1.0); }},
      {"ee2coe p 0", [&](int& f, double* o) { ee2coe(f, o, bad_p.data(), 1.0); }},
      {"ee2rv mu 0", [&](int& f, double* o) { ee2rv(f, o, good_ee.data(), 0.0); }},
      {"ee2rv p 0", [&](int& f, double* o) { ee2rv(f, o, bad_p.data(), 1.0); }},
      {"rv2ee mu 0", [&](int& f, double* o) { rv2ee(f, o, good_rv.data(), 0.0); }},
      {"ee02eef p 0", [&](int& f, double* o) { ee02eef(f, o, bad_p.data(), 1.0, 1.0); }},
      {"ee02eef mu 0", [&](int& f, double* o) { ee02eef(f, o, good_ee.data(), 1.0, 0.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Six out;
    // The 9.0 filler is the value checked afterwards; an element written before the rejection
    // would show.
    out.fill(9.0);
    int flag = -1;
    c.call(flag, out.data());
    EXPECT_EQ(flag, 0);
    for (double x : out) EXPECT_EQ(x, 9.0);
  }
}

}  // namespace
