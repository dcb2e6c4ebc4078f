// Flybys: two lines at the planet, in time, position and (except at the Earth)
// mass together; the excess speed kept and the turn within the planet's limit.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "checks/event_states.hpp"
#include "checks/flyby.hpp"
#include "legacy/check_entry_points.hpp"
#include "model/records.hpp"
#include "support/support.hpp"

namespace {

using namespace vestra::testing::events;
using vestra::testing::capture;

// said() puts the line number straight after this text with no space, so a message reads "line22:
// The mass".
const std::string kHead = "Data Error of the event of flyby on the line";
const std::string k601 = "Error601. " + kHead, k602 = "Error602. " + kHead, k603 = "Error603. " + kHead,
                  k604 = "Error604. " + kHead, k605 = "Error605. " + kHead, k607 = "Error607. " + kHead;
const std::string kTime = ": The time of two adjacent lines is different (exceeding the allowable error).";
const std::string kPosition = ": The position of two adjacent lines is different (exceeding the allowable error).";
const std::string kMass = ": The mass of two adjacent lines is different (exceeding the allowable error).";
const std::string kPlanet = ": The position error with the flyby planet exceeds the allowable range.";
const std::string kTurn = ": The direction change angle of the flyby exceeded the maximum value.";
const std::string kSpeeds =
    ": The magnitudes of the hyperbolic excess velocity before and after the flyby are different.";

constexpr double kEpoch = 66000.25;  // MJD
constexpr int kLine1 = 20;           // printed as 21
constexpr int kLine2 = 21;           // printed as 22
constexpr double kPi = 3.141592653589793;

// An empty expected text means the check passes. A failing flyby check prints its message and
// returns false but does not end the run, hence no exit status in either case.
void expect_outcome(const std::function<bool()>& check, const std::string& expected) {
  const auto o = capture(check);
  EXPECT_FALSE(o.exit_status.has_value());
  EXPECT_EQ(o.out, expected);
  EXPECT_EQ(o.result, expected.empty());
}

class FlybyChecks : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite; the planet states that the tests build come from
  // the ephemeris.
  static void SetUpTestSuite() { load_test_catalogue(); }

  // Both lines at the planet; the excess velocity (3, 1, 0) km/s turned by `turn`
  // rad about z, its magnitude kept.
  static FlybyClass flyby(int body, double turn = 0.3) {
    FlybyClass f;
    f.body_id = body;
    f.state_1 = at_body(body, kEpoch, 1500.0, kLine1);
    // Copied before the excess velocities are added, so epoch, position and mass agree to the last
    // bit and each velocity is the planet's plus its own excess. The copy also takes the line
    // index, which is why it is set again.
    f.state_2 = f.state_1;
    f.state_2.line = kLine2;
    const double in[2] = {3.0, 1.0};
    // A plane rotation, so the speed stays sqrt(10), about 3.16 km/s. With the default 0.3 rad,
    // (3, 1) becomes about (2.57, 1.84), far inside the maximum turn at this speed: about 1.98 rad
    // at Venus, 2.06 at the Earth and 1.13 at Mars.
    const double out[2] = {in[0] * std::cos(turn) - in[1] * std::sin(turn),
                           in[0] * std::sin(turn) + in[1] * std::cos(turn)};
    for (int k = 0; k < 2; ++k) {
      f.state_1.v[k] += in[k];
      f.state_2.v[k] += out[k];
    }
    return f;
  }
};

// What edit starts from depends on the test: a valid flyby() in the composite and planet-position
// tests, a default FlybyClass in the two-line and slow-speed tests.
struct Case {
  const char* name;
  int body;
  std::function<void(FlybyClass&)> edit;
  std::string expected;
};

// Fixes the order of the tests: time, position, mass, distance from the planet, speeds, turn.
// Error607 therefore comes before Error605. The first three name the second line, the distance
// names the line that is off, and speeds and turn name the first line.
TEST_F(FlybyChecks, CompositeReportsTheFirstFailingTestOnItsLine) {
  const std::vector<Case> cases = {
      {"Venus", -2, [](FlybyClass&) {}, ""},
      {"Earth", -3, [](FlybyClass&) {}, ""},
      {"Mars", -4, [](FlybyClass&) {}, ""},
      {"mass unloaded at the Earth", -3, [](FlybyClass& f) { f.state_2.mass -= 100.0; }, ""},
      {"mass change at Venus", -2, [](FlybyClass& f) { f.state_2.mass -= 0.01; }, said(k603, 22, kMass)},
      {"mass change at Mars", -4, [](FlybyClass& f) { f.state_2.mass += 0.01; }, said(k603, 22, kMass)},
      {"time before position and mass", -2,
       [](FlybyClass& f) {
         // All three differences are beyond their limits; only the time may be reported.
         f.state_2.epoch += 1.0;
         f.state_2.r[0] += 5000.0;
         f.state_2.mass += 1.0;
       },
       said(k601, 22, kTime)},
      {"position before mass", -4,
       [](FlybyClass& f) {
         f.state_2.r[1] -= 1500.0;
         f.state_2.mass += 1.0;
       },
       said(k602, 22, kPosition)},
      {"both lines off the planet: the first is named", -2,
       [](FlybyClass& f) {
         // Both lines move together, so they still agree with each other and only the comparison
         // with the planet can fail.
         f.state_1.r[2] += 1500.0;
         f.state_2.r[2] += 1500.0;
       },
       said(k604, 21, kPlanet)},
      {"only the second line off the planet", -3,
       [](FlybyClass& f) {
         // The lines are 800 km apart, inside the 1000 km allowed between them, and the first is
         // 600 km from the planet. Only the second, at 1400 km, is too far.
         f.state_1.r[0] += 600.0;
         f.state_2.r[0] += 1400.0;
       },
       said(k604, 22, kPlanet)},
      {"speeds differ", -2,
       [](FlybyClass& f) {
         // The outgoing velocity is first made equal to the incoming one, so there is almost no
         // turn. The extra 0.01 then gives excess speeds of about 3.172 and 3.162 km/s, a
         // difference well over 0.001.
         for (int k = 0; k < 3; ++k) f.state_2.v[k] = f.state_1.v[k];
         f.state_2.v[0] += 0.01;
       },
       said(k607, 21, kSpeeds)},
      {"turn too large", -2, [](FlybyClass& f) { f = flyby(-2, 2.5); }, said(k605, 21, kTurn)},
      {"speeds tested before the turn", -4,
       [](FlybyClass& f) {
         // A turn of 2.5 rad is above the 1.13 or so that Mars allows, and the added z component
         // changes the speed by about 0.04 km/s. Both tests would fail, and the speeds must be the
         // one reported.
         f = flyby(-4, 2.5);
         f.state_2.v[2] += 0.5;
       },
       said(k607, 21, kSpeeds)},
      {"positions before speeds", -2,
       [](FlybyClass& f) {
         f.state_1.r[0] += 2000.0;
         f.state_2.r[0] += 2000.0;
         f.state_2.v[2] += 0.5;
       },
       said(k604, 21, kPlanet)},
      {"NaN epoch", -2, [](FlybyClass& f) { f.state_2.epoch = kNaN; }, said(k601, 22, kTime)},
      {"NaN position", -2, [](FlybyClass& f) { f.state_1.r[1] = kNaN; }, said(k602, 22, kPosition)},
      {"NaN mass", -4, [](FlybyClass& f) { f.state_1.mass = kNaN; }, said(k603, 22, kMass)},
      {"NaN incoming velocity", -2, [](FlybyClass& f) { f.state_1.v[0] = kNaN; }, said(k607, 21, kSpeeds)},
      {"NaN outgoing velocity", -3, [](FlybyClass& f) { f.state_2.v[2] = kNaN; }, said(k607, 21, kSpeeds)},
      {"infinite velocities on both lines", -2,
       [](FlybyClass& f) {
         // The difference of two infinite speeds is NaN, and NaN is not greater than any limit. A
         // test that asked only whether the limit is exceeded would let this through.
         f.state_1.v[0] = kInf;
         f.state_2.v[0] = kInf;
       },
       said(k607, 21, kSpeeds)},
      {"planet the ephemeris cannot serve", -2, [](FlybyClass& f) { f.body_id = -1; }, said(k604, 21, kPlanet)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so no edit carries over. The edit comes after the states are made:
    // the case with body -1 still has lines at Venus, and only the lookup inside the check
    // changes.
    FlybyClass f = flyby(c.body);
    c.edit(f);
    expect_outcome([&] { return check_flybyevent(f); }, c.expected);
  }
}

// Starts from lines with zero values, so a difference is exactly the number an edit writes. At an
// epoch of 66000.25 neighbouring doubles are about 1.5e-11 apart, and a difference of exactly 1e-8
// could not be set.
TEST_F(FlybyChecks, TwoLinesPassAtTheirLimitsAndFailJustBeyond) {
  const std::vector<Case> cases = {
      {"Venus at every limit", -2,
       [](FlybyClass& f) {
         // The limits themselves are allowed: 1e-8 day (0.864 ms), 1000 km and 0.001 kg all pass
         // together, and the sign of a difference does not matter.
         f.state_2.epoch = 1e-8;
         f.state_2.r[1] = -1000.0;
         f.state_2.mass = 0.001;
       },
       ""},
      {"Earth: any mass change", -3, [](FlybyClass& f) { f.state_2.mass = 1e6; }, ""},
      {"velocities differ by any amount", -4, [](FlybyClass& f) { f.state_1.v[0] = 1e6; }, ""},
      {"epoch beyond", -3, [](FlybyClass& f) { f.state_2.epoch = above(1e-8); }, said(k601, 22, kTime)},
      {"position beyond", -3, [](FlybyClass& f) { f.state_1.r[0] = above(1000.0); }, said(k602, 22, kPosition)},
      {"mass beyond at Mars", -4, [](FlybyClass& f) { f.state_2.mass = above(0.001); }, said(k603, 22, kMass)},
      {"mass beyond at Venus", -2, [](FlybyClass& f) { f.state_1.mass = above(0.001); }, said(k603, 22, kMass)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlybyClass f;
    f.body_id = c.body;
    f.state_1.line = kLine1;
    f.state_2.line = kLine2;
    c.edit(f);
    expect_outcome([&] { return check_2lines_trm(f); }, c.expected);
  }
}

TEST_F(FlybyChecks, PlanetPositionLimit) {
  const std::vector<Case> cases = {
      {"first line 1000 km off", -2,
       [](FlybyClass& f) {
         // The largest component has the coarsest spacing of doubles, and 1000 is a whole multiple
         // of it, so adding 1000 loses nothing. On a small component the sum could round and miss
         // the limit.
         const int k = largest(f.state_1.r);
         f.state_1.r[k] = exact_offset(f.state_1.r[k], 1000.0);
       },
       ""},
      {"first line beyond", -2,
       [](FlybyClass& f) {
         const int k = largest(f.state_1.r);
         // One double further up, so the distance is over 1000 km by a single rounding step.
         f.state_1.r[k] = above(exact_offset(f.state_1.r[k], 1000.0));
       },
       said(k604, 21, kPlanet)},
      {"second line 1000 km off", -4,
       [](FlybyClass& f) {
         const int k = largest(f.state_2.r);
         f.state_2.r[k] = exact_offset(f.state_2.r[k], -1000.0);
       },
       ""},
      {"second line beyond", -4,
       [](FlybyClass& f) {
         const int k = largest(f.state_2.r);
         // The offset is negative, so the step beyond the limit goes down; above() would bring the
         // line back inside.
         f.state_2.r[k] = below(exact_offset(f.state_2.r[k], -1000.0));
       },
       said(k604, 22, kPlanet)},
      {"velocities are not compared with the planet", -3,
       [](FlybyClass& f) {
         // A change of 50 km/s goes unnoticed because this check reads positions only.
         f.state_1.v[0] += 50.0;
         f.state_2.v[1] -= 50.0;
       },
       ""},
      {"each line at its own epoch", -3, [](FlybyClass& f) { f.state_2 = at_body(-3, kEpoch + 3.0, 1.0, kLine2); },
       ""},
      {"NaN position of the second line", -2, [](FlybyClass& f) { f.state_2.r[2] = kNaN; }, said(k604, 22, kPlanet)},
      {"NaN epoch of the first line", -4, [](FlybyClass& f) { f.state_1.epoch = kNaN; }, said(k604, 21, kPlanet)},
  };
  // The case with the second line three days later passes only if each line is compared with the
  // planet at that line's epoch: the Earth covers millions of kilometres in that time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlybyClass f = flyby(c.body);
    c.edit(f);
    expect_outcome([&] { return check_r_ifequal2Star(f); }, c.expected);
  }
}

// Planet velocity at the first line's epoch, and the component of largest size.
struct PlanetFrame {
  double vp[3];
  int k;  // largest |vp| component
  // Doubles are finest here, so a small velocity added to this component loses the least to
  // rounding.
  int j;  // smallest |vp| component
};

PlanetFrame frame(int body) {
  double rv[6];
  body_rv(body, kEpoch, rv);
  // The ephemeris state holds the position in the first three places and the velocity in the last
  // three. j starts at 0 and the loop below moves it to the smallest component; on a tie the lower
  // index stays.
  PlanetFrame p{{rv[3], rv[4], rv[5]}, largest(rv + 3), 0};
  for (int i = 1; i < 3; ++i) {
    if (std::fabs(p.vp[i]) < std::fabs(p.vp[p.j])) p.j = i;
  }
  return p;
}

TEST_F(FlybyChecks, SpeedMismatchPassesAtTheLimitAndFailsBeyond) {
  for (int body : {-2, -3, -4}) {
    SCOPED_TRACE(body);
    const PlanetFrame p = frame(body);
    FlybyClass f = flyby(body);
    // Clears the excess velocity that flyby() gave, so both lines move with the planet. With one
    // component changed afterwards, each excess speed is just the size of a single difference.
    for (int i = 0; i < 3; ++i) f.state_1.v[i] = f.state_2.v[i] = p.vp[i];
    f.state_1.v[p.k] = p.vp[p.k] + 3.0;  // incoming 3 km/s along the planet's largest velocity component
    // Outgoing parallel, faster by the largest difference within 0.001 km/s (all differences exact here).
    f.state_2.v[p.k] = largest_within(f.state_1.v[p.k], 0.001);
    expect_outcome([&] { return check_flyby(f); }, "");
    // One double faster is past the limit by the definition of largest_within, so the pair of
    // checks pins the limit to neighbouring values.
    f.state_2.v[p.k] = above(f.state_2.v[p.k]);
    expect_outcome([&] { return check_flyby(f); }, said(k607, 21, kSpeeds));
  }
}

TEST_F(FlybyChecks, TurnOfExactlyTheMaximumPassesAndAnyLargerFails) {
  for (int body : {-2, -3, -4}) {
    SCOPED_TRACE(body);
    const PlanetFrame p = frame(body);
    // A speed whose maximum turn is about 1.3 rad: there the arc cosine reaches every double of the
    // angle (its argument's spacing is finer), so a turn of exactly the maximum can be written.
    const double mu = body == -4 ? 42828.375214 : body == -3 ? 398600.435436 : 324858.592;
    const double r_min = body == -4 ? 3689.0 : body == -3 ? 6678.0 : 6351.0;
    // The maximum turn 2 * asin(mu / (v^2 * r_min + mu)) solved for v with a turn of 1.3 rad. For
    // the Earth this gives about 6.24 km/s.
    const double speed = std::sqrt(mu * (1.0 / std::sin(0.65) - 1.0) / r_min);  // km/s
    FlybyClass f = flyby(body);
    for (int i = 0; i < 3; ++i) f.state_1.v[i] = f.state_2.v[i] = p.vp[i];
    f.state_1.v[p.k] = p.vp[p.k] + speed;
    // Taken back from the stored line velocity instead of using speed directly, so that it carries
    // the same rounding as the velocity handed to check_flyby.
    const double vin[3] = {f.state_1.v[0] - p.vp[0], f.state_1.v[1] - p.vp[1], f.state_1.v[2] - p.vp[2]};

    double angle = 0.0, max_angle = 0.0;
    // The incoming vector stands in for both arguments because only max_angle is wanted here.
    ASSERT_TRUE(get_angle_2vinfs(body, vin, vin, angle, max_angle));
    // Outgoing candidates around the direction turned by the maximum angle.
    const double guess_k = p.vp[p.k] + speed * std::cos(max_angle);
    // The turn lies in the plane of components k and j; the third stays at the planet's velocity,
    // so its relative part is zero.
    const double guess_j = p.vp[p.j] + speed * std::sin(max_angle);
    bool found_equal = false, found_above = false;
    double best_above = kInf;
    FlybyClass equal = f, larger = f;
    double sk = guess_k;
    // Steps 40 doubles down and then tries 81 values, so the guess sits in the middle. The inner
    // loop does the same with 400 and 801 on the finer component, which makes 64881 candidates for
    // each planet.
    for (int a = 0; a < 40; ++a) sk = below(sk);
    for (int a = 0; a < 81; ++a, sk = above(sk)) {
      double sj = guess_j;
      for (int b = 0; b < 400; ++b) sj = below(sj);
      for (int b = 0; b < 801; ++b, sj = above(sj)) {
        FlybyClass g = f;
        g.state_2.v[p.k] = sk;
        g.state_2.v[p.j] = sj;
        const double vout[3] = {g.state_2.v[0] - p.vp[0], g.state_2.v[1] - p.vp[1], g.state_2.v[2] - p.vp[2]};
        double ang = 0.0, mx = 0.0;
        ASSERT_TRUE(get_angle_2vinfs(body, vin, vout, ang, mx));
        ASSERT_EQ(mx, max_angle);  // only the incoming speed enters
        // Exact equality is meant: this candidate shows that the maximum itself is allowed. If
        // several match, the last one is kept.
        if (ang == max_angle) {
          found_equal = true;
          equal = g;
        } else if (ang > max_angle && ang < best_above) {
          found_above = true;
          // Keeps the smallest angle above the maximum, so the failing case is the closest one the
          // search finds.
          best_above = ang;
          larger = g;
        }
      }
    }
    // Without a hit, equal and larger would still be copies of f, whose outgoing line has no
    // excess speed, and the checks below would say nothing about the turn.
    ASSERT_TRUE(found_equal);
    ASSERT_TRUE(found_above);
    // The candidates differ from the guess by a few hundred doubles at most, so their speeds agree
    // far within 0.001 km/s and the turn alone decides.
    expect_outcome([&] { return check_flyby(equal); }, "");
    expect_outcome([&] { return check_flyby(larger); }, said(k605, 21, kTurn));
  }
}

TEST_F(FlybyChecks, SlowExcessSpeedsSkipTheTurnButNotTheSpeedTest) {
  const std::vector<Case> cases = {
      {"reversed, both slower than 0.001 km/s", -3,
       [](FlybyClass& f) {
         f.state_1.v[0] = f.state_2.v[0] = 0.0;
         f.state_1.v[0] = 0.0005;
         f.state_2.v[0] = -0.0005;
       },
       ""},
      {"reversed, only the outgoing one slow", -2,
       [](FlybyClass& f) {
         // The speeds 0.0015 and 0.0009 differ by 0.0006, which is allowed, and one slow vector is
         // enough to skip the turn.
         f.state_1.v[0] = 0.0015;
         f.state_2.v[0] = -0.0009;
       },
       ""},
      {"reversed just above 0.001 km/s each: the turn is tested", -2,
       [](FlybyClass& f) {
         // At 0.0011 km/s Venus allows about 4.4e-4 rad less than a half turn, so a full reversal
         // is just too much. This shows that the turn really is tested here.
         f.state_1.v[0] = 0.0011;
         f.state_2.v[0] = -0.0011;
       },
       said(k605, 21, kTurn)},
      {"slow in, fast out", -4,
       [](FlybyClass& f) {
         // The slow incoming speed skips the turn, yet the speeds differ by 0.4995 km/s and that
         // must still be reported.
         f.state_1.v[0] = 0.0005;
         f.state_2.v[0] = 0.5;
       },
       said(k607, 21, kSpeeds)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlybyClass f = flyby(c.body);
    const PlanetFrame p = frame(c.body);
    // Relative velocities given in the x component only; the planet's velocity is added back exactly
    // through small offsets on a zero base.
    FlybyClass rel;
    // The edit writes to this empty flyby, and only the x velocities of its two lines are read
    // from it below.
    rel.body_id = c.body;
    c.edit(rel);
    for (int i = 0; i < 3; ++i) {
      f.state_1.v[i] = p.vp[i];
      f.state_2.v[i] = p.vp[i];
    }
    // Placed on the planet's smallest velocity component, where rounding is tiny beside the 0.0001
    // km/s by which the nearest cases clear the threshold.
    f.state_1.v[p.j] = p.vp[p.j] + rel.state_1.v[0];
    f.state_2.v[p.j] = p.vp[p.j] + rel.state_2.v[0];
    expect_outcome([&] { return check_flyby(f); }, c.expected);
  }
}

TEST_F(FlybyChecks, OutgoingSpeedIsTakenAgainstThePlanetAtTheFirstLinesEpoch) {
  FlybyClass f = flyby(-2);
  // Saved because the next statement replaces the whole second line, velocity included.
  const double velocities[3] = {f.state_2.v[0], f.state_2.v[1], f.state_2.v[2]};
  // In ten days Venus moves about 16 degrees along its orbit, which changes its velocity by
  // several km/s. Measured against the planet at the second line's epoch, the outgoing speed would
  // no longer match.
  f.state_2 = at_body(-2, kEpoch + 10.0, 1500.0, kLine2);
  for (int k = 0; k < 3; ++k) f.state_2.v[k] = velocities[k];
  expect_outcome([&] { return check_flyby(f); }, "");
}

TEST(FlybyTurn, MaximumTurnAngleOfEachPlanet) {
  struct Planet {
    int body;
    double mu;     // km^3/s^2
    double r_min;  // km
  };
  // Bodies 0 and 5 expect the same constants as -2, so a number other than -3 or -4 falls back to
  // those values.
  const Planet planets[] = {{-4, 42828.375214, 3689.0}, {-3, 398600.435436, 6678.0}, {-2, 324858.592, 6351.0},
                            {0, 324858.592, 6351.0},    {5, 324858.592, 6351.0}};
  for (const Planet& p : planets) {
    for (double speed : {0.5, 1.0, 3.0, 6.0}) {
      SCOPED_TRACE(std::to_string(p.body) + " at " + std::to_string(speed));
      const double in[3] = {0.0, speed, 0.0};
      const double out[3] = {speed, 0.0, 0.0};
      double angle = -1.0, max_angle = -1.0;
      ASSERT_TRUE(get_angle_2vinfs(p.body, in, out, angle, max_angle));
      EXPECT_EQ(angle, kPi / 2.0);
      // Compared bit for bit, so the order of operations matters: the square of the speed first,
      // then times r_min, then plus mu.
      EXPECT_EQ(max_angle, 2.0 * std::asin(p.mu / ((speed * speed) * p.r_min + p.mu)));
    }
  }
  // The Earth at 1 km/s turns up to about 2.78 rad, at 6 km/s about 1.35 rad.
  double angle = 0.0, max_angle = 0.0;
  const double one[3] = {1.0, 0.0, 0.0}, six[3] = {0.0, 0.0, 6.0};
  ASSERT_TRUE(get_angle_2vinfs(-3, one, one, angle, max_angle));
  EXPECT_NEAR(max_angle, 2.78, 0.005);
  // The incoming speed is 6 km/s and the outgoing 1 km/s: the function does not require equal
  // speeds, and the smaller maximum follows the incoming one.
  ASSERT_TRUE(get_angle_2vinfs(-3, six, one, angle, max_angle));
  EXPECT_NEAR(max_angle, 1.35, 0.005);
  EXPECT_EQ(angle, kPi / 2.0);
  // Only the incoming speed enters the maximum.
  double angle2 = 0.0, max2 = 0.0;
  ASSERT_TRUE(get_angle_2vinfs(-3, one, six, angle2, max2));
  EXPECT_NEAR(max2, 2.78, 0.005);
}

TEST(FlybyTurn, ReversedAndParallelVectors) {
  const double in[3] = {0.3, -0.7, 2.1};
  const double back[3] = {-0.3, 0.7, -2.1};
  double angle = 0.0, max_angle = 0.0;
  ASSERT_TRUE(get_angle_2vinfs(-2, in, back, angle, max_angle));
  // Near a cosine of -1 the arc cosine magnifies errors: one of 1e-16 already moves the angle by
  // about 1.5e-8, hence the loose tolerance.
  EXPECT_NEAR(angle, kPi, 1e-7);
  // Rounding may put the cosine of equal vectors above 1: the angle is then 0, not NaN.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-9.0, 9.0);
  int above_one = 0;
  for (int n = 0; n < 20000; ++n) {
    const double v[3] = {u(rng), u(rng), u(rng)};
    const double n2 = std::sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]);
    // Works out the cosine of v with itself as dot product over product of lengths, to find the
    // draws where rounding lifts it above 1.
    const bool past_one = (((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]) / (n2 * n2)) > 1.0;
    ASSERT_TRUE(get_angle_2vinfs(-3, v, v, angle, max_angle));
    ASSERT_FALSE(std::isnan(angle));
    ASSERT_LT(angle, 1e-7);
    if (past_one) {
      ++above_one;
      ASSERT_EQ(angle, 0.0);
    }
  }
  EXPECT_GT(above_one, 0);  // the clamp was exercised
}

TEST(FlybyTurn, SlowVectorsWriteNothingAndNaNIsNotSlow) {
  // The threshold is strict: the next double below 0.001 counts as slow, while exactly 0.001, used
  // further down, does not.
  const double slow[3] = {below(0.001), 0.0, 0.0};
  const double at_limit[3] = {0.0, 0.0, 0.001};
  const double fast[3] = {2.0, 0.0, 0.0};
  const double nan3[3] = {kNaN, 0.0, 0.0};
  // Marker values that must survive both refused calls, whichever of the two vectors is the slow
  // one.
  double angle = 123.0, max_angle = 456.0;
  EXPECT_FALSE(get_angle_2vinfs(-3, slow, fast, angle, max_angle));
  EXPECT_FALSE(get_angle_2vinfs(-3, fast, slow, angle, max_angle));
  EXPECT_EQ(angle, 123.0);
  EXPECT_EQ(max_angle, 456.0);
  EXPECT_TRUE(get_angle_2vinfs(-3, at_limit, fast, angle, max_angle));
  EXPECT_EQ(angle, kPi / 2.0);
  // NaN is not less than 0.001, so the vector is not taken as slow and the NaN reaches the angle
  // instead of silently skipping the turn.
  EXPECT_TRUE(get_angle_2vinfs(-3, nan3, fast, angle, max_angle));
  EXPECT_TRUE(std::isnan(angle));
  EXPECT_TRUE(get_angle_2vinfs(-3, fast, nan3, angle, max_angle));
  EXPECT_TRUE(std::isnan(angle));
}

}  // namespace
