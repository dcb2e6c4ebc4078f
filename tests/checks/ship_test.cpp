// The checks of one ship: events in their order (launch, all flybys, all
// rendezvous), the running unloading balance, the last unloading's epoch, the
// miner count and the final mass.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "checks/event_states.hpp"
#include "checks/events.hpp"
#include "legacy/check_entry_points.hpp"
#include "model/records.hpp"
#include "support/support.hpp"

namespace {

using namespace vestra::testing::events;
using vestra::testing::capture;

// The messages of a ship's checks come in two kinds: the 5xx, 6xx, 7xx and 801 texts are followed
// by a line number, 807 and 901 by the ship's id.
const std::string k801 = "Error801. Mining Data Error on the line";
const std::string k801_tail =
    ": The mass of resources unloaded on the Earth should be equal to the total mass of resources carried by the "
    "ship.";
const std::string k807 =
    "Error807. Mining Data Error: The number of miners used by a single Mining Ship exceeds the allowable range. "
    "Ship ID:";
const std::string k901 = "Error901. Mass Error: The final mass of the Minging ship is unreasonable. Ship ID:";
const std::string k604 = "Error604. Data Error of the event of flyby on the line";
const std::string k604_tail = ": The position error with the flyby planet exceeds the allowable range.";
const std::string k704 = "Error704. Data Error of the event of rendezvous on the line";
const std::string k704_tail = ": The position error with the asteroid exceeds the allowable range.";
const std::string k703 = "Error703. Data Error of the event of rendezvous on the line";
const std::string k703_tail = ": The velocity of two adjacent lines is different (exceeding the allowable error).";
const std::string k506 = "Error506. Data Error of the event of launch on the line";
const std::string k506_tail = ": The position error with the Earth exceeds the allowable range.";

// Appears in the expected texts of Error807 and Error901, and fixes the size of the per-ship table
// in the last test, which is indexed by id - 1.
constexpr int kShipId = 7;

struct Result {
  std::string out;
  bool result;
};

// Runs one check with its output captured and requires that it returns normally instead of ending
// the process.
Result run(const std::function<bool()>& f) {
  const auto o = capture(f);
  EXPECT_FALSE(o.exit_status.has_value());
  return {o.out, o.result};
}

// Builds ships whose events are valid to begin with, so each case can introduce its faults by
// shifting single values of a state.
class ShipChecks : public ::testing::Test {
 protected:
  // The states are taken from the bodies' own positions, so the catalogue has to be loaded before
  // any builder runs. Once per suite is enough.
  static void SetUpTestSuite() { load_test_catalogue(); }

  // A launch on line indices 0 and 1 and a final mass of 1000, with no flybys, rendezvous or
  // mining groups. This alone must pass every check.
  static ShipClass ship() {
    ShipClass s;
    s.id = kShipId;
    s.launch.body_id = 0;
    s.launch.state_1 = at_body(0, 65000.0, 1000.0, 0);
    s.launch.state_2 = s.launch.state_1;
    s.launch.state_2.line = 1;
    // Only the velocity changes at launch; position, epoch and mass stay equal on both lines.
    s.launch.state_2.v[0] += 1.0;
    s.set_final_mass(1000.0);
    return s;
  }

  // Both lines of the flyby get the same velocity offset from the body, so the ship passes it with
  // a nonzero relative speed that is the same before and after.
  static FlybyClass flyby(int body, double epoch, int line) {
    FlybyClass f;
    f.body_id = body;
    f.state_1 = at_body(body, epoch, 1000.0, line);
    f.state_2 = f.state_1;
    f.state_2.line = line + 1;
    f.state_1.v[0] += 2.0;
    f.state_2.v[0] += 2.0;
    return f;
  }

  // Position and velocity equal the asteroid's on both lines, as a rendezvous requires. The mass
  // change is entered twice, in the second state and in dm, and the two have to agree.
  static VisitClass visit(int asteroid, double epoch, double dm, int line) {
    VisitClass v;
    v.body_id = asteroid;
    v.state_1 = at_body(asteroid, epoch, 1000.0, line);
    v.state_2 = v.state_1;
    v.state_2.line = line + 1;
    v.state_2.mass = 1000.0 + dm;
    v.dm = dm;
    return v;
  }
};

TEST_F(ShipChecks, EventsAreCheckedLaunchFirstThenEveryFlybyThenEveryRendezvous) {
  // Every case with several faults expects only the message of the check that comes first, so the
  // list fixes the order in which a ship is examined.
  struct Case {
    const char* name;
    std::function<void(ShipClass&)> edit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"launch only", [](ShipClass&) {}, ""},
      {"valid flybys and rendezvous",
       [](ShipClass& s) {
         s.flybys = {flyby(-2, 65100.0, 4), flyby(-3, 65200.0, 8), flyby(-4, 65300.0, 12)};
         s.visits = {visit(kAsteroid, 65050.0, -40.0, 2), visit(kFlatAsteroid, 65250.0, -40.0, 10)};
       },
       ""},
      {"faulty rendezvous early in the file, faulty flyby late: the flyby",
       [](ShipClass& s) {
         s.visits = {visit(kAsteroid, 65050.0, -40.0, 2)};
         // Both lines are shifted alike. Moving only one would also make the two adjacent lines
         // differ, and the case could then report a different fault.
         s.visits[0].state_1.r[0] += 5000.0;
         s.visits[0].state_2.r[0] += 5000.0;
         s.flybys = {flyby(-2, 65100.0, 4)};
         s.flybys[0].state_2.r[1] += 5000.0;
         s.flybys[0].state_1.r[1] += 5000.0;
       },
       said(k604, 5, k604_tail)},
      {"faulty launch before a faulty flyby",
       [](ShipClass& s) {
         s.launch.state_1.r[2] += 5000.0;
         s.launch.state_2.r[2] += 5000.0;
         s.flybys = {flyby(-2, 65100.0, 4)};
         s.flybys[0].state_1.r[1] += 5000.0;
       },
       said(k506, 1, k506_tail)},
      {"all three checks of a flyby before the next flyby",
       [](ShipClass& s) {
         s.flybys = {flyby(-2, 65100.0, 4), flyby(-4, 65300.0, 12)};
         s.flybys[0].state_1.r[1] += 5000.0;  // Error604 of the first
         s.flybys[0].state_2.r[1] += 5000.0;
         // An epoch fault has a lower error number than the first flyby's position fault, so this
         // case fails if the checks run by kind over all flybys instead of flyby by flyby.
         s.flybys[1].state_2.epoch += 1.0;  // Error601 of the second
       },
       said(k604, 5, k604_tail)},
      {"first rendezvous in file order",
       [](ShipClass& s) {
         s.visits = {visit(kAsteroid, 65050.0, -40.0, 2), visit(kFlatAsteroid, 65250.0, -40.0, 10)};
         // The second rendezvous has a position fault, but the first one in file order already has
         // a velocity difference and wins.
         s.visits[0].state_2.v[0] += 0.5;  // Error703 of the first
         s.visits[1].state_1.r[0] += 5000.0;
       },
       said(k703, 4, k703_tail)},
      {"both checks of a rendezvous before the next",
       [](ShipClass& s) {
         s.visits = {visit(kAsteroid, 65050.0, -40.0, 2), visit(kFlatAsteroid, 65250.0, -40.0, 10)};
         s.visits[0].state_1.r[0] += 2000.0;  // Error704 of the first
         s.visits[0].state_2.r[0] += 2000.0;
         s.visits[1].state_2.v[0] += 0.5;
       },
       said(k704, 3, k704_tail)},
      {"events before the balance",
       [](ShipClass& s) {
         s.visits = {visit(kAsteroid, 65050.0, -40.0, 2)};
         s.visits[0].state_1.r[0] += 2000.0;
         s.visits[0].state_2.r[0] += 2000.0;
         s.dm_groups = {{{7, 12.0, 65200.0}}};
       },
       said(k704, 3, k704_tail)},
      {"balance before the miners and the final mass",
       [](ShipClass& s) {
         // Three faults together: 12 kg left on board, 21 miners where 20 are allowed, and a final
         // mass of 100. The same asteroid can be repeated here, because rendezvous per asteroid
         // are counted across ships and not in these checks.
         s.visits.assign(21, visit(kAsteroid, 65050.0, -40.0, 2));
         s.dm_groups = {{{7, 12.0, 65200.0}}};
         s.set_final_mass(100.0);
       },
       said(k801, 8, k801_tail)},
      {"miners before the final mass",
       [](ShipClass& s) {
         s.visits.assign(21, visit(kAsteroid, 65050.0, -40.0, 2));
         s.set_final_mass(100.0);
       },
       said(k807, kShipId, ".")},
      {"final mass", [](ShipClass& s) { s.set_final_mass(499.0); }, said(k901, kShipId, ".")},
  };
  // A ship is built for each case, since check_all writes derived values into it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShipClass s = ship();
    c.edit(s);
    const Result r = run([&] { return check_all(s); });
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.result, c.expected.empty());
  }
}

TEST_F(ShipChecks, CheckAllFillsTheDerivedFields) {
  // Of the 14.5 kg collected, 7.5 and 5.0 are unloaded and the last 2.0 stay on board after the
  // final unloading at 65300. The final mass less those 2 kg is 960, well above the 500 needed.
  ShipClass s = ship();
  s.visits = {visit(kAsteroid, 65050.0, -40.0, 2), visit(kFlatAsteroid, 65150.0, 7.5, 6),
              visit(kAsteroid, 65250.0, 5.0, 10), visit(kFlatAsteroid, 65450.0, 2.0, 14)};
  s.dm_groups = {{{7, 7.5, 65150.0}, {9, -7.5, 65200.0}}, {{11, 5.0, 65250.0}, {13, -5.0, 65300.0}}};
  s.set_final_mass(962.0);  // 1000 - 40 + 2 still on board
  const Result r = run([&] { return check_all(s); });
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.result);
  EXPECT_EQ(s.get_mass_of_resources(), 12.5);
  EXPECT_EQ(s.get_time_of_LRE(), 65300.0);
  EXPECT_EQ(s.num_miners, 1);
  EXPECT_EQ(s.get_num_miners(), 1.0);
  EXPECT_EQ(s.mass_of_collected, 14.5);
}

TEST_F(ShipChecks, AFailingBalanceWritesNeitherResourcesNorTheLastUnloading) {
  ShipClass s = ship();
  s.set_mass_of_resources(3.0);
  s.dm_groups = {{{7, 12.5, 65150.0}, {9, -12.4, 65200.0}}};
  const Result r = run([&] { return check_all(s); });
  EXPECT_EQ(r.out, said(k801, 10, k801_tail));
  EXPECT_EQ(s.get_mass_of_resources(), 3.0);
  EXPECT_EQ(s.get_time_of_LRE(), 64328.0);
}

TEST(ShipBalance, RunningBalanceOverTheMiningGroups) {
  using Groups = std::vector<std::vector<DmStructShip>>;
  // Each group is a run of mass changes given as line index, change and epoch, and its last entry
  // is the unloading. The balance is tested there and carried into the next group: 0.0008 kg left
  // twice makes 0.0016 and fails at the second, while 0.0008 followed by -0.0008 passes. The
  // resources are the last entries' changes summed with opposite sign, hence -0.001 for a lone
  // change of 0.001.
  struct Case {
    const char* name;
    Groups groups;
    std::string expected;
    double resources;  // when it passes
  };
  const std::vector<Case> cases = {
      {"no group", {}, "", 0.0},
      {"12.5 kg taken on and unloaded", {{{5, 12.5, 65100.0}, {9, -12.5, 65200.0}}}, "", 12.5},
      {"12.4 kg unloaded of 12.5", {{{5, 12.5, 65100.0}, {9, -12.4, 65200.0}}}, said(k801, 10, k801_tail), 0.0},
      {"two collections, one unloading",
       {{{5, 4.0, 65100.0}, {7, 6.0, 65150.0}, {9, -10.0, 65200.0}}},
       "",
       10.0},
      {"0.8 of the limit left twice: the second fails",
       {{{5, 5.0008, 65100.0}, {9, -5.0, 65200.0}}, {{11, 5.0008, 65300.0}, {13, -5.0, 65400.0}}},
       said(k801, 14, k801_tail),
       0.0},
      {"0.8 of the limit left, then taken back",
       {{{5, 5.0008, 65100.0}, {9, -5.0, 65200.0}}, {{11, 4.9992, 65300.0}, {13, -5.0, 65400.0}}},
       "",
       10.0},
      {"exactly the limit", {{{5, 0.001, 65100.0}}}, "", -0.001},
      {"exactly the limit below zero", {{{5, -0.001, 65100.0}}}, "", 0.001},
      {"just beyond the limit", {{{5, above(0.001), 65100.0}}}, said(k801, 6, k801_tail), 0.0},
      {"the limit carried into a group that adds nothing", {{{5, 0.001, 65100.0}}, {{9, 0.0, 65200.0}}}, "",
       -0.001},
      {"the limit carried into a group that adds a little",
       {{{5, 0.001, 65100.0}}, {{9, 1e-6, 65200.0}}},
       said(k801, 10, k801_tail),
       0.0},
      {"an unloading without a change of mass", {{{9, 0.0, 65200.0}}}, "", 0.0},
      {"NaN mass change", {{{5, kNaN, 65100.0}, {9, -1.0, 65200.0}}}, said(k801, 10, k801_tail), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShipClass s;
    s.id = kShipId;
    s.dm_groups = c.groups;
    // Calls the balance alone on a ship without events, so no catalogue is needed.
    const Result r = run([&] { return check_dm(s); });
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.result, c.expected.empty());
    if (c.expected.empty()) {
      EXPECT_EQ(s.get_mass_of_resources(), c.resources);
    } else {
      // A failed balance must leave the resources at their initial 0, even where earlier groups
      // had already been unloaded correctly.
      EXPECT_EQ(s.get_mass_of_resources(), 0.0);
    }
  }
}

TEST(ShipLastUnloading, EpochOfTheLastEntryOfTheLastGroup) {
  // A ship without mining groups gets 64328.0. Every collection in these tests lies later than
  // that, so none of them would count as unloaded.
  ShipClass never;
  calculate_time_of_LRE(never);
  EXPECT_EQ(never.get_time_of_LRE(), 64328.0);

  ShipClass twice;
  // The last entry decides even though its mass change is 0.0; what matters is the position in the
  // list and not the amount unloaded.
  twice.dm_groups = {{{5, 1.0, 65100.0}, {9, -1.0, 65200.5}}, {{13, 0.0, 66000.25}}};
  calculate_time_of_LRE(twice);
  EXPECT_EQ(twice.get_time_of_LRE(), 66000.25);
}

TEST(ShipMiners, MinersAndCollectedMass) {
  // The sign decides: a negative change counts as a miner whatever its size, so -39.0 counts too,
  // and a change of 0 or more is added to the collected mass. In the mixed case that gives 2
  // miners and 12.5 + 0 + 3 = 15.5 kg.
  struct Case {
    const char* name;
    std::vector<double> dms;
    int miners;
    double collected;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"none", {}, 0, 0.0, ""},
      {"20 miners", std::vector<double>(20, -40.0), 20, 0.0, ""},
      {"21 miners", std::vector<double>(21, -40.0), 21, 0.0, said(k807, kShipId, ".")},
      {"a change of exactly 0 is a collection of 0 kg", {0.0, 0.0}, 0, 0.0, ""},
      {"mixed, in order", {-40.0, 12.5, 0.0, 3.0, -39.0}, 2, 15.5, ""},
      {"20 miners and collections", [] {
         std::vector<double> d(20, -40.0);
         // A collection placed among the miners must not raise their count, so the ship stays at
         // the permitted 20.
         d.insert(d.begin() + 5, 7.0);
         return d;
       }(), 20, 7.0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShipClass s;
    s.id = kShipId;
    // Stale values that the check must replace with its own counts instead of adding to them. They
    // are replaced on failure too, as the case of 21 miners shows.
    s.num_miners = 99;
    s.mass_of_collected = 99.0;
    for (double dm : c.dms) {
      VisitClass v;
      v.dm = dm;
      s.visits.push_back(v);
    }
    const Result r = run([&] { return calculate_check_num_miners(s); });
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.result, c.expected.empty());
    EXPECT_EQ(s.num_miners, c.miners);
    EXPECT_EQ(s.mass_of_collected, c.collected);
  }
  // A change that is not a number is no miner; the collected mass becomes NaN.
  ShipClass s;
  // A NaN does not compare as negative, so it falls to the collected side and spoils that sum. The
  // miner check itself still passes.
  VisitClass v;
  v.dm = kNaN;
  s.visits = {v};
  EXPECT_TRUE(run([&] { return calculate_check_num_miners(s); }).result);
  EXPECT_EQ(s.num_miners, 0);
  EXPECT_TRUE(std::isnan(s.mass_of_collected));
}

TEST(ShipFinalMass, FinalMassLessTheResourcesStillOnBoard) {
  // The mass compared with 500 is final_mass - (collected - resources). With 20 kg taken and 5
  // unloaded, 15 are still aboard: 510 leaves 495 and fails, 515 leaves exactly 500 and passes. A
  // NaN in any of the three values fails.
  struct Case {
    const char* name;
    double final_mass, collected, resources;
    bool passes;
  };
  const std::vector<Case> cases = {
      {"500 kg, nothing carried", 500.0, 0.0, 0.0, true},
      {"just below 500 kg", below(500.0), 0.0, 0.0, false},
      {"5 kg unloaded of 20 taken, 510 kg shown", 510.0, 20.0, 5.0, false},
      {"5 kg unloaded of 20 taken, 515 kg shown", 515.0, 20.0, 5.0, true},
      {"everything unloaded", 500.0, 12.5, 12.5, true},
      {"NaN final mass", kNaN, 0.0, 0.0, false},
      {"NaN collected mass", 900.0, kNaN, 0.0, false},
      {"NaN unloaded mass", 900.0, 0.0, kNaN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShipClass s;
    s.id = kShipId;
    s.set_final_mass(c.final_mass);
    s.mass_of_collected = c.collected;
    s.set_mass_of_resources(c.resources);
    const Result r = run([&] { return check_final_mass(s); });
    EXPECT_EQ(r.out, c.passes ? "" : said(k901, kShipId, "."));
    EXPECT_EQ(r.result, c.passes);
  }
}

// Every violation: the balance runs on from one unloading to the next, so an
// imbalance after an Earth event too fast to unload, or after an earlier
// imbalance, follows from that one; so does the dry mass of a ship with such an
// Earth event. Each is marked with the finding it follows.
TEST(ShipBalance, AnImbalanceAfterAnEarlierFaultFollowsFromIt) {
  using Groups = std::vector<std::vector<DmStructShip>>;
  // A cause is the index of an earlier finding in the recorder's list. Since nothing else is
  // recorded beforehand, 0 means the Error806 when one is set up, and otherwise the first
  // Error801.
  struct Case {
    const char* name;
    Groups groups;
    long long too_fast_line;             // an Error806 recorded before, on this line (0: none)
    std::vector<long long> caused_by;    // of each Error801 found, in order
    double final_mass;
    long long dry_caused_by;             // of the Error901 (kNoCause: passes or independent)
  };
  const long long none = vestra::kNoCause;
  const std::vector<Case> cases = {
      {"the resources dropped too fast, the unloading after it adds nothing",
       {{{10, 5.0, 65100.0}, {31, 0.0, 65300.0}}}, 21, {0}, 1000.0, none},
      {"an imbalance before the Earth event too fast",
       {{{10, 5.0, 65100.0}, {15, -4.0, 65150.0}}}, 21, {none}, 1000.0, none},
      {"two unloadings off by the same carried imbalance",
       {{{10, 5.0, 65100.0}, {15, -3.0, 65150.0}}, {{20, 1.0, 65200.0}, {25, -1.0, 65250.0}}}, 0, {none, 0},
       1000.0, none},
      {"a balanced ship with an Earth event too fast keeps its dry mass its own",
       {{{10, 5.0, 65100.0}, {15, -5.0, 65150.0}}}, 21, {}, 1000.0, none},
      {"a dry mass too low on a ship with an Earth event too fast follows from it",
       {{{10, 5.0, 65100.0}, {15, -5.0, 65150.0}}}, 21, {}, 400.0, 0},
      {"a dry mass too low on its own", {{{10, 5.0, 65100.0}, {15, -5.0, 65150.0}}}, 0, {}, 400.0, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vestra::Recorder recorder(vestra::Mode::kAll);
    std::vector<long long> too_fast;
    // Stands in for the event checks, which would have recorded the Error806 before the balance
    // runs.
    if (c.too_fast_line != 0) {
      vestra::Finding f;
      f.id = vestra::msg::Id::Error806;
      f.ship = kShipId;
      f.line = c.too_fast_line;
      recorder.record(f);
      // One entry per ship, found at id - 1 and holding the index of that ship's finding. Ships
      // without such an event have kNoCause.
      too_fast.assign(kShipId, vestra::kNoCause);
      too_fast[kShipId - 1] = 0;
    }
    // Remembers where the findings of the two checks begin, so the prepared Error806 is left out
    // of the evaluation.
    const std::size_t before = recorder.findings().size();
    const vestra::checks::Context context{{}, recorder, too_fast};
    ShipClass s;
    s.id = kShipId;
    s.dm_groups = c.groups;
    s.set_final_mass(c.final_mass);
    // The balance goes first, because it sets the unloaded mass that the final mass check reads
    // from the ship.
    vestra::checks::ship_balance(s, context);
    vestra::checks::ship_final_mass(s, context);
    std::vector<long long> balance_causes;
    long long dry_cause = none;
    for (std::size_t k = before; k < recorder.findings().size(); ++k) {
      const vestra::Finding& f = recorder.findings()[k];
      if (f.id == vestra::msg::Id::Error801) balance_causes.push_back(f.caused_by);
      if (f.id == vestra::msg::Id::Error901) dry_cause = f.caused_by;
    }
    EXPECT_EQ(balance_causes, c.caused_by);
    EXPECT_EQ(dry_cause, c.dry_caused_by);
  }
}

}  // namespace
