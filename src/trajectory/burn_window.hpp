#pragma once
// The interpolation window of a burn's thrust profile: the interval that the
// literal scan finds straddling an epoch, found instead by a search that is
// proven to pick the same one, and the window start derived from it.

#include <algorithm>

#include "trajectory/constants.hpp"

namespace vestra::trajectory::burn_window {

using trajectory::kThrustOrder;

// The first profile interval k whose epochs straddle t:
// (e[k] - t) * (e[k+1] - t) <= 0; a product that is not a number does not count.
// -1 when no interval holds t.
inline int straddle_scan(const double* e, int n, double t) {
  for (int k = 0; k < n - 1; ++k)
    if ((e[k] - t) * (e[k + 1] - t) <= 0.0) return k;
  return -1;
}

// On a table of finite, strictly ascending epochs e[0] <= t <= e[n-1]: the
// first j >= 1 with e[j] >= t (what std::lower_bound(e + 1, e + n, t) finds),
// hunted outward from the guess g (1 <= g <= n-1) in steps that double, then
// bisected inside the bracket. Successive evaluations of an integration lie
// close together, so the guess is mostly right or one off.
inline int first_reaching(const double* e, int n, double t, int g) {
  if (e[g] >= t) {
    if (g == 1 || e[g - 1] < t) return g;
    // e[g - 1] >= t: below g - 1.
    int hi = g - 1;
    int step = 1;
    int lo = hi - step;
    while (lo >= 1 && e[lo] >= t) {
      hi = lo;
      step *= 2;
      lo = hi - step;
    }
    const int from = lo >= 1 ? lo + 1 : 1;
    return static_cast<int>(std::lower_bound(e + from, e + hi, t) - e);
  }
  // e[g] < t <= e[n - 1], so g < n - 1.
  if (e[g + 1] >= t) return g + 1;
  int lo = g + 1;
  int step = 1;
  int hi = lo + step;
  while (hi <= n - 1 && e[hi] < t) {
    lo = hi;
    step *= 2;
    hi = lo + step;
  }
  const int to = hi <= n - 1 ? hi : n - 1;
  return static_cast<int>(std::lower_bound(e + lo + 1, e + to, t) - e);
}

// The same interval as straddle_scan on a table of finite, strictly ascending
// epochs, found by a search from the interval `guess` (0 <= guess <= n-2). The
// rounded differences a_k = e[k] - t keep the sign of the exact ones and are
// non-decreasing in k, and rounding a product is monotone in its magnitude. So:
// - t < e[0]: every a_k > 0 and the products grow with k; only k = 0 can count
//   (a product that underflows to 0).
// - t > e[n-1]: every a_k < 0 and the products shrink with k; when the last one
//   stays positive none counts, otherwise the scan decides.
// - e[0] <= t <= e[n-1]: k is the first interval with e[k+1] >= t; it must count,
//   and every earlier product is at least the one of interval k-1 (both
//   differences negative and not smaller in magnitude), so interval k-1 staying
//   positive proves that none before k counts. Otherwise the scan decides.
// - t not a number: no product counts.
inline int straddle_search(const double* e, int n, double t, int guess) {
  if (t < e[0]) return (e[0] - t) * (e[1] - t) <= 0.0 ? 0 : -1;
  if (t > e[n - 1]) {
    if ((e[n - 2] - t) * (e[n - 1] - t) > 0.0) return -1;
    return straddle_scan(e, n, t);
  }
  if (!(t == t)) return -1;
  const int k = first_reaching(e, n, t, guess + 1) - 1;
  if (!((e[k] - t) * (e[k + 1] - t) <= 0.0)) return straddle_scan(e, n, t);
  if (k > 0 && !((e[k - 1] - t) * (e[k] - t) > 0.0)) return straddle_scan(e, n, t);
  return k;
}

// The window rule of the interpolation for order 3 on n > 4 points, from the
// straddling interval k (-1: none).
inline int window_start(int k, int n) {
  constexpr int order = kThrustOrder;
  constexpr int m = order + 1;
  int start = k >= 0 ? k - order / 2 : -order;
  if (start == -order) start = n - m;
  if (start > n - m) start = n - m;
  if (start < 0) start = 0;
  return start;
}

// The window start on a marked array of n > 4 points, the search starting from
// interval, which is advanced to the interval found.
inline int window_start_from(double t, const double* p, int n, int& interval) {
  const double* e = p + 2;
  if (p[4 * n + 2] != 1.0) return window_start(straddle_scan(e, n, t), n);
  const int guess = interval >= 0 && interval <= n - 2 ? interval : n - 2;
  const int k = straddle_search(e, n, t, guess);
  if (k >= 0) interval = k;
  return window_start(k, n);
}

// window_start_from on a marked array of n > 4 points marked ascending
// (p[4n + 2] == 1.0), with `guess` an interval that may straddle t. When
// e[guess] < t <= e[guess + 1], guess is the first interval whose right end
// reaches t, and its product and the one before it (when there is one) decide
// as straddle_search decides them; otherwise the search from guess decides.
// Its own product needs no multiplication there: e[k] - t of two different
// finite doubles rounds to a negative number and e[k+1] - t to zero or more,
// so the product, rounded, overflowing or zero, is never above zero.
inline int window_start_on_ascending(double t, const double* p, int n, int guess) {
  const double* e = p + 2;
  const int k = guess;
  if (e[k] < t && t <= e[k + 1] && (k == 0 || (e[k - 1] - t) * (e[k] - t) > 0.0)) {
    return window_start(k, n);
  }
  int interval = guess;
  return window_start_from(t, p, n, interval);
}

}  // namespace vestra::trajectory::burn_window
