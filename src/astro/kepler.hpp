#pragma once
// Kepler's equation and the anomaly conversions of elliptic, parabolic (e exactly 1)
// and hyperbolic orbits, and the time of flight between two positions on a conic.
// Every function writes flag = 1 for a valid result and 0 otherwise; a failing
// function returns its first angle argument (f0ft2dt and L0Lt2dt return 0.0).
// Angles in radians; lengths, mu and times in any consistent units.

// Eccentric (e < 1) or hyperbolic (e > 1) anomaly to true anomaly.
double E2f(int& flag, double E, double e);
// Eccentric or hyperbolic anomaly to mean anomaly.
double E2M(int& flag, double E, double e);
// True anomaly to eccentric or hyperbolic anomaly (fails beyond a hyperbola's asymptotes).
double f2E(int& flag, double f, double e);
// Mean anomaly to eccentric or hyperbolic anomaly: maxIter >= 1, tol > 0.
double M2E(int& flag, double M, double e, int maxIter, double tol);
// True anomaly after a time of flight dt. a: semi-major axis, |a| for a hyperbola,
// periapsis distance for a parabola.
double f0dt2ft(int& flag, double f0, double dt, double a, double e, double mu, int maxIter, double tol);
// Time of flight from f0 to ft (f0 <= ft).
double f0ft2dt(int& flag, double f0, double ft, double a, double e, double mu);
// True longitude after dt; ee: equinoctial elements p, f, g, h, k, L.
double L0dt2Lt(int& flag, double L0, double dt, const double* ee, double mu);
// Time of flight from true longitude L0 to Lt.
double L0Lt2dt(int& flag, double L0, double Lt, const double* ee, double mu);

namespace vestra::astro {
// The line printed for a parabolic initial true anomaly outside [-pi, pi], as its
// 47 GB2312 bytes (no terminating line break).
inline constexpr char kParabolicAnomalyMessage[] =
    "\xb6\xd4\xd3\xda\xc5\xd7\xce\xef\xcf\xdf\xb9\xec\xb5\xc0,\xb3\xf5\xca\xbc\xd5\xe6\xbd\xfc"
    "\xb5\xe3\xbd\xc7\xd3\xa6\xd4\xda-180\xd6\xc1" "180\xb6\xc8\xd6\xae\xbc\xe4.";
inline constexpr unsigned kParabolicAnomalyMessageSize = 47;  // bytes
static_assert(sizeof(kParabolicAnomalyMessage) == kParabolicAnomalyMessageSize + 1);
}  // namespace vestra::astro
