// The launch: two lines at the Earth, equal in time, position and mass, the
// second carrying the excess velocity.

#include "checks/constants.hpp"
#include "checks/events.hpp"
#include "checks/state_errors.hpp"
#include "model/constants.hpp"

namespace vestra::checks {

using msg::Id;


bool launch_lines(const LaunchClass& launch, const Context& c) {
  double dt, dr, dv, dm;
  get_error_2structs(launch.state_1, launch.state_2, dt, dr, dv, dm);
  const long long line = printed_line(launch.state_2);
  Recorder& r = c.recorder;
  // The velocity jumps by the excess velocity: it is not compared.
  return r.at_most(Id::Error501, line, dt, kMaxEventDt, Unit::kDay) &&
         r.at_most(Id::Error502, line, dr, kMaxEventDr, Unit::kKm) &&
         r.at_most(Id::Error503, line, dm, kMaxEventDm, Unit::kKg);
}

bool launch_mass(const LaunchClass& launch, const Context& c) {
  return c.recorder.at_most(Id::Error504, printed_line(launch.state_1), launch.state_1.mass, kMaxInitialMass, Unit::kKg);
}

bool launch_vinf(const LaunchClass& launch, const Context& c) {
  const double vinf = diff_norm3(launch.state_2.v, launch.state_1.v);
  return c.recorder.at_most(Id::Error505, printed_line(launch.state_1), vinf, mission::kMaxVinf, Unit::kKmPerS);
}

bool launch_at_earth(const LaunchClass& launch, const Context& c) {
  double dr1, dv1, dr2, dv2;
  const BodyStates earth = body_states(c.catalogue, launch.body_id, launch.state_1, launch.state_2);
  state_errors(launch.state_1, earth.first, dr1, dv1);
  state_errors(launch.state_2, earth.second, dr2, dv2);
  Recorder& r = c.recorder;
  // The second line's velocity carries the excess velocity.
  return r.at_most(Id::Error506, printed_line(launch.state_1), dr1, kMaxBodyDr, Unit::kKm) &&
         r.at_most(Id::Error506, printed_line(launch.state_2), dr2, kMaxBodyDr, Unit::kKm) &&
         r.at_most(Id::Error507, printed_line(launch.state_1), dv1, kMaxBodyDv, Unit::kKmPerS);
}

}  // namespace vestra::checks
