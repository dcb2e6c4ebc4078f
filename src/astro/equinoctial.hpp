#pragma once
// Modified equinoctial elements (ee): p, f, g, h, k, L, with
//   p = a*|1 - e*e| (2a for a parabola), f = e*cos(Omega + omega),
//   g = e*sin(Omega + omega), h = tan(i/2)*cos(Omega), k = tan(i/2)*sin(Omega),
//   L = Omega + omega + true anomaly in [0, 2pi).
// Conversions to and from classical elements (a, e, i, Omega, omega, f) and
// states, and propagation by a time of flight. Every function sets flag 0 on
// entry and 1 on success; a failing function leaves its output unwritten
// (rv2ee has already stored ee[0] when it rejects i = pi).

// Rejects mu <= 0, a < 0, e < 0, i outside [0, pi] and e*cos(f) < -1.
void coe2ee(int& flag, double* ee, const double* coe, double mu);
// Rejects mu <= 0 and p <= 0.
void ee2coe(int& flag, double* coe, const double* ee, double mu);
// Rejects mu <= 0 and p <= 0.
void ee2rv(int& flag, double* rv, const double* ee, double mu);
// Rejects mu <= 0 and the retrograde equatorial orbit (1 + Wz <= 0).
void rv2ee(int& flag, double* ee, const double* rv, double mu);
// Elements after a time of flight dt.
void ee02eef(int& flag, double* eef, const double* ee0, double dt, double mu);
