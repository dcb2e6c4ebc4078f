// The launch: two lines at the Earth, in time, position and mass together; the
// excess velocity; both lines on the Earth and the first moving with it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "checks/event_states.hpp"
#include "checks/state_errors.hpp"
#include "legacy/check_entry_points.hpp"
#include "model/records.hpp"
#include "support/support.hpp"

namespace {

using namespace vestra::testing::events;
using vestra::testing::capture;

// The line number follows directly, with no space between "line" and the digits.
const std::string kHead = "Data Error of the event of launch on the line";
const std::string k501 = "Error501. " + kHead, k502 = "Error502. " + kHead, k503 = "Error503. " + kHead,
                  k504 = "Error504. " + kHead, k505 = "Error505. " + kHead, k506 = "Error506. " + kHead,
                  k507 = "Error507. " + kHead;
const std::string kTime = ": The time of two adjacent lines is different (exceeding the allowable error).";
const std::string kPosition = ": The position of two adjacent lines is different (exceeding the allowable error).";
const std::string kMass = ": The mass of two adjacent lines is different (exceeding the allowable error).";
const std::string kInitial = ": Initial mass of Mining Ship is greater than the limit value.";
// The text names 6.0 km/s although speeds up to 6.001 pass. The two spaces before "at" are part of
// the expected output, which is compared byte for byte.
const std::string kVinf =
    ": The hyperbolic excess velocity of the ship relative to the Earth should not be larger than 6.0 km/s  at the "
    "moment of launch.";
const std::string kEarthPosition = ": The position error with the Earth exceeds the allowable range.";
const std::string kEarthVelocity = ": The velocity error with the Earth exceeds the allowable range.";

constexpr double kEpoch = 65000.5;  // MJD
constexpr int kLine1 = 10;          // printed as 11
constexpr int kLine2 = 11;          // printed as 12

class LaunchChecks : public ::testing::Test {
 protected:
  // Loads the catalogue once for the suite, before any test asks the ephemeris for the Earth's
  // state.
  static void SetUpTestSuite() { load_test_catalogue(); }

  // Both lines at the Earth's state; the second adds an excess velocity of about 2.55 km/s.
  static LaunchClass valid_launch() {
    LaunchClass l;
    l.body_id = 0;
    l.state_1 = at_body(0, kEpoch, 2000.0, kLine1);
    // The copy makes epoch, position and mass agree to the last bit, so the two lines differ only
    // in velocity until a case edits them. It also copies the line index, which is set again next.
    l.state_2 = l.state_1;
    l.state_2.line = kLine2;
    l.state_2.v[0] += 2.0;
    l.state_2.v[1] -= 1.5;
    l.state_2.v[2] += 0.5;
    return l;
  }

  // Two lines at the origin, at rest, massless: differences from it are exact.
  static LaunchClass zero_launch() {
    // Body and states keep their defaults, which is enough for the checks run on it: they compare
    // the two lines or read the first line's mass, not the Earth's position.
    LaunchClass l;
    l.state_1.line = kLine1;
    l.state_2.line = kLine2;
    return l;
  }
};

// In the composite and Earth tests edit changes a valid_launch(), in the two-line test a
// zero_launch(), so the same assignment can mean an offset in one and an absolute value in the
// other.
struct Case {
  const char* name;
  std::function<void(LaunchClass&)> edit;
  std::string expected;  // empty: the check passes
};

// A failing launch check returns false after its message and lets the run go on, so no exit status
// is expected either way.
void expect_outcome(const std::function<bool()>& check, const std::string& expected) {
  const auto o = capture(check);
  EXPECT_FALSE(o.exit_status.has_value());
  EXPECT_EQ(o.out, expected);
  EXPECT_EQ(o.result, expected.empty());
}

// Fixes the order of the tests: time, position, mass, initial mass, excess speed, both positions
// against the Earth, then the first line's velocity. The first three name the second line; initial
// mass, excess speed and velocity name the first; the Earth position names the line that is off.
TEST_F(LaunchChecks, CompositeReportsTheFirstFailingTestOnItsLine) {
  // In the excess-speed case the added 4.0 makes the excess (6, -1.5, 0.5), about 6.2 km/s and
  // over the limit.
  const std::vector<Case> cases = {
      {"valid", [](LaunchClass&) {}, ""},
      {"time first, though position and mass differ too",
       [](LaunchClass& l) {
         l.state_2.epoch += 1.0;
         l.state_2.r[0] += 5000.0;
         l.state_2.mass += 1.0;
       },
       said(k501, 12, kTime)},
      {"position before mass",
       [](LaunchClass& l) {
         l.state_2.r[1] += 1500.0;
         l.state_2.mass += 1.0;
       },
       said(k502, 12, kPosition)},
      {"mass", [](LaunchClass& l) { l.state_2.mass += 0.01; }, said(k503, 12, kMass)},
      {"initial mass on the first line",
       [](LaunchClass& l) {
         // Both lines get the same mass, so the mass comparison between them passes and only the
         // 3000 kg limit is broken.
         l.state_1.mass = 3000.5;
         l.state_2.mass = 3000.5;
       },
       said(k504, 11, kInitial)},
      {"excess speed on the first line, text still 6.0", [](LaunchClass& l) { l.state_2.v[0] += 4.0; },
       said(k505, 11, kVinf)},
      {"both lines off the Earth: the first is named",
       [](LaunchClass& l) {
         // Moved together, the lines still agree with each other, so the first two-line tests pass
         // and the Earth position is what fails.
         l.state_1.r[2] += 1500.0;
         l.state_2.r[2] += 1500.0;
       },
       said(k506, 11, kEarthPosition)},
      {"only the second line off the Earth",
       [](LaunchClass& l) {
         // The lines are 800 km apart and the first is 600 km from the Earth, both allowed; only
         // the second line's 1400 km is too much.
         l.state_1.r[0] += 600.0;
         l.state_2.r[0] += 1400.0;
       },
       said(k506, 12, kEarthPosition)},
      {"first line not moving with the Earth",
       [](LaunchClass& l) {
         // The same change on both lines leaves the excess velocity as it was, while 0.002 km/s is
         // twice what the first line may differ from the Earth.
         l.state_1.v[1] += 0.002;
         l.state_2.v[1] += 0.002;
       },
       said(k507, 11, kEarthVelocity)},
      {"positions before the first line's velocity",
       [](LaunchClass& l) {
         // The first line is wrong in both position and velocity. The excess speed becomes about
         // 2.87 km/s and still passes, so the Earth tests are reached and the position is reported
         // first.
         l.state_1.v[1] += 0.5;
         l.state_1.r[1] += 1500.0;
         l.state_2.r[1] += 1500.0;
       },
       said(k506, 11, kEarthPosition)},
      // Values that are not numbers fail the check that reads them first.
      {"NaN epoch", [](LaunchClass& l) { l.state_2.epoch = kNaN; }, said(k501, 12, kTime)},
      {"NaN position", [](LaunchClass& l) { l.state_1.r[0] = kNaN; }, said(k502, 12, kPosition)},
      {"NaN mass", [](LaunchClass& l) { l.state_2.mass = kNaN; }, said(k503, 12, kMass)},
      {"NaN velocity", [](LaunchClass& l) { l.state_2.v[2] = kNaN; }, said(k505, 11, kVinf)},
      {"body the ephemeris cannot serve", [](LaunchClass& l) { l.body_id = -1; }, said(k506, 11, kEarthPosition)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new launch for each case, so one edit cannot affect the next.
    LaunchClass l = valid_launch();
    c.edit(l);
    expect_outcome([&] { return check_launchevent(l); }, c.expected);
  }
}

TEST_F(LaunchChecks, TwoLinesPassAtTheirLimitsAndFailJustBeyond) {
  const std::vector<Case> cases = {
      {"all three at the limit",
       [](LaunchClass& l) {
         // Values equal to the limits must pass. Starting from zero makes this possible: at an
         // epoch of 65000.5 doubles are about 7e-12 apart and could not give a difference of
         // exactly 1e-8.
         l.state_2.epoch = 1e-8;
         l.state_2.r[0] = 1000.0;
         l.state_2.mass = 0.001;
       },
       ""},
      {"position at the limit over three components",
       [](LaunchClass& l) {
         l.state_2.r[1] = 600.0;
         l.state_2.r[2] = 400.0;
         l.state_1.r[2] = -400.0;  // (0, 600, 800): 1000 km
       },
       ""},
      {"velocities differ by any amount", [](LaunchClass& l) { l.state_2.v[1] = 1e6; }, ""},
      {"epoch one ulp beyond", [](LaunchClass& l) { l.state_2.epoch = above(1e-8); }, said(k501, 12, kTime)},
      {"epoch beyond, negative difference", [](LaunchClass& l) { l.state_1.epoch = above(1e-8); },
       said(k501, 12, kTime)},
      {"position one ulp beyond", [](LaunchClass& l) { l.state_2.r[2] = above(1000.0); },
       said(k502, 12, kPosition)},
      {"position beyond over three components",
       [](LaunchClass& l) {
         // 600 and 1000 have the same spacing of doubles. One step on the 600 km side lengthens
         // the distance by about 0.6 of a step, which rounds up to the next double above 1000.
         l.state_2.r[1] = above(600.0);
         l.state_2.r[2] = 400.0;
         l.state_1.r[2] = -400.0;
       },
       said(k502, 12, kPosition)},
      {"mass one ulp beyond", [](LaunchClass& l) { l.state_1.mass = above(0.001); }, said(k503, 12, kMass)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchClass l = zero_launch();
    c.edit(l);
    expect_outcome([&] { return check_2lines_trm(l); }, c.expected);
  }
}

TEST_F(LaunchChecks, InitialMassAndExcessSpeedLimits) {
  struct Limit {
    const char* name;
    std::function<void(LaunchClass&)> edit;
    // Picks which of the two checks the case runs, since they share one table.
    bool mass_check;  // check_initialmass, else check_vinf
    std::string expected;
  };
  // The excess velocity is the difference between the lines, so setting it on either line, in
  // either direction, gives the same speed. NaN and infinity must fail as well as values over the
  // limit.
  const std::vector<Limit> cases = {
      {"3000 kg", [](LaunchClass& l) { l.state_1.mass = 3000.0; }, true, ""},
      {"above 3000 kg", [](LaunchClass& l) { l.state_1.mass = above(3000.0); }, true, said(k504, 11, kInitial)},
      {"NaN initial mass", [](LaunchClass& l) { l.state_1.mass = kNaN; }, true, said(k504, 11, kInitial)},
      {"only the first line's mass counts", [](LaunchClass& l) { l.state_2.mass = 5000.0; }, true, ""},
      {"6.001 km/s", [](LaunchClass& l) { l.state_2.v[0] = 6.001; }, false, ""},
      {"6.001 km/s backwards", [](LaunchClass& l) { l.state_1.v[2] = 6.001; }, false, ""},
      {"above 6.001 km/s", [](LaunchClass& l) { l.state_2.v[1] = above(6.001); }, false, said(k505, 11, kVinf)},
      {"NaN velocity", [](LaunchClass& l) { l.state_1.v[0] = kNaN; }, false, said(k505, 11, kVinf)},
      {"infinite velocity", [](LaunchClass& l) { l.state_2.v[0] = kInf; }, false, said(k505, 11, kVinf)},
  };
  for (const Limit& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchClass l = zero_launch();
    c.edit(l);
    expect_outcome([&] { return c.mass_check ? check_initialmass(l) : check_vinf(l); }, c.expected);
  }
}

TEST_F(LaunchChecks, EarthPositionAndVelocityLimits) {
  const std::vector<Case> cases = {
      {"first line 1000 km off",
       [](LaunchClass& l) {
         // The largest component is used because its coarse spacing divides 1000 exactly, so the
         // offset is not rounded; exact_offset reports it if that ever fails.
         const int k = largest(l.state_1.r);
         l.state_1.r[k] = exact_offset(l.state_1.r[k], 1000.0);
       },
       ""},
      {"first line just beyond 1000 km",
       [](LaunchClass& l) {
         const int k = largest(l.state_1.r);
         l.state_1.r[k] = above(exact_offset(l.state_1.r[k], 1000.0));
       },
       said(k506, 11, kEarthPosition)},
      {"second line 1000 km off",
       [](LaunchClass& l) {
         const int k = largest(l.state_2.r);
         l.state_2.r[k] = exact_offset(l.state_2.r[k], -1000.0);
       },
       ""},
      {"second line just beyond 1000 km",
       [](LaunchClass& l) {
         const int k = largest(l.state_2.r);
         // With an offset of -1000 the step past the limit goes down, not up.
         l.state_2.r[k] = below(exact_offset(l.state_2.r[k], -1000.0));
       },
       said(k506, 12, kEarthPosition)},
      {"first line's velocity within 0.001 km/s",
       [](LaunchClass& l) {
         // 0.001 has no exact binary form, so an exact offset like the one for positions is not to
         // be had. The largest difference that still fits within the limit is used instead.
         const int k = largest(l.state_1.v);
         l.state_1.v[k] = largest_within(l.state_1.v[k], 0.001);
       },
       ""},
      {"first line's velocity just beyond 0.001 km/s",
       [](LaunchClass& l) {
         const int k = largest(l.state_1.v);
         // The next double after the largest allowed one, so this case and the previous one
         // enclose the limit.
         l.state_1.v[k] = above(largest_within(l.state_1.v[k], 0.001));
       },
       said(k507, 11, kEarthVelocity)},
      {"second line's velocity is not compared", [](LaunchClass& l) { l.state_2.v[0] += 100.0; }, ""},
      {"NaN velocity of the first line", [](LaunchClass& l) { l.state_1.v[1] = kNaN; },
       said(k507, 11, kEarthVelocity)},
      {"NaN epoch of the second line", [](LaunchClass& l) { l.state_2.epoch = kNaN; },
       said(k506, 12, kEarthPosition)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second line keeps its excess velocity of about 2.55 km/s, so a pass also shows that only
    // the first line has to move with the Earth.
    LaunchClass l = valid_launch();
    c.edit(l);
    expect_outcome([&] { return check_rv_ifequal2Earth(l); }, c.expected);
  }
}

TEST_F(LaunchChecks, EachLineIsComparedWithTheEarthAtItsOwnEpoch) {
  LaunchClass l;
  l.state_1 = at_body(0, kEpoch, 2000.0, kLine1);
  // In half a day the Earth travels about 1.3 million km, so this line would fail by far if it
  // were compared with the Earth at the first line's epoch. Body -3 is accepted as the Earth here
  // just like body 0 above.
  l.state_2 = at_body(-3, kEpoch + 0.5, 2000.0, kLine2);  // the Earth half a day later
  expect_outcome([&] { return check_rv_ifequal2Earth(l); }, "");
}

}  // namespace
