// A rendezvous: two lines at the asteroid, equal in time, position and velocity,
// both moving with it; the mass change is judged by the ship and mining rules.

#include "checks/constants.hpp"
#include "checks/state_errors.hpp"
#include "model/messages.hpp"
#include "model/records.hpp"

using vestra::checks::report_line;
namespace msg = vestra::msg;
namespace lim = vestra::checks;

bool VisitClass::check_2lines_trv() {
  double dt, dr, dv, dm;
  get_error_2structs(state_1, state_2, dt, dr, dv, dm);
  if (!(dt <= lim::kMaxEventDt)) {
    report_line(msg::Error701, state_2.line);
    return false;
  }
  if (!(dr <= lim::kMaxEventDr)) {
    report_line(msg::Error702, state_2.line);
    return false;
  }
  if (!(dv <= lim::kMaxEventDv)) {
    report_line(msg::Error703, state_2.line);
    return false;
  }
  return true;
}

bool VisitClass::check_rv_ifequal2asteroid() {
  double dr1, dv1, dr2, dv2;
  err_state_ship(body_id, state_1, dr1, dv1);
  err_state_ship(body_id, state_2, dr2, dv2);
  if (!(dr1 <= lim::kMaxBodyDr)) {
    report_line(msg::Error704, state_1.line);
    return false;
  }
  if (!(dr2 <= lim::kMaxBodyDr)) {
    report_line(msg::Error704, state_2.line);
    return false;
  }
  if (!(dv1 <= lim::kMaxBodyDv)) {
    report_line(msg::Error705, state_1.line);
    return false;
  }
  if (!(dv2 <= lim::kMaxBodyDv)) {
    report_line(msg::Error705, state_2.line);
    return false;
  }
  return true;
}

bool VisitClass::check_visitevent() { return check_2lines_trv() && check_rv_ifequal2asteroid(); }
