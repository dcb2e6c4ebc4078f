#pragma once
// Lagrange interpolation of a table of points at one abscissa.

#include <span>
#include <vector>

// Interpolates the table (x, y) at t over a window of order + 1 consecutive
// points: the first interval [x[k], x[k+1]] with (x[k] - t) * (x[k+1] - t) <= 0
// is placed second in the window, shifted inward at the ends of the table; a t
// that no interval holds uses the last window. Tables of at most order + 1
// points are used whole. y has at least as many entries as x. An empty table or
// a negative order has nothing to interpolate and gives NaN.
double LagInterp(const std::vector<double>& x, const std::vector<double>& y, int order, double t);

// Interpolates over the first order + 1 points of (x, y), whatever t is.
double LagInterp(const double* x, const double* y, int order, double t);

namespace vestra {

// The same interpolation as the vector form, on tables read in place.
double LagInterp(std::span<const double> x, std::span<const double> y, int order, double t);

// The same interpolation on the window that starts at start (order + 1 points
// when the table has more than order + 1 points, else the whole table).
double LagInterpWindow(std::span<const double> x, std::span<const double> y, int order,
                       int start, double t);

// The first index of the window the vector form uses for t (0 when the whole
// table is used).
int LagWindowStart(std::span<const double> x, int order, double t);

}  // namespace vestra
