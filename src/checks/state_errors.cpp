/*
 * Measures how far event lines lie from each other and from a body's ephemeris state. Body states
 * all come through body_state, whose NaNs on failure carry through the subtractions and the square
 * root into dr and dv.
 */
#include "checks/state_errors.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "astro/ephemeris.hpp"

namespace vestra::checks {

double norm3(const double* a) { return std::sqrt((a[0] * a[0] + a[1] * a[1]) + a[2] * a[2]); }

double diff_norm3(const double* a, const double* b) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return norm3(d);
}

void body_state(std::span<const AsteroidRow> table, int body, double mjd, double* rv) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int k = 0; k < 6; ++k) rv[k] = nan;
  int flag = 0;
  astro::body_rv(table, flag, rv, body, mjd);
  // Any flag but 1 is a failure: whatever the call left in rv is overwritten, so no partial state
  // gets out.
  if (flag != 1) {
    for (int k = 0; k < 6; ++k) rv[k] = nan;
  }
}

void state_errors(std::span<const AsteroidRow> table, int body, const StateStruct& s, double& dr, double& dv) {
  double rv[6];
  body_state(table, body, s.epoch, rv);
  state_errors(s, rv, dr, dv);
}

BodyStates body_states(std::span<const AsteroidRow> table, int body, const StateStruct& a, const StateStruct& b) {
  BodyStates states;
  body_state(table, body, a.epoch, states.first);
  // Comparing bits lets identical NaN epochs share one lookup, while 0.0 and -0.0, equal under ==,
  // get one each.
  if (std::bit_cast<std::uint64_t>(a.epoch) == std::bit_cast<std::uint64_t>(b.epoch)) {
    std::copy(states.first, states.first + 6, states.second);
  } else {
    body_state(table, body, b.epoch, states.second);
  }
  return states;
}

void state_errors(const StateStruct& s, const double* rv, double& dr, double& dv) {
  dr = diff_norm3(s.r, rv);
  // Velocity starts at rv[3], after the three position components.
  dv = diff_norm3(s.v, rv + 3);
}

}  // namespace vestra::checks

// The order of the lines does not matter: masses 500 and 540 give dm = 40 either way.
void get_error_2structs(StateStruct a, StateStruct b, double& dt, double& dr, double& dv, double& dm) {
  dt = std::fabs(a.epoch - b.epoch);
  dr = vestra::checks::diff_norm3(a.r, b.r);
  dv = vestra::checks::diff_norm3(a.v, b.v);
  dm = std::fabs(a.mass - b.mass);
}
