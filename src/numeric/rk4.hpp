#pragma once
// Fixed-step classical fourth-order Runge-Kutta integrator.

#include <cstdio>

#include "numeric/rkf78.hpp"

namespace RK {

// One step of length h from (t, y0) into y (distinct from y0); work holds 2*n
// doubles. h == 0 copies y0 without calling f.
void RK4(DerivFn f, const double* y0, const double* par, double t, double h, double* y, int n,
         double* work);

// Integrates y from t to tout (t updated in place) with steps of magnitude h;
// work holds 3*n doubles. Returns the number of lines written to fp (one per
// step when fp is not null). A step that is not positive (0, negative or NaN)
// with t != tout returns at once with nothing done, since it could never reach
// tout; so does a step that no longer moves t (too small for t's magnitude, or
// t not finite), leaving t and y where the last step left them.
int RK4(DerivFn f, double* y, const double* par, double& t, double tout, double h, int n,
        double* work, FILE* fp);

}  // namespace RK
