#pragma once
// Adaptive Runge-Kutta-Fehlberg 7(8) integrator: one 13-stage step, the local
// error estimate of one component, and the driver with step-size control.

#include <cstdio>

#include "numeric/step_control.hpp"  // RK::step_control, the driver's step-size rules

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

// One step of length h from (t0, y0). K (13 rows of n) must hold f(t0, y0) in
// row 0; rows 1 to 12 are filled. y (distinct from y0) receives the order-8
// solution at t0 + h. Calls f exactly 12 times. The stage sums are the fast
// ones (see vestra::rkf78_step).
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
// The steps' stage sums are the fast ones (see vestra::rkf78).
int RKF78(DerivFn f, double* y, const double* par, double& t, double tout, int n, double relerr,
          double* abserr, int& iflag, double* work, int maxnfe, FILE* fp);

}  // namespace RK

namespace vestra {

// How RK::RKF78Step forms its stage sums for 7 components: kFast without the
// terms whose coefficient is zero and two components per operation, kLiteral
// with the plain loops over every term. Both give the same bits; the literal
// sums let a test-only build compare them. Other dimensions always take the
// plain loops.
enum class StageSums { kFast, kLiteral };

// RK::RKF78Step with the stage sums chosen by the caller.
void rkf78_step(StageSums sums, RK::DerivFn f, const double* y0, const double* par, double t0,
                double h, double* y, int n, double* K);

// Told of every accepted step: the time it reached (tout for the last step of
// an integration) and the state there. It only looks: the integration goes on
// exactly as without it.
struct StepObserver {
  void (*accepted)(void* context, double t, const double* y, int n);
  void* context;
};

// RK::RKF78 with the stage sums chosen by the caller; the same arguments, the
// same results; an observer, when given, sees every accepted step.
int rkf78(StageSums sums, RK::DerivFn f, double* y, const double* par, double& t, double tout,
          int n, double relerr, double* abserr, int& iflag, double* work, int maxnfe, FILE* fp,
          const StepObserver* observer = nullptr);

}  // namespace vestra
