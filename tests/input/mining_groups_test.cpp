// Mining groups and unloading recognition at Earth.

#include "input/mining_groups.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "astro/ephemeris.hpp"
#include "input/input_fixtures.hpp"
#include "legacy/asteroid_table.hpp"
#include "report/message_text.hpp"

namespace {

using vestra::input::EarthEvent;
using vestra::input::classify_earth_event;
using vestra::testing::event_line;
using vestra::testing::join_lines;
using vestra::testing::input::earth_state;
using vestra::testing::input::ev;
using vestra::testing::input::read_text;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Also serves as the direction argument of nextafter below: towards kInf gives the next double up,
// towards -kInf the next one down.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Two inclusive limits meet here: a speed up to 6.001 is an unloading whatever the mass change,
// and above it a mass change of at most 0.001 kg either way is a flyby, otherwise too fast. NaN
// satisfies neither limit, so a NaN speed is judged by its mass change, and a NaN mass change at
// 7.0 ends as kTooFast.
TEST(ClassifyEarthEvent, LimitsOfSpeedAndMass) {
  // The smallest double greater than 6.001, so a limit shifted by even one rounding step fails a
  // row.
  const double above = std::nextafter(6.001, kInf);
  struct Case {
    double vinf;
    double dm;
    EarthEvent expected;
  } const cases[] = {
      {5.0, -8.0, EarthEvent::kUnloading},
      {6.0, 50.0, EarthEvent::kUnloading},
      {6.0, 0.0, EarthEvent::kUnloading},
      {6.001, -10.0, EarthEvent::kUnloading},
      {0.0, kNaN, EarthEvent::kUnloading},
      {above, -10.0, EarthEvent::kTooFast},
      {above, 0.001, EarthEvent::kFlyby},
      {above, -0.001, EarthEvent::kFlyby},
      {above, std::nextafter(0.001, kInf), EarthEvent::kTooFast},
      {7.0, 0.0005, EarthEvent::kFlyby},
      {7.0, -0.0005, EarthEvent::kFlyby},
      {7.0, 0.0, EarthEvent::kFlyby},
      {7.0, -10.0, EarthEvent::kTooFast},
      {6.5, 0.002, EarthEvent::kTooFast},
      {7.0, kNaN, EarthEvent::kTooFast},
      {7.0, kInf, EarthEvent::kTooFast},
      {kInf, 0.0, EarthEvent::kFlyby},
      // A speed that is not a number is never an unloading.
      {kNaN, 0.0, EarthEvent::kFlyby},
      {kNaN, -10.0, EarthEvent::kTooFast},
  };
  for (const auto& c : cases) {
    // std::to_string prints six decimals, so 6.001 and the double just above it both show as
    // 6.001000; the expected value in the failure tells those rows apart.
    SCOPED_TRACE(std::to_string(c.vinf) + " " + std::to_string(c.dm));
    EXPECT_EQ(classify_earth_event(c.vinf, c.dm), c.expected);
  }
}

TEST(GetVinf, ExcessSpeedAgainstTheBodyAtTheStateEpoch) {
  int flag = 0;
  double rv[6];
  // The array holds the position in rv[0..2] and the velocity in rv[3..5]; only the velocity is
  // copied into the state.
  getrv_stats_asteroids(flag, rv, -3, 64500.0);
  StateStruct s;
  s.epoch = 64500.0;
  s.v[0] = rv[3];
  s.v[1] = rv[4];
  s.v[2] = rv[5];
  // Exact equality holds because both sides take the body's velocity at the same epoch, so each
  // difference is zero.
  EXPECT_EQ(get_vinf(-3, s), 0.0);
  // One component: the norm is that difference itself.
  s.v[0] = rv[3] + 6.0;
  // Compared with the recomputed difference, not with 6.0, because the sum rv[3] + 6.0 is itself
  // rounded.
  EXPECT_EQ(get_vinf(-3, s), s.v[0] - rv[3]);
  // A 3-4-5 triangle.
  s.v[0] = rv[3] + 3.0;
  s.v[1] = rv[4] - 4.0;
  // The two sums are rounded before the norm is taken, so 5 is met only within a tolerance.
  EXPECT_NEAR(get_vinf(-3, s), 5.0, 1e-13);
  // The epoch is the state's own: the same velocity a day later is not at rest.
  s.v[0] = rv[3];
  s.v[1] = rv[4];
  s.epoch = 64501.0;
  // In a day the Earth's velocity turns by about one degree, roughly 0.5 km/s at its 30 km/s, far
  // above this bound.
  EXPECT_GT(get_vinf(-3, s), 0.01);
  // Another body: Venus.
  getrv_stats_asteroids(flag, rv, -2, 64501.0);
  // The state's epoch is still 64501 from the step above, the same epoch Venus was just evaluated
  // at; a different one would leave a nonzero speed.
  s.v[0] = rv[3];
  s.v[1] = rv[4];
  s.v[2] = rv[5];
  EXPECT_EQ(get_vinf(-2, s), 0.0);
  // A body the ephemeris does not know gives no number.
  EXPECT_TRUE(std::isnan(get_vinf(-7, s)));
}

// An Earth line of ship 1 whose excess velocity lies along x alone, so the speed relative to the
// Earth is the given excess up to rounding.
std::string earth(double epoch, double excess, double mass) {
  return event_line(1, -3, earth_state(epoch, excess, mass));
}

// Writes each group as bracketed line:dm@epoch entries, for instance "[ 3:5@64400 5:-5@64600 ]",
// and gives an empty string when the ship has no groups.
std::string group_text(const ShipClass& ship) {
  std::string out;
  for (const auto& g : ship.dm_groups) {
    out += "[";
    for (const auto& e : g) out += " " + std::to_string(e.line) + ":" + vestra::report::g17(e.dm) + "@" + vestra::report::g17(e.epoch);
    out += " ]";
  }
  return out;
}

// The launch pair takes line indices 0 and 1, so the first event pair sits at 2 and 3, and its
// group entry carries 3, the index of its second line.
const std::vector<std::string> kLaunch = {ev(1, 0, 64330.0, 1000.0), ev(1, 0, 64330.0, 1000.0)};

std::vector<std::string> with_launch(const std::vector<std::string>& events) {
  std::vector<std::string> lines = kLaunch;
  lines.insert(lines.end(), events.begin(), events.end());
  return lines;
}

// When out is not empty the read is expected to fail and groups is not compared.
struct GroupCase {
  const char* name;
  std::vector<std::string> events;  // lines after the launch (line index 2 on)
  std::string groups;               // expected groups, or "" for none
  std::string out;                  // expected message, or "" when read
};

TEST(MiningGroups, GroupsOfAShip) {
  const std::string e806_3 =
      "Error806. Mining Data Error on the line3: The hyperbolic excess velocity of the ship relative to the Earth "
      "should not be larger than 6.0 km/s  at the moment of dropping resources.\n";
  // An entry's dm is the second line's mass minus the first's: 1000 then 1005 gives 5. Asteroid
  // pairs enter only with a gain, so the drop from 1000 to 960 is left out, whereas an Earth
  // unloading closes its group even with a change of 0. The masses in the rows with groups are
  // exact in binary, so the differences print without rounding tails.
  const std::vector<GroupCase> cases = {
      {"two collections, then an unloading at 5 km/s, then another unloading",
       {ev(1, 5, 64400.0, 1000.0), ev(1, 5, 64400.0, 1005.0), ev(1, 6, 64500.0, 1005.0), ev(1, 6, 64500.0, 1008.0),
        earth(64600.0, 5.0, 1008.0), earth(64600.0, 5.0, 1000.0), earth(64700.0, 6.0, 1000.0),
        earth(64700.0, 6.0, 1000.0)},
       "[ 3:5@64400 5:3@64500 7:-8@64600 ][ 9:0@64700 ]", ""},
      {"unloading at 6.0 km/s with a mass gain", {earth(64600.0, 6.0, 1000.0), earth(64600.0, 6.0, 1050.0)},
       "[ 3:50@64600 ]", ""},
      {"7 km/s with a mass change under 0.001 kg is a flyby",
       {ev(1, 5, 64400.0, 1000.0), ev(1, 5, 64400.0, 1005.0), earth(64600.0, 7.0, 1005.0),
        earth(64600.0, 7.0, 1005.0005)},
       "", ""},
      {"7 km/s with a mass drop of 10 kg", {earth(64600.0, 7.0, 1000.0), earth(64600.0, 7.0, 990.0)}, "", e806_3},
      {"6.5 km/s with a mass change of 0.002 kg", {earth(64600.0, 6.5, 1000.0), earth(64600.0, 6.5, 1000.002)}, "",
       e806_3},
      {"a rendezvous without mass change adds nothing, a miner left adds nothing",
       {ev(1, 5, 64400.0, 1000.0), ev(1, 5, 64400.0, 1000.0), ev(1, 6, 64500.0, 1000.0), ev(1, 6, 64500.0, 960.0),
        ev(1, 7, 64550.0, 960.0), ev(1, 7, 64550.0, 960.25), earth(64600.0, 1.0, 960.25), earth(64600.0, 1.0, 960.0)},
       "[ 7:0.25@64550 9:-0.25@64600 ]", ""},
      {"collections after the last unloading are in no group",
       {ev(1, 5, 64400.0, 1000.0), ev(1, 5, 64400.0, 1005.0), earth(64600.0, 2.0, 1005.0),
        earth(64600.0, 2.0, 1000.0), ev(1, 6, 64700.0, 1000.0), ev(1, 6, 64700.0, 1004.0)},
       "[ 3:5@64400 5:-5@64600 ]", ""},
      {"Venus and Mars flybys take no part",
       {ev(1, 5, 64400.0, 1000.0), ev(1, 5, 64400.0, 1005.0), ev(1, -2, 64450.0, 1005.0), ev(1, -2, 64450.0, 1000.0),
        ev(1, -4, 64500.0, 1000.0), ev(1, -4, 64500.0, 1000.0)},
       "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_text(join_lines(with_launch(c.events)));
    EXPECT_EQ(r.outcome.out, c.out);
    EXPECT_EQ(r.outcome.result, c.out.empty());
    // After a failed read the ships are not examined.
    if (!c.out.empty()) continue;
    ASSERT_EQ(r.ships.size(), 1u);
    EXPECT_EQ(group_text(r.ships[0]), c.groups);
  }
}

// A 7 km/s Earth pass without mass change is a flyby and closes nothing, so the gains of 5 and 4
// kg stay on their visits while no group is formed.
TEST(MiningGroups, RecordsStayWhateverTheGroups) {
  const auto r = read_text(join_lines(with_launch({ev(1, 5, 64400.0, 1000.0), ev(1, 5, 64400.0, 1005.0),
                                                   earth(64600.0, 7.0, 1005.0), earth(64600.0, 7.0, 1005.0),
                                                   ev(1, 6, 64700.0, 1005.0), ev(1, 6, 64700.0, 1009.0)})));
  ASSERT_TRUE(r.outcome.result);
  const ShipClass& s = r.ships[0];
  ASSERT_EQ(s.visits.size(), 2u);
  EXPECT_EQ(s.visits[0].dm, 5.0);
  EXPECT_EQ(s.visits[1].dm, 4.0);
  ASSERT_EQ(s.flybys.size(), 1u);
  EXPECT_EQ(s.flybys[0].body_id, -3);
  EXPECT_TRUE(s.dm_groups.empty());
  // The final mass is that of the last line, 1009, after both gains.
  EXPECT_EQ(s.final_mass, 1009.0);
}

TEST(MiningGroups, LaunchNeverClosesAGroup) {
  // Launch lines at the Earth's state itself, with a mass change.
  const StateStruct l1 = earth_state(64330.0, 0.0, 1000.0);
  // Zero excess speed with a 10 kg drop would count as an unloading in an Earth event; body id 0
  // makes this pair a launch instead.
  const StateStruct l2 = earth_state(64330.0, 0.0, 990.0);
  const auto r = read_text(join_lines({event_line(1, 0, l1), event_line(1, 0, l2)}));
  ASSERT_TRUE(r.outcome.result);
  EXPECT_TRUE(r.ships[0].dm_groups.empty());
}

// The two ship velocities on either side of 6.001 km/s, one ulp apart in x.
void limit_pair(double epoch, StateStruct& slow, StateStruct& fast) {
  // Adding the Earth's velocity rounds, so this start may fall on either side of the limit. It is
  // first stepped down until the measured speed is at most 6.001.
  StateStruct s = earth_state(epoch, 6.001, 1000.0);
  while (get_vinf(-3, s) > 6.001) s.v[0] = std::nextafter(s.v[0], -kInf);
  // On each pass s is at or below the limit. The excess points along +x, so stepping x up raises
  // the speed until the next double crosses, and that neighbouring pair is returned.
  for (;;) {
    StateStruct up = s;
    up.v[0] = std::nextafter(s.v[0], kInf);
    if (get_vinf(-3, up) > 6.001) {
      slow = s;
      fast = up;
      return;
    }
    s = up;
  }
}

TEST(MiningGroups, TheSpeedLimitItself) {
  StateStruct slow, fast;
  limit_pair(64600.0, slow, fast);
  // Checks the pair with get_vinf before any file is written, so a later failure points to the
  // reading and not to the search.
  ASSERT_LE(get_vinf(-3, slow), 6.001);
  ASSERT_GT(get_vinf(-3, fast), 6.001);
  // The second lines differ from the first only in mass, a 10 kg drop, which rules out a flyby and
  // leaves the speed to decide.
  StateStruct slow_2 = slow, fast_2 = fast;
  slow_2.mass = 990.0;
  fast_2.mass = 990.0;

  // The slow and fast files differ by one ulp in a single velocity component, so the opposite
  // outcomes also require the written number to keep its last bit.
  auto r = read_text(join_lines(with_launch({event_line(1, -3, slow), event_line(1, -3, slow_2)})));
  EXPECT_EQ(r.outcome.out, "");
  ASSERT_TRUE(r.outcome.result);
  EXPECT_EQ(group_text(r.ships[0]), "[ 3:-10@64600 ]");

  r = read_text(join_lines(with_launch({event_line(1, -3, fast), event_line(1, -3, fast_2)})));
  EXPECT_EQ(r.outcome.out,
            "Error806. Mining Data Error on the line3: The hyperbolic excess velocity of the ship relative to the Earth "
            "should not be larger than 6.0 km/s  at the moment of dropping resources.\n");

  // The speed of the first line decides; the second line's velocity is not looked at.
  r = read_text(join_lines(with_launch({event_line(1, -3, slow), event_line(1, -3, earth_state(64600.0, 9.0, 990.0))})));
  // The -10 still comes from the second line's mass, 990 against 1000, although its 9 km/s would
  // be over the limit.
  EXPECT_EQ(group_text(r.ships[0]), "[ 3:-10@64600 ]");
}

}  // namespace
