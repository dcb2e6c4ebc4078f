// Re-integration of arcs: coasts and burns in the right order from the right
// times, the epoch messages, the comparison with the file and its messages, the
// integrations that do not reach their end, and a long burn under daily thrust
// lines checked against an independent, tighter integration.

#include "legacy/asteroid_table.hpp"
#include "legacy/trajectory_entry_points.hpp"
#include "trajectory/reintegration.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "astro/ephemeris.hpp"
#include "numeric/rkf78.hpp"
#include "support/support.hpp"
#include "trajectory/arc_fixtures.hpp"
#include "trajectory/constants.hpp"
#include "trajectory/epoch.hpp"
#include "trajectory/dynamics.hpp"
#include "trajectory/thrust_arc.hpp"

namespace {

using namespace vestra::testing::arcs;
using vestra::trajectory::mjd_to_tu;
using vestra::trajectory::kAU;
using vestra::trajectory::kVU;

// ---- the oracle: the integrations the verification must make, one by one ----

struct Integrator {
  double abserr[7] = {1e-10, 1e-10, 1e-10, 1e-12, 1e-12, 1e-12, 1e-8};
  double relerr = 1e-12;
  double work[98] = {};
  int maxnfe = 100000;
  int iflag = 0;
  void run(RK::DerivFn f, double* x, const double* p, double& t, double tout) {
    iflag = 1;
    RK::RKF78(f, x, p, t, tout, 7, relerr, abserr, iflag, work, maxnfe, nullptr);
  }
};

// Canonical state of a file state.
State7 canonical(const StateStruct& s) {
  return {s.r[0] / kAU, s.r[1] / kAU, s.r[2] / kAU, s.v[0] / kVU, s.v[1] / kVU, s.v[2] / kVU, s.mass};
}

State7 file_units(const State7& x) {
  return {x[0] * kAU, x[1] * kAU, x[2] * kAU, x[3] * kVU, x[4] * kVU, x[5] * kVU, x[6]};
}

// The burn table of profile lines first .. last (record positions), marked.
std::vector<double> burn_table(const BurningArc& arc, int first, int last, int marker) {
  const int n = last - first + 1;
  std::vector<double> p(vestra::trajectory::burn_parameter_size(n));
  p[0] = marker;
  p[1] = n;
  for (int k = 0; k < n; ++k) {
    p[2 + k] = mjd_to_tu(arc.thrust_lines.epoch(first + k));
    for (int c = 0; c < 3; ++c) p[(c + 1) * n + 2 + k] = arc.thrust_lines.thrust(first + k)[c];
  }
  vestra::trajectory::mark_burn_table(p.data());
  return p;
}

struct Oracle {
  const BurningArc& arc;
  State7 x;
  double t;
  Integrator rk;
  explicit Oracle(const BurningArc& a) : arc(a), x(canonical(a.state_start)), t(mjd_to_tu(a.state_start.epoch)) {}
  void coast_to(double tout) {
    const double marker[1] = {0.0};
    rk.run(&TwoBodyDy, x.data(), marker, t, tout);
    ASSERT_EQ(rk.iflag, 2);
  }
  // The burn of profile lines first .. last (record positions), from the current t.
  void burn(int first, int last) {
    const std::vector<double> p = burn_table(arc, first, last, 0);
    rk.run(&LowThrustDy, x.data(), p.data(), t, mjd_to_tu(arc.thrust_lines.epoch(last)));
    ASSERT_EQ(rk.iflag, 2);
  }
  double tu(int k) const { return mjd_to_tu(arc.thrust_lines.epoch(k)); }
  double t_end() const { return mjd_to_tu(arc.state_end.epoch); }
  State7 result() const { return file_units(x); }
};

// ---- the verification as the run makes it ----

struct Burns {
  int num = 0;
  std::vector<int> firsts, lasts;
};

Burns burns_of(const BurningArc& arc) {
  Burns b;
  EXPECT_TRUE(Test_LowThrustData(arc, b.num, b.firsts, b.lasts));
  return b;
}

vestra::trajectory::ArcIntegration integrate(const BurningArc& arc, const vestra::trajectory::ArcDynamics& dynamics = vestra::trajectory::kFastDynamics) {
  const Burns b = burns_of(arc);
  return vestra::trajectory::integrate_burns(arc, b.num, b.firsts, b.lasts, dynamics);
}

vestra::testing::Outcome verify(const BurningArc& arc) {
  return vestra::testing::capture([&] {
    Burns b;
    Test_LowThrustData(arc, b.num, b.firsts, b.lasts);
    return Test_LowThrust_RKF78(arc, b.num, b.firsts, b.lasts);
  });
}

State7 state_of(const vestra::trajectory::ArcIntegration& r) {
  State7 s;
  for (int k = 0; k < 7; ++k) s[k] = r.state[k];
  return s;
}

void expect_bits_equal(const State7& a, const State7& b) {
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(std::memcmp(&a[k], &b[k], sizeof(double)), 0) << a[k] << " vs " << b[k];
  }
}

void expect_passes(const BurningArc& arc) {
  const auto o = verify(arc);
  EXPECT_FALSE(o.exit_status.has_value()) << o.out;
  EXPECT_TRUE(o.result);
  EXPECT_EQ(o.out, "");
}

// The arc integrates to the oracle's state, bit for bit, and passes once its
// end event is that state.
void expect_integrates_as(BurningArc& arc, const Oracle& o) {
  const auto r = integrate(arc);
  ASSERT_TRUE(r.reached);
  expect_bits_equal(state_of(r), o.result());
  set_end(arc, o.result());
  expect_passes(arc);
}

void expect_fails(const BurningArc& arc, const std::string& message, int status) {
  const auto o = verify(arc);
  ASSERT_TRUE(o.exit_status.has_value()) << "passed";
  EXPECT_EQ(*o.exit_status, status);
  EXPECT_EQ(o.out, message + "\n");
}

// ---- the order of coasts and burns ----

TEST(Reintegration, PureCoastFollowsTheEarthOnItsOrbit) {
  // From the Earth's state, a two-body coast stays on the Earth's Keplerian orbit.
  int flag = 0;
  double rv0[6], rv1[6];
  getrv_stats_asteroids(flag, rv0, -3, E);
  ASSERT_EQ(flag, 1);
  getrv_stats_asteroids(flag, rv1, -3, E + 200.0);
  StateStruct start;
  start.line = 7;
  start.epoch = E;
  for (int k = 0; k < 3; ++k) {
    start.r[k] = rv0[k];
    start.v[k] = rv0[3 + k];
  }
  start.mass = 1500.0;
  BurningArc arc = make_record(start, {}, E + 200.0);
  const auto r = integrate(arc);
  ASSERT_TRUE(r.reached);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(r.state[k], rv1[k], 0.01);           // km
    EXPECT_NEAR(r.state[3 + k], rv1[3 + k], 1e-8);   // km/s
  }
  EXPECT_EQ(r.state[6], 1500.0);

  Oracle o(arc);
  o.coast_to(o.t_end());
  expect_bits_equal(state_of(r), o.result());

  set_end(arc, {rv1[0], rv1[1], rv1[2], rv1[3], rv1[4], rv1[5], 1500.0});
  expect_passes(arc);
}

TEST(Reintegration, FirstBurnOpeningAtThePrecedingEventSkipsTheCoast) {
  std::vector<Line> lines;
  add_burn(lines, E, 3, 1.0, [](int k) { return Thrust{0.2, -0.1 * k, 0.05}; });
  BurningArc arc = make_record(start_state(3, E), lines, E + 12.0);
  Oracle o(arc);
  o.burn(1, 3);
  o.coast_to(o.t_end());
  expect_integrates_as(arc, o);
}

TEST(Reintegration, TwoBurnsBetweenThreeCoasts) {
  std::vector<Line> lines;
  add_burn(lines, E + 3.0, 4, 1.0, [](int k) { return Thrust{0.3, 0.1 * k, 0.0}; });       // lines 0..5
  add_burn(lines, E + 9.5, 3, 0.5, [](int k) { return Thrust{-0.2, 0.0, 0.1 + 0.1 * k}; });  // lines 6..10
  BurningArc arc = make_record(start_state(20, E), lines, E + 30.0);
  const Burns b = burns_of(arc);
  ASSERT_EQ(b.num, 2);
  EXPECT_EQ(b.firsts, (std::vector<int>{21, 27}));
  EXPECT_EQ(b.lasts, (std::vector<int>{26, 31}));

  Oracle o(arc);
  o.coast_to(o.tu(1));
  o.burn(1, 4);
  o.coast_to(o.tu(7));
  o.burn(7, 9);
  o.coast_to(o.t_end());
  const auto fast = integrate(arc, vestra::trajectory::kFastDynamics);
  const auto literal = integrate(arc, vestra::trajectory::kLiteralDynamics);
  ASSERT_TRUE(fast.reached);
  expect_bits_equal(state_of(fast), o.result());
  expect_bits_equal(state_of(fast), state_of(literal));
  set_end(arc, o.result());
  expect_passes(arc);
}

TEST(Reintegration, LastBurnEndingAtTheFollowingEventNeedsNoFinalCoast) {
  std::vector<Line> lines;
  add_burn(lines, E + 2.0, 5, 0.75, [](int k) { return Thrust{0.0, 0.4, -0.05 * k}; });
  const double end_epoch = lines.back().epoch;
  BurningArc arc = make_record(start_state(40, E), lines, end_epoch);
  Oracle o(arc);
  o.coast_to(o.tu(1));
  o.burn(1, 5);
  EXPECT_EQ(o.t, o.t_end());
  expect_integrates_as(arc, o);
}

// ---- Error003 and Error004: burns against the current time and the next event ----

// Two burns; the second opens `early` seconds before the first one ends.
BurningArc overlapping_burns(double early_seconds) {
  std::vector<Line> lines;
  add_burn(lines, E + 1.0, 3, 1.0, [](int) { return Thrust{0.1, 0.2, 0.0}; });  // ends at E + 3
  add_burn(lines, E + 3.0 - early_seconds * kSecond, 2, 1.0, [](int) { return Thrust{0.0, 0.3, 0.1}; });
  return make_record(start_state(10, E), lines, E + 8.0);
}

TEST(Reintegration, BurnStartingThreeHundredthsOfASecondEarlyStartsAtTheCurrentTime) {
  BurningArc arc = overlapping_burns(0.03);
  Oracle o(arc);
  o.coast_to(o.tu(1));
  o.burn(1, 3);
  ASSERT_LT(o.tu(6), o.t);  // the second burn's first point lies before the current time
  o.burn(6, 7);             // from the current time, without a coast
  o.coast_to(o.t_end());
  expect_integrates_as(arc, o);
}

TEST(Reintegration, BurnStartingSixHundredthsOfASecondEarlyFailsError003) {
  BurningArc arc = overlapping_burns(0.06);
  // The second burn opens on record line 5, file line index 16.
  expect_fails(arc,
               "Error003. Event Time Error on the line 17: The start epoch of the burning arc is 65003.3(MJD), "
               "earlier than the end epoch of the previous event (or burning arc).",
               0);
}

TEST(Reintegration, FirstBurnBeforeThePrecedingEventFailsError003) {
  std::vector<Line> lines;
  add_burn(lines, E - 0.625, 3, 1.0, [](int) { return Thrust{0.1, 0.0, 0.0}; });
  BurningArc arc = make_record(start_state(0, E), lines, E + 5.0);
  expect_fails(arc,
               "Error003. Event Time Error on the line 2: The start epoch of the burning arc is 64999.7(MJD), "
               "earlier than the end epoch of the previous event (or burning arc).",
               0);
}

// A burn that ends at E + 4 and a following event `early` seconds before that.
BurningArc burn_past_the_event(double early_seconds, bool trailing_line) {
  std::vector<Line> lines;
  add_burn(lines, E + 2.0, 3, 1.0, [](int) { return Thrust{0.25, 0.0, -0.1}; });
  if (trailing_line) lines.push_back({E + 4.0, Thrust{0.3, 0.3, 0.3}});
  return make_record(start_state(50, E), lines, E + 4.0 - early_seconds * kSecond);
}

TEST(Reintegration, LastBurnEndingThreeHundredthsOfASecondLateIsComparedWhereItEnds) {
  BurningArc arc = burn_past_the_event(0.03, false);
  Oracle o(arc);
  o.coast_to(o.tu(1));
  o.burn(1, 3);
  expect_integrates_as(arc, o);
}

TEST(Reintegration, LastBurnEndingSixHundredthsOfASecondLateFailsError004) {
  expect_fails(burn_past_the_event(0.06, false),
               "Error004. Event Time Error on the line 56: The end epoch of the burning arc is 65004.3(MJD), later "
               "than the start epoch of the subsequent event.",
               0);
  // A single line after the last close is the record's last thrust line.
  expect_fails(burn_past_the_event(0.06, true),
               "Error004. Event Time Error on the line 57: The end epoch of the burning arc is 65004.3(MJD), later "
               "than the start epoch of the subsequent event.",
               0);
}

// ---- the comparison with the file ----

struct JudgeCase {
  const char* name;
  State7 a, b;
  std::string message;  // empty: passes
};

const State7 kZeros{0, 0, 0, 0, 0, 0, 0};

const JudgeCase kJudgeCases[] = {
    {"Equal", {1e8, -2e7, 3e5, 12.0, -30.0, 0.1, 1234.5}, {1e8, -2e7, 3e5, 12.0, -30.0, 0.1, 1234.5}, ""},
    {"ExactlyTheLimits", kZeros, {600.0, 0.0, 800.0, 0.0, 0.001, 0.0, -0.001}, ""},
    {"PositionAboveTheLimit", kZeros, {1000.001, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
     "Error201. Position Error on the line 9: The position error between the integral state from the previous "
     "event and the state shown in the file is 1000 km, greater than the constraint 1000 km."},
    {"VelocityShownInMetresPerSecond", kZeros, {0.0, 0.0, 0.0, 0.0, 0.0, -0.0012, 0.0},
     "Error202. Velocity Error on the line 9: The velocity error between the integral state from the previous "
     "event and the state shown in the file is 1.2 m/s, greater than the constraint 1 m/s."},
    {"Mass", kZeros, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0011},
     "Error203. Mass Error on the line 9: The mass error between the integral state from the previous event and "
     "the state shown in the file is 0.0011 kg, greater than the constraint 0.001 kg."},
    {"PositionBeforeVelocityAndMass", kZeros, {0.0, 2500.0, 0.0, 1.0, 0.0, 0.0, 5.0},
     "Error201. Position Error on the line 9: The position error between the integral state from the previous "
     "event and the state shown in the file is 2500 km, greater than the constraint 1000 km."},
    {"VelocityBeforeMass", kZeros, {999.0, 0.0, 0.0, 0.003, 0.0, 0.004, 5.0},
     "Error202. Velocity Error on the line 9: The velocity error between the integral state from the previous "
     "event and the state shown in the file is 5 m/s, greater than the constraint 1 m/s."},
};

class Judge : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(Judge, ComparesPositionThenVelocityThenMass) {
  const JudgeCase& c = GetParam();
  const auto o = vestra::testing::capture([&] { return Judge_rvmf(c.a.data(), c.b.data(), 8); });
  if (c.message.empty()) {
    EXPECT_FALSE(o.exit_status.has_value()) << o.out;
    EXPECT_TRUE(o.result);
    EXPECT_EQ(o.out, "");
  } else {
    ASSERT_TRUE(o.exit_status.has_value());
    EXPECT_EQ(*o.exit_status, 1);
    EXPECT_EQ(o.out, c.message + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Judge, ::testing::ValuesIn(kJudgeCases),
                         [](const ::testing::TestParamInfo<JudgeCase>& info) { return std::string(info.param.name); });

TEST(Judge, ADifferenceThatIsNotANumberFails) {
  const double nan = std::nan("");
  struct Case {
    int component;
    const char* head;
  } cases[] = {{1, "Error201. Position Error on the line 4: "},
               {4, "Error202. Velocity Error on the line 4: "},
               {6, "Error203. Mass Error on the line 4: "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    State7 a = kZeros;
    a[c.component] = nan;
    const auto o = vestra::testing::capture([&] { return Judge_rvmf(a.data(), kZeros.data(), 3); });
    ASSERT_TRUE(o.exit_status.has_value()) << "passed";
    EXPECT_EQ(*o.exit_status, 1);
    EXPECT_EQ(o.out.rfind(c.head, 0), 0u) << o.out;
    EXPECT_TRUE(o.out.find(" is nan ") != std::string::npos || o.out.find(" is -nan ") != std::string::npos)
        << o.out;
  }
}

// The record-level comparison: the integrated state moved by an offset in the file.
TEST(Reintegration, ComparesTheIntegratedStateWithTheFollowingEventsFirstLine) {
  std::vector<Line> lines;
  add_burn(lines, E + 1.0, 3, 1.0, [](int k) { return Thrust{0.1, 0.3, -0.1 * k}; });
  BurningArc arc = make_record(start_state(60, E), lines, E + 6.0);
  const auto r = integrate(arc);
  ASSERT_TRUE(r.reached);
  const State7 s = state_of(r);

  struct Case {
    int component;
    double offset;
    std::string message;
  } cases[] = {
      {1, 1000.0, ""},
      {1, 1000.001,
       "Error201. Position Error on the line 67: The position error between the integral state from the previous "
       "event and the state shown in the file is 1000 km, greater than the constraint 1000 km."},
      {4, 0.0012,
       "Error202. Velocity Error on the line 67: The velocity error between the integral state from the previous "
       "event and the state shown in the file is 1.2 m/s, greater than the constraint 1 m/s."},
      {6, -0.0011,
       "Error203. Mass Error on the line 67: The mass error between the integral state from the previous event and "
       "the state shown in the file is 0.0011 kg, greater than the constraint 0.001 kg."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    State7 target = s;
    target[c.component] = s[c.component] + c.offset;
    if (c.offset == 1000.0) {
      ASSERT_EQ(target[c.component] - s[c.component], 1000.0);
    }
    set_end(arc, target);
    if (c.message.empty()) {
      expect_passes(arc);
    } else {
      expect_fails(arc, c.message, 1);
    }
  }
}

// ---- Error101: which lines the messages name ----

TEST(Reintegration, SunDistanceMessagesNameTheLinesAroundTheStretch) {
  const std::string tail = ": The distance to the Sun of the mining ship is less than 0.3 AU.";
  auto one_point_burn = [](std::vector<Line>& lines, double epoch) {
    lines.push_back({epoch, kZero});
    lines.push_back({epoch, {0.1, 0.0, 0.0}});
    lines.push_back({epoch, kZero});
  };
  struct Case {
    const char* name;
    BurningArc arc;
    int a;  // the first line number the message names
  };
  std::vector<Case> cases;
  {
    // A pure coast names the preceding event's last line and the next line.
    cases.push_back({"PureCoast", make_record(falling(30, E, 0.29), {}, E + 1.0), 31});
  }
  {
    // The coast before a burn names the line before the opening line and the opening line.
    std::vector<Line> lines;
    add_burn(lines, E + 1.0, 3, 1.0, [](int) { return Thrust{0.1, 0.0, 0.0}; });
    cases.push_back({"CoastBeforeABurn", make_record(falling(30, E, 0.29), lines, E + 5.0), 31});
  }
  {
    // A burn names the profile lines around the epoch: here its first point.
    std::vector<Line> lines;
    add_burn(lines, E, 3, 1.0, [](int) { return Thrust{0.1, 0.0, 0.0}; });
    cases.push_back({"Burn", make_record(falling(30, E, 0.29), lines, E + 5.0), 33});
  }
  {
    // The final coast names the last thrust line and the following event's first line.
    std::vector<Line> lines;
    one_point_burn(lines, E);
    cases.push_back({"FinalCoast", make_record(falling(30, E, 0.29), lines, E + 2.0), 34});
  }
  {
    // A single line after the last burn is the record's last thrust line.
    std::vector<Line> lines;
    one_point_burn(lines, E);
    lines.push_back({E + 1.0, {0.2, 0.2, 0.2}});
    cases.push_back({"FinalCoastAfterATrailingLine", make_record(falling(30, E, 0.29), lines, E + 2.0), 35});
  }
  {
    // The coast before the second burn, from where the first left the ship.
    std::vector<Line> lines;
    one_point_burn(lines, E);
    one_point_burn(lines, E + 3.0);
    cases.push_back({"CoastBeforeTheSecondBurn", make_record(falling(30, E, 0.305), lines, E + 5.0), 34});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_fails(c.arc,
                 "Error101. Position Error between line " + std::to_string(c.a) + " and line " +
                     std::to_string(c.a + 1) + tail,
                 1);
  }
}

// ---- integrations that do not reach their end: Error204 ----

TEST(Reintegration, BurnThatHitsTheEvaluationLimitFailsError204) {
  // Fourteen thousand days of daily lines close to the Sun: the steps of a
  // 0.302 AU orbit need more than 100000 evaluations.
  StateStruct start;
  start.line = 100;
  start.epoch = E;
  start.r[0] = 0.302 * kAU;
  start.v[1] = kVU / std::sqrt(0.302);
  start.mass = 1000.0;
  std::vector<Line> lines;
  add_burn(lines, E, 14000, 1.0, [](int) { return Thrust{0.0, 1e-6, 0.0}; });
  BurningArc arc = make_record(start, lines, E + 14000.0);

  // The integrator itself stops at the evaluation limit.
  Oracle o(arc);
  const std::vector<double> p = burn_table(arc, 1, 14000, 101);
  o.rk.run(&vestra::trajectory::LowThrustDyFast, o.x.data(), p.data(), o.t, o.tu(14000));
  ASSERT_EQ(o.rk.iflag, 4);

  const auto r = integrate(arc);
  EXPECT_FALSE(r.reached);
  set_end(arc, file_units(o.x));  // even a file state where it stopped does not pass
  expect_fails(arc,
               "Error204. Integration Error on the line14104: The integration from the previous event did not reach "
               "the epoch of this line.",
               1);
}

TEST(Reintegration, ZeroLengthStepBetweenThrustLinesEndsWithAFailure) {
  // Two profile points at one epoch make the interpolation divide by zero.
  std::vector<Line> lines{{E + 1.0, kZero}, {E + 1.0, {0.2, 0.0, 0.0}}, {E + 2.0, {0.2, 0.1, 0.0}},
                          {E + 2.0, {0.0, 0.3, 0.0}}, {E + 2.0, kZero}};
  BurningArc arc = make_record(start_state(5, E), lines, E + 4.0);
  const Burns b = burns_of(arc);
  ASSERT_EQ(b.num, 1);
  double out[7];
  const auto quiet = vestra::testing::capture([&] { return vestra::trajectory::integrate_arc(arc, out); });
  ASSERT_FALSE(quiet.exit_status.has_value()) << quiet.out;
  EXPECT_FALSE(quiet.result);
  EXPECT_EQ(quiet.out, "");
  expect_fails(arc,
               "Error204. Integration Error on the line12: The integration from the previous event did not reach the "
               "epoch of this line.",
               1);
}

TEST(Reintegration, FailedIntegrationStopsTheRecordBeforeLaterChecks) {
  // The first burn cannot be integrated; the second opens too early (Error003),
  // but the record stops at the first.
  std::vector<Line> lines{{E + 1.0, kZero}, {E + 1.0, {0.2, 0.0, 0.0}}, {E + 2.0, {0.2, 0.1, 0.0}},
                          {E + 2.0, {0.0, 0.3, 0.0}}, {E + 2.0, kZero}};
  add_burn(lines, E + 1.5, 2, 1.0, [](int) { return Thrust{0.1, 0.1, 0.1}; });
  BurningArc arc = make_record(start_state(5, E), lines, E + 6.0);
  expect_fails(arc,
               "Error204. Integration Error on the line16: The integration from the previous event did not reach the "
               "epoch of this line.",
               1);
}

// ---- a long burn under smoothly turning daily thrust ----

// An independent reference: the same equations, node to node, at a much tighter
// tolerance.
State7 reference_integration(const BurningArc& arc, int first, int last) {
  Integrator rk;
  rk.relerr = 1e-14;
  for (double& a : rk.abserr) a = 1e-16;
  rk.maxnfe = 10000000;
  const std::vector<double> p = burn_table(arc, first, last, 0);
  State7 x = canonical(arc.state_start);
  double t = mjd_to_tu(arc.state_start.epoch);
  for (int k = first; k <= last; ++k) {
    rk.run(&LowThrustDy, x.data(), p.data(), t, mjd_to_tu(arc.thrust_lines.epoch(k)));
    EXPECT_EQ(rk.iflag, 2);
  }
  rk.run(&TwoBodyDy, x.data(), p.data(), t, mjd_to_tu(arc.state_end.epoch));
  EXPECT_EQ(rk.iflag, 2);
  return file_units(x);
}

TEST(Reintegration, SeveralHundredDaysOfSmoothlyTurningThrustVerify) {
  struct Case {
    int days;
    double magnitude;  // N
    double period;     // days per turn
  } cases[] = {{400, 0.3, 25.0}, {600, 0.5, 40.0}, {800, 0.59, 60.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    std::vector<Line> lines;
    add_burn(lines, E, c.days + 1, 1.0, [&](int k) { return turning(E + k, c.magnitude, c.period); });
    BurningArc arc = make_record(start_state(0, E, 2500.0), lines, E + c.days + 3.0);
    const State7 reference = reference_integration(arc, 1, c.days + 1);
    const auto r = integrate(arc);
    ASSERT_TRUE(r.reached);
    double dr = 0.0, dv = 0.0;
    for (int k = 0; k < 3; ++k) {
      dr += (r.state[k] - reference[k]) * (r.state[k] - reference[k]);
      dv += (r.state[3 + k] - reference[3 + k]) * (r.state[3 + k] - reference[3 + k]);
    }
    RecordProperty("position_difference_km_" + std::to_string(c.days), std::to_string(std::sqrt(dr)));
    RecordProperty("velocity_difference_mps_" + std::to_string(c.days), std::to_string(1000.0 * std::sqrt(dv)));
    set_end(arc, reference);
    expect_passes(arc);
    expect_bits_equal(state_of(r), state_of(integrate(arc, vestra::trajectory::kLiteralDynamics)));
  }
}

// ---- ships and records ----

TEST(CheckBuringArc, VerifiesEveryRecordFromItsOwnStartAndStopsAtTheFirstFailure) {
  // Ship 1: two valid records, the second starting from a state of its own.
  ShipClass ship1;
  ship1.id = 1;
  {
    std::vector<Line> lines;
    add_burn(lines, E + 1.0, 3, 1.0, [](int) { return Thrust{0.2, 0.2, 0.0}; });
    BurningArc arc = make_record(start_state(1, E), lines, E + 5.0);
    set_end(arc, state_of(integrate(arc)));
    ship1.arcs.push_back(arc);
  }
  {
    StateStruct start = start_state(13, E + 10.0, 1700.0);
    start.r[2] += 50000.0;  // not where the first record ended
    BurningArc arc = make_record(start, {}, E + 40.0);
    set_end(arc, state_of(integrate(arc)));
    ship1.arcs.push_back(arc);
  }
  // Ship 2: a record that fails its mass comparison, then one that would fail its thrust lines.
  ShipClass ship2;
  ship2.id = 2;
  {
    BurningArc arc = make_record(start_state(16, E + 2.0), {}, E + 9.0);
    State7 s = state_of(integrate(arc));
    s[6] += 0.5;
    set_end(arc, s);
    ship2.arcs.push_back(arc);
  }
  {
    BurningArc arc = make_record(start_state(18, E + 10.0), {{E + 11.0, kZero}, {E + 12.0, kZero}}, E + 20.0);
    ship2.arcs.push_back(arc);
  }

  const auto ok = vestra::testing::capture([&] { return CheckBuringArc(std::vector<ShipClass>{ship1}); });
  EXPECT_FALSE(ok.exit_status.has_value()) << ok.out;
  EXPECT_TRUE(ok.result);
  EXPECT_EQ(ok.out, "");

  const auto o = vestra::testing::capture([&] { return CheckBuringArc(std::vector<ShipClass>{ship1, ship2}); });
  ASSERT_TRUE(o.exit_status.has_value());
  EXPECT_EQ(*o.exit_status, 1);
  EXPECT_EQ(o.out,
            "Error203. Mass Error on the line 18: The mass error between the integral state from the previous event "
            "and the state shown in the file is 0.5 kg, greater than the constraint 0.001 kg.\n");

  // Without the failing record the thrust lines of the next one are reached.
  ship2.arcs.erase(ship2.arcs.begin());
  const auto next = vestra::testing::capture([&] { return CheckBuringArc(ship2); });
  ASSERT_TRUE(next.exit_status.has_value());
  EXPECT_EQ(*next.exit_status, 0);
  EXPECT_EQ(next.out, "ErrorA03. File Format Error on the line 20: Missing the first line of the burning arc.\n");
}

TEST(CheckBuringArc, IntegrateArcGivesTheStateTheVerificationCompares) {
  std::vector<Line> lines;
  add_burn(lines, E + 0.5, 6, 0.25, [](int k) { return turning(E + k, 0.4, 30.0); });
  BurningArc arc = make_record(start_state(2, E), lines, E + 9.0);
  double out[7];
  ASSERT_TRUE(vestra::trajectory::integrate_arc(arc, out));
  const State7 s{out[0], out[1], out[2], out[3], out[4], out[5], out[6]};
  expect_bits_equal(s, state_of(integrate(arc)));
  set_end(arc, s);
  expect_passes(arc);
}

// ---- the values the reports show beside the messages ----

// A burn against the current time or the next event fails by a fraction of a
// second; the finding gives that, and its limit, in days too.
TEST(Reintegration, AnEarlyOrLateBurnIsMeasuredInDaysToo) {
  struct Case {
    const char* name;
    BurningArc arc;
    vestra::msg::Id id;
  };
  const Case cases[] = {
      {"Error003", overlapping_burns(0.06), vestra::msg::Id::Error003},
      {"Error004", burn_past_the_event(0.06, false), vestra::msg::Id::Error004},
  };
  constexpr double kDaysPerTU = vestra::trajectory::kTU / 86400.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = integrate(c.arc);
    ASSERT_TRUE(r.failure.has_value());
    const vestra::Finding& f = *r.failure;
    EXPECT_EQ(f.id, c.id);
    EXPECT_EQ(f.unit, vestra::Unit::kTU);
    EXPECT_EQ(f.measured_days, f.measured * kDaysPerTU);
    EXPECT_EQ(f.limit_days, f.limit * kDaysPerTU);
    // 0.06 s early or late, against 1e-8 TU (about 0.05 s).
    EXPECT_NEAR(f.measured_days, -0.06 / 86400.0, 1e-3 / 86400.0);
    EXPECT_NEAR(f.limit_days, -1e-8 * kDaysPerTU, 1e-20);
  }
}

// Each comparison after an integration keeps the values it compared: the
// integrated position, velocity or mass, and the one written.
TEST(Judge, EachComparisonKeepsTheIntegratedAndTheWrittenValues) {
  const State7 integrated{1e8, -2e7, 3e5, 12.0, -30.0, 0.1, 1234.5};
  const State7 written{1e8 + 1500.0, -2e7, 3e5, 12.0, -30.002, 0.1, 1234.0};
  vestra::Recorder recorder(vestra::Mode::kAll, true);
  vestra::trajectory::judge_state(integrated.data(), written.data(), 9, recorder);
  struct Expected {
    vestra::msg::Id id;
    bool passed;
    int first;
    int components;
  };
  const Expected expected[] = {{vestra::msg::Id::Error201, false, 0, 3},
                               {vestra::msg::Id::Error202, false, 3, 3},
                               {vestra::msg::Id::Error203, false, 6, 1}};
  ASSERT_EQ(recorder.checks().size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const vestra::Finding& f = recorder.checks()[k];
    SCOPED_TRACE(std::string(f.code()));
    EXPECT_EQ(f.id, expected[k].id);
    EXPECT_EQ(f.passed, expected[k].passed);
    ASSERT_EQ(f.components, expected[k].components);
    for (int c = 0; c < f.components; ++c) {
      EXPECT_EQ(f.integrated[c], integrated[static_cast<std::size_t>(expected[k].first + c)]);
      EXPECT_EQ(f.written[c], written[static_cast<std::size_t>(expected[k].first + c)]);
    }
  }
}

}  // namespace
