/*
 * Finds extremes and transfers signs by plain comparisons, which also decide what happens to zeros
 * and NaN.
 */
#include "numeric/helpers.hpp"

#include <limits>

namespace RK {

double ArrayMax(const double* a, int n) {
  if (n <= 0) return std::numeric_limits<double>::quiet_NaN();
  double m = a[0];
  // A NaN element loses the comparison and is skipped, but a NaN in a[0] stays: {1, NaN} gives 1,
  // {NaN, 1} gives NaN.
  for (int k = 1; k < n; ++k)
    if (a[k] > m) m = a[k];
  return m;
}

double ArrayMin(const double* a, int n) {
  if (n <= 0) return std::numeric_limits<double>::quiet_NaN();
  double m = a[0];
  for (int k = 1; k < n; ++k)
    if (a[k] < m) m = a[k];
  return m;
}

double Max(double a, double b) { return a > b ? a : b; }

double Min(double a, double b) { return a < b ? a : b; }

double CopySign(double a, double b) {
  if (b < 0.0) return a < 0.0 ? a : -a;
  return a > 0.0 ? a : -a;
}

int CopySign(int a, int b) {
  const int m = a < 0 ? -a : a;
  return b < 0 ? -m : m;
}

}  // namespace RK
