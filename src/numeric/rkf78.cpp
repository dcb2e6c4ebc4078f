#include "numeric/rkf78.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "numeric/helpers.hpp"

namespace RK {
namespace {

using C = RKF78Coefficients;

using namespace step_control;

void write_state(FILE* fp, double t, const double* y, int n) {
  std::fprintf(fp, "%22.14e", t);
  for (int k = 0; k < n; ++k) std::fprintf(fp, "%24.14e", y[k]);
  std::fprintf(fp, "\n");
  std::fflush(fp);
}

// The error sum of component i from 0.0 in row order: K0 + K10 - K11 - K12.
inline double error_sum(int i, int n, const double* K) {
  double s = 0.0;
  s = s + K[i];
  s = s + K[10 * n + i];
  s = s - K[11 * n + i];
  s = s - K[12 * n + i];
  return s;
}

// ---- the step of a 7-dimensional state ----
//
// The stage sums without the terms whose coefficient is zero. Adding b * K with
// b = 0 adds +0 or -0 when K is finite, and the sum, started at +0.0, is never
// -0 in round-to-nearest (an exact cancellation gives +0), so such a term
// leaves it unchanged: the result is the same bit for bit. A value of K that is
// not finite makes 0 * K not a number; from the first stage row that holds one,
// the step goes on with the full sums. Pairs of components share one SSE2
// operation, which rounds each of its two lanes as the scalar operation does.

constexpr int kFixedDimension = 7;

typedef double Pair __attribute__((vector_size(16)));

inline Pair load_pair(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store_pair(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

// x - x is +0 for a finite x and not a number otherwise, so the sum of the
// differences is 0 exactly when every value of the row is finite.
inline bool finite_row(const double* r) {
  const Pair a = load_pair(r);
  const Pair b = load_pair(r + 2);
  const Pair c = load_pair(r + 4);
  const Pair s = ((a - a) + (b - b)) + (c - c);
  return (s[0] + s[1]) + (r[6] - r[6]) == 0.0;
}

// y = (sum over the rows J with a nonzero weight W[J] of W[J] * K[J]) * h + y0,
// each component summed from 0.0 in row order.
// Row is a stage (1 to 12) or 13 for the solution weights.
template <int Row, int... J>
inline void weighted_rows(const double* K, const double* y0, double h, double* y,
                          std::integer_sequence<int, J...>) {
  constexpr const double* W = Row < 13 ? C::RKFb[Row] : C::RKFw;
  constexpr int n = kFixedDimension;
  const Pair hh = {h, h};
  Pair s01 = {0.0, 0.0};
  Pair s23 = {0.0, 0.0};
  Pair s45 = {0.0, 0.0};
  ((W[J] != 0.0 ? (void)(s01 = s01 + Pair{W[J], W[J]} * load_pair(K + J * n)) : (void)0), ...);
  ((W[J] != 0.0 ? (void)(s23 = s23 + Pair{W[J], W[J]} * load_pair(K + J * n + 2)) : (void)0), ...);
  ((W[J] != 0.0 ? (void)(s45 = s45 + Pair{W[J], W[J]} * load_pair(K + J * n + 4)) : (void)0), ...);
  store_pair(y, s01 * hh + load_pair(y0));
  store_pair(y + 2, s23 * hh + load_pair(y0 + 2));
  store_pair(y + 4, s45 * hh + load_pair(y0 + 4));
  double sum = 0.0;
  ((W[J] != 0.0 ? (void)(sum = sum + W[J] * K[J * n + n - 1]) : (void)0), ...);
  y[n - 1] = sum * h + y0[n - 1];
}

// The full sums of one stage (or of the solution when s is 13).
inline void full_rows(const double* w, int s, const double* K, const double* y0, double h,
                      double* y) {
  constexpr int n = kFixedDimension;
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int j = 0; j < s; ++j) sum = sum + w[j] * K[j * n + i];
    y[i] = sum * h + y0[i];
  }
}

template <int S>
inline void fixed_stage(DerivFn f, const double* y0, const double* par, double t0, double h,
                        double* y, double* K, bool& finite) {
  constexpr int n = kFixedDimension;
  if (finite) {
    weighted_rows<S>(K, y0, h, y, std::make_integer_sequence<int, S>());
  } else {
    full_rows(C::RKFb[S], S, K, y0, h, y);
  }
  f(t0 + C::RKFa[S] * h, y, K + S * n, par);
  finite = finite && finite_row(K + S * n);
}

template <int... S>
inline void fixed_stages(DerivFn f, const double* y0, const double* par, double t0, double h,
                         double* y, double* K, bool& finite, std::integer_sequence<int, S...>) {
  (fixed_stage<S + 1>(f, y0, par, t0, h, y, K, finite), ...);
}

void fixed_step(DerivFn f, const double* y0, const double* par, double t0, double h, double* y,
                double* K) {
  bool finite = finite_row(K);
  fixed_stages(f, y0, par, t0, h, y, K, finite, std::make_integer_sequence<int, 12>());
  if (finite) {
    weighted_rows<13>(K, y0, h, y, std::make_integer_sequence<int, 13>());
  } else {
    full_rows(C::RKFw, 13, K, y0, h, y);
  }
}


void step(vestra::StageSums sums, DerivFn f, const double* y0, const double* par, double t0,
          double h, double* y, int n, double* K) {
  if (n == kFixedDimension && sums == vestra::StageSums::kFast) {
    fixed_step(f, y0, par, t0, h, y, K);
    return;
  }
  for (int s = 1; s < 13; ++s) {
    const double* b = C::RKFb[s];
    for (int i = 0; i < n; ++i) {
      double sum = 0.0;
      for (int j = 0; j < s; ++j) sum = sum + b[j] * K[j * n + i];
      y[i] = sum * h + y0[i];
    }
    f(t0 + C::RKFa[s] * h, y, K + s * n, par);
  }
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int j = 0; j < 13; ++j) sum = sum + C::RKFw[j] * K[j * n + i];
    y[i] = sum * h + y0[i];
  }
}

int integrate(vestra::StageSums sums, DerivFn f, double* y, const double* par, double& t,
              double tout, int n, double relerr, double* abserr, int& iflag, double* work,
              int maxnfe, FILE* fp, const vestra::StepObserver* observer = nullptr) {
  // Nothing to integrate.
  if (std::fabs(t - tout) < kCoincidence) {
    iflag = 2 * iflag;
    t = tout;
    if (fp != nullptr) write_state(fp, t, y, n);
    return 1;
  }

  if (n < 1 || relerr < 0.0 || ArrayMin(abserr, n) < 0.0 || iflag == 0 || iflag > 8 ||
      iflag < -8) {
    iflag = 8;
    return 0;
  }
  if (iflag == 2 || iflag == -2 || iflag == 3 || iflag == 4) iflag = 0;
  if (relerr < kMinRelerr) {
    iflag = 3;
    return 0;
  }

  double* K = work;
  double* ynew = work + 13 * n;
  // A long counter: the comparison with maxnfe stays defined for any bound.
  long long nfe = 0;
  if (iflag == 1 || iflag == -1) {
    f(t, y, K, par);
    nfe = kStartEvaluations;
  }

  // Initial step size.
  const auto state = [y](int k) { return y[k]; };
  const auto row0 = [K](int k) { return K[k]; };
  const auto tolerance = [abserr](int k) { return abserr[k]; };
  double h = initial_step(t, tout, n, relerr, tolerance, state, row0);

  // Close to the target: one Euler step.
  if (one_euler_step(t, tout)) {
    const double dt = tout - t;
    for (int k = 0; k < n; ++k) y[k] = K[k] * dt + y[k];
    f(tout, y, K, par);
    t = tout;
    iflag = 2;
    return 0;
  }

  const double scale = error_scale(relerr);
  const double ae = scale * ArrayMin(abserr, n);
  // Component k's error weight, and its error quotient.
  const auto weight = [&](int k) { return (std::fabs(ynew[k]) + std::fabs(y[k])) + ae; };
  const auto quotient = [&](int k) {
    return std::fabs(C::RKFerr * error_sum(k, n, K)) / weight(k);
  };
  int lines = 0;

  for (;;) {
    bool output = look_ahead(t, tout, h);
    if (evaluations_exhausted(nfe, maxnfe)) {
      iflag = 4;
      return lines;
    }
    const double hmin = min_step(t);
    bool hfailed = false;

    double esttol;
    for (;;) {
      step(sums, f, y, par, t, h, ynew, n, K);
      nfe += kAttemptEvaluations;
      // A weight of zero or less ends the integration. Checked over every
      // component ahead of the quotients: neither has an effect, so this ends
      // exactly where the check inside the scan would.
      for (int k = 0; k < n; ++k) {
        if (weight(k) <= 0.0) {
          iflag = 5;
          return lines;
        }
      }
      // A quotient that is not a number makes the estimate not a number, and
      // such an estimate is not accepted.
      esttol = error_estimate(largest_quotient(n, quotient), h, scale);
      if (accepted(esttol)) break;
      // Ends also when the new step is not a number.
      if (!shrink(h, esttol, hmin)) {
        iflag = 6;
        return lines;
      }
      hfailed = true;
      output = false;
    }

    t = t + h;
    for (int k = 0; k < n; ++k) y[k] = ynew[k];
    f(t, y, K, par);
    h = next_step(h, esttol, hmin, hfailed);
    if (observer != nullptr) observer->accepted(observer->context, output ? tout : t, y, n);
    if (fp != nullptr) {
      write_state(fp, t, y, n);
      ++lines;
    }

    if (output) {
      t = tout;
      iflag = 2;
      return lines;
    }
    if (iflag > 0) {
      nfe += kStepEvaluations;
      continue;
    }
    iflag = -2;
    return lines;
  }
}

}  // namespace

void RKF78Step(DerivFn f, const double* y0, const double* par, double t0, double h, double* y,
               int n, double* K) {
  step(vestra::StageSums::kFast, f, y0, par, t0, h, y, n, K);
}

double RKF78ErrorTerm(int i, int n, double* K) { return C::RKFerr * error_sum(i, n, K); }

int RKF78(DerivFn f, double* y, const double* par, double& t, double tout, int n, double relerr,
          double* abserr, int& iflag, double* work, int maxnfe, FILE* fp) {
  return integrate(vestra::StageSums::kFast, f, y, par, t, tout, n, relerr, abserr, iflag, work, maxnfe,
                   fp);
}

}  // namespace RK

namespace vestra {

void rkf78_step(StageSums sums, RK::DerivFn f, const double* y0, const double* par, double t0,
                double h, double* y, int n, double* K) {
  RK::step(sums, f, y0, par, t0, h, y, n, K);
}

int rkf78(StageSums sums, RK::DerivFn f, double* y, const double* par, double& t, double tout,
          int n, double relerr, double* abserr, int& iflag, double* work, int maxnfe, FILE* fp,
          const StepObserver* observer) {
  return RK::integrate(sums, f, y, par, t, tout, n, relerr, abserr, iflag, work, maxnfe, fp, observer);
}


}  // namespace vestra
