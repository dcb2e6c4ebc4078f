// Rendezvous: two lines at the asteroid, in time, position and velocity
// together, both on the asteroid and moving with it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "astro/asteroid_table.hpp"
#include "checks/event_states.hpp"
#include "legacy/asteroid_table.hpp"
#include "legacy/check_entry_points.hpp"
#include "model/records.hpp"
#include "support/support.hpp"

namespace {

using namespace vestra::testing::events;
using vestra::testing::capture;

const std::string kHead = "Data Error of the event of rendezvous on the line";
const std::string k701 = "Error701. " + kHead, k702 = "Error702. " + kHead, k703 = "Error703. " + kHead,
                  k704 = "Error704. " + kHead, k705 = "Error705. " + kHead;
const std::string kTime = ": The time of two adjacent lines is different (exceeding the allowable error).";
const std::string kPosition = ": The position of two adjacent lines is different (exceeding the allowable error).";
const std::string kVelocity = ": The velocity of two adjacent lines is different (exceeding the allowable error).";
const std::string kAstPosition = ": The position error with the asteroid exceeds the allowable range.";
const std::string kAstVelocity = ": The velocity error with the asteroid exceeds the allowable range.";

constexpr double kEpoch = 67000.75;  // MJD
constexpr int kLine1 = 30;           // printed as 31
constexpr int kLine2 = 31;           // printed as 32

// An empty expected text means that the check passes: it prints nothing and returns true.
// Otherwise it must print exactly that text and return false, and in both cases it must return
// rather than exit the process.
void expect_outcome(const std::function<bool()>& check, const std::string& expected) {
  const auto o = capture(check);
  EXPECT_FALSE(o.exit_status.has_value());
  EXPECT_EQ(o.out, expected);
  EXPECT_EQ(o.result, expected.empty());
}

// The edit is applied to a fresh visit, so a case describes only its departure from the starting
// state, and an empty expected text marks a visit that must pass.
struct Case {
  const char* name;
  std::function<void(VisitClass&)> edit;
  std::string expected;
};

class VisitChecks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_test_catalogue(); }

  // Both lines at the asteroid; a miner of 40 kg left.
  static VisitClass visit(int asteroid = kAsteroid) {
    VisitClass v;
    v.body_id = asteroid;
    v.state_1 = at_body(asteroid, kEpoch, 1200.0, kLine1);
    // The copy comes before the line and mass are set, so the two lines differ in nothing else.
    // Time, position and velocity agree exactly, and the mass drops by the miner's 40 kg, from
    // 1200 to 1160.
    v.state_2 = v.state_1;
    v.state_2.line = kLine2;
    v.state_2.mass = 1160.0;
    v.dm = -40.0;
    return v;
  }
};

TEST_F(VisitChecks, CompositeReportsTheFirstFailingTestOnItsLine) {
  const std::vector<Case> cases = {
      {"miner left", [](VisitClass&) {}, ""},
      {"resources taken on: masses are not compared", [](VisitClass& v) { v.state_2.mass = 5000.0; }, ""},
      {"time before position and velocity",
       [](VisitClass& v) {
         // Time, position and velocity are all beyond their limits here, yet only the time error
         // may be printed: the check stops at its first failure.
         v.state_2.epoch += 0.5;
         v.state_2.r[1] += 3000.0;
         v.state_2.v[1] += 1.0;
       },
       said(k701, 32, kTime)},
      {"position before velocity",
       [](VisitClass& v) {
         v.state_2.r[2] += 3000.0;
         v.state_2.v[1] += 1.0;
       },
       said(k702, 32, kPosition)},
      {"velocity", [](VisitClass& v) { v.state_2.v[0] += 0.01; }, said(k703, 32, kVelocity)},
      {"both lines off the asteroid: the first is named",
       [](VisitClass& v) {
         v.state_1.r[0] += 1500.0;
         v.state_2.r[0] += 1500.0;
       },
       said(k704, 31, kAstPosition)},
      {"only the second line off the asteroid",
       [](VisitClass& v) {
         // The first line's 600 km is within the 1000 km limit, and so is the 800 km between the
         // lines; only the second line's 1400 km is too far.
         v.state_1.r[0] += 600.0;
         v.state_2.r[0] += 1400.0;
       },
       said(k704, 32, kAstPosition)},
      {"positions before velocities",
       [](VisitClass& v) {
         v.state_1.r[1] += 1500.0;
         v.state_2.r[1] += 1500.0;
         v.state_1.v[1] += 0.5;
         v.state_2.v[1] += 0.5;
       },
       said(k704, 31, kAstPosition)},
      {"both lines not moving with the asteroid: the first is named",
       [](VisitClass& v) {
         // The velocities differ by 0.0004 km/s, which the pair comparison accepts, while each is
         // more than 0.001 km/s from the asteroid's.
         v.state_1.v[2] += 0.0012;
         v.state_2.v[2] += 0.0016;
       },
       said(k705, 31, kAstVelocity)},
      {"only the second line's velocity off",
       [](VisitClass& v) {
         // Here 0.0006 is allowed, the difference of 0.0008 between the lines is allowed, and
         // 0.0014 on the second line is not.
         v.state_1.v[2] += 0.0006;
         v.state_2.v[2] += 0.0014;
       },
       said(k705, 32, kAstVelocity)},
      {"NaN epoch", [](VisitClass& v) { v.state_1.epoch = kNaN; }, said(k701, 32, kTime)},
      {"NaN position", [](VisitClass& v) { v.state_2.r[2] = kNaN; }, said(k702, 32, kPosition)},
      {"NaN velocity", [](VisitClass& v) { v.state_1.v[0] = kNaN; }, said(k703, 32, kVelocity)},
      {"NaN mass is no matter here", [](VisitClass& v) { v.state_2.mass = kNaN; }, ""},
      {"asteroid the ephemeris cannot serve", [](VisitClass& v) { v.body_id = 60001; },
       said(k704, 31, kAstPosition)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VisitClass v = visit();
    c.edit(v);
    expect_outcome([&] { return check_visitevent(v); }, c.expected);
  }
}

TEST_F(VisitChecks, TwoLinesPassAtTheirLimitsAndFailJustBeyond) {
  const std::vector<Case> cases = {
      {"all three at the limit",
       [](VisitClass& v) {
         // Starting from zero lets 1e-8 be the exact difference. Near epoch 67000 neighbouring
         // doubles are about 1.5e-11 apart, so adding 1e-8 there would round and miss the limit.
         // The limits themselves are accepted.
         v.state_2.epoch = -1e-8;
         v.state_2.r[2] = 1000.0;
         v.state_1.v[1] = 0.001;
         v.state_2.mass = 40.0;
       },
       ""},
      {"epoch beyond", [](VisitClass& v) { v.state_2.epoch = above(1e-8); }, said(k701, 32, kTime)},
      {"position beyond", [](VisitClass& v) { v.state_1.r[0] = below(-1000.0); }, said(k702, 32, kPosition)},
      {"velocity beyond", [](VisitClass& v) { v.state_2.v[2] = above(0.001); }, said(k703, 32, kVelocity)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No asteroid is set, since check_2lines_trv compares the two lines only with each other.
    VisitClass v;
    v.state_1.line = kLine1;
    v.state_2.line = kLine2;
    c.edit(v);
    expect_outcome([&] { return check_2lines_trv(v); }, c.expected);
  }
}

TEST_F(VisitChecks, AsteroidPositionAndVelocityPassAtTheirLimitsAndFailJustBeyond) {
  // The flat asteroid has z and vz exactly 0, so 0.001 km/s along z is an exact velocity error.
  {
    const VisitClass v = visit(kFlatAsteroid);
    // These assertions guard the cases below, which assign z and vz directly and count on the
    // assigned value being the whole error.
    ASSERT_EQ(v.state_1.r[2], 0.0);
    ASSERT_EQ(v.state_1.v[2], 0.0);
  }
  const std::vector<Case> cases = {
      {"first line 1000 km off",
       [](VisitClass& v) {
         // This asteroid's x and y are not zero, so the 1000 km shift needs a component where it
         // can be made exactly; a rounded one could fall on the wrong side of the limit.
         const int k = largest(v.state_1.r);
         v.state_1.r[k] = exact_offset(v.state_1.r[k], -1000.0);
       },
       ""},
      {"first line beyond",
       [](VisitClass& v) {
         const int k = largest(v.state_1.r);
         // The shift is negative, so the next lower value is farther from the asteroid and just
         // past the limit.
         v.state_1.r[k] = below(exact_offset(v.state_1.r[k], -1000.0));
       },
       said(k704, 31, kAstPosition)},
      {"second line 1000 km off", [](VisitClass& v) { v.state_2.r[2] = 1000.0; }, ""},
      {"second line beyond", [](VisitClass& v) { v.state_2.r[2] = above(1000.0); }, said(k704, 32, kAstPosition)},
      {"both lines 0.001 km/s off",
       [](VisitClass& v) {
         // The lines are 0.002 km/s apart, more than two lines may differ, but this check measures
         // each against the asteroid alone and so passes.
         v.state_1.v[2] = 0.001;
         v.state_2.v[2] = -0.001;
       },
       ""},
      {"first line's velocity beyond", [](VisitClass& v) { v.state_1.v[2] = above(0.001); },
       said(k705, 31, kAstVelocity)},
      {"second line's velocity beyond", [](VisitClass& v) { v.state_2.v[2] = below(-0.001); },
       said(k705, 32, kAstVelocity)},
      {"NaN velocity of the second line", [](VisitClass& v) { v.state_2.v[1] = kNaN; },
       said(k705, 32, kAstVelocity)},
      {"NaN position of the second line", [](VisitClass& v) { v.state_2.r[0] = kNaN; },
       said(k704, 32, kAstPosition)},
      {"each line at its own epoch",
       [](VisitClass& v) { v.state_2 = at_body(kFlatAsteroid, kEpoch + 20.0, 1.0, kLine2); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VisitClass v = visit(kFlatAsteroid);
    c.edit(v);
    expect_outcome([&] { return check_rv_ifequal2asteroid(v); }, c.expected);
  }
}

TEST_F(VisitChecks, AsteroidOfAnUnloadedCatalogueFailsOnItsPosition) {
  // The visit is built while the catalogue is still loaded, because its states are taken from the
  // asteroid's ephemeris.
  VisitClass v = visit();
  // The catalogue is a global loaded once for the suite, so this copy has to be put back or later
  // tests would run without asteroids.
  const auto saved = t_eles_asteroids;
  t_eles_asteroids.clear();
  expect_outcome([&] { return check_rv_ifequal2asteroid(v); }, said(k704, 31, kAstPosition));
  t_eles_asteroids = saved;
  // The same visit passes once the catalogue is restored, so the failure above came from the
  // missing elements and not from the lines.
  expect_outcome([&] { return check_rv_ifequal2asteroid(v); }, "");
}

}  // namespace
