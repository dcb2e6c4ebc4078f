// A flyby: two lines at the planet, equal in time and position (and in mass
// except at the Earth, where resources may be unloaded), the excess velocity
// turned within what the planet allows, its magnitude kept.

#include "checks/flyby.hpp"

#include <cmath>

#include "checks/constants.hpp"
#include "checks/state_errors.hpp"
#include "model/constants.hpp"
#include "model/messages.hpp"
#include "model/records.hpp"

using vestra::checks::report_line;
namespace msg = vestra::msg;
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

bool FlybyClass::check_2lines_trm() {
  double dt, dr, dv, dm;
  get_error_2structs(state_1, state_2, dt, dr, dv, dm);
  if (!(dt <= lim::kMaxEventDt)) {
    report_line(msg::Error601, state_2.line);
    return false;
  }
  if (!(dr <= lim::kMaxEventDr)) {
    report_line(msg::Error602, state_2.line);
    return false;
  }
  if (body_id == vestra::mission::kEarth) return true;  // resources may be unloaded at the Earth
  if (!(dm <= lim::kMaxEventDm)) {
    report_line(msg::Error603, state_2.line);
    return false;
  }
  return true;
}

bool FlybyClass::check_r_ifequal2Star() {
  double dr1, dv1, dr2, dv2;
  err_state_ship(body_id, state_1, dr1, dv1);
  err_state_ship(body_id, state_2, dr2, dv2);
  if (!(dr1 <= lim::kMaxBodyDr)) {
    report_line(msg::Error604, state_1.line);
    return false;
  }
  if (!(dr2 <= lim::kMaxBodyDr)) {
    report_line(msg::Error604, state_2.line);
    return false;
  }
  return true;
}

bool FlybyClass::check_flyby() {
  // Both excess velocities against the planet's velocity at the first line's epoch.
  double rv[6];
  vestra::checks::body_state(body_id, state_1.epoch, rv);
  const double* vp = rv + 3;
  const double vinf_in[3] = {state_1.v[0] - vp[0], state_1.v[1] - vp[1], state_1.v[2] - vp[2]};
  const double vinf_out[3] = {state_2.v[0] - vp[0], state_2.v[1] - vp[1], state_2.v[2] - vp[2]};

  // A speed that is not a number fails here, so it never reaches the slow-speed exemption below.
  const double mismatch = std::fabs(vestra::checks::norm3(vinf_in) - vestra::checks::norm3(vinf_out));
  if (!(mismatch <= lim::kMaxVinfMismatch)) {
    report_line(msg::Error607, state_1.line);
    return false;
  }

  double angle = 0.0;
  double max_angle = 0.0;
  if (!get_angle_2vinfs(body_id, vinf_in, vinf_out, angle, max_angle)) return true;  // too slow to test the turn
  if (!(angle <= max_angle + lim::kTurnSlack)) {
    report_line(msg::Error605, state_1.line);
    return false;
  }
  return true;
}

bool FlybyClass::check_flybyevent() { return check_2lines_trm() && check_r_ifequal2Star() && check_flyby(); }
