#pragma once
// Orbits perturbed by the second zonal harmonic: the nonsingular element set
// soe = (a, theta = omega + true anomaly, i, q1 = e*cos(omega), q2 = e*sin(omega),
// Omega), its conversions with classical elements (a, e, i, Omega, omega, f), the
// mean-to-osculating conversion, a residual for inverting it with a nonlinear
// equation solver, and a two-body derivative function.

// soe from classical elements.
void coe2soe(const double* coe, double* soe);
// Classical elements from soe; the angles are fmod-reduced (sign of the dividend).
void soe2coe(const double* soe, double* coe);
// Osculating soe from mean soe; the corrections scale with 0.01*J and carry 1/a^2.
// Needs 0 <= q1^2 + q2^2 < 1, a > 0, cos^2(i) != 0.2.
void M2O2(const double* mean, double* osc, double J);
// Residual par[k] - M2O2(x, par[6])[k], k < n <= 6; returns 0 at once when iflag is 0, else 1.
int myfun(int n, const double* x, double* fvec, int iflag, const double* par);
// Two-body derivative with mu = par[0]; t is not used; returns 1.
int DynFun(double t, const double* y, double* dy, const double* par);
