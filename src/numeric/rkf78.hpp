#pragma once
// Adaptive Runge-Kutta-Fehlberg 7(8) integrator: one 13-stage step, the local
// error estimate of one component, and the driver with step-size control.

#include <cstdio>

namespace RK {

// Writes the n derivatives of state y at time t into dy; par is handed through.
using DerivFn = void (*)(double t, const double* y, double* dy, const double* par);

// Fehlberg's RKF7(8) coefficients, each the double nearest to its fraction
// (a quotient of two integers, which rounds correctly).
struct RKF78Coefficients {
  // Stage nodes.
  static constexpr double RKFa[13] = {
      0.0,        2.0 / 27.0, 1.0 / 9.0, 1.0 / 6.0, 5.0 / 12.0, 1.0 / 2.0, 5.0 / 6.0,
      1.0 / 6.0,  2.0 / 3.0,  1.0 / 3.0, 1.0,       0.0,        1.0};
  // Row s: the coefficients of K rows 0 .. s-1 (zeros elsewhere).
  static constexpr double RKFb[13][12] = {
      {},
      {2.0 / 27.0},
      {1.0 / 36.0, 1.0 / 12.0},
      {1.0 / 24.0, 0.0, 1.0 / 8.0},
      {5.0 / 12.0, 0.0, -25.0 / 16.0, 25.0 / 16.0},
      {1.0 / 20.0, 0.0, 0.0, 1.0 / 4.0, 1.0 / 5.0},
      {-25.0 / 108.0, 0.0, 0.0, 125.0 / 108.0, -65.0 / 27.0, 125.0 / 54.0},
      {31.0 / 300.0, 0.0, 0.0, 0.0, 61.0 / 225.0, -2.0 / 9.0, 13.0 / 900.0},
      {2.0, 0.0, 0.0, -53.0 / 6.0, 704.0 / 45.0, -107.0 / 9.0, 67.0 / 90.0, 3.0},
      {-91.0 / 108.0, 0.0, 0.0, 23.0 / 108.0, -976.0 / 135.0, 311.0 / 54.0, -19.0 / 60.0,
       17.0 / 6.0, -1.0 / 12.0},
      {2383.0 / 4100.0, 0.0, 0.0, -341.0 / 164.0, 4496.0 / 1025.0, -301.0 / 82.0,
       2133.0 / 4100.0, 45.0 / 82.0, 45.0 / 164.0, 18.0 / 41.0},
      {3.0 / 205.0, 0.0, 0.0, 0.0, 0.0, -6.0 / 41.0, -3.0 / 205.0, -3.0 / 41.0, 3.0 / 41.0,
       6.0 / 41.0, 0.0},
      {-1777.0 / 4100.0, 0.0, 0.0, -341.0 / 164.0, 4496.0 / 1025.0, -289.0 / 82.0,
       2193.0 / 4100.0, 51.0 / 82.0, 33.0 / 164.0, 12.0 / 41.0, 0.0, 1.0}};
  // Weights of the order-8 solution (the one propagated).
  static constexpr double RKFw[13] = {
      0.0, 0.0, 0.0, 0.0, 0.0, 34.0 / 105.0, 9.0 / 35.0, 9.0 / 35.0, 9.0 / 280.0, 9.0 / 280.0,
      0.0, 41.0 / 840.0, 41.0 / 840.0};
  // Error weight: +41/840 on rows 0 and 10, -41/840 on rows 11 and 12.
  static constexpr double RKFerr = 41.0 / 840.0;
};

// The constants and small functions of RKF78's step control.
namespace step_control {
inline constexpr double kCoincidence = 1e-14;                   // |t - tout| below it: nothing to integrate
inline constexpr double kMinRelerr = 1.4440892098500627e-15;    // 2 * eps + 1e-15
inline constexpr double kU26 = 5.773159728050814e-15;           // 26 * eps: smallest relative step
inline constexpr double kErrorExponent = 0.125;                 // step factor 0.9 / esttol^0.125
inline constexpr double kShrinkLimit = 43046721.0;              // 9^8: at or above it the factor is 0.1
inline constexpr double kGrowthThreshold = 2.5657845139503485e-08;  // (0.9/8)^8: at or below it 5.0
inline constexpr double kSafety = 0.9;
inline constexpr double kMinFactor = 0.1;
inline constexpr double kMaxFactor = 5.0;

// Max, Min and CopySign of numeric/helpers.hpp, inline where the step control
// runs once per step.
inline double max_of(double a, double b) { return a > b ? a : b; }
inline double min_of(double a, double b) { return a < b ? a : b; }
inline double copy_sign(double a, double b) {
  if (b < 0.0) return a < 0.0 ? a : -a;
  return a > 0.0 ? a : -a;
}
}  // namespace step_control

// One step of length h from (t0, y0). K (13 rows of n) must hold f(t0, y0) in
// row 0; rows 1 to 12 are filled. y (distinct from y0) receives the order-8
// solution at t0 + h. Calls f exactly 12 times.
void RKF78Step(DerivFn f, const double* y0, const double* par, double t0, double h, double* y,
               int n, double* K);

// The error estimate of component i per unit step:
// 41/840 * (K0 + K10 - K11 - K12), summed from 0.0 in row order.
double RKF78ErrorTerm(int i, int n, double* K);

// Integrates y from t to tout (t advanced in place) with relative tolerance
// relerr and absolute tolerances abserr[0..n-1]. iflag: mode on entry, status
// on return (2 reached, -2 one step taken, 3 relerr too small, 4 evaluation
// limit, 5 zero error weight, 6 step too small or not a number, 8 bad input).
// work holds at least 14*n doubles; row 0 carries f(t, y) between calls. When fp
// is not null every accepted step appends one line. Returns the lines written.
int RKF78(DerivFn f, double* y, const double* par, double& t, double tout, int n, double relerr,
          double* abserr, int& iflag, double* work, int maxnfe, FILE* fp);

}  // namespace RK

namespace vestra {

// The stage sums RK::RKF78Step makes for 7 components: by default without the
// terms whose coefficient is zero and two components per operation; with
// literal set, the plain loops over every term. Both give the same bits; the
// switch lets a test-only build compare them. Process-wide.
void set_literal_rkf78_steps(bool literal);

}  // namespace vestra
