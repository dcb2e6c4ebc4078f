// The thrust-line checks and the re-integration seen from outside: a ship
// launched at the Earth with no excess speed that meets the Earth again, its
// states computed here by an independent integration of the same equations.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "numeric/rkf78.hpp"
#include "support/support.hpp"
#include "trajectory/constants.hpp"
#include "trajectory/epoch.hpp"

namespace {

using Thrust = std::array<double, 3>;
using State7 = std::array<double, 7>;
using vestra::trajectory::mjd_to_tu;
using vestra::testing::event_line;
using vestra::testing::join_lines;
using vestra::testing::SolutionDir;
using vestra::testing::thrust_line;
using vestra::trajectory::kAU;
using vestra::trajectory::kVU;

constexpr double E0 = 65100.5;  // MJD of the launch
constexpr double kMass = 1500.0;  // kg
constexpr double kSecond = 1.0 / 86400.0;  // day
const Thrust kZero{0.0, 0.0, 0.0};

const std::string kSuccess =
    "Check successfully!\n"
    "The number of mining ships is 1 ;\n"
    "The number of mined asteroids is 0 ;\n"
    "The total resource mass is 0 kg.\n";

// ---- the test's own equations of motion (canonical units, mass in kg) ----

void coast_dy(double, const double* x, double* dx, const double*) {
  const double r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
  for (int k = 0; k < 3; ++k) {
    dx[k] = x[3 + k];
    dx[3 + k] = -x[k] / (r * r * r);
  }
  dx[6] = 0.0;
}

// A constant thrust p[0..2] in N: 4000 s specific impulse.
void constant_thrust_dy(double t, const double* x, double* dx, const double* p) {
  coast_dy(t, x, dx, p);
  const double magnitude = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  for (int k = 0; k < 3; ++k) dx[3 + k] += p[k] * 0.001 / x[6] / 5.930083519670628e-06;
  dx[6] = -magnitude * 0.001 / (4000.0 * 0.00980665) * 5022642.890912784;
}

void propagate(RK::DerivFn f, State7& x, const double* p, double from_mjd, double to_mjd) {
  double abserr[7];
  for (double& a : abserr) a = 1e-15;
  double work[98];
  int iflag = 1;
  double t = mjd_to_tu(from_mjd);
  RK::RKF78(f, x.data(), p, t, mjd_to_tu(to_mjd), 7, 1e-13, abserr, iflag, work, 10000000, nullptr);
  ASSERT_EQ(iflag, 2);
}

StateStruct earth(double epoch, double mass = kMass) { return vestra::testing::body_state(-3, epoch, mass); }

State7 canonical(const StateStruct& s) {
  return {s.r[0] / kAU, s.r[1] / kAU, s.r[2] / kAU, s.v[0] / kVU, s.v[1] / kVU, s.v[2] / kVU, s.mass};
}

StateStruct file_state(const State7& x, double epoch) {
  StateStruct s;
  s.epoch = epoch;
  for (int k = 0; k < 3; ++k) {
    s.r[k] = x[k] * kAU;
    s.v[k] = x[3 + k] * kVU;
  }
  s.mass = x[6];
  return s;
}

double distance(const StateStruct& a, const StateStruct& b) {
  double s = 0.0;
  for (int k = 0; k < 3; ++k) s += (a.r[k] - b.r[k]) * (a.r[k] - b.r[k]);
  return std::sqrt(s);
}

// Launch lines, then the thrust lines, then an Earth event of two equal lines.
std::string solution(const std::vector<std::string>& thrust_lines, const StateStruct& event) {
  std::vector<std::string> lines{event_line(1, 0, earth(E0)), event_line(1, 0, earth(E0))};
  lines.insert(lines.end(), thrust_lines.begin(), thrust_lines.end());
  lines.push_back(event_line(1, -3, event));
  lines.push_back(event_line(1, -3, event));
  return join_lines(lines);
}

// A burn of constant thrust: opening line, `points` daily lines, closing line.
std::vector<std::string> constant_burn(double first_epoch, int points, const Thrust& thrust) {
  std::vector<std::string> lines{thrust_line(1, first_epoch, kZero)};
  for (int k = 0; k < points; ++k) lines.push_back(thrust_line(1, first_epoch + k, thrust));
  lines.push_back(thrust_line(1, first_epoch + (points - 1), kZero));
  return lines;
}

const Thrust kSmallThrust{0.003, -0.002, 0.0005};  // N: the ship stays within a few hundred km of the Earth

// Coast to E0 + 50, two days of constant thrust, coast to E0 + 56.
StateStruct after_the_small_burn() {
  State7 x = canonical(earth(E0));
  propagate(&coast_dy, x, nullptr, E0, E0 + 50.0);
  propagate(&constant_thrust_dy, x, kSmallThrust.data(), E0 + 50.0, E0 + 52.0);
  propagate(&coast_dy, x, nullptr, E0 + 52.0, E0 + 56.0);
  return file_state(x, E0 + 56.0);
}

TEST(TrajectoryE2E, CoastFromTheLaunchToAnEarthEventVerifies) {
  State7 x = canonical(earth(E0));
  propagate(&coast_dy, x, nullptr, E0, E0 + 120.0);
  SolutionDir dir(solution({}, file_state(x, E0 + 120.0)));
  const auto r = dir.run();
  EXPECT_EQ(r.out, kSuccess);
  EXPECT_EQ(r.status, 0);
}

TEST(TrajectoryE2E, BurnBetweenTwoCoastsVerifies) {
  const StateStruct event = after_the_small_burn();
  ASSERT_LT(distance(event, earth(E0 + 56.0)), 500.0);
  ASSERT_GT(distance(event, earth(E0 + 56.0)), 20.0);  // the burn moved the ship
  SolutionDir dir(solution(constant_burn(E0 + 50.0, 3, kSmallThrust), event));
  const auto r = dir.run();
  EXPECT_EQ(r.out, kSuccess);
  EXPECT_EQ(r.status, 0);
}

TEST(TrajectoryE2E, ThrustLineMessagesComeBeforeTheIntegration) {
  struct Case {
    const char* name;
    std::vector<std::string> thrust_lines;
    std::string message;
  };
  std::vector<std::string> too_strong = constant_burn(E0 + 50.0, 3, kSmallThrust);
  too_strong[2] = thrust_line(1, E0 + 51.0, {0.0, 0.7, 0.0});  // file line 5
  std::vector<std::string> unclosed = constant_burn(E0 + 50.0, 3, kSmallThrust);
  unclosed.back() = thrust_line(1, E0 + 52.5, kZero);  // a half-day step, no closing line
  std::vector<std::string> backwards = constant_burn(E0 + 50.0, 3, kSmallThrust);
  backwards[3] = thrust_line(1, E0 + 50.9, kSmallThrust);
  const Case cases[] = {
      {"Magnitude", too_strong,
       "Error401. Thrust Magnitude Error on the line 5: The thrust magnitude is 0.7 N, greater than the maximum 0.6N."},
      {"MissingClosingLine", unclosed, "ErrorA05. File Format Error on the line 7: Missing the last line of the burning arc."},
      {"NegativeStep", backwards,
       "ErrorA07. Thrust Epoch Error between line 5 and line 6: The time interval is less than 0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolutionDir dir(solution(c.thrust_lines, earth(E0 + 56.0)));
    const auto r = dir.run();
    EXPECT_EQ(r.out, c.message + "\n");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(TrajectoryE2E, BurnOpeningBeforeThePreviousOneEndsFailsError003) {
  std::vector<std::string> lines = constant_burn(E0 + 50.0, 3, kSmallThrust);  // file lines 3 to 7
  const std::vector<std::string> second = constant_burn(E0 + 52.0 - 0.06 * kSecond, 2, kSmallThrust);
  lines.insert(lines.end(), second.begin(), second.end());  // opening on file line 8
  SolutionDir dir(solution(lines, earth(E0 + 56.0)));
  const auto r = dir.run();
  EXPECT_EQ(r.out,
            "Error003. Event Time Error on the line 8: The start epoch of the burning arc is 65152.5(MJD), earlier "
            "than the end epoch of the previous event (or burning arc).\n");
  EXPECT_EQ(r.status, 0);
}

TEST(TrajectoryE2E, StateDifferencesFailWithTheirMessages) {
  const StateStruct exact = after_the_small_burn();
  const StateStruct at_earth = earth(E0 + 56.0);

  // 1010 km from the integrated state towards and past the Earth, still within
  // 1000 km of the Earth.
  StateStruct moved = exact;
  const double d = distance(exact, at_earth);
  for (int k = 0; k < 3; ++k) moved.r[k] = exact.r[k] + (at_earth.r[k] - exact.r[k]) / d * 1010.0;
  ASSERT_LT(distance(moved, at_earth), 1000.0);

  StateStruct heavier = exact;
  heavier.mass = exact.mass + 0.0011;

  struct Case {
    const char* name;
    StateStruct event;
    std::string message;
  } cases[] = {
      {"Position", moved,
       "Error201. Position Error on the line 8: The position error between the integral state from the previous "
       "event and the state shown in the file is 1010 km, greater than the constraint 1000 km."},
      {"Mass", heavier,
       "Error203. Mass Error on the line 8: The mass error between the integral state from the previous event and "
       "the state shown in the file is 0.0011 kg, greater than the constraint 0.001 kg."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolutionDir dir(solution(constant_burn(E0 + 50.0, 3, kSmallThrust), c.event));
    const auto r = dir.run();
    EXPECT_EQ(r.out, c.message + "\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST(TrajectoryE2E, ZeroLengthStepBetweenThrustLinesEndsWithError204) {
  // Two profile points at one epoch: the interpolation divides by zero and the
  // integration stops; the run reports it instead of comparing.
  const std::vector<std::string> lines{
      thrust_line(1, E0 + 50.0, kZero), thrust_line(1, E0 + 50.0, kSmallThrust),
      thrust_line(1, E0 + 51.0, kSmallThrust), thrust_line(1, E0 + 51.0, {0.0, 0.004, 0.0}),
      thrust_line(1, E0 + 51.0, kZero)};
  SolutionDir dir(solution(lines, earth(E0 + 56.0)));
  const auto r = dir.run();
  EXPECT_EQ(r.out,
            "Error204. Integration Error on the line8: The integration from the previous event did not reach the epoch "
            "of this line.\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
