// A rendezvous: two lines at the asteroid, equal in time, position and velocity,
// both moving with it; the mass change is judged by the ship and mining rules.

#include "checks/constants.hpp"
#include "checks/events.hpp"
#include "checks/state_errors.hpp"

namespace vestra::checks {

using msg::Id;


bool rendezvous_lines(const VisitClass& visit, const Context& c) {
  double dt, dr, dv, dm;
  get_error_2structs(visit.state_1, visit.state_2, dt, dr, dv, dm);
  const long long line = printed_line(visit.state_2);
  Recorder& r = c.recorder;
  return r.at_most(Id::Error701, line, dt, kMaxEventDt, Unit::kDay) &&
         r.at_most(Id::Error702, line, dr, kMaxEventDr, Unit::kKm) &&
         r.at_most(Id::Error703, line, dv, kMaxEventDv, Unit::kKmPerS);
}

bool rendezvous_at_asteroid(const VisitClass& visit, const Context& c) {
  double dr1, dv1, dr2, dv2;
  const BodyStates asteroid = body_states(c.catalogue, visit.body_id, visit.state_1, visit.state_2);
  state_errors(visit.state_1, asteroid.first, dr1, dv1);
  state_errors(visit.state_2, asteroid.second, dr2, dv2);
  Recorder& r = c.recorder;
  return r.at_most(Id::Error704, printed_line(visit.state_1), dr1, kMaxBodyDr, Unit::kKm) &&
         r.at_most(Id::Error704, printed_line(visit.state_2), dr2, kMaxBodyDr, Unit::kKm) &&
         r.at_most(Id::Error705, printed_line(visit.state_1), dv1, kMaxBodyDv, Unit::kKmPerS) &&
         r.at_most(Id::Error705, printed_line(visit.state_2), dv2, kMaxBodyDv, Unit::kKmPerS);
}

}  // namespace vestra::checks
