#include "astro/elements.hpp"

#include <cmath>

#include "astro/constants.hpp"
#include "astro/kepler.hpp"

using vestra::astro::kPi;
using vestra::astro::kTwoPi;

namespace {

// Sums x, then y, then z.
double norm3(const double* x) { return std::sqrt((x[0] * x[0] + x[1] * x[1]) + x[2] * x[2]); }
double dot3(const double* x, const double* y) { return (x[0] * y[0] + x[1] * y[1]) + x[2] * y[2]; }
void cross3(const double* x, const double* y, double* out) {
  out[0] = x[1] * y[2] - x[2] * y[1];
  out[1] = x[2] * y[0] - x[0] * y[2];
  out[2] = x[0] * y[1] - x[1] * y[0];
}

double reduce_0_2pi(double x) {
  double r = std::fmod(x, kTwoPi);
  if (r < 0.0) r = r + kTwoPi;
  return r;
}

}  // namespace

void coe2rv(int& flag, double* rv, const double* coe, double mu) {
  flag = 0;
  const double a = coe[0];
  const double e = coe[1];
  const double p = (e == 1.0) ? 2.0 * a : a * std::fabs(1.0 - e * e);
  const double si = std::sin(coe[2]);
  const double ci = std::cos(coe[2]);
  const double sO = std::sin(coe[3]);
  const double cO = std::cos(coe[3]);
  const double sw = std::sin(coe[4]);
  const double cw = std::cos(coe[4]);
  const double P[3] = {cO * cw - sO * sw * ci, cO * sw * ci + sO * cw, si * sw};
  const double Q[3] = {-(si * cO) * (si * sw) - ci * P[1], ci * P[0] - (si * sO) * (si * sw),
                       (si * sO) * P[1] + (si * cO) * P[0]};
  const double cf = std::cos(coe[5]);
  const double sf = std::sin(coe[5]);
  const double den = 1.0 + e * cf;
  const double r = (den > 0.0) ? p / den : vestra::astro::kBeyondAsymptoteRadius;
  const double sq = std::sqrt(mu / p);
  for (int k = 0; k < 3; ++k) {
    rv[k] = (sf * Q[k] + cf * P[k]) * r;
    rv[3 + k] = ((cf + e) * Q[k] - sf * P[k]) * sq;
  }
  flag = 1;
}

void rv2coe(int& flag, double* coe, const double* rv, double mu) {
  flag = 0;
  const double r = norm3(rv);
  const double v = norm3(rv + 3);
  const double ur[3] = {rv[0] / r, rv[1] / r, rv[2] / r};
  const double uv[3] = {rv[3] / v, rv[4] / v, rv[5] / v};
  double hu[3];
  cross3(ur, uv, hu);
  const double hn = norm3(hu);
  const double W[3] = {hu[0] / hn, hu[1] / hn, hu[2] / hn};
  const double h = (r * v) * hn;

  const double k = (v * h) / mu;
  double uvW[3];
  cross3(uv, W, uvW);
  const double evec[3] = {k * uvW[0] - ur[0], k * uvW[1] - ur[1], k * uvW[2] - ur[2]};
  const double e = norm3(evec);

  const double p = (h * h) / mu;
  const double a = (e == 1.0) ? 0.5 * p : p / std::fabs(1.0 - e * e);

  double P[3] = {0.0, 0.0, 0.0};
  if (e > 0.0) {
    P[0] = evec[0] / e;
    P[1] = evec[1] / e;
    P[2] = evec[2] / e;
  }
  const double i = std::acos(W[2]);
  const double N[3] = {-W[1], W[0], 0.0};
  const double Nn = std::sqrt(W[0] * W[0] + W[1] * W[1]);

  double Omega;
  double omega;
  double f;
  if (Nn != 0.0) {
    Omega = std::atan2(W[0], -W[1]);
    double Nxur[3];
    cross3(N, ur, Nxur);
    const double u = std::atan2(dot3(W, Nxur), dot3(N, ur));
    if (e > 0.0) {
      double NxP[3];
      cross3(N, P, NxP);
      omega = std::atan2(dot3(W, NxP), dot3(N, P));
      f = u - omega;
    } else {
      omega = 0.0;
      f = u;
    }
  } else {
    Omega = 0.0;
    if (e > 0.0) {
      omega = std::atan2(W[2] * P[1], P[0]);
      double Pxur[3];
      cross3(P, ur, Pxur);
      f = std::atan2(dot3(W, Pxur), dot3(P, ur));
    } else {
      omega = 0.0;
      f = std::atan2(ur[1] * W[2], ur[0]);
    }
  }
  Omega = reduce_0_2pi(Omega);
  omega = reduce_0_2pi(omega);
  f = std::fmod(f, kTwoPi);
  if (e >= 1.0) {
    // Keep a hyperbolic anomaly between the asymptote directions.
    const double theta = std::acos(1.0 / e);
    if (f > kPi - theta) {
      f = f - kTwoPi;
    } else if (f < theta - kPi) {
      f = f + kTwoPi;
    }
  }
  coe[0] = a;
  coe[1] = e;
  coe[2] = i;
  coe[3] = Omega;
  coe[4] = omega;
  coe[5] = f;
  flag = 1;
}

void coe02coef(int& flag, double* coef, const double* coe0, double dt, double mu) {
  for (int k = 0; k < 6; ++k) coef[k] = coe0[k];
  coef[5] = f0dt2ft(flag, coe0[5], dt, coe0[0], coe0[1], mu, vestra::astro::kPropagatorMaxIter,
                    vestra::astro::kPropagatorTol);
}

void rv02rvf(int& flag, double* rvf, const double* rv0, double dt, double mu) {
  double coe[6];
  rv2coe(flag, coe, rv0, mu);
  if (flag == 0) return;
  const double ft = f0dt2ft(flag, coe[5], dt, coe[0], coe[1], mu, vestra::astro::kPropagatorMaxIter,
                            vestra::astro::kPropagatorTol);
  if (flag == 0) return;
  coe[5] = std::fmod(ft, kTwoPi);
  coe2rv(flag, rvf, coe, mu);
}
