// The OEM files: their epochs as calendar dates, and which states become data
// lines. The dates expected were taken from a Gregorian calendar of its own
// (Python's datetime), not from the writer's arithmetic.

#include "emit/oem.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vestra::report {
namespace {

// The expected text is compared whole, so date, time of day and the six decimals must all match.
// An MJD below zero takes the day by rounding down: -0.25 is day -1 plus 0.75 of a day, hence
// 18:00 on 16 November, where cutting towards zero would give the wrong day. Rounding to the
// microsecond has to carry into the date, as the cases next to midnight show.
TEST(OemEpoch, TheCalendarDateOfAnMjdToTheMicrosecond) {
  const struct {
    // In days; the whole part counts from 1858-11-17 and the fraction is the time of day, so
    // 51544.5 is noon.
    double mjd;
    const char* date;
  } cases[] = {
      {0.0, "1858-11-17T00:00:00.000000"},
      {51544.5, "2000-01-01T12:00:00.000000"},
      {51603.0, "2000-02-29T00:00:00.000000"},  // a leap day of a year divisible by 400
      {51604.0, "2000-03-01T00:00:00.000000"},
      {15079.0, "1900-03-01T00:00:00.000000"},  // 1900 is not a leap year
      {88127.0, "2100-02-28T00:00:00.000000"},
      {-94494.0, "1600-02-29T00:00:00.000000"},
      {-678575.0, "0001-01-01T00:00:00.000000"},
      {2973483.5, "9999-12-31T12:00:00.000000"},
      {-0.25, "1858-11-16T18:00:00.000000"},
      {60000.25, "2023-02-25T06:00:00.000000"},
      {60000.0 + 0.5 / 86400.0, "2023-02-25T00:00:00.500000"},
      {60000.0 + 1.0 / 86400e6, "2023-02-25T00:00:00.000001"},
      {60000.0 + 86399.999999 / 86400.0, "2023-02-25T23:59:59.999999"},
      // Within half a microsecond of midnight: the next day's midnight, not 24:00:00.
      {std::nextafter(1.0, 0.0), "1858-11-18T00:00:00.000000"},
      // The double before MJD 60001 is 0.63 us before it: to the nearest microsecond.
      {std::nextafter(60001.0, 0.0), "2023-02-25T23:59:59.999999"},
      // The last double before the year 10000 is 40 us before it.
      {std::nextafter(2973484.0, 0.0), "9999-12-31T23:59:59.999960"},
  };
  for (const auto& c : cases) {
    // Compared as an optional, so an epoch refused by mistake fails the case instead of being
    // dereferenced.
    EXPECT_EQ(oem_epoch(c.mjd), std::optional<std::string>(c.date)) << c.mjd;
  }
}

// The range is closed below and open above: -678575.0 and the last double before 2973484.0 have
// dates in the test before this one, while their neighbours outside have none.
TEST(OemEpoch, NoneBeyondTheYearsAFourDigitYearHolds) {
  const double inf = std::numeric_limits<double>::infinity();
  // NaN compares false with both bounds, so a check that only looks for values outside them would
  // let it through. 1e300 fits no integer day count, so the range must be settled before any
  // conversion. The double just below -678575.0 is about 10 us earlier, too far for rounding to
  // the microsecond to bring it back into the year 1.
  for (double mjd : {std::nan(""), inf, -inf, -678575.5, std::nextafter(-678575.0, -1e9), 2973484.0, 1e300}) {
    EXPECT_EQ(oem_epoch(mjd), std::nullopt) << mjd;
  }
}

// Whole seconds, written without decimals. 951830055 is 11016 days and 47655 s, which is 13:14:15;
// -1 must round down to the last second of the day before. 2^50 s lies millions of years ahead, so
// there is no four-digit year for it.
TEST(OemCreationDate, SecondsSinceTheUnixEpoch) {
  EXPECT_EQ(oem_creation_date(0), std::optional<std::string>("1970-01-01T00:00:00"));
  EXPECT_EQ(oem_creation_date(951830055), std::optional<std::string>("2000-02-29T13:14:15"));
  EXPECT_EQ(oem_creation_date(-1), std::optional<std::string>("1969-12-31T23:59:59"));
  EXPECT_EQ(oem_creation_date(std::int64_t{1} << 50), std::nullopt);
}

// Only the epoch and the first coordinate vary; the 2 to 6 come back as the other columns of a
// data line, while the 1000.0 appears in none of the lines expected here.
trajectory::PathPoint point(double epoch, double x) {
  return {epoch, {x, 2.0, 3.0}, {4.0, 5.0, 6.0}, 1000.0};
}

// A flight with nothing to remark on: integrated, complete, and as many states as points, so none
// count as thinned. Tests change single fields afterwards to bring out one remark.
trajectory::ArcPath arc(int ship, int start, int end, std::vector<trajectory::PathPoint> points) {
  trajectory::ArcPath a;
  a.ship = ship;
  a.start_line = start;
  a.end_line = end;
  a.integrated = true;
  a.complete = true;
  // Must come before the move below, after which the size of points can't be relied on.
  a.states = points.size();
  a.points = std::move(points);
  return a;
}

// A newline at the end adds no empty last line, and an empty text gives no lines at all.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Data lines are told by their first character: they open with the year, while the keyword and
// COMMENT lines open with a letter.
std::vector<std::string> data_lines(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& l : lines_of(text)) {
    if (!l.empty() && l[0] >= '0' && l[0] <= '9') out.push_back(l);
  }
  return out;
}

// Matches the whole line, so a count with an extra digit or a longer remark doesn't pass as a part
// of it would.
bool has_line(const std::string& text, const std::string& line) {
  for (const std::string& l : lines_of(text)) {
    if (l == line) return true;
  }
  return false;
}

TEST(OemFiles, AStateThatCannotBeADataLineIsLeftOutAndCounted) {
  const double nan = std::nan("");
  // Kept are 60000.0, the second 60000.5, the first 60001.0 and 60002.0. A state left out must not
  // become the one the next is measured against: otherwise the NaN state would shut out the good
  // one at the same epoch, and 1e300 would shut out 60002.0.
  const std::vector<trajectory::ArcPath> paths = {arc(7, 2, 9,
                                                      {point(60000.0, 1.0), point(60000.5, nan),
                                                       point(60000.5, 1.0), point(60001.0, 1.5),
                                                       point(60001.0, 9.0),  // not after the one before
                                                       point(1e300, 1.0), point(60000.9, 1.0),
                                                       point(60002.0, -1.25)})};
  const std::vector<DumpFile> files = oem_files({}, paths, {});
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "ship-7.oem");
  const std::string& text = files[0].text;
  // Sixteen decimals make 17 significant digits, enough to read back the same double.
  EXPECT_EQ(data_lines(text), (std::vector<std::string>{
                                  "2023-02-25T00:00:00.000000 1.0000000000000000E+00 2.0000000000000000E+00 "
                                  "3.0000000000000000E+00 4.0000000000000000E+00 5.0000000000000000E+00 "
                                  "6.0000000000000000E+00",
                                  "2023-02-25T12:00:00.000000 1.0000000000000000E+00 2.0000000000000000E+00 "
                                  "3.0000000000000000E+00 4.0000000000000000E+00 5.0000000000000000E+00 "
                                  "6.0000000000000000E+00",
                                  "2023-02-26T00:00:00.000000 1.5000000000000000E+00 2.0000000000000000E+00 "
                                  "3.0000000000000000E+00 4.0000000000000000E+00 5.0000000000000000E+00 "
                                  "6.0000000000000000E+00",
                                  "2023-02-27T00:00:00.000000 -1.2500000000000000E+00 2.0000000000000000E+00 "
                                  "3.0000000000000000E+00 4.0000000000000000E+00 5.0000000000000000E+00 "
                                  "6.0000000000000000E+00",
                              }));
  // Both times come from states that were written, not from the ones left out.
  EXPECT_TRUE(has_line(text, "START_TIME = 2023-02-25T00:00:00.000000"));
  EXPECT_TRUE(has_line(text, "STOP_TIME = 2023-02-27T00:00:00.000000"));
  EXPECT_TRUE(has_line(text,
                       "COMMENT 4 states not written: a value not finite, an epoch outside the years 0001 to 9999, or "
                       "one not after the state before it"));
}

TEST(OemFiles, AFlightWithNothingToWriteHasNoBlockAndAShipWithNothingNoFile) {
  const double nan = std::nan("");
  // Ship 1 has one flight without a usable state and one with two; ship 2 has none, so the files
  // go from ship 1 to ship 3.
  const std::vector<trajectory::ArcPath> paths = {
      arc(1, 2, 9, {point(nan, 1.0)}),  arc(1, 10, 20, {point(60000.0, 1.0), point(60001.0, 1.0)}),
      arc(2, 2, 9, {point(60000.0, nan)}),  // ship 2: no file
      arc(3, 2, 9, {point(60000.0, 1.0)}),
  };
  const std::vector<DumpFile> files = oem_files({}, paths, {});
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].ship, 1);
  EXPECT_EQ(files[1].ship, 3);
  EXPECT_EQ(data_lines(files[0].text).size(), 2u);
  EXPECT_TRUE(has_line(files[0].text, "COMMENT 1 of the 2 flights have no state that can be written, and no data block"));
  std::size_t blocks = 0;
  for (const std::string& l : lines_of(files[0].text)) blocks += l == "META_START";
  EXPECT_EQ(blocks, 1u);
}

TEST(OemFiles, StatesThinnedForSizeAreCountedInTheBlockAndTheHeader) {
  std::vector<trajectory::ArcPath> paths = {arc(5, 2, 9, {point(60000.0, 1.0), point(60001.0, 1.0)}),
                                            arc(5, 10, 20, {point(60002.0, 1.0), point(60003.0, 1.0)})};
  // Ten states integrated but two points kept gives 8 left out of this flight; with the second
  // flight's two the header counts 8 of 12.
  paths[0].states = 10;
  const std::vector<DumpFile> files = oem_files({}, paths, {});
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(data_lines(files[0].text).size(), 4u);
  EXPECT_TRUE(has_line(files[0].text, "COMMENT 8 of its 10 states left out for size, those kept evenly spaced"));
  EXPECT_TRUE(has_line(files[0].text, "COMMENT 8 of the 12 states of the integration left out for size"));
  // The second flight alone lost nothing, so neither its block nor the header may mention
  // thinning.
  EXPECT_EQ(oem_files({}, std::span(paths).subspan(1), {})[0].text.find("left out"), std::string::npos);
}

TEST(OemFiles, TheBlocksNameTheEventsAtTheFlightsEnds) {
  ShipClass ship;
  ship.id = 4;
  ship.launch.state_1.line = 0;
  ship.launch.state_2.line = 1;
  FlybyClass venus;
  venus.body_id = -2;
  venus.state_1.line = 9;
  venus.state_2.line = 10;
  ship.flybys.push_back(venus);
  VisitClass visit;
  visit.body_id = 4711;
  visit.state_1.line = 20;
  visit.state_2.line = 21;
  ship.visits.push_back(visit);
  for (int line : {1, 10}) {
    BurningArc a;
    a.state_start.line = line;
    ship.arcs.push_back(a);
  }
  // Another record of the same ID, whose flights start elsewhere: its events are not these.
  ShipClass other = ship;
  other.flybys[0].body_id = -4;
  for (BurningArc& a : other.arcs) a.state_start.line += 100;
  std::vector<trajectory::ArcPath> paths = {arc(4, 2, 10, {point(60000.0, 1.0)}),
                                            arc(4, 11, 21, {point(60010.0, 1.0)})};
  paths[1].integrated = false;
  // The wrong record comes first on purpose: a search by ID alone would stop at it and not name
  // Venus.
  const std::vector<ShipClass> ships = {other, ship};
  const std::vector<DumpFile> files = oem_files(ships, paths, {"2027-01-02T03:04:05"});
  ASSERT_EQ(files.size(), 1u);
  const std::string& text = files[0].text;
  EXPECT_EQ(lines_of(text).front(), "CCSDS_OEM_VERS = 2.0");
  EXPECT_TRUE(has_line(text, "CREATION_DATE = 2027-01-02T03:04:05"));
  EXPECT_TRUE(has_line(text, "COMMENT Flight from the launch (line 2) to the flyby of Venus (line 10)"));
  EXPECT_TRUE(has_line(text, "COMMENT Flight from the flyby of Venus (line 11) to the rendezvous with asteroid 4711 "
                             "(line 21)"));
  EXPECT_TRUE(has_line(text, "COMMENT Not integrated: its thrust lines failed their checks, or its events are out of "
                             "time order; the state at its start alone"));
}

}  // namespace
}  // namespace vestra::report
