#pragma once
// Differences between two event lines, and between an event line and the
// ephemeris of a body, shared by the launch, flyby and rendezvous checks.

#include <span>

#include "astro/asteroid_table.hpp"
#include "model/records.hpp"

// dt = |a.epoch - b.epoch| [day], dr = |a.r - b.r| [km], dv = |a.v - b.v| [km/s],
// dm = |a.mass - b.mass| [kg].
void get_error_2structs(StateStruct a, StateStruct b, double& dt, double& dr, double& dv, double& dm);

namespace vestra::checks {

// The line number a message prints for an event line: its index + 1.
inline long long printed_line(const StateStruct& s) { return static_cast<long long>(s.line) + 1; }

// Euclidean norm of a - b: squares summed x, then y, then z.
double diff_norm3(const double* a, const double* b);
// Euclidean norm of a, summed in the same order.
double norm3(const double* a);

// The body's heliocentric state at mjd into rv[0..5] (km, km/s); all NaN when
// the ephemeris cannot produce it.
void body_state(std::span<const AsteroidRow> table, int body, double mjd, double* rv);

// dr = |s.r - r_body| [km] and dv = |s.v - v_body| [km/s], the body taken at
// s.epoch from table. A state the ephemeris cannot produce reads as NaN, so
// every limit test on dr or dv fails.
void state_errors(std::span<const AsteroidRow> table, int body, const StateStruct& s, double& dr, double& dv);

// The body's state (as body_state) at the epochs of an event's two lines.
struct BodyStates {
  double first[6];
  double second[6];
};

// Taken once when both lines hold the same epoch, bit for bit: the ephemeris
// gives the same state for the same epoch.
BodyStates body_states(std::span<const AsteroidRow> table, int body, const StateStruct& a, const StateStruct& b);

// dr and dv of state_errors against the body's state rv at s.epoch.
void state_errors(const StateStruct& s, const double* rv, double& dr, double& dv);

}  // namespace vestra::checks
