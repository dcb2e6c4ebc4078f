#include "numeric/lagrange.hpp"

#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Two points: ((t - X1) * Y0 - (t - X0) * Y1) / (X0 - X1).
inline double linear_rule(const double* X, const double* Y, double t) {
  return ((t - X[1]) * Y[0] - (t - X[0]) * Y[1]) / (X[0] - X[1]);
}

// k points: the sum over j of Y[j] times the product of (t - X[i]) / (X[j] - X[i]).
inline double lagrange_rule(const double* X, const double* Y, int k, double t) {
  double result = 0.0;
  for (int j = 0; j < k; ++j) {
    double p = 1.0;
    for (int i = 0; i < k; ++i) {
      if (i == j) continue;
      p = p * ((t - X[i]) / (X[j] - X[i]));
    }
    result = result + p * Y[j];
  }
  return result;
}

// The whole table of n points.
inline double whole_table(const double* X, const double* Y, int n, double t) {
  if (n <= 1) return Y[0];
  if (n == 2) return linear_rule(X, Y, t);
  return lagrange_rule(X, Y, n, t);
}

// The window of m = order + 1 points at X, Y.
inline double window_rule(const double* X, const double* Y, int order, double t) {
  if (order <= 0) return Y[0];
  if (order == 1) return linear_rule(X, Y, t);
  return lagrange_rule(X, Y, order + 1, t);
}

}  // namespace

double LagInterp(const std::vector<double>& x, const std::vector<double>& y, int order,
                 double t) {
  return vestra::LagInterp(std::span<const double>(x), std::span<const double>(y), order, t);
}

double LagInterp(const double* x, const double* y, int order, double t) {
  if (order <= 0) return y[0];
  if (order == 1) return linear_rule(x, y, t);
  return lagrange_rule(x, y, order + 1, t);
}

namespace vestra {

int LagWindowStart(std::span<const double> x, int order, double t) {
  const int n = static_cast<int>(x.size());
  const int m = order + 1;
  if (m >= n) return 0;

  // The first interval whose end points straddle t; a product that is not a
  // number does not count.
  int start = -order;  // marker: not found
  for (int k = 0; k < n - 1; ++k) {
    if ((x[k] - t) * (x[k + 1] - t) <= 0.0) {
      start = k - order / 2;
      break;
    }
  }
  if (start == -order) start = n - m;  // last window
  if (start > n - m) start = n - m;
  if (start < 0) start = 0;
  return start;
}

double LagInterpWindow(std::span<const double> x, std::span<const double> y, int order,
                       int start, double t) {
  const int n = static_cast<int>(x.size());
  if (n < 1 || order < 0) return kNaN;
  if (order + 1 >= n) return whole_table(x.data(), y.data(), n, t);
  return window_rule(x.data() + start, y.data() + start, order, t);
}

double LagInterp(std::span<const double> x, std::span<const double> y, int order, double t) {
  const int n = static_cast<int>(x.size());
  // An empty table or a negative order has nothing to interpolate.
  if (n < 1 || order < 0) return kNaN;
  if (order + 1 >= n) return whole_table(x.data(), y.data(), n, t);
  const int start = LagWindowStart(x, order, t);
  return window_rule(x.data() + start, y.data() + start, order, t);
}

}  // namespace vestra
