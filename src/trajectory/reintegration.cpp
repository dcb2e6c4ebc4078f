#include "trajectory/reintegration.hpp"

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "model/messages.hpp"
#include "numeric/report.hpp"
#include "numeric/rkf78.hpp"
#include "trajectory/constants.hpp"
#include "trajectory/dynamics.hpp"
#include "trajectory/lanes.hpp"
#include "trajectory/thrust_arc.hpp"

namespace vestra {

const ArcDynamics kFastDynamics{&TwoBodyDy, &LowThrustDyFast};
const ArcDynamics kLiteralDynamics{&TwoBodyDy, &LowThrustDy};

namespace {
const ArcDynamics* g_verifier_dynamics = &kFastDynamics;
}  // namespace

void use_literal_paths(bool literal) {
  g_verifier_dynamics = literal ? &kLiteralDynamics : &kFastDynamics;
  set_literal_rkf78_steps(literal);
}

namespace {

using trajectory::kAbsErr;
using trajectory::kCoastThreshold;
using trajectory::kDimension;
using trajectory::kEpochTolerance;
using trajectory::kMaxEvaluations;
using trajectory::kRelErr;
inline constexpr int kWorkSize = 14 * kDimension;  // 13 stage rows and one scratch row

inline constexpr double kPositionLimit = 1000.0;  // km
inline constexpr double kVelocityLimit = 0.001;   // km/s
inline constexpr double kMassLimit = 0.001;       // kg
inline constexpr double kMetresPerKilometre = 1000.0;

inline constexpr int kEpochStatus = 0;    // Error003, Error004
inline constexpr int kPhysicsStatus = 1;  // Error201 to Error204

// The integrator's tolerances and work array, kept for one record.
class Stretches {
 public:
  Stretches() {
    for (int k = 0; k < kDimension; ++k) abserr_[k] = kAbsErr[k];
  }

  // Integrates x from t to tout; true when the integration reached tout.
  bool integrate(RK::DerivFn f, double* x, const double* p, double& t, double tout) {
    int iflag = 1;
    RK::RKF78(f, x, p, t, tout, kDimension, kRelErr, abserr_, iflag, work_, kMaxEvaluations, nullptr);
    return iflag == 2;
  }

 private:
  double abserr_[kDimension];
  double work_[kWorkSize];
};

// One burn parameter array at a time, reused by every burn of every record.
double* burn_parameters(int n_points) {
  thread_local std::vector<double> buffer;
  const std::size_t size = burn_parameter_size(n_points);
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

[[noreturn]] void fail_with(std::string_view head, long long line_number, std::string_view middle, double value,
                            std::string_view tail, int status) {
  std::string text(head);
  text += std::to_string(line_number);
  text += middle;
  text += text::g6(value);
  text += tail;
  report::fail(text, status);
}

}  // namespace

ArcIntegration integrate_burns(const BurningArc& arc, int num_burns, const std::vector<int>& burn_first_lines,
                               const std::vector<int>& burn_last_lines, const ArcDynamics& dynamics) {
  using trajectory::kAU;
  using trajectory::kVU;

  Stretches stretches;
  ArcIntegration result;

  double t = mjd_to_tu(arc.state_start.epoch);
  double x[kDimension];
  for (int k = 0; k < 3; ++k) {
    x[k] = arc.state_start.r[k] / kAU;
    x[3 + k] = arc.state_start.v[k] / kVU;
  }
  x[6] = arc.state_start.mass;
  const double t_end = mjd_to_tu(arc.state_end.epoch);

  bool reached = true;
  if (num_burns == 0) {
    // A pure coast from the preceding event to the following one.
    const double marker[1] = {static_cast<double>(arc.state_start.line)};
    reached = stretches.integrate(dynamics.coast, x, marker, t, t_end);
  } else {
    const int first = arc.first_thrust_line;
    double te = 0.0;
    int last_profile = 0;
    for (int i = 0; i < num_burns; ++i) {
      // Thrust lines s+1 .. e are the burn's profile; the zero-thrust opening
      // and closing lines are not part of it.
      const int s = burn_first_lines[i] - first;
      const int e = burn_last_lines[i] - first - 1;
      const int n = e - s;
      const double tb = mjd_to_tu(arc.thrust_epochs[s + 1]);
      te = mjd_to_tu(arc.thrust_epochs[e]);
      last_profile = e;

      double* p = burn_parameters(n);
      p[1] = static_cast<double>(n);
      for (int k = 0; k < n; ++k) {
        const auto& thrust = arc.thrust[s + 1 + k];
        p[2 + k] = mjd_to_tu(arc.thrust_epochs[s + 1 + k]);
        p[n + 2 + k] = thrust[0];
        p[2 * n + 2 + k] = thrust[1];
        p[3 * n + 2 + k] = thrust[2];
      }
      mark_burn_table(p);

      // Coast to the burn; a burn may start up to 1e-8 TU before the current time.
      const double d = tb - t;
      if (d > kCoastThreshold) {
        p[0] = static_cast<double>(burn_first_lines[i] - 1);
        if (!stretches.integrate(dynamics.coast, x, p, t, tb)) {
          reached = false;
          break;
        }
      } else if (!(d >= -kEpochTolerance)) {
        fail_with(msg::Error003_head, burn_first_lines[i] + 1, msg::Error003_middle, arc.thrust_epochs[s + 1],
                  msg::Error003_tail, kEpochStatus);
      }

      // The burn, its Error101 lines counted from the first profile point.
      p[0] = static_cast<double>(burn_first_lines[i] + 1);
      if (!stretches.integrate(dynamics.burn, x, p, t, te)) {
        reached = false;
        break;
      }
    }

    if (reached) {
      // Coast to the following event; the last burn may end up to 1e-8 TU after it.
      const double d = t_end - te;
      if (d > kCoastThreshold) {
        const double marker[1] = {static_cast<double>(arc.last_thrust_line)};
        reached = stretches.integrate(dynamics.coast, x, marker, t, t_end);
      } else if (!(d >= -kEpochTolerance)) {
        fail_with(msg::Error004_head, arc.last_thrust_line + 1, msg::Error004_middle, arc.thrust_epochs[last_profile],
                  msg::Error004_tail, kEpochStatus);
      }
    }
  }

  result.reached = reached;
  for (int k = 0; k < 3; ++k) {
    result.state[k] = x[k] * kAU;
    result.state[3 + k] = x[3 + k] * kVU;
  }
  result.state[6] = x[6];
  return result;
}

bool compare_arc(const BurningArc& arc, const ArcIntegration& integrated) {
  if (!integrated.reached) {
    report::fail(msg::at(msg::Error204, arc.state_end.line + 1), kPhysicsStatus);
  }
  const StateStruct& end = arc.state_end;
  const double target[kDimension] = {end.r[0], end.r[1], end.r[2], end.v[0], end.v[1], end.v[2], end.mass};
  return Judge_rvmf(integrated.state, target, end.line);
}

bool verify_arc(const BurningArc& arc, int num_burns, const std::vector<int>& burn_first_lines,
                const std::vector<int>& burn_last_lines, const ArcDynamics& dynamics) {
  return compare_arc(arc, integrate_burns(arc, num_burns, burn_first_lines, burn_last_lines, dynamics));
}

bool verify_ship_arcs(const ShipClass& ship, const ArcDynamics& dynamics) {
  int num_burns = 0;
  std::vector<int> burn_first_lines;
  std::vector<int> burn_last_lines;
  for (const BurningArc& arc : ship.arcs) {
    Test_LowThrustData(arc, num_burns, burn_first_lines, burn_last_lines);
    verify_arc(arc, num_burns, burn_first_lines, burn_last_lines, dynamics);
  }
  return true;
}

bool integrate_arc(const BurningArc& arc, double out[7]) {
  int num_burns = 0;
  std::vector<int> burn_first_lines;
  std::vector<int> burn_last_lines;
  Test_LowThrustData(arc, num_burns, burn_first_lines, burn_last_lines);
  const ArcIntegration integrated = integrate_burns(arc, num_burns, burn_first_lines, burn_last_lines, kFastDynamics);
  for (int k = 0; k < kDimension; ++k) out[k] = integrated.state[k];
  return integrated.reached;
}

}  // namespace vestra

bool CheckBuringArc(const std::vector<ShipClass>& ships) {
  if (vestra::g_verifier_dynamics != &vestra::kFastDynamics) {
    for (const ShipClass& ship : ships) vestra::verify_ship_arcs(ship, *vestra::g_verifier_dynamics);
    return true;
  }
  return vestra::verify_arcs_side_by_side(ships);
}

bool CheckBuringArc(const ShipClass& ship) {
  if (vestra::g_verifier_dynamics != &vestra::kFastDynamics) {
    return vestra::verify_ship_arcs(ship, *vestra::g_verifier_dynamics);
  }
  return vestra::verify_arcs_side_by_side(std::span<const ShipClass>(&ship, 1));
}

bool Test_LowThrust_RKF78(const BurningArc& arc, int num_burns, const std::vector<int>& burn_first_lines,
                          const std::vector<int>& burn_last_lines) {
  return vestra::verify_arc(arc, num_burns, burn_first_lines, burn_last_lines, *vestra::g_verifier_dynamics);
}

bool Judge_rvmf(const double* a, const double* b, int line) {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = a[k] - b[k];
    sum += d * d;
  }
  const double dr = std::sqrt(sum);
  if (!(dr <= vestra::kPositionLimit)) {
    vestra::fail_with(vestra::msg::Error201_head, line + 1, vestra::msg::Error201_middle, dr,
                      vestra::msg::Error201_tail, vestra::kPhysicsStatus);
  }

  sum = 0.0;
  for (int k = 3; k < 6; ++k) {
    const double d = a[k] - b[k];
    sum += d * d;
  }
  const double dv = std::sqrt(sum);
  if (!(dv <= vestra::kVelocityLimit)) {
    vestra::fail_with(vestra::msg::Error202_head, line + 1, vestra::msg::Error202_middle,
                      dv * vestra::kMetresPerKilometre, vestra::msg::Error202_tail, vestra::kPhysicsStatus);
  }

  const double dm = std::fabs(a[6] - b[6]);
  if (!(dm <= vestra::kMassLimit)) {
    vestra::fail_with(vestra::msg::Error203_head, line + 1, vestra::msg::Error203_middle, dm,
                      vestra::msg::Error203_tail, vestra::kPhysicsStatus);
  }
  return true;
}
