#include "numeric/rk4.hpp"

#include <cmath>
#include <cstdio>

namespace RK {
namespace {

void write_state(FILE* fp, double t, const double* y, int n) {
  std::fprintf(fp, "%22.14e", t);
  for (int k = 0; k < n; ++k) std::fprintf(fp, "%24.14e", y[k]);
  std::fprintf(fp, "\n");
  std::fflush(fp);
}

}  // namespace

void RK4(DerivFn f, const double* y0, const double* par, double t, double h, double* y, int n,
         double* work) {
  if (h == 0.0) {
    for (int i = 0; i < n; ++i) y[i] = y0[i];
    return;
  }
  double* stage = work;
  double* k = work + n;

  f(t, y0, k, par);
  for (int i = 0; i < n; ++i) {
    y[i] = k[i] * h;
    stage[i] = k[i] * (0.5 * h) + y0[i];
  }
  f(0.5 * h + t, stage, k, par);
  for (int i = 0; i < n; ++i) {
    y[i] = k[i] * (2.0 * h) + y[i];
    stage[i] = k[i] * (0.5 * h) + y0[i];
  }
  f(0.5 * h + t, stage, k, par);
  for (int i = 0; i < n; ++i) {
    y[i] = k[i] * (2.0 * h) + y[i];
    stage[i] = k[i] * h + y0[i];
  }
  f(t + h, stage, k, par);
  for (int i = 0; i < n; ++i) y[i] = (k[i] * h + y[i]) / 6.0 + y0[i];
}

int RK4(DerivFn f, double* y, const double* par, double& t, double tout, double h, int n,
        double* work, FILE* fp) {
  // A step that is not positive (0, negative or not a number) can never reach tout.
  if (t != tout && !(h > 0.0)) return 0;

  const double hs = tout < t ? -h : h;
  double* ynew = work + 2 * n;
  int lines = 0;
  for (;;) {
    const double d = std::fabs(t - tout);
    const bool last = !(d > std::fabs(h));
    const double step = last ? tout - t : hs;
    // Nor can a step too small to move t (or a t that is not finite).
    if (!last && step + t == t) return lines;
    RK4(f, y, par, t, step, ynew, n, work);
    for (int i = 0; i < n; ++i) y[i] = ynew[i];
    t = step + t;
    if (fp != nullptr) {
      write_state(fp, t, y, n);
      ++lines;
    }
    if (last) return lines;
  }
}

}  // namespace RK
