// A flyby: two lines at the planet, equal in time and position (and in mass
// except at the Earth, where resources may be unloaded), the excess velocity
// turned within what the planet allows, its magnitude kept.

#include "checks/flyby.hpp"

#include <cmath>

#include "checks/constants.hpp"
#include "checks/events.hpp"
#include "checks/state_errors.hpp"
#include "model/constants.hpp"
#include "model/messages.hpp"
#include "model/records.hpp"

namespace lim = vestra::checks;

bool get_angle_2vinfs(int body, const double* vinf_in, const double* vinf_out, double& angle, double& max_angle) {
  const double n_in = vestra::checks::norm3(vinf_in);
  const double n_out = vestra::checks::norm3(vinf_out);
  if (n_in < lim::kMinTurnVinf || n_out < lim::kMinTurnVinf) return false;

  const double dot = (vinf_in[0] * vinf_out[0] + vinf_in[1] * vinf_out[1]) + vinf_in[2] * vinf_out[2];
  double c = dot / (n_out * n_in);
  // Rounding can push the cosine of nearly parallel vectors past 1; a NaN stays NaN.
  if (c > 1.0) {
    c = 1.0;
  } else if (c < -1.0) {
    c = -1.0;
  }
  angle = std::acos(c);

  double mu = lim::kMuVenus;
  double r_min = lim::kRminVenus;
  if (body == vestra::mission::kMars) {
    mu = lim::kMuMars;
    r_min = lim::kRminMars;
  } else if (body == vestra::mission::kEarth) {
    mu = lim::kMuEarth;
    r_min = lim::kRminEarth;
  }
  max_angle = 2.0 * std::asin(mu / ((n_in * n_in) * r_min + mu));
  return true;
}

namespace vestra::checks {

using msg::Id;


bool flyby_lines(const FlybyClass& flyby, const Context& c) {
  double dt, dr, dv, dm;
  get_error_2structs(flyby.state_1, flyby.state_2, dt, dr, dv, dm);
  const long long line = printed_line(flyby.state_2);
  Recorder& r = c.recorder;
  if (!r.at_most(Id::Error601, line, dt, lim::kMaxEventDt, Unit::kDay)) return false;
  if (!r.at_most(Id::Error602, line, dr, lim::kMaxEventDr, Unit::kKm)) return false;
  if (flyby.body_id == mission::kEarth) return true;  // resources may be unloaded at the Earth
  return r.at_most(Id::Error603, line, dm, lim::kMaxEventDm, Unit::kKg);
}

bool flyby_at_planet(const FlybyClass& flyby, const Context& c) {
  return flyby_at_planet(flyby, c, body_states(c.catalogue, flyby.body_id, flyby.state_1, flyby.state_2));
}

bool flyby_at_planet(const FlybyClass& flyby, const Context& c, const BodyStates& planet) {
  double dr1, dv1, dr2, dv2;
  state_errors(flyby.state_1, planet.first, dr1, dv1);
  state_errors(flyby.state_2, planet.second, dr2, dv2);
  Recorder& r = c.recorder;
  return r.at_most(Id::Error604, printed_line(flyby.state_1), dr1, lim::kMaxBodyDr, Unit::kKm) &&
         r.at_most(Id::Error604, printed_line(flyby.state_2), dr2, lim::kMaxBodyDr, Unit::kKm);
}

bool flyby_turn(const FlybyClass& flyby, const Context& c) {
  double rv[6];
  body_state(c.catalogue, flyby.body_id, flyby.state_1.epoch, rv);
  return flyby_turn(flyby, c, rv);
}

bool flyby_turn(const FlybyClass& flyby, const Context& c, const double* planet) {
  // Both excess velocities against the planet's velocity at the first line's epoch.
  const double* vp = planet + 3;
  const StateStruct& s1 = flyby.state_1;
  const StateStruct& s2 = flyby.state_2;
  const double vinf_in[3] = {s1.v[0] - vp[0], s1.v[1] - vp[1], s1.v[2] - vp[2]};
  const double vinf_out[3] = {s2.v[0] - vp[0], s2.v[1] - vp[1], s2.v[2] - vp[2]};

  // A speed that is not a number fails here, so it never reaches the slow-speed exemption below.
  const double mismatch = std::fabs(norm3(vinf_in) - norm3(vinf_out));
  Recorder& r = c.recorder;
  if (!r.at_most(Id::Error607, printed_line(s1), mismatch, lim::kMaxVinfMismatch, Unit::kKmPerS)) return false;
  // A speed that is not finite has no turn to judge.
  if (!std::isfinite(mismatch)) return true;

  double angle = 0.0;
  double max_angle = 0.0;
  if (!get_angle_2vinfs(flyby.body_id, vinf_in, vinf_out, angle, max_angle)) return true;  // too slow to test the turn
  const double limit = max_angle + lim::kTurnSlack;
  return r.at_most(Id::Error605, printed_line(s1), angle, limit, Unit::kRad);
}

}  // namespace vestra::checks
