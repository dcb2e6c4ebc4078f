// The launch: two lines at the Earth, equal in time, position and mass, the
// second carrying the excess velocity.

#include "checks/constants.hpp"
#include "checks/state_errors.hpp"
#include "model/messages.hpp"
#include "model/records.hpp"

using vestra::checks::report_line;
namespace msg = vestra::msg;
namespace lim = vestra::checks;

bool LaunchClass::check_2lines_trm() {
  double dt, dr, dv, dm;
  get_error_2structs(state_1, state_2, dt, dr, dv, dm);
  if (!(dt <= lim::kMaxEventDt)) {
    report_line(msg::Error501, state_2.line);
    return false;
  }
  if (!(dr <= lim::kMaxEventDr)) {
    report_line(msg::Error502, state_2.line);
    return false;
  }
  if (!(dm <= lim::kMaxEventDm)) {
    report_line(msg::Error503, state_2.line);
    return false;
  }
  return true;  // the velocity jumps by the excess velocity
}

bool LaunchClass::check_initialmass() {
  if (!(state_1.mass <= lim::kMaxInitialMass)) {
    report_line(msg::Error504, state_1.line);
    return false;
  }
  return true;
}

bool LaunchClass::check_vinf() {
  const double vinf = vestra::checks::diff_norm3(state_2.v, state_1.v);
  if (!(vinf <= lim::kMaxLaunchVinf)) {
    report_line(msg::Error505, state_1.line);
    return false;
  }
  return true;
}

bool LaunchClass::check_rv_ifequal2Earth() {
  double dr1, dv1, dr2, dv2;
  err_state_ship(body_id, state_1, dr1, dv1);
  err_state_ship(body_id, state_2, dr2, dv2);
  if (!(dr1 <= lim::kMaxBodyDr)) {
    report_line(msg::Error506, state_1.line);
    return false;
  }
  if (!(dr2 <= lim::kMaxBodyDr)) {
    report_line(msg::Error506, state_2.line);
    return false;
  }
  if (!(dv1 <= lim::kMaxBodyDv)) {
    report_line(msg::Error507, state_1.line);
    return false;
  }
  return true;  // the second line's velocity carries the excess velocity
}

bool LaunchClass::check_launchevent() {
  return check_2lines_trm() && check_initialmass() && check_vinf() && check_rv_ifequal2Earth();
}
