// Where a check belongs: the event of the ship it concerns, the file lines it
// names (as 1-based lines whatever the message prints), and the line its
// message prints.

#include "report/locate.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report/report_fixtures.hpp"

namespace {

namespace rf = vestra::testing::reports;
using vestra::Finding;
using vestra::msg::Id;
using vestra::report::EventKind;

// Sets only the fields that place a finding. The line is given as the check itself stores it,
// which for some messages is a 0-based line or no line at all.
Finding at(Id id, long long line, long long line2 = 0, int ship = 0) {
  Finding f;
  f.id = id;
  f.line = line;
  f.line2 = line2;
  f.ship = ship;
  return f;
}

// One finding and the place expected for it. The event's lines and the list in lines count from 1,
// with 0 for an event line that is not there; printed is the number as the message shows it, or
// nothing when it shows no line.
struct Case {
  const char* what;
  Finding check;
  EventKind kind;
  int ship;
  int body;
  long long first_line;
  long long last_line;
  std::vector<long long> lines;
  std::optional<long long> printed;
};

TEST(Locate, EveryFormOfMessageFindsItsEventAndLines) {
  const vestra::report::Document d =
      vestra::report::examine_text(rf::sample_catalogue(), rf::mining_sample().text, "Result.txt", vestra::Mode::kAll);
  // The at() calls below need a ship with a visit and at least two arcs, which only a solution
  // read in full provides.
  ASSERT_TRUE(d.verdict.valid);
  const vestra::Report& r = d.report;
  const ShipClass& ship = r.ships.at(0);
  const VisitClass& visit = ship.visits.at(0);
  const BurningArc& arc = ship.arcs.at(1);
  const FlybyClass* unloading = nullptr;
  for (const FlybyClass& f : ship.flybys) {
    // The body ID -3 marks the unloading among the fly-bys.
    if (f.body_id == -3) unloading = &f;
  }
  ASSERT_NE(unloading, nullptr);
  // States store their line from 0, so 1 is added to each. v1 is the first line of the rendezvous
  // and u2 the second line of the unloading, which is why the events below span v1 to v1 + 1 and
  // u2 - 1 to u2.
  const long long v1 = visit.state_1.line + 1;
  const long long a0 = arc.state_start.line + 1;
  const long long a1 = arc.state_end.line + 1;
  const long long u2 = unloading->state_2.line + 1;

  const Case cases[] = {
      {"a rendezvous line", at(Id::Error704, v1), EventKind::kRendezvous, 1, visit.body_id, v1, v1 + 1, {v1}, v1},
      {"the state after an integration", at(Id::Error201, a1), EventKind::kArc, 1, 0, a0, a1, {a0, a1}, a1},
      {"a thrust line", at(Id::Error401, a0 + 3), EventKind::kArc, 1, 0, a0, a1, {a0 + 3}, a0 + 3},
      {"two lines near the Sun", at(Id::Error101, a0 + 1, a0 + 2), EventKind::kArc, 1, 0, a0, a1, {a0 + 1, a0 + 2},
       a0 + 1},
      {"the unloading's balance", at(Id::Error801, u2), EventKind::kUnloading, 1, -3, u2 - 1, u2, {u2}, u2},
      {"the arc count, printed from 0", at(Id::ErrorA03_count, a0 - 1, 0, 1), EventKind::kArc, 1, 0, a0, 0, {a0},
       a0 - 1},
      {"the miners of a ship", at(Id::Error807, 0, 0, 1), EventKind::kShip, 1, 0, 0, 0, {}, std::nullopt},
      {"the fleet", at(Id::Error301, 3, 2), EventKind::kFleet, 0, 0, 0, 0, {}, std::nullopt},
      {"the structure of the file", at(Id::ErrorA13, 0), EventKind::kFile, 0, 0, 0, 0, {}, std::nullopt},
      {"a line read", at(Id::ErrorA12, 7), EventKind::kLine, 0, 0, 7, 7, {7}, 7},
      {"a catalogue record", at(Id::ErrorA00_malformed, 17), EventKind::kCatalogue, 0, 0, 0, 0, {}, std::nullopt},
  };
  const vestra::report::Locator locator(r);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const vestra::report::EventRef e = locator.event_of(c.check);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.ship, c.ship);
    EXPECT_EQ(e.body, c.body);
    EXPECT_EQ(e.first_line, c.first_line);
    EXPECT_EQ(e.last_line, c.last_line);
    EXPECT_EQ(locator.lines_of(c.check), c.lines);
    EXPECT_EQ(vestra::report::printed_line(c.check), c.printed);
  }
}

// Walks the whole message table, so a new row without a quantity fails here under its own code.
TEST(Locate, EveryMessageHasAQuantity) {
  for (int k = 0; k < vestra::msg::kRows; ++k) {
    EXPECT_FALSE(vestra::report::quantity(vestra::msg::rows_begin()[k].id).empty()) << vestra::msg::rows_begin()[k].code;
  }
}

}  // namespace
