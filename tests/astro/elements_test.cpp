#include "astro/elements.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

using State = std::array<double, 6>;
using Elements = std::array<double, 6>;

double norm3(const double* x) { return std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]); }

// Position and velocity agree to a relative tolerance of their magnitudes.
void expect_same_state(const State& got, const State& want, double rel) {
  const double r = norm3(want.data());
  const double v = norm3(want.data() + 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(got[k], want[k], rel * r) << "component " << k;
    EXPECT_NEAR(got[3 + k], want[3 + k], rel * v) << "component " << 3 + k;
  }
}

// Angle difference brought to (-pi, pi].
double angle_diff(double x, double y) { return std::remainder(x - y, kTwoPi); }

TEST(Coe2rv, UnitCircle) {
  const Elements coe = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  State rv{};
  int flag = -1;
  coe2rv(flag, rv.data(), coe.data(), 1.0);
  EXPECT_EQ(flag, 1);
  const State want = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(rv[k], want[k]) << k;
}

TEST(Coe2rv, ParabolaAtPeriapsisHasTheEscapeSpeed) {
  const double q = 3.0, mu = 7.0;
  const Elements coe = {q, 1.0, 0.4, 1.0, 2.0, 0.0};
  State rv{};
  int flag = -1;
  coe2rv(flag, rv.data(), coe.data(), mu);
  EXPECT_EQ(flag, 1);
  EXPECT_NEAR(norm3(rv.data()), q, 1e-15 * q);
  EXPECT_NEAR(norm3(rv.data() + 3), std::sqrt(2.0 * mu / q), 1e-15);
}

TEST(Coe2rv, AgreesWithTheTextbookRotation) {
  // r = p/(1+e cos f) in the perifocal frame, rotated by Rz(Omega) Rx(i) Rz(omega).
  const Elements coe = {2.5, 0.3, 0.7, 1.2, 4.0, 2.2};
  const double mu = 1.3;
  const double a = coe[0], e = coe[1], i = coe[2], O = coe[3], w = coe[4], f = coe[5];
  const double p = a * (1 - e * e);
  const double r = p / (1 + e * std::cos(f));
  const double pf[3] = {r * std::cos(f), r * std::sin(f), 0.0};
  const double vf[3] = {-std::sqrt(mu / p) * std::sin(f), std::sqrt(mu / p) * (e + std::cos(f)), 0.0};
  auto rotate = [&](const double* x, double* out) {
    const double x1 = std::cos(w) * x[0] - std::sin(w) * x[1];
    const double y1 = std::sin(w) * x[0] + std::cos(w) * x[1];
    const double y2 = std::cos(i) * y1;
    const double z2 = std::sin(i) * y1;
    out[0] = std::cos(O) * x1 - std::sin(O) * y2;
    out[1] = std::sin(O) * x1 + std::cos(O) * y2;
    out[2] = z2;
  };
  State want{};
  rotate(pf, want.data());
  rotate(vf, want.data() + 3);
  State rv{};
  int flag = -1;
  coe2rv(flag, rv.data(), coe.data(), mu);
  EXPECT_EQ(flag, 1);
  expect_same_state(rv, want, 1e-15);
}

TEST(Coe2rv, HyperbolaBeyondItsAsymptotesGivesTheHugeRadius) {
  const Elements coe = {1.0, 2.0, 0.0, 0.0, 0.0, 3.0};  // 1 + 2 cos 3 < 0
  State rv{};
  int flag = -1;
  coe2rv(flag, rv.data(), coe.data(), 1.0);
  EXPECT_EQ(flag, 1);
  EXPECT_DOUBLE_EQ(rv[0], std::cos(3.0) * 1e308);
  EXPECT_DOUBLE_EQ(rv[1], std::sin(3.0) * 1e308);
  EXPECT_EQ(rv[2], 0.0);
}

TEST(Rv2coe, CircularEquatorialState) {
  const State rv = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
  Elements coe{};
  int flag = -1;
  rv2coe(flag, coe.data(), rv.data(), 1.0);
  EXPECT_EQ(flag, 1);
  const Elements want = {1.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(coe[k], want[k]) << k;
}

TEST(Rv2coe, InclinedCircleTakesTheArgumentOfLatitude) {
  // Polar circle (exactly zero eccentricity), a quarter turn past the node.
  const State rv = {0.0, 0.0, 1.0, -1.0, 0.0, 0.0};
  Elements coe{};
  int flag = -1;
  rv2coe(flag, coe.data(), rv.data(), 1.0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(coe[0], 1.0);
  EXPECT_EQ(coe[1], 0.0);
  EXPECT_DOUBLE_EQ(coe[2], kPi / 2.0);
  EXPECT_EQ(coe[3], 0.0);
  EXPECT_EQ(coe[4], 0.0);
  EXPECT_DOUBLE_EQ(coe[5], kPi / 2.0);
}

TEST(Rv2coe, RetrogradeEquatorialOrbit) {
  // Periapsis at angle 1 rad, moving clockwise seen from +z.
  const double c = std::cos(1.0), s = std::sin(1.0), v = 1.2;
  const State rv = {c, s, 0.0, s * v, -c * v, 0.0};
  Elements coe{};
  int flag = -1;
  rv2coe(flag, coe.data(), rv.data(), 1.0);
  EXPECT_EQ(flag, 1);
  EXPECT_DOUBLE_EQ(coe[2], kPi);
  EXPECT_EQ(coe[3], 0.0);
  EXPECT_NEAR(coe[1], v * v - 1.0, 1e-15);  // periapsis: e = r v^2 / mu - 1
  // Measured with the sign of Wz = -1: the periapsis at +1 rad reads as -1 rad.
  EXPECT_NEAR(angle_diff(coe[4], -1.0), 0.0, 1e-12);
  EXPECT_NEAR(angle_diff(coe[5], 0.0), 0.0, 1e-12);
  State back{};
  coe2rv(flag, back.data(), coe.data(), 1.0);
  expect_same_state(back, rv, 1e-14);
}

TEST(Rv2coe, TinyEccentricityTakesTheGeneralBranch) {
  // A circle built from elements: the eccentricity comes out as rounding noise,
  // not zero, so the periapsis is taken from that noise; the state still comes back.
  const Elements circle = {1.0, 0.0, 0.5, 0.3, 0.0, 1.0};
  State rv{};
  int flag = -1;
  coe2rv(flag, rv.data(), circle.data(), 1.0);
  Elements coe{};
  rv2coe(flag, coe.data(), rv.data(), 1.0);
  EXPECT_LT(coe[1], 1e-15);
  EXPECT_NEAR(angle_diff(coe[4] + coe[5], 1.0), 0.0, 1e-14);  // argument of latitude
  State back{};
  coe2rv(flag, back.data(), coe.data(), 1.0);
  expect_same_state(back, rv, 1e-14);
}

struct RoundTripCase {
  const char* name;
  Elements coe;
  double mu;
};

const std::vector<RoundTripCase> kRoundTrips = {
    {"general ellipse", {2.0, 0.3, 0.5, 1.0, 2.0, 3.0}, 1.0},
    {"ellipse negative anomaly", {1.5e8, 0.09, 0.03, 0.86, 5.0, -2.0}, 132712440018.0},
    {"high eccentricity", {3.0, 0.97, 2.0, 5.5, 0.1, 0.4}, 2.0},
    {"inclined circle", {1.0, 0.0, 0.5, 0.3, 0.0, 1.0}, 1.0},
    {"equatorial ellipse", {1.2, 0.4, 0.0, 0.0, 2.5, 1.0}, 1.0},
    {"equatorial circle", {1.0, 0.0, 0.0, 0.0, 0.0, 2.0}, 1.0},
    {"retrograde inclined", {2.0, 0.2, 2.8, 4.0, 1.0, 5.0}, 1.0},
    {"retrograde equatorial", {2.0, 0.2, kPi, 0.0, 1.0, 2.0}, 1.0},
    {"hyperbola", {2.0, 1.5, 0.6, 1.0, 0.5, 1.5}, 1.0},
    {"hyperbola inbound", {2.0, 3.0, 1.1, 2.0, 3.0, -1.8}, 1.0},
    {"parabola", {1.5, 1.0, 0.4, 0.2, 0.3, 2.0}, 1.0},
};

TEST(ElementsRoundTrip, StateToElementsAndBack) {
  for (const RoundTripCase& c : kRoundTrips) {
    SCOPED_TRACE(c.name);
    State rv{};
    int flag = -1;
    coe2rv(flag, rv.data(), c.coe.data(), c.mu);
    Elements coe{};
    flag = -1;
    rv2coe(flag, coe.data(), rv.data(), c.mu);
    EXPECT_EQ(flag, 1);
    State back{};
    coe2rv(flag, back.data(), coe.data(), c.mu);
    expect_same_state(back, rv, 1e-13);
    // Shape and orientation of the orbit.
    EXPECT_NEAR(coe[1], c.coe[1], 1e-13);
    EXPECT_NEAR(coe[2], c.coe[2], 1e-7);  // acos near 0 or pi is ill-conditioned
    if (c.coe[1] != 1.0) {
      EXPECT_NEAR(coe[0], c.coe[0], 1e-12 * c.coe[0]);
    }
    // Ranges: Omega and omega in [0, 2 pi), f with the sign of its value.
    EXPECT_GE(coe[3], 0.0);
    EXPECT_LT(coe[3], kTwoPi);
    EXPECT_GE(coe[4], 0.0);
    EXPECT_LT(coe[4], kTwoPi);
    EXPECT_LT(std::fabs(coe[5]), kTwoPi);
    if (coe[1] >= 1.0) {
      EXPECT_LE(std::fabs(coe[5]), kPi - std::acos(1.0 / coe[1]));
    }
  }
}

TEST(ElementsRoundTrip, GeneralElementsComeBack) {
  for (const RoundTripCase& c : kRoundTrips) {
    // Exact circles and equatorial orbits have no node or periapsis of their own.
    if (c.coe[1] == 0.0 || c.coe[2] == 0.0 || c.coe[2] == kPi) continue;
    SCOPED_TRACE(c.name);
    State rv{};
    int flag = -1;
    coe2rv(flag, rv.data(), c.coe.data(), c.mu);
    Elements coe{};
    rv2coe(flag, coe.data(), rv.data(), c.mu);
    for (int k = 3; k < 6; ++k) EXPECT_NEAR(angle_diff(coe[k], c.coe[k]), 0.0, 1e-11) << k;
  }
}

TEST(Propagation, OnePeriodReturnsTheStart) {
  for (const RoundTripCase& c : kRoundTrips) {
    if (c.coe[1] >= 1.0) continue;
    SCOPED_TRACE(c.name);
    State rv0{};
    int flag = -1;
    coe2rv(flag, rv0.data(), c.coe.data(), c.mu);
    const double a = c.coe[0];
    const double period = kTwoPi * std::sqrt(a * a * a / c.mu);
    for (double dt : {0.0, period, -period, 3.0 * period}) {
      State rvf{};
      flag = -1;
      rv02rvf(flag, rvf.data(), rv0.data(), dt, c.mu);
      EXPECT_EQ(flag, 1);
      // Near periapsis of e = 0.97 the anomaly is 270 times as sensitive as M.
      expect_same_state(rvf, rv0, 1e-9);
    }
  }
}

TEST(Propagation, ForwardThenBackReturnsTheStartOnEllipsesAndHyperbolas) {
  for (const RoundTripCase& c : kRoundTrips) {
    // A parabolic state reads back with an eccentricity a rounding away from 1,
    // that is as an ellipse or hyperbola with a semi-major axis near 1e16.
    if (c.coe[1] == 1.0) continue;
    SCOPED_TRACE(c.name);
    State rv0{};
    int flag = -1;
    coe2rv(flag, rv0.data(), c.coe.data(), c.mu);
    const double a = c.coe[0];
    const double dt = 0.37 * kTwoPi * std::sqrt(a * a * a / c.mu);
    State mid{};
    State back{};
    flag = -1;
    rv02rvf(flag, mid.data(), rv0.data(), dt, c.mu);
    ASSERT_EQ(flag, 1);
    flag = -1;
    rv02rvf(flag, back.data(), mid.data(), -dt, c.mu);
    ASSERT_EQ(flag, 1);
    expect_same_state(back, rv0, 1e-10);
    // Two-body invariants: energy and angular momentum.
    auto energy = [&](const State& s) { return 0.5 * std::pow(norm3(s.data() + 3), 2) - c.mu / norm3(s.data()); };
    auto hz = [](const State& s) { return s[0] * s[4] - s[1] * s[3]; };
    EXPECT_NEAR(energy(mid), energy(rv0), 1e-12 * (std::fabs(energy(rv0)) + c.mu / a));
    EXPECT_NEAR(hz(mid), hz(rv0), 1e-12 * std::sqrt(c.mu * a));
  }
}

TEST(Propagation, FailureLeavesTheOutputUntouched) {
  const State rv0 = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
  State rvf;
  rvf.fill(42.0);
  int flag = -1;
  rv02rvf(flag, rvf.data(), rv0.data(), 1.0, -1.0);  // mu < 0 fails in the time of flight
  EXPECT_EQ(flag, 0);
  for (double x : rvf) EXPECT_EQ(x, 42.0);
}

TEST(ElementPropagation, ReplacesOnlyTheTrueAnomaly) {
  const Elements coe0 = {2.0, 0.3, 0.5, 1.0, 2.0, 0.4};
  const double period = kTwoPi * std::sqrt(8.0);
  Elements coef{};
  int flag = -1;
  coe02coef(flag, coef.data(), coe0.data(), 0.0, 1.0);
  EXPECT_EQ(flag, 1);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(coef[k], coe0[k]);
  EXPECT_NEAR(coef[5], coe0[5], 1e-15);
  flag = -1;
  coe02coef(flag, coef.data(), coe0.data(), 2.0 * period, 1.0);
  EXPECT_EQ(flag, 1);
  EXPECT_NEAR(coef[5], coe0[5] + 2.0 * kTwoPi, 1e-12);  // not reduced
  // On failure the initial anomaly is kept.
  const Elements hyperbola = {1.0, 2.0, 0.0, 0.0, 0.0, 3.0};
  flag = -1;
  coe02coef(flag, coef.data(), hyperbola.data(), 1.0, 1.0);
  EXPECT_EQ(flag, 0);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(coef[k], hyperbola[k]);
}

}  // namespace
