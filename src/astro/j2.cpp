/*
 * Applies corrections proportional to J that turn mean elements into osculating ones, in a set
 * that stays regular at zero eccentricity. M2O2 is a closed formula for that direction only; the
 * inverse is left to a root finder, for which myfun supplies the residual. coe2soe and soe2coe
 * lead into and out of the set. DynFun stands apart: it gives the derivative of a Cartesian state
 * under central gravity, with no J term.
 */
#include "astro/j2.hpp"

#include <cmath>

#include "astro/constants.hpp"

using vestra::astro::kPi;
using vestra::astro::kTwoPi;

void coe2soe(const double* coe, double* soe) {
  soe[0] = coe[0];
  soe[1] = coe[4] + coe[5];
  soe[2] = coe[2];
  soe[3] = std::cos(coe[4]) * coe[1];
  soe[4] = std::sin(coe[4]) * coe[1];
  soe[5] = coe[3];
}

void soe2coe(const double* soe, double* coe) {
  const double q1 = soe[3];
  const double q2 = soe[4];
  const double omega = std::atan2(q2, q1);
  coe[0] = soe[0];
  coe[1] = std::sqrt(q2 * q2 + q1 * q1);
  coe[2] = soe[2];
  coe[3] = std::fmod(soe[5], kTwoPi);
  coe[4] = std::fmod(omega, kTwoPi);
  // Can be negative: theta = 0.5 with omega = 1 gives -0.5.
  coe[5] = std::fmod(soe[1] - omega, kTwoPi);
}

void M2O2(const double* mean, double* osc, double J) {
  const double eps = (J * (-0.1)) * (-0.1);
  const double a = mean[0];
  const double th = mean[1];
  const double i = mean[2];
  const double q1 = mean[3];
  const double q2 = mean[4];

  // 1-2: inclination and argument of latitude (sines and cosines of theta, 2theta, 3theta).
  const double si = std::sin(i);
  const double ci = std::cos(i);
  const double c2 = ci * ci;
  const double s2 = 1.0 - c2;
  const double c4 = c2 * c2;
  const double sth = std::sin(th);
  const double cth = std::cos(th);
  const double S2 = (sth + sth) * cth;
  const double C2 = cth * cth - sth * sth;
  const double C3 = cth * C2 - sth * S2;
  const double S3 = sth * C2 + cth * S2;

  // 3-4: shape.
  const double Q2 = q2 * q2;
  const double eta2 = 1.0 - q1 * q1 - Q2;
  // Since q1 and q2 carry omega, ecf is e*cos(f) and esf below is e*sin(f), with f = theta -
  // omega; D is therefore 1 + e*cos(f).
  const double ecf = cth * q1 + sth * q2;
  const double eta = std::sqrt(eta2);
  const double D = ecf + 1.0;
  const double r = a * eta2 / D;
  const double beta = 1.0 / (eta + eta2);
  const double P = r * beta * q1 * q2;
  const double eta4 = eta2 * eta2;
  const double k5 = 1.0 - 5.0 * c2;
  // Grows without bound as cos^2(i) nears 0.2, at inclinations near 63.4 and 116.6 degrees, and
  // takes the terms built on T49 and T52 with it.
  const double ik5 = 1.0 / k5;
  const double esf = sth * q1 - cth * q2;

  // 5: eccentric argument of latitude.
  const double F = std::atan2(a * q2 + ((q1 * beta * q1 + 1.0) * r * sth - cth * P),
                              a * q1 + ((beta * q2 * q2 + 1.0) * r * cth - P * sth));
  // F lies in [-pi, pi] whereas th may hold whole turns, which the loop below removes from lam.
  // For a circular orbit with th = 7, F is 0.717, lam starts at 2pi and ends at 0, up to rounding.
  const double sF = std::sin(F);
  const double cF = std::cos(F);

  // 6: equation of the centre, brought into [-pi, pi].
  double lam = th - (cF * q2 + (F - sF * q1));
  while (std::fabs(lam) > kPi) lam = lam + (lam / std::fabs(lam)) * (-2.0) * kPi;

  // 7-17: intermediate terms.
  const double A8 = a * 8.0 * a;
  const double T49 = (1.0 - ik5 * 10.0 * c2) * (si / (A8 * eta2));
  const double qq = q1 * q2;
  const double A16 = 16.0 * a * a * eta4;
  const double T52 = (c2 * c4 * (-400.0 * ik5 * ik5) + (-280.0 * ik5 * c4 + (-55.0 * c2 + 3.0))) * (qq / A16);
  const double R1 = sth * q1 + cth * q2;
  const double E1 = eta + 1.0;
  const double T55 = (eta2 + eta2) / E1;
  const double T56 = si * 0.5 / eta2 * T49;
  const double T57 = si * qq / E1 * T49 + T52 -
                     (std::sqrt(1.0 - eta2) * 0.5 * S2 + (R1 + R1 + (T55 + 3.0) * qq)) * T56;
  const double T58 = ci * 0.5 / eta2 * T49;
  const double T59 = qq * ci / (A8 * eta4);
  const double a2 = a * a;
  const double A4 = a2 * eta4;
  const double T62 = (1.0 - c2 * 3.0) * 0.25 / A4;
  const double D2 = D * D;
  const double T63 = (D * D2 - eta2 * eta) * ((a + a) / eta2 * T62);
  const double T64 = (lam + esf) / A4;
  const double T65 = esf / E1 * T62;
  const double T127 = D2 + eta2;
  const double T71 = T62 / E1;
  // For q1 = q2 = 0, T63 vanishes and d0 is -1.5*s2*C2/a, so a polar orbit at theta = 0 has osc[0]
  // = a + 1.5*eps/a.
  const double T78 = -1.5 * s2 / (eta2 * eta4 * a);
  const double T128 = q1 * S3;
  const double T129 = q2 * C3;
  const double T82 = (S2 * 3.0 + R1 * 3.0 + T128 - T129) * 0.25 / A4;
  const double T83 = si * (-0.25) * ci / A4;
  const double T84 = 0.125 * s2 / A4;
  const double T85 = esf * (-0.75) * s2 * C2 / (A4 * E1) * D * (2.0 + ecf);
  const double T87 = T85 - (R1 * 3.0 + T128 - T129) * (0.125 * s2 / (a2 * eta2 * E1));
  const double T130 = 3.0 - 5.0 * c2;
  const double T90 = s2 / (a * 32.0 * a * eta4 * E1);
  const double T131 = q1 * q1 - Q2;
  const double T132 = q1 * (q1 * 3.0);
  const double T133 = q1 * 3.0 * q2;
  const double T96 = s2 * 3.0 * C2 / A16;
  const double T134 = T132 + 8.0 + Q2;
  const double T135 = (q1 + q1) * q2;

  // 18: the corrections.
  const double d0 = T63 + 0.0 + T78 * D * D * D * C2;

  const double Wt = ecf * 12.0 * q1 * q2 + ((5.0 * eta + eta2 * 3.0 + (-1.0)) * (-4.0) * R1 + 36.0 * q1 * q2) -
                    E1 * 32.0 * S2 - (T128 - T129) * (eta * 12.0 + eta2 + 39.0);
  // The products of C2, S2, C3 and S3 are angle sums: C2*C3 - S2*S3 is cos(5*theta), C2*C2 - S2*S2
  // is cos(4*theta). Wt, Xt and Yt feed d1 alone.
  const double Xt = (T132 - Q2) * 3.0 * q2 * (C2 * C3 - S2 * S3) +
                    (((S2 + S2) * C2 * (-18.0 * T131) + (36.0 * q1 * q2 * (C2 * C2 - S2 * S2) + Wt)) -
                     T131 * 3.0 * q1 * (S2 * C3 + C2 * S3));
  const double Yt = k5 * 0.75 * T64 + (D * (2.0 + ecf) + eta2) * T65 - (eta + T127) * T65 + T57;
  const double d1 = T87 - 0.5 * T130 * T82 - Xt * T90 + Yt;

  // Both factors T58 and T83 carry si*ci, so equatorial and polar orbits keep their inclination up
  // to rounding.
  const double d2 = T58 * T131 + 0.0 + (q2 * S3 + (q1 * C3 + (C2 * 3.0 + (cth * q1 - sth * q2) * 3.0))) * T83;

  // T52, T64 and T82 enter d3 with q2 and d4 with q1 and the opposite sign, which turns the vector
  // (q1, q2) and leaves its length unchanged to first order.
  const double d3 =
      (sth * T133 + (eta2 - q1 * q1) * 3.0 * cth - (T132 + eta2) * C3 - T133 * S3) * T84 + q2 * 0.5 * T130 * T82 -
      (T135 * S3 + (T131 * C3 + ((q2 * S2 + q1 * C2) * 6.0 + (sth * T135 + (cth * T134 + q1 * 10.0))))) * T96 +
      (((q1 * (eta - ecf) + cth * E1) * D + (q1 + cth * E1) * T127) * T71 - q2 * 0.75 * k5 * T64 +
       (si * (-0.5 * q1) * T49 - q2 * T52));

  const double d4 =
      T130 * (-0.5 * q1) * T82 -
      (T133 * C3 + ((3.0 * q2 * q2 + eta2) * S3 + (cth * T133 + (eta2 - Q2) * 3.0 * sth))) * T84 -
      (T131 * S3 + ((q1 * S2 - q2 * C2) * 6.0 + (cth * T135 + (T134 * sth + 10.0 * q2))) - T135 * C3) * T96 +
      (0.75 * q1 * k5 * T64 + (((eta - ecf) * q2 + sth * E1) * D + (q2 + sth * E1) * T127) * T71 +
       (T52 * q1 + si * (q2 * 0.5) * T49));

  const double d5 = 1.5 * ci * T64 + (200.0 * ik5 * ik5 * c4 + (80.0 * ik5 * c2 + 11.0)) * T59 - T82 * ci;

  // 19.
  osc[0] = mean[0] - d0 * eps;
  osc[1] = mean[1] - d1 * eps;
  osc[2] = mean[2] - d2 * eps;
  osc[3] = mean[3] - d3 * eps;
  osc[4] = mean[4] - d4 * eps;
  osc[5] = mean[5] - eps * d5;
}

// par[0..5] holds the target osculating elements and par[6] the J for M2O2; x is the trial mean
// set, found when fvec is zero.
int myfun(int n, const double* x, double* fvec, int iflag, const double* par) {
  if (iflag == 0) return 0;
  double w[6];
  M2O2(x, w, par[6]);
  for (int k = 0; k < n; ++k) fvec[k] = par[k] - w[k];
  return 1;
}

int DynFun(double t, const double* y, double* dy, const double* par) {
  (void)t;
  const double mu = par[0];
  dy[0] = y[3];
  dy[1] = y[4];
  dy[2] = y[5];
  // y is position then velocity; r must not be zero, as each acceleration divides by its cube.
  const double r = std::sqrt((y[0] * y[0] + y[1] * y[1]) + y[2] * y[2]);
  const double r3 = (r * r) * r;
  dy[3] = y[0] * (-mu) / r3;
  dy[4] = y[1] * (-mu) / r3;
  dy[5] = (-mu) * y[2] / r3;
  return 1;
}
