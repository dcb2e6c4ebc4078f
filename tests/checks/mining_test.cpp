// Mining across ships: per asteroid a deployment of one 40 kg miner, then one
// collection at least a year later of no more than 10 kg per year (+0.001 kg),
// counted when the collecting ship unloads at the Earth afterwards.

#include "checks/mining.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "checks/event_states.hpp"
#include "legacy/check_entry_points.hpp"
#include "model/records.hpp"
#include "report/message_text.hpp"
#include "support/support.hpp"

namespace {

// Copies the object representation so that comparisons are by bit pattern: 0.0 and -0.0 then count
// as different, and a NaN equals an identical NaN, neither of which holds for == on doubles.
std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

using namespace vestra::testing::events;
using vestra::testing::capture;

// Expected texts are compared character by character with the captured output, so spacing matters.
// The Error804 prefix ends in a blank while the 802, 803 and 805 prefixes do not; evening them out
// would break the comparisons.
const std::string k802 = "Error802. Mining Data Error on the line";
const std::string k802_tail = ": The time interval between two rendezvous should not be shorter than one year.";
const std::string k803 = "Error803. Mining Data Error on the line";
const std::string k803_tail =
    ": The mass change of the Mining Ship does not match the mass of the miner on the first rendezvous to the "
    "asteroid (exceeding the allowable error).";
const std::string k804 = "Error804. Mining Data Error on the line ";
const std::string k804_tail = ": The mass of resources obtained on the asteroid is unreasonable.";
const std::string k805 = "Error805. Mining Data Error on the line";
const std::string k805_tail = ": The asteroid is rendezvous more than twice.";

// A record with a deployment (set 1, line index 40) and a collection (set 2, line index 90) a year apart.
DmStructAsteroid pair() {
  DmStructAsteroid r;
  r.num_rendezvous = 2;
  r.line_1 = 40;
  r.time_of_LRE_1 = 64328.0;
  r.epoch_1 = 0.0;
  r.dm_1 = -40.0;
  r.line_2 = 90;
  r.time_of_LRE_2 = 1000.0;
  r.epoch_2 = 365.25;
  r.dm_2 = 10.001;
  return r;
}

// The verdict has three values: 1 for a pair that is counted, 0 for a fault that was reported, and
// -1 for a pair without fault whose collecting ship does not unload afterwards. The last one
// prints nothing.
struct Judged {
  int verdict;
  std::string out;
};

// Takes the record by reference because the check may exchange its two halves, and callers look at
// the record afterwards.
Judged judge(DmStructAsteroid& r) {
  // A value outside the three verdicts, so a run in which the check never assigned one cannot pass
  // as a real result.
  int verdict = -99;
  // The lambda returns a fixed true only to give capture a result; the verdict leaves through the
  // captured variable.
  const auto o = capture([&] {
    verdict = check_DmStructAsteroid(r);
    return true;
  });
  EXPECT_FALSE(o.exit_status.has_value());
  return {verdict, o.out};
}

TEST(MiningPair, JudgedInTheOrderGapMinerResource) {
  // Each edit changes a fresh base record. An empty expected text means that nothing may be
  // printed, which holds for verdicts 1 and -1 alike.
  struct Case {
    const char* name;
    std::function<void(DmStructAsteroid&)> edit;
    int verdict;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a year apart, 10 kg plus the tolerance, counted", [](DmStructAsteroid&) {}, 1, ""},
      {"gap of exactly 365.24999999 days", [](DmStructAsteroid& r) {
         // The mass has to drop along with the gap: at 365.24999999 days the limit is slightly
         // under 10.001 kg, so the base mass would fail as Error804 and hide that the gap itself
         // is accepted.
         r.epoch_2 = 365.24999999;
         r.dm_2 = 5.0;
       }, 1, ""},
      {"gap just below 365.24999999 days", [](DmStructAsteroid& r) { r.epoch_2 = below(365.24999999); }, 0,
       said(k802, 91, k802_tail)},
      {"365 days", [](DmStructAsteroid& r) { r.epoch_2 = 365.0; }, 0, said(k802, 91, k802_tail)},
      {"gap before miner and resource",
       [](DmStructAsteroid& r) {
         // All three rules are broken here: 100 days is too short, 30 kg is not a miner, and 50 kg
         // is far over the limit. Only the gap may be reported, since judging stops at the first
         // fault.
         r.epoch_2 = 100.0;
         r.dm_1 = -30.0;
         r.dm_2 = 50.0;
       },
       0, said(k802, 91, k802_tail)},
      {"miner of 39.9 kg", [](DmStructAsteroid& r) { r.dm_1 = -39.9; }, 0, said(k803, 41, k803_tail)},
      {"miner before resource",
       [](DmStructAsteroid& r) {
         r.dm_1 = -41.0;
         r.dm_2 = 50.0;
       },
       0, said(k803, 41, k803_tail)},
      {"the earlier rendezvous took mass on", [](DmStructAsteroid& r) { r.dm_1 = 3.0; }, 0,
       said(k803, 41, k803_tail)},
      {"miner just within the tolerance", [](DmStructAsteroid& r) { r.dm_1 = largest_within(-40.0, 0.001); }, 1,
       ""},
      {"miner just beyond the tolerance", [](DmStructAsteroid& r) { r.dm_1 = above(largest_within(-40.0, 0.001)); },
       0, said(k803, 41, k803_tail)},
      {"miner heavier, just within", [](DmStructAsteroid& r) { r.dm_1 = -40.0 - 0.0009; }, 1, ""},
      {"resource just above 10 kg plus the tolerance", [](DmStructAsteroid& r) { r.dm_2 = above(10.001); }, 0,
       said(k804, 91, k804_tail)},
      {"both rendezvous left a miner", [](DmStructAsteroid& r) { r.dm_2 = -40.0; }, 0, said(k804, 91, k804_tail)},
      {"nothing taken on", [](DmStructAsteroid& r) { r.dm_2 = 0.0; }, 0, said(k804, 91, k804_tail)},
      {"the smallest mass taken on", [](DmStructAsteroid& r) { r.dm_2 = above(0.0); }, 1, ""},
      {"two years, 20 kg", [](DmStructAsteroid& r) {
         // The limit grows with the gap: 730.5 * 10 / 365.25 + 0.001 = 20.001 kg, so 20 kg passes
         // although it is twice what one year allows.
         r.epoch_2 = 730.5;
         r.dm_2 = 20.0;
       }, 1, ""},
      {"collected at the ship's last unloading", [](DmStructAsteroid& r) { r.time_of_LRE_2 = 365.25; }, 1, ""},
      {"collected after the ship's last unloading", [](DmStructAsteroid& r) { r.time_of_LRE_2 = below(365.25); },
       -1, ""},
      {"collected by a ship that never unloads",
       [](DmStructAsteroid& r) {
         // The gap of 400 days and the 5 kg are both valid, so the verdict rests on the unloading
         // epoch alone. 64328.0 is the epoch a ship without any unloading keeps, and it lies
         // before the collection at 65400.
         r.epoch_1 = 65000.0;
         r.epoch_2 = 65400.0;
         r.dm_2 = 5.0;
         r.time_of_LRE_2 = 64328.0;
       },
       -1, ""},
      {"NaN epoch", [](DmStructAsteroid& r) { r.epoch_2 = kNaN; }, 0, said(k802, 91, k802_tail)},
      {"NaN miner", [](DmStructAsteroid& r) { r.dm_1 = kNaN; }, 0, said(k803, 41, k803_tail)},
      {"NaN resource", [](DmStructAsteroid& r) { r.dm_2 = kNaN; }, 0, said(k804, 91, k804_tail)},
  };
  // NaN cases expect the fault of the value they replace, so the checks must be phrased to accept
  // only what compares true. A test written as "fail if less than" would let a NaN through.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, because both the edit and the check can modify the record.
    DmStructAsteroid r = pair();
    c.edit(r);
    const Judged j = judge(r);
    EXPECT_EQ(j.verdict, c.verdict);
    EXPECT_EQ(j.out, c.expected);
  }
}

TEST(MiningPair, TheLaterRendezvousBecomesTheCollection) {
  // Starts with the collection in set 1 and the deployment in set 2. The check must put them in
  // epoch order in place, moving all four fields of each set together; the expectations below
  // cover every one of them.
  DmStructAsteroid r = pair();
  std::swap(r.line_1, r.line_2);
  std::swap(r.epoch_1, r.epoch_2);
  std::swap(r.dm_1, r.dm_2);
  std::swap(r.time_of_LRE_1, r.time_of_LRE_2);
  const Judged j = judge(r);
  EXPECT_EQ(j.verdict, 1);
  EXPECT_EQ(j.out, "");
  EXPECT_EQ(r.line_1, 40);
  EXPECT_EQ(r.epoch_1, 0.0);
  EXPECT_EQ(r.dm_1, -40.0);
  EXPECT_EQ(r.time_of_LRE_1, 64328.0);
  EXPECT_EQ(r.line_2, 90);
  EXPECT_EQ(r.epoch_2, 365.25);
  EXPECT_EQ(r.dm_2, 10.001);
  EXPECT_EQ(r.time_of_LRE_2, 1000.0);

  // The messages name the lines after the exchange.
  DmStructAsteroid bad = pair();
  bad.dm_1 = -39.0;
  std::swap(bad.line_1, bad.line_2);
  std::swap(bad.epoch_1, bad.epoch_2);
  std::swap(bad.dm_1, bad.dm_2);
  EXPECT_EQ(judge(bad).out, said(k803, 41, k803_tail));
}

TEST(MiningPair, ProductionLimitIsTheGapTimesTenThenDividedByAYear) {
  // 10 kg per year plus 0.001 kg at exactly one year.
  ASSERT_EQ(10.0 + 0.001, 10.001);
  // Gaps where multiplying by a precomputed 10/365.25 rounds the limit the other way.
  int tighter = 0, looser = 0;
  // Steps through gaps from one year up to 4000 days and stops early once both counts are reached.
  // The step of 0.37 only serves to produce many different roundings.
  for (double gap = 365.25; gap < 4000.0 && (tighter < 5 || looser < 5); gap += 0.37) {
    // The order of operations is the rule being tested. Multiplying first and dividing afterwards
    // can differ in the last bits from using the quotient 10 / 365.25, and a mass right at the
    // limit is then judged differently.
    const double limit = (gap * 10.0) / 365.25 + 0.001;
    const double other = gap * (10.0 / 365.25) + 0.001;
    // Where both roundings agree, no mass can tell them apart, so the gap is skipped.
    if (limit == other) continue;
    SCOPED_TRACE(gap);
    DmStructAsteroid r = pair();
    r.epoch_2 = gap;
    // Later than any gap tried, so a valid pair gives 1 and not the -1 of a collection that is
    // never unloaded.
    r.time_of_LRE_2 = 1e6;
    if (limit > other && tighter < 5) {
      ++tighter;
      r.dm_2 = limit;  // passes, though it is above the other rounding
      EXPECT_EQ(judge(r).verdict, 1);
    } else if (limit < other && looser < 5) {
      ++looser;
      r.dm_2 = other;  // fails, though it is within the other rounding
      EXPECT_EQ(judge(r).out, said(k804, 91, k804_tail));
    }
  }
  // Guards against an empty test: if the search met no differing gaps, the expectations inside the
  // loop would never run.
  EXPECT_EQ(tighter, 5);
  EXPECT_EQ(looser, 5);
}

// Ships that only carry what the bookkeeping reads.
VisitClass rendezvous(int asteroid, int line, double epoch, double dm) {
  VisitClass v;
  v.body_id = asteroid;
  v.state_1.line = line - 1;
  v.state_1.epoch = epoch;
  v.state_2.line = line;
  v.state_2.epoch = epoch;
  v.dm = dm;
  return v;
}

// The unloading epoch is set directly, since the bookkeeping reads it from the ship. In a full run
// it has to be worked out for every ship before the pairs are judged.
ShipClass ship(double time_of_LRE, std::vector<VisitClass> visits) {
  ShipClass s;
  s.time_of_LRE = time_of_LRE;
  s.visits = std::move(visits);
  return s;
}

// Keeps the table and the store next to the result, so a test can also inspect what was recorded
// before a fault ended the walk.
struct Bookkeeping {
  bool result;
  std::string out;
  std::vector<DmStructAsteroid> table;
  std::vector<StoreDmStruct> store;
};

// Runs the bookkeeping on a zeroed table of 60000 records, where asteroid id n sits at index n -
// 1. A negative num_ships stands for all ships given; 0 would be taken literally.
Bookkeeping bookkeep(const std::vector<ShipClass>& ships, int num_ships = -1) {
  Bookkeeping b{false, "", std::vector<DmStructAsteroid>(60000), {}};
  const auto o = capture([&] {
    return CheckVisitDm(ships, num_ships < 0 ? static_cast<int>(ships.size()) : num_ships, b.table, b.store);
  });
  EXPECT_FALSE(o.exit_status.has_value());
  b.result = o.result;
  b.out = o.out;
  return b;
}

// Writes the store in its own order, with 17 significant digits so that different doubles give
// different texts. A stored 3.3 therefore reads 3.2999999999999998 in the expectations.
std::string store_text(const std::vector<StoreDmStruct>& store) {
  std::string s;
  for (const StoreDmStruct& e : store) s += std::to_string(e.asteroid_id) + ":" + vestra::report::g17(e.mass) + " ";
  return s;
}

// Expected holds the output in first-fault mode, empty when the ships are valid. The store text
// may be non-empty even with a fault, because collections counted before the fault stay in it.
struct BookkeepingCase {
  const char* name;
  std::vector<ShipClass> ships;
  std::string expected;
  std::string store;
};

std::vector<BookkeepingCase> bookkeeping_cases() {
  return {
      {"one deployment of exactly 40 kg", {ship(64328.0, {rendezvous(5, 11, 65000.0, -40.0)})}, "", ""},
      {"one deployment of 39.9 kg: the scan names its line as a real",
       {ship(64328.0, {rendezvous(5, 122, 65000.0, -39.9)})},
       said(k803, 123, k803_tail),
       ""},
      {"the collecting ship listed first",
       {ship(66500.0, {rendezvous(5, 11, 66000.0, 8.0)}), ship(64328.0, {rendezvous(5, 31, 65000.0, -40.0)})},
       "",
       "5:8 "},
      {"a collection after the ship's last unloading is not counted",
       {ship(64328.0, {rendezvous(5, 11, 65000.0, -40.0)}), ship(65900.0, {rendezvous(5, 31, 66000.0, 8.0)})},
       "",
       ""},
      {"counted in the order the collections are met",
       {ship(64328.0, {rendezvous(10, 3, 65000.0, -40.0), rendezvous(20, 5, 65010.0, -40.0),
                       rendezvous(30, 7, 65020.0, -40.0)}),
        ship(67000.0, {rendezvous(30, 13, 66000.0, 3.3), rendezvous(10, 15, 66010.0, 12.5)}),
        ship(67000.0, {rendezvous(20, 23, 66020.0, 7.0)})},
       "",
       "30:3.2999999999999998 10:12.5 20:7 "},
      {"a third rendezvous after an uncounted pair",
       {ship(64328.0, {rendezvous(5, 11, 65000.0, -40.0), rendezvous(5, 21, 66000.0, 8.0)}),
        ship(68000.0, {rendezvous(5, 41, 67000.0, 1.0)})},
       said(k805, 42, k805_tail),
       ""},
      {"a third rendezvous after a counted pair",
       {ship(67000.0, {rendezvous(5, 11, 65000.0, -40.0), rendezvous(5, 21, 66000.0, 8.0),
                       rendezvous(5, 41, 66500.0, -40.0)})},
       said(k805, 42, k805_tail),
       "5:8 "},
      {"a pair's fault ends the walk before the table scan",
       {ship(64328.0, {rendezvous(3, 5, 65000.0, -39.9)}),
        ship(64328.0, {rendezvous(9, 15, 65000.0, -40.0), rendezvous(9, 17, 65100.0, 1.0)})},
       said(k802, 18, k802_tail),
       ""},
      {"the scan goes by asteroid id, not by file order",
       {ship(64328.0, {rendezvous(50, 5, 65000.0, -30.0), rendezvous(7, 30, 65100.0, -30.0)})},
       said(k803, 31, k803_tail),
       ""},
      {"deployments left without collection are valid",
       {ship(64328.0, {rendezvous(1, 5, 65000.0, -40.0), rendezvous(60000, 30, 65100.0, -40.0009)})},
       "",
       ""},
      {"faults of every kind across ships, the scan's last",
       {ship(66000.0, {rendezvous(60000, 3, 65000.0, -39.0), rendezvous(2, 5, 65000.0, -40.0),
                       rendezvous(17, 7, 65001.0, -40.0)}),
        ship(66500.0, {rendezvous(2, 13, 65200.0, 1.0), rendezvous(17, 15, 66400.0, 9.0),
                       rendezvous(1, 17, 65300.0, -30.0)}),
        ship(67000.0, {rendezvous(17, 23, 66800.0, 1.0), rendezvous(9, 25, 66900.0, -40.0)})},
       said(k802, 14, k802_tail),
       ""},
  };
}

// Covers the legacy entry point with the full table. The result must be true exactly when nothing
// is printed, and the store must match in content and order.
TEST(MiningBookkeeping, AcrossShipsInFileOrder) {
  for (const BookkeepingCase& c : bookkeeping_cases()) {
    SCOPED_TRACE(c.name);
    const Bookkeeping b = bookkeep(c.ships);
    EXPECT_EQ(b.out, c.expected);
    EXPECT_EQ(b.result, c.expected.empty());
    EXPECT_EQ(store_text(b.store), c.store);
  }
}

// The bookkeeping with a record per asteroid met finds what the table of every
// asteroid finds, in the same order and in both modes, and holds the records
// the table holds; the table is zero elsewhere.
TEST(MiningBookkeeping, VisitedAsteroidsMakeTheWholeTablesBookkeeping) {
  // In kAll mode the walk goes on after a fault, so the two forms are also compared on third
  // rendezvous and scan findings that kFirst never reaches.
  for (const vestra::Mode mode : {vestra::Mode::kFirst, vestra::Mode::kAll}) {
    for (const BookkeepingCase& c : bookkeeping_cases()) {
      SCOPED_TRACE(c.name);
      std::vector<DmStructAsteroid> table(60000);
      std::vector<StoreDmStruct> table_store;
      vestra::Recorder by_table(mode);
      const bool table_ok = vestra::checks::mining_bookkeeping(c.ships, table, table_store, by_table);

      vestra::checks::VisitedAsteroids visited;
      std::vector<StoreDmStruct> visited_store;
      vestra::Recorder by_visited(mode);
      const bool visited_ok = vestra::checks::mining_bookkeeping(c.ships, visited, visited_store, by_visited);

      EXPECT_EQ(visited_ok, table_ok);
      EXPECT_EQ(store_text(visited_store), store_text(table_store));
      // Has to stop the test on a mismatch, since the loop below indexes both lists with the same
      // k.
      ASSERT_EQ(by_visited.findings().size(), by_table.findings().size());
      for (std::size_t k = 0; k < by_table.findings().size(); ++k) {
        EXPECT_EQ(vestra::report::message_text(by_visited.findings()[k]),
                  vestra::report::message_text(by_table.findings()[k]));
      }
      if (mode == vestra::Mode::kFirst) {
        EXPECT_EQ(by_table.findings().empty(), c.expected.empty());
      }
      std::size_t met = 0;
      // Walks all ids, so the table is also checked where the compact form has no record: there
      // the rendezvous count must still be 0.
      for (int id = 1; id <= 60000; ++id) {
        const DmStructAsteroid& t = table[static_cast<std::size_t>(id - 1)];
        const DmStructAsteroid* v = visited.find(id);
        if (v == nullptr) {
          EXPECT_EQ(t.num_rendezvous, 0) << id;
          continue;
        }
        ++met;
        EXPECT_EQ(v->num_rendezvous, t.num_rendezvous) << id;
        EXPECT_EQ(v->line_1, t.line_1) << id;
        EXPECT_EQ(v->line_2, t.line_2) << id;
        // Bitwise, because both forms must store the very same doubles and not merely equal ones.
        EXPECT_EQ(bits(v->epoch_1), bits(t.epoch_1)) << id;
        EXPECT_EQ(bits(v->epoch_2), bits(t.epoch_2)) << id;
        EXPECT_EQ(bits(v->dm_1), bits(t.dm_1)) << id;
        EXPECT_EQ(bits(v->dm_2), bits(t.dm_2)) << id;
        EXPECT_EQ(bits(v->time_of_LRE_1), bits(t.time_of_LRE_1)) << id;
        EXPECT_EQ(bits(v->time_of_LRE_2), bits(t.time_of_LRE_2)) << id;
      }
      // Every id found was counted once, so a duplicate or out-of-range id held by the compact
      // form would make its size larger than this count.
      EXPECT_EQ(met, visited.ids.size());
    }
  }
}

TEST(MiningBookkeeping, TableHoldsBothRendezvousInEpochOrder) {
  // The collection is met first and the deployment second, so the records must be exchanged inside
  // the table itself and not in a copy. Asteroid 5 is entry 4, and its neighbour at entry 3 must
  // remain untouched.
  const Bookkeeping b = bookkeep(
      {ship(66500.0, {rendezvous(5, 11, 66000.0, 8.0)}), ship(64328.0, {rendezvous(5, 31, 65000.0, -40.0)})});
  const DmStructAsteroid& r = b.table[4];
  EXPECT_EQ(r.num_rendezvous, 2);
  EXPECT_EQ(r.line_1, 31);
  EXPECT_EQ(r.epoch_1, 65000.0);
  EXPECT_EQ(r.dm_1, -40.0);
  EXPECT_EQ(r.time_of_LRE_1, 64328.0);
  EXPECT_EQ(r.line_2, 11);
  EXPECT_EQ(r.epoch_2, 66000.0);
  EXPECT_EQ(r.dm_2, 8.0);
  EXPECT_EQ(r.time_of_LRE_2, 66500.0);
  EXPECT_EQ(b.table[3].num_rendezvous, 0);
}

TEST(MiningBookkeeping, ScanLineIsWrittenWithSixSignificantDigits) {
  // Line indices are zero-based, and the printed number is one higher: 999999 becomes 1000000,
  // which six significant digits turn into 1e+06, while 999998 still prints as 999999.
  struct Case {
    int line_index;
    const char* printed;
  };
  const Case cases[] = {{0, "1"}, {998, "999"}, {99998, "99999"}, {999998, "999999"}, {999999, "1e+06"},
                        {1234567, "1.23457e+06"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line_index);
    const Bookkeeping b = bookkeep({ship(64328.0, {rendezvous(12, c.line_index, 65000.0, -38.0)})});
    // Put together by hand from the printed form, because the scan's number is not in the integer
    // form that the pair messages use.
    EXPECT_EQ(b.out, k803 + c.printed + k803_tail + "\n");
  }
  // A pair's Error803 keeps the integer form.
  const Bookkeeping pair_fault = bookkeep({ship(64328.0, {rendezvous(12, 1234567, 65000.0, -38.0),
                                                          rendezvous(12, 1234577, 66000.0, 1.0)})});
  EXPECT_EQ(pair_fault.out, said(k803, 1234568, k803_tail));
}

TEST(MiningBookkeeping, OnlyTheGivenNumberOfShipsIsRead) {
  // The second ship's rendezvous comes half a day after the first, so reading it would raise
  // Error802. A clean result and a count of 1 show that the limit of one ship was respected.
  const Bookkeeping b = bookkeep(
      {ship(64328.0, {rendezvous(5, 11, 65000.0, -40.0)}), ship(64328.0, {rendezvous(5, 31, 65000.5, 5.0)})}, 1);
  EXPECT_TRUE(b.result);
  EXPECT_EQ(b.out, "");
  EXPECT_EQ(b.table[4].num_rendezvous, 1);
}

// Adds the id that findings carry; the printed mining messages name only lines, so the other
// bookkeeping tests do without it.
ShipClass ship_with_id(int id, double time_of_LRE, std::vector<VisitClass> visits) {
  ShipClass s = ship(time_of_LRE, std::move(visits));
  s.id = id;
  return s;
}

// Every violation: each finding of the bookkeeping names the ship whose line
// it names, whichever ship's rendezvous completed the pair.
TEST(MiningBookkeeping, AFindingNamesTheShipOfItsLine) {
  // Line is the one-based number a message shows, so a rendezvous with index 11 is expected as 12.
  // In the first case ship 2 completes the pair, yet the fault lies in ship 1's miner and must
  // name ship 1.
  struct Case {
    const char* name;
    std::vector<ShipClass> ships;
    vestra::msg::Id id;
    long long line;
    int ship;
  };
  const std::vector<Case> cases = {
      {"a miner of 39 kg left by ship 1, collected by ship 2",
       {ship_with_id(1, 64328.0, {rendezvous(5, 11, 65000.0, -39.0)}),
        ship_with_id(2, 67000.0, {rendezvous(5, 31, 66000.0, 5.0)})},
       vestra::msg::Id::Error803, 12, 1},
      {"ship 1 collects too soon after ship 2's miner",
       {ship_with_id(1, 67000.0, {rendezvous(5, 11, 65100.0, 1.0)}),
        ship_with_id(2, 64328.0, {rendezvous(5, 31, 65000.0, -40.0)})},
       vestra::msg::Id::Error802, 12, 1},
      {"ship 1 collects too much after ship 2's miner",
       {ship_with_id(1, 67000.0, {rendezvous(5, 11, 66000.0, 50.0)}),
        ship_with_id(2, 64328.0, {rendezvous(5, 31, 65000.0, -40.0)})},
       vestra::msg::Id::Error804, 12, 1},
      {"the single rendezvous of ship 2 left no miner",
       {ship_with_id(1, 64328.0, {rendezvous(4, 11, 65000.0, -40.0)}),
        ship_with_id(2, 64328.0, {rendezvous(5, 31, 65000.0, -30.0)})},
       vestra::msg::Id::Error803_scan, 32, 2},
      {"ship 3 meets the asteroid a third time",
       {ship_with_id(1, 64328.0, {rendezvous(5, 11, 65000.0, -40.0)}),
        ship_with_id(2, 67000.0, {rendezvous(5, 31, 66000.0, 5.0)}),
        ship_with_id(3, 64328.0, {rendezvous(5, 51, 66500.0, -40.0)})},
       vestra::msg::Id::Error805, 52, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vestra::checks::VisitedAsteroids visited;
    std::vector<StoreDmStruct> store;
    vestra::Recorder recorder(vestra::Mode::kAll);
    vestra::checks::mining_bookkeeping(c.ships, visited, store, recorder);
    // Runs in kAll mode, so a single finding also shows that a faulty pair is not reported again
    // by the scan for single rendezvous.
    ASSERT_EQ(recorder.findings().size(), 1u);
    const vestra::Finding& f = recorder.findings()[0];
    EXPECT_EQ(f.id, c.id);
    EXPECT_EQ(f.line, c.line);
    EXPECT_EQ(f.ship, c.ship);
  }
}

// The resource mass has two bounds; a failure records the one it breaks, so
// its margin is never positive, and a pass records the upper one.
TEST(MiningPair, AResourceMassRecordsTheBoundItBreaks) {
  // The lower bound is strict: 0.0 and -0.0 fail against a limit of 0.0, while the smallest mass
  // above it passes and is then measured against 10.001.
  struct Case {
    double dm_2;
    bool passed;
    vestra::Bound bound;
    double limit;
  };
  const Case cases[] = {
      {-40.0, false, vestra::Bound::kAtLeast, 0.0},
      {0.0, false, vestra::Bound::kAtLeast, 0.0},
      {-0.0, false, vestra::Bound::kAtLeast, 0.0},
      {above(0.0), true, vestra::Bound::kAtMost, 10.001},
      {5.0, true, vestra::Bound::kAtMost, 10.001},
      {10.001, true, vestra::Bound::kAtMost, 10.001},
      {above(10.001), false, vestra::Bound::kAtMost, 10.001},
      {50.0, false, vestra::Bound::kAtMost, 10.001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dm_2);
    DmStructAsteroid r = pair();
    r.dm_2 = c.dm_2;
    // The second argument makes the recorder keep passed checks as well, which is needed to look
    // at the bound recorded for a valid mass.
    vestra::Recorder recorder(vestra::Mode::kAll, true);
    vestra::checks::judge_pair(r, recorder);
    // Gap, miner and resource each record one check, in that order, so the resource is entry 2.
    // The assertion protects that index.
    ASSERT_EQ(recorder.checks().size(), 3u);
    const vestra::Finding& f = recorder.checks()[2];
    EXPECT_EQ(f.id, vestra::msg::Id::Error804);
    EXPECT_EQ(f.passed, c.passed);
    EXPECT_EQ(f.bound, c.bound);
    EXPECT_EQ(f.limit, c.limit);
    // By bits, so that a measured -0.0 must be recorded with its sign.
    EXPECT_EQ(bits(f.measured), bits(c.dm_2));
  }
}

}  // namespace
