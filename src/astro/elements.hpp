#pragma once
// Classical orbital elements and Cartesian states, and two-body propagation of
// either. Element array (coe): a, e, i, Omega, omega, f; a is always positive
// (|a| for a hyperbola, the periapsis distance for a parabola, e exactly 1).
// State array (rv): x, y, z, vx, vy, vz in the units of mu. Output and input
// arrays must differ.

// State from elements; never fails (flag ends 1).
void coe2rv(int& flag, double* rv, const double* coe, double mu);
// Elements from a state; flag ends 1.
void rv2coe(int& flag, double* coe, const double* rv, double mu);
// Elements after a time of flight dt: coe0 copied into coef with a new true anomaly.
void coe02coef(int& flag, double* coef, const double* coe0, double dt, double mu);
// State after a time of flight dt (two-body motion).
void rv02rvf(int& flag, double* rvf, const double* rv0, double dt, double mu);
