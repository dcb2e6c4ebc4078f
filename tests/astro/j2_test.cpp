#include "astro/j2.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;

using Six = std::array<double, 6>;

TEST(NonsingularElements, ClassicalAndBack) {
  // a, e, i, Omega, omega, f; Omega negative and omega beyond one turn.
  const Six coe = {7000.0, 0.01, 0.5, -1.0, 8.0, 2.0};
  Six soe{}, back{};
  coe2soe(coe.data(), soe.data());
  EXPECT_EQ(soe[0], 7000.0);
  EXPECT_EQ(soe[1], 10.0);
  EXPECT_EQ(soe[2], 0.5);
  EXPECT_DOUBLE_EQ(soe[3], 0.01 * std::cos(8.0));
  EXPECT_DOUBLE_EQ(soe[4], 0.01 * std::sin(8.0));
  EXPECT_EQ(soe[5], -1.0);
  soe2coe(soe.data(), back.data());
  EXPECT_EQ(back[0], coe[0]);
  EXPECT_NEAR(back[1], coe[1], 1e-17);
  EXPECT_EQ(back[2], coe[2]);
  EXPECT_EQ(back[3], -1.0);  // a negative angle stays negative
  EXPECT_NEAR(back[4], 8.0 - kTwoPi, 1e-14);
  EXPECT_NEAR(back[5], 2.0, 1e-14);
}

TEST(NonsingularElements, CircleHasZeroPeriapsisArgument) {
  const Six soe = {7000.0, 9.0, 0.5, 0.0, 0.0, 1.0};
  Six coe{};
  soe2coe(soe.data(), coe.data());
  EXPECT_EQ(coe[1], 0.0);
  EXPECT_EQ(coe[4], 0.0);
  EXPECT_EQ(coe[5], std::fmod(9.0, kTwoPi));
}

const std::vector<Six> kMeanSets = {
    {7000.0, 0.3, 0.9, 0.001, -0.002, 1.0},
    {26560.0, 4.0, 0.95, 0.01, 0.005, 5.0},
    {42164.0, -2.0, 0.05, -0.1, 0.2, 3.0},
    {8000.0, 12.0, 2.0, 0.3, -0.4, -1.0},
};

TEST(MeanToOsculating, NoPerturbationChangesNothing) {
  for (const Six& mean : kMeanSets) {
    Six osc{};
    M2O2(mean.data(), osc.data(), 0.0);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(osc[k], mean[k]) << k;
  }
}

TEST(MeanToOsculating, CorrectionsAreLinearInTheScale) {
  for (const Six& mean : kMeanSets) {
    Six o1{}, o2{};
    const double J = 1.08263e-3 * 6378.137 * 6378.137;
    M2O2(mean.data(), o1.data(), J);
    M2O2(mean.data(), o2.data(), 2.0 * J);
    for (int k = 0; k < 6; ++k) {
      const double d1 = mean[k] - o1[k];
      const double d2 = mean[k] - o2[k];
      // The differences carry the rounding of the elements themselves.
      EXPECT_NEAR(d2, 2.0 * d1, 1e-9 * std::fabs(d1) + 1e-15 * std::fabs(mean[k])) << k;
      EXPECT_NE(d1, 0.0) << k;
    }
  }
}

TEST(MeanToOsculating, CircularOrbitShortPeriodTerms) {
  // For a circle the first-order short-period terms are, with eps = J2 R^2 (here 0.01 J):
  //   a_osc - a = 3/2 eps sin^2 i cos 2u / a,
  //   i_osc - i = 3/4 eps sin i cos i cos 2u / a^2.
  const double J = 100.0 * 1.08263e-3 * 6378.137 * 6378.137;
  const double eps = 0.01 * J;
  for (double i : {0.3, 0.9, 1.7}) {
    for (double u : {0.2, 1.4, 4.0}) {
      const double a = 7000.0;
      const Six mean = {a, u, i, 0.0, 0.0, 0.5};
      Six osc{};
      M2O2(mean.data(), osc.data(), J);
      const double s = std::sin(i), c = std::cos(i);
      EXPECT_NEAR(osc[0] - a, 1.5 * eps * s * s * std::cos(2.0 * u) / a, 1e-9) << i << " " << u;
      EXPECT_NEAR(osc[2] - i, 0.75 * eps * s * c * std::cos(2.0 * u) / (a * a), 1e-15) << i << " " << u;
    }
  }
}

TEST(Residual, ZeroAtTheTargetAndSilentWhenNotAsked) {
  const Six x = kMeanSets[1];
  double par[7];
  Six osc{};
  M2O2(x.data(), osc.data(), 5.0);
  for (int k = 0; k < 6; ++k) par[k] = osc[k];
  par[6] = 5.0;
  double fvec[6] = {7, 7, 7, 7, 7, 7};
  EXPECT_EQ(myfun(6, x.data(), fvec, 0, par), 0);
  for (double v : fvec) EXPECT_EQ(v, 7.0);
  EXPECT_EQ(myfun(6, x.data(), fvec, 1, par), 1);
  for (double v : fvec) EXPECT_EQ(v, 0.0);
  // Only the first n residuals are written.
  double part[6] = {7, 7, 7, 7, 7, 7};
  par[0] += 1.0;
  EXPECT_EQ(myfun(3, x.data(), part, 2, par), 1);
  EXPECT_EQ(part[0], 1.0);
  EXPECT_EQ(part[3], 7.0);
}

TEST(TwoBodyDerivative, UnitCircle) {
  const double y[6] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
  const double par[1] = {1.0};
  double dy[6];
  EXPECT_EQ(DynFun(0.0, y, dy, par), 1);
  const double want[6] = {0.0, 1.0, 0.0, -1.0, 0.0, 0.0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(dy[k], want[k]) << k;
  // Inverse square: twice as far, a quarter of the pull, along -r.
  const double y2[6] = {0.0, 0.0, -2.0, 0.5, 0.0, 0.0};
  const double par2[1] = {8.0};
  EXPECT_EQ(DynFun(3.0, y2, dy, par2), 1);
  EXPECT_EQ(dy[0], 0.5);
  EXPECT_EQ(dy[5], 2.0);
}

}  // namespace
