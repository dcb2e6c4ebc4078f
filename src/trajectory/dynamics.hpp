#pragma once
// Equations of motion of a mining ship in canonical units (AU, TU, VU; mass in
// kg): the coast (Sun's gravity) and the burn (gravity plus the thrust of the
// profile, interpolated in time, and its mass flow). When the ship is closer
// than 0.3 AU to the Sun, the right-hand sides throw SunDistanceViolation,
// which the re-integration turns into a finding (Error101).
//
// State x: position (AU) 0..2, velocity (VU) 3..5, mass (kg) 6.
// Parameter array p:
//   p[0]            0-based file line index (the line marker of Error101)
//   p[1]            N, the number of profile points (burn only)
//   p[2 .. N+1]     profile epochs, TU, ascending as in the file
//   p[N+2 .. 2N+1]  thrust x, N
//   p[2N+2 .. 3N+1] thrust y, N
//   p[3N+2 .. 4N+1] thrust z, N
//   p[4N+2]         table mark of LowThrustDyFast (see mark_burn_table)
// The coast reads p[0] only.

#include <cstddef>

namespace vestra::trajectory {

// The ship came closer than 0.3 AU to the Sun: the lines of Error101 and the
// distance [AU].
struct SunDistanceViolation {
  long long first_line;
  long long second_line;
  double distance;
};

// Coast: dx = (v, -x/r^3, 0).
void coast_dy(double t, const double* x, double* dx, const double* p);

// Burn: the thrust at t is interpolated (order 3) from the profile, clipped to
// 0.6 N, and drives the velocity and the mass flow. The tables are read in place.
// A point count N below 1 is never produced by the caller; such an array gives
// NaN in all seven derivatives (the integration then ends without reaching its
// end instead of running on an invented thrust).
void burn_dy_literal(double t, const double* x, double* dx, const double* p);

// Entries of a burn parameter array of n_points profile points: 4N + 2 plus the
// trailing table mark.
std::size_t burn_parameter_size(int n_points);

// Sets the table mark p[4N+2] to 1.0 when the epochs p[2..N+1] are strictly
// ascending and all finite, else to 0.0, and makes LowThrustDyFast forget what
// it remembers of the array at p. Called once per burn, after the table is
// filled and before the first LowThrustDyFast evaluation, and again whenever
// the table changes.
void mark_burn_table(double* p);

// burn_dy_literal with a faster window search: the results are bit-identical
// to it for every t and every table (and it throws alike). Needs a marked array: on a table
// marked 1.0 the window is found by a search from the interval found last,
// otherwise by the scan. Per thread it remembers, for the array it was last
// called with, the clipped thrust of its last epochs (the thrust depends on the
// epoch and the table alone) and the last straddled interval.
void LowThrustDyFast(double t, const double* x, double* dx, const double* p);

// The first profile index of the interpolation window LowThrustDyFast uses at t
// on a marked array (0 when the profile has at most four points): always the
// window the scan of the interpolation picks.
int burn_window_start(double t, const double* p);

// The same window with the search starting from interval, the straddled
// interval found last on the same array (any value will do; 0 for a new array),
// which is advanced to the interval found. Remembers nothing else.
int burn_window_start(double t, const double* p, int& interval);

// The thrust of a burn at one epoch, as LowThrustDyFast takes it: the
// interpolated thrust clipped to 0.6 N in the same direction, its magnitude and
// the mass flow it costs.
struct BurnThrust {
  double c[3];      // N, clipped
  double T;         // N, clipped magnitude
  double mass_flow; // kg/TU
};

// The thrust LowThrustDyFast uses at t on the marked array p (NaN in every field
// when the profile has no point). interval is the straddled interval found last
// on the same array, where the window search starts (any value will do; 0 for a
// new array); it is advanced to the interval found. Remembers nothing else.
BurnThrust burn_thrust(double t, const double* p, int& interval);

}  // namespace vestra::trajectory
