// The solution file reader: every message with the line it names, the records a
// file yields, and the limits on lines.


#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "input/input_fixtures.hpp"
#include "legacy/input_entry_points.hpp"

namespace {

using vestra::input::ReaderLimits;
using vestra::testing::join_lines;
using vestra::testing::input::describe;
using vestra::testing::input::earth_state;
using vestra::testing::input::ev;
using vestra::testing::input::fields;
using vestra::testing::input::read_text;
using vestra::testing::input::th;

const std::vector<std::string> kLaunch = {ev(1, 0, 64330.0), ev(1, 0, 64330.0)};

// Takes a by value, so a shared list such as kLaunch stays unchanged when a case extends it. A
// braced list cannot be an operand of +, which is why the cases spell out the vector type.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An event line with ID -3 whose state comes from an epoch, an excess speed and a mass. Two of
// them with an excess of 7.0 and a mass falling from 1000 to 990 lead to Error806.
std::string earth(int ship, double epoch, double excess, double mass) {
  return vestra::testing::event_line(ship, -3, earth_state(epoch, excess, mass));
}

// Ten fields of an event line of ship 1 with the given event ID, epoch and
// the remaining seven fields.
std::string raw_event(const std::string& ship, const std::string& id, const std::string& epoch,
                      const std::string& rest = "1 2 3 4 5 6 1000") {
  // The text is joined as given, so a case can hold forms that a formatted double would not have,
  // such as 0x10 or 64330abc. The default rest completes ten fields; a rest of six values gives
  // nine fields and one of eight gives eleven.
  return ship + " " + id + " " + epoch + " " + rest;
}

// One input and the whole output expected for it, line break included. The name only labels a
// failed check.
struct Case {
  const char* name;
  std::string text;
  std::string expected;
};

// The lambdas below hold the message texts, so that a case states only its line number. Except for
// a03, that number counts from 1. The output is compared exactly, so spacing and punctuation in
// these texts matter.
std::vector<Case> failing_cases() {
  const std::string a02 = "ErrorA02. File Open Error: The solution file is empty.\n";
  auto empty = [](int n) { return "ErrorA09. File Format Error on the line " + std::to_string(n) + ": This line is empty!\n"; };
  // Several causes share this message: fewer than 12 raw bytes, a field count other than 6 or 10,
  // and a NUL byte. "1 2 3 4 5 6" has six fields but only 11 bytes, so it fails here; a carriage
  // return after it makes 12 bytes and lets the line go on to the event ID check.
  auto count = [](int n) {
    return "ErrorA09. File Format Error on the line " + std::to_string(n) +
           ": The number of data in this line is unreasonable.\n";
  };
  // No space stands before the number here, unlike in ErrorA09. Event lines take IDs from -4 to
  // 60000 except -1. The huge IDs must not wrap: cut to 32 bits, 4294967296 would become 0, a
  // launch, and -4294967293 would become 3, an asteroid.
  auto a10 = [](int n) { return "ErrorA10. File Format Error on the line" + std::to_string(n) + ": The event ID is unreasonable.\n"; };
  // A line of six fields must have event ID -1. The ID 4294967295 would become exactly that if it
  // were cut to 32 bits, so its case shows that it is not.
  auto a11 = [](int n) {
    return "ErrorA11. File Format Error on the line" + std::to_string(n) + ": The event ID of the burning arcs is wrong.\n";
  };
  // The first ship must be 1, and each later line must keep the current ship or move on to the
  // next number. Going from 1 to 3 fails, and so does going back from 2 to 1.
  auto a12 = [](int n) { return "ErrorA12. File Format Error on the line" + std::to_string(n) + ": The ID of the ship is wrong.\n"; };
  // Text that is no number reads as 0 and so ends here. In the case where ROOT completes ten
  // fields, the inserted field shifts the others: ROOT is read as event ID 0 and the 0 after it as
  // the epoch, which lies before 64328.
  auto e001 = [](int n) {
    return "Error001. Event Time Error on the line" + std::to_string(n) +
           ": The epoch is earlier than the mission's initial time (64328 MJD).\n";
  };
  auto e002 = [](int n) {
    // The end epoch itself is allowed; 69807.00000001 is not. Infinity and the overflowing 1e400
    // give this message and not ErrorA24, so the range is checked before finiteness.
    return "Error002. Event Time Error on the line" + std::to_string(n) +
           ": The epoch is later than the mission's end time (69807 MJD).\n";
  };
  // A NaN epoch is neither earlier nor later than a bound, so it gets past both range checks and
  // is reported here. The event ID is checked earlier still: a line with ID -1 and a NaN epoch
  // gives ErrorA10.
  auto a24 = [](int n) {
    return "ErrorA24. File Format Error on the line" + std::to_string(n) + ": The data in this line is not a finite number.\n";
  };
  // This check counts over the whole file and names no line. Each ship needs two launch lines, so
  // one or none for ship 2 fails, and so do three for ship 1.
  const std::string a13 =
      "ErrorA13. File Format Error: The number of mining ships does not match the number of launch events.\n";
  auto a14 = [](int n) {
    return "ErrorA14. File Format Error on the line" + std::to_string(n) + ": The event ID of the launch is wrong.\n";
  };
  // The line named is that of the second launch line: launch, thrust, launch gives 3. Ships are
  // checked in turn, so this fault in ship 1 is reported before an ErrorA14 in ship 2.
  auto a15 = [](int n) {
    return "ErrorA15. File Format Error on the line" + std::to_string(n) +
           ": The event IDs of one launch do not appear in two adjacent lines.\n";
  };
  auto adjacent = [](const char* code, int n, const char* what) {
    return std::string(code) + ". File Format Error on the line" + std::to_string(n) + ": The event IDs of one " + what +
           " do not appear in two adjacent lines.\n";
  };
  // The count covers the whole kind and names no line. Asteroid IDs are counted together, so one
  // line for asteroid 5 and one for asteroid 6 make an even count and fail as a broken pair
  // instead. With one Venus and one Earth line, Venus is reported.
  auto odd = [](const char* code, const char* what) {
    return std::string(code) + ". File Format Error: The number of the event IDs of the " + what + " is odd.\n";
  };
  // The line named is the first of the later event. Its epoch must be strictly later than the
  // second epoch of the event before: after a flyby with epochs 64340 and 64345, a rendezvous at
  // 64342 fails, and so does an event at the launch epoch itself.
  auto e005 = [](int n) {
    return "Error005. Event Time Error on the line" + std::to_string(n) +
           ": The epoch of the launch, rendezvous, or flyby is earlier than the epoch of last launch, rendezvous, or "
           "flyby.\n";
  };
  // The two spaces after km/s belong to the expected text. The line named is the first of the two
  // Earth lines.
  auto e806 = [](int n) {
    return "Error806. Mining Data Error on the line" + std::to_string(n) +
           ": The hyperbolic excess velocity of the ship relative to the Earth should not be larger than 6.0 km/s  at "
           "the moment of dropping resources.\n";
  };
  auto a03 = [](int m) {
    return "ErrorA03:  File Format Error on the line " + std::to_string(m) +
           ": The number of lines in this burning arc is unreasonable.\n";
  };
  const std::vector<std::string> venus = {ev(1, -2, 64340.0), ev(1, -2, 64340.0)};
  // Four thrust lines make an arc that is accepted, so a case can put them in front of the arc
  // that should fail.
  const std::vector<std::string> four = {th(1, 64331.0), th(1, 64332.0), th(1, 64333.0), th(1, 64334.0)};

  // Cases with two faults fix the order of the checks: those of single lines, then those of the
  // whole file, then the building of ships one after another, where time order and Error806 come
  // before the thrust-line count. Strings with a NUL byte are built with an explicit length, since
  // the constructor would otherwise stop at the NUL. In the 27-byte case that would leave 26
  // characters, a valid launch line.
  return {
      // Opening and blank lines.
      {"zero bytes", "", a02},
      {"one line break", "\n", empty(1)},
      {"valid file and a final line break", join_lines(kLaunch) + "\n", empty(3)},
      {"empty line inside", kLaunch[0] + "\n\n" + kLaunch[1], empty(2)},
      {"whitespace line", " \t\v\f\r ", empty(1)},
      {"carriage return only", kLaunch[0] + "\n\r\n" + kLaunch[1], empty(2)},
      {"CRLF line ends and a final one", join_lines(kLaunch) + "\r\n", empty(3)},
      // Length: raw bytes, carriage return included.
      {"eleven characters with six fields", "1 2 3 4 5 6", count(1)},
      {"twelve characters", "1 2 3 4 5 67", a11(1)},
      {"eleven characters and a carriage return", "1 2 3 4 5 6\r", a11(1)},
      {"eleven characters after a valid launch", join_lines(kLaunch + std::vector<std::string>{"1 -1 6 0 0 "}),
       count(3)},
      // Field count and the ROOT field.
      {"seven fields", "1 -1 64330 0 0 0 0", count(1)},
      {"nine fields", raw_event("1", "0", "64330", "1 2 3 4 5 6"), count(1)},
      {"eleven fields", raw_event("1", "0", "64330", "1 2 3 4 5 6 1000 7"), count(1)},
      {"tab then space inserts ROOT", "1\t 0 64330 1 2 3 4 5 6 1000", count(1)},
      {"ROOT completes ten fields", "1\t 0 64330 1 2 3 4 5 6", e001(1)},
      {"space then tab is one separator", "1 \t0 64330 1 2 3 4 5 6 1000\n" + kLaunch[1] + "\n1\t -1 64330 0 0 0",
       count(3)},
      {"vertical tab stays inside a field", kLaunch[0] + "\n1 0 64330 1 2 3 4 5\v6 1000", count(2)},
      {"NUL byte", kLaunch[0] + "\n" + std::string("1 0 64330 1 2 3 4 5 6 1000\0", 27), count(2)},
      {"NUL byte on a short line", std::string("\0", 1), count(1)},
      {"NUL byte among blanks", std::string("  \0        \t   ", 15), count(1)},
      // Event IDs.
      {"thrust line with a launch ID", "1 0 64330 0 0 0", a11(1)},
      {"thrust line with a huge ID", "1 4294967295 64330 0 0 0", a11(1)},
      {"event line with ID -1", raw_event("1", "-1", "64330"), a10(1)},
      {"event line with ID -5", raw_event("1", "-5", "64330"), a10(1)},
      {"event line with ID 60001", raw_event("1", "60001", "64330"), a10(1)},
      {"event line with ID 4294967296", raw_event("1", "4294967296", "64330"), a10(1)},
      {"event line with ID 99999999999999999999", raw_event("1", "99999999999999999999", "64330"), a10(1)},
      {"event line with ID -4294967293", raw_event("1", "-4294967293", "64330"), a10(1)},
      {"event ID on line 7", join_lines(kLaunch + venus + std::vector<std::string>{ev(1, 1, 64341.0), ev(1, 1, 64341.0),
                                                                                    raw_event("1", "-7", "64342")}),
       a10(7)},
      // Ship IDs.
      {"first line of ship 2", raw_event("2", "0", "64330"), a12(1)},
      {"ship 0", raw_event("0", "0", "64330"), a12(1)},
      {"ship -1", raw_event("-1", "0", "64330"), a12(1)},
      {"ship 4294967297", join_lines(kLaunch) + "\n" + raw_event("4294967297", "0", "64330"), a12(3)},
      {"ship 99999999999999999999", raw_event("99999999999999999999", "0", "64330"), a12(1)},
      {"ship 1 then 3", join_lines(kLaunch + std::vector<std::string>{ev(3, 0, 64330.0)}), a12(3)},
      {"back from ship 2 to ship 1",
       join_lines(kLaunch + std::vector<std::string>{ev(2, 0, 64330.0), ev(2, 0, 64330.0), ev(1, -2, 64340.0)}),
       a12(5)},
      {"thrust line of the wrong ship", join_lines(kLaunch + std::vector<std::string>{th(3, 64331.0)}), a12(3)},
      // Epochs.
      {"epoch before the mission", raw_event("1", "0", "64327.99999999"), e001(1)},
      {"epoch minus infinity", raw_event("1", "0", "-inf"), e001(1)},
      {"epoch written as letters", raw_event("1", "0", "abc"), e001(1)},
      {"epoch after the mission", join_lines(kLaunch) + "\n" + th(1, 69807.00000001), e002(3)},
      {"epoch infinity", raw_event("1", "0", "inf"), e002(1)},
      {"epoch 1e400", raw_event("1", "0", "1e400"), e002(1)},
      // Values that are not finite numbers.
      {"epoch NaN", raw_event("1", "0", "nan"), a24(1)},
      {"epoch -NaN", raw_event("1", "0", "-nan"), a24(1)},
      {"position NaN", raw_event("1", "0", "64330", "1 nan 3 4 5 6 1000"), a24(1)},
      {"position infinity", raw_event("1", "0", "64330", "1 2 -inf 4 5 6 1000"), a24(1)},
      {"velocity NaN", raw_event("1", "0", "64330", "1 2 3 NAN(7) 5 6 1000"), a24(1)},
      {"velocity overflow", raw_event("1", "0", "64330", "1 2 3 4 5 -1e999 1000"), a24(1)},
      {"mass infinity", kLaunch[0] + "\n" + raw_event("1", "0", "64330", "1 2 3 4 5 6 infinity"), a24(2)},
      {"thrust NaN", join_lines(kLaunch) + "\n1 -1 64331 0 nan 0", a24(3)},
      {"thrust overflow", join_lines(kLaunch) + "\n1 -1 64331 0 0 1e309", a24(3)},
      {"NaN after an earlier check fails", raw_event("1", "-1", "nan"), a10(1)},
      // Launch pairs.
      {"one launch line of ship 2", join_lines(kLaunch + std::vector<std::string>{ev(2, 0, 64330.0)}), a13},
      {"ship 2 without launch",
       join_lines(kLaunch + std::vector<std::string>{ev(2, -2, 64340.0), ev(2, -2, 64340.0)}), a13},
      {"three launch lines of one ship", join_lines(kLaunch + std::vector<std::string>{ev(1, 0, 64330.0)}), a13},
      {"ship starting with a thrust line", join_lines(std::vector<std::string>{th(1, 64330.0)} + kLaunch), a14(2)},
      {"ship 2 starting with a thrust line",
       join_lines(kLaunch + std::vector<std::string>{th(2, 64330.0), ev(2, 0, 64330.0), ev(2, 0, 64330.0)}), a14(4)},
      {"launch lines split by a thrust line",
       join_lines(std::vector<std::string>{ev(1, 0, 64330.0), th(1, 64330.0), ev(1, 0, 64330.0)}), a15(3)},
      {"ship 1 broken before ship 2 starts wrong",
       join_lines(std::vector<std::string>{ev(1, 0, 64330.0), th(1, 64330.0), ev(1, 0, 64330.0), th(2, 64330.0),
                                           ev(2, 0, 64330.0), ev(2, 0, 64330.0)}),
       a15(3)},
      // Event pairs.
      {"odd Venus lines", join_lines(kLaunch + std::vector<std::string>{ev(1, -2, 64340.0)}), odd("ErrorA16", "Venus flybys")},
      {"Venus lines split by a thrust line",
       join_lines(kLaunch + std::vector<std::string>{ev(1, -2, 64340.0), th(1, 64340.0), ev(1, -2, 64340.0)}),
       adjacent("ErrorA17", 5, "Venus flyby")},
      {"odd Earth lines", join_lines(kLaunch + std::vector<std::string>{ev(1, -3, 64340.0)}), odd("ErrorA18", "Earth flybys")},
      {"Earth lines split by Venus",
       join_lines(kLaunch + std::vector<std::string>{ev(1, -3, 64340.0), ev(1, -2, 64340.0), ev(1, -2, 64340.0),
                                                     ev(1, -3, 64340.0)}),
       adjacent("ErrorA19", 6, "Earth flyby")},
      {"odd Mars lines", join_lines(kLaunch + std::vector<std::string>{ev(1, -4, 64340.0)}), odd("ErrorA20", "Mars flybys")},
      {"Mars lines in two ships",
       join_lines(kLaunch + std::vector<std::string>{ev(1, -4, 64340.0), ev(2, 0, 64330.0), ev(2, 0, 64330.0),
                                                     ev(2, -4, 64340.0)}),
       adjacent("ErrorA21", 6, "Mars flyby")},
      {"odd rendezvous lines", join_lines(kLaunch + std::vector<std::string>{ev(1, 7, 64340.0)}),
       odd("ErrorA22", "rendezvouses")},
      {"rendezvous with two asteroid IDs",
       join_lines(kLaunch + std::vector<std::string>{ev(1, 5, 64340.0), ev(1, 6, 64340.0)}),
       adjacent("ErrorA23", 4, "rendezvous")},
      {"rendezvous lines split by a thrust line",
       join_lines(kLaunch + std::vector<std::string>{ev(1, 5, 64340.0), th(1, 64340.0), ev(1, 5, 64340.0)}),
       adjacent("ErrorA23", 5, "rendezvous")},
      {"pairs are cut in file order",
       join_lines(kLaunch + std::vector<std::string>{ev(1, 5, 64340.0), ev(1, 5, 64340.0), ev(1, 5, 64350.0),
                                                     ev(1, 6, 64350.0), ev(1, 6, 64360.0), ev(1, 6, 64360.0)}),
       adjacent("ErrorA23", 6, "rendezvous")},
      {"launch checks before pair checks",
       join_lines(std::vector<std::string>{th(1, 64330.0)} + kLaunch + std::vector<std::string>{ev(1, -2, 64340.0)}),
       a14(2)},
      {"Venus before Earth",
       join_lines(kLaunch + std::vector<std::string>{ev(1, -3, 64340.0), ev(1, -2, 64340.0)}),
       odd("ErrorA16", "Venus flybys")},
      // Ship building.
      {"event at the epoch of the previous one", join_lines(kLaunch + std::vector<std::string>{ev(1, -2, 64330.0), ev(1, -2, 64330.0)}),
       e005(3)},
      {"event before the previous one",
       join_lines(kLaunch + venus + std::vector<std::string>{ev(1, 9, 64339.0), ev(1, 9, 64341.0)}), e005(5)},
      {"event before the end of the previous one",
       join_lines(kLaunch + std::vector<std::string>{ev(1, -2, 64340.0), ev(1, -2, 64345.0), ev(1, 9, 64342.0),
                                                     ev(1, 9, 64342.0)}),
       e005(5)},
      {"time order in ship 2",
       join_lines(kLaunch + venus +
                  std::vector<std::string>{ev(2, 0, 64400.0), ev(2, 0, 64400.0), ev(2, -4, 64390.0), ev(2, -4, 64390.0)}),
       e005(7)},
      {"fast Earth event with a mass drop",
       join_lines(kLaunch + std::vector<std::string>{earth(1, 64400.0, 7.0, 1000.0), earth(1, 64400.0, 7.0, 990.0)}),
       e806(3)},
      {"one thrust line", join_lines(kLaunch + std::vector<std::string>{th(1, 64331.0)} + venus), a03(1)},
      {"three thrust lines",
       join_lines(kLaunch + std::vector<std::string>{th(1, 64331.0), th(1, 64332.0), th(1, 64333.0)} + venus), a03(1)},
      {"three thrust lines after a flyby",
       join_lines(kLaunch + four + venus +
                  std::vector<std::string>{th(1, 64341.0), th(1, 64342.0), th(1, 64343.0), ev(1, 3, 64350.0),
                                           ev(1, 3, 64350.0)}),
       a03(7)},
      {"time order before the thrust-line count",
       join_lines(kLaunch + std::vector<std::string>{th(1, 64331.0), ev(1, -2, 64330.0), ev(1, -2, 64330.0)}), e005(4)},
      {"Error806 before the thrust-line count",
       join_lines(kLaunch + std::vector<std::string>{th(1, 64331.0), earth(1, 64400.0, 7.0, 1000.0),
                                                     earth(1, 64400.0, 7.0, 990.0)}),
       e806(4)},
      {"whole-file checks before ship building",
       join_lines(kLaunch + std::vector<std::string>{ev(1, -2, 64330.0), ev(1, -2, 64330.0), ev(1, 5, 64340.0)}),
       odd("ErrorA22", "rendezvouses")},
      {"ship 1 built before ship 2 is checked",
       join_lines(kLaunch + std::vector<std::string>{th(1, 64331.0), ev(1, -2, 64340.0), ev(1, -2, 64340.0),
                                                     ev(2, 0, 64330.0), ev(2, 0, 64330.0), ev(2, -2, 64330.0),
                                                     ev(2, -2, 64330.0)}),
       a03(1)},
  };
}

TEST(ReadSolutionFile, EachFailurePrintsItsOneLine) {
  for (const auto& c : failing_cases()) {
    SCOPED_TRACE(c.name);
    const auto r = read_text(c.text);
    // The whole output is compared, so a second message after the first would fail the case too.
    EXPECT_EQ(r.outcome.out, c.expected);
    // Bad content makes the reader return false and leaves the process running; a file that cannot
    // be opened ends the run instead.
    EXPECT_FALSE(r.outcome.exit_status.has_value());
    EXPECT_FALSE(r.outcome.result);
  }
}

// The same cases read with tiny blocks give the same lines.
TEST(ReadSolutionFile, FailuresDoNotDependOnTheBlockSize) {
  for (const auto& c : failing_cases()) {
    SCOPED_TRACE(c.name);
    // With a block of one byte, every line break, carriage return and field is split from its
    // neighbours, so anything the reader fails to carry from one block to the next would show.
    for (std::size_t block : {1u, 2u, 3u, 13u}) {
      SCOPED_TRACE(block);
      ReaderLimits limits;
      // Only the block size differs from the defaults, so a changed message can have no other
      // cause.
      limits.block_bytes = block;
      const auto r = read_text(c.text, limits);
      EXPECT_EQ(r.outcome.out, c.expected);
      EXPECT_FALSE(r.outcome.result);
    }
  }
}

TEST(ReadSolutionFile, MissingFileEndsTheRunWithStatus1) {
  vestra::testing::TempDir dir;
  std::vector<ShipClass> ships;
  int n = 0;
  // The folder is new and holds no Result.txt. The capture records the exit status, so the test
  // goes on after a call that ends the run.
  const auto o = vestra::testing::capture([&] { return ReadSolutionFile(ships, n, (dir / "Result.txt").c_str()); });
  EXPECT_EQ(o.out, "ErrorA01. File Open Error: Cannot find the solution file.\n");
  // An assertion and not an expectation, because the next line reads the optional, which must hold
  // a value by then.
  ASSERT_TRUE(o.exit_status.has_value());
  EXPECT_EQ(*o.exit_status, 1);
}

struct ValidCase {
  const char* name;
  std::string text;
  // The number of ships expected, or 0 for the one case that must fail.
  int ships;
};

TEST(ReadSolutionFile, ValidFilesPass) {
  // Numbers follow atoi and atof. In the case of unusual forms, event ID 0x10 stops at the x and
  // reads as 0, a launch; ship 1.9 reads as 1 and epoch 64330abc as 64330. In the last case 1e3
  // reads as 1 and pairs with 1, and -3.5 reads as -3 and pairs with -3. Both mission bounds,
  // 64328 and 69807, are allowed epochs.
  const std::vector<ValidCase> cases = {
      {"launch only", join_lines(kLaunch), 1},
      {"mission start and end epochs",
       join_lines(std::vector<std::string>{ev(1, 0, 64328.0), ev(1, 0, 64328.0), ev(1, -2, 69807.0),
                                           ev(1, -2, 69807.0), th(1, 69807.0)}),
       1},
      {"ships 1, 1, 2, 2", join_lines(kLaunch + std::vector<std::string>{ev(2, 0, 64330.0), ev(2, 0, 64330.0)}), 2},
      {"asteroid 60000 and asteroid 1",
       join_lines(kLaunch + std::vector<std::string>{ev(1, 60000, 64340.0), ev(1, 60000, 64340.0), ev(1, 1, 64350.0),
                                                     ev(1, 1, 64350.0)}),
       1},
      {"CRLF line ends", kLaunch[0] + "\r\n" + kLaunch[1] + "\r\n" + ev(2, 0, 64330.0) + "\r\n" + ev(2, 0, 64330.0), 2},
      {"tabs and trailing blanks", "\t 1\t0 64330 1 2 3 4 5 6 1000 \r\n1 0\t64330\t1 2 3 4 5 6 1000\t\t", 1},
      {"a line of twelve bytes", join_lines(kLaunch) + "\n1 -1 64331 0", 0},
      {"trailing thrust lines", join_lines(kLaunch + std::vector<std::string>{th(1, 64331.0), th(1, 64332.0)}), 1},
      {"unusual number forms",
       join_lines({raw_event("1", "0x10", "6.4330e4", "+1 2. .3 0x1p3 -0 5e-400 1000"),
                   raw_event("1.9", "0", "64330abc", "1 2 3 4 5 6 1e3")}),
       1},
      {"an integer event ID in exponent form is its leading digits",
       join_lines(kLaunch + std::vector<std::string>{raw_event("1", "1e3", "64340"), raw_event("1", "1", "64340"),
                                                     raw_event("1", "-3.5", "64350"), raw_event("1", "-3", "64350")}),
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_text(c.text);
    if (c.ships == 0) {
      // Twelve bytes pass the length check and fail the field count.
      EXPECT_EQ(r.outcome.out,
                "ErrorA09. File Format Error on the line 3: The number of data in this line is unreasonable.\n");
      // The checks below hold only for a file that was accepted.
      continue;
    }
    EXPECT_EQ(r.outcome.out, "");
    EXPECT_TRUE(r.outcome.result);
    EXPECT_EQ(r.num_ships, c.ships);
    // The size must be right before the loop indexes the ships.
    ASSERT_EQ(r.ships.size(), static_cast<std::size_t>(c.ships));
    // Ship IDs run from 1 without gaps, so the ship at index k has ID k + 1.
    for (int k = 0; k < c.ships; ++k) EXPECT_EQ(r.ships[k].id, k + 1);
  }
}

// With nothing after the launch, the lists stay empty and the totals keep their starting values.
// The two launch lines differ only in mass, which shows which of them a value was taken from.
TEST(ReadSolutionFile, LaunchOnlyShip) {
  const auto r = read_text(ev(1, 0, 64330.5, 1000.0) + "\n" + ev(1, 0, 64330.5, 999.25));
  ASSERT_TRUE(r.outcome.result);
  ASSERT_EQ(r.ships.size(), 1u);
  const ShipClass& s = r.ships[0];
  EXPECT_EQ(s.id, 1);
  EXPECT_EQ(s.launch.body_id, 0);
  // States keep a zero-based line index, while the messages count lines from 1.
  EXPECT_EQ(s.launch.state_1.line, 0);
  EXPECT_EQ(s.launch.state_2.line, 1);
  EXPECT_EQ(s.launch.state_1.epoch, 64330.5);
  EXPECT_EQ(s.launch.state_2.mass, 999.25);
  EXPECT_TRUE(s.arcs.empty());
  EXPECT_TRUE(s.flybys.empty());
  EXPECT_TRUE(s.visits.empty());
  EXPECT_TRUE(s.dm_groups.empty());
  // Taken from the second launch line, 999.25, and not from the first, 1000.
  EXPECT_EQ(s.final_mass, 999.25);
  // With no later event this is 64328, the initial time of the mission.
  EXPECT_EQ(s.time_of_LRE, 64328.0);
  EXPECT_EQ(s.mass_of_resources, 0.0);
  EXPECT_EQ(s.num_miners, 0);
  EXPECT_EQ(s.mass_of_collected, 0.0);
}

// A coast to a Venus flyby, four thrust lines to a rendezvous, a trailing
// thrust line; then a second ship.
TEST(ReadSolutionFile, RecordsOfASmallFile) {
  StateStruct s;
  s.r[0] = 1.25e8;
  s.r[1] = -3.5e7;
  s.r[2] = 12.5;
  s.v[0] = -7.5;
  s.v[1] = 28.25;
  s.v[2] = 0.125;
  // Changes the shared s and returns a copy, so the states have the same position and velocity and
  // differ in epoch, mass and line index.
  auto line = [&s](double epoch, double mass, int line_index) {
    s.epoch = epoch;
    s.mass = mass;
    s.line = line_index;
    return s;
  };
  // The last argument must equal the position of the line in the list below, because the
  // comparisons include it.
  const StateStruct l0 = line(64400.0, 1000.0, 0), l1 = line(64400.0, 1000.0, 1);
  const StateStruct v2 = line(64500.0, 1000.0, 2), v3 = line(64500.0, 1000.0, 3);
  // The mass falls by 40 between the two lines of the rendezvous.
  const StateStruct a8 = line(64600.0, 990.0, 8), a9 = line(64600.0, 950.0, 9);
  // Ship 2 launches at 64450, before ship 1's rendezvous at 64600. The file is valid because time
  // order is checked within one ship.
  const StateStruct m0 = line(64450.0, 800.0, 11), m1 = line(64450.0, 800.0, 12);
  using vestra::testing::event_line;
  // Indices 0 to 10 belong to ship 1, with thrust lines at 4 to 7 and at 10; ship 2 takes 11 and
  // 12.
  const std::vector<std::string> lines = {
      event_line(1, 0, l0),
      event_line(1, 0, l1),
      event_line(1, -2, v2),
      event_line(1, -2, v3),
      th(1, 64500.0, {0.0, 0.0, 0.0}),
      th(1, 64501.0, {0.1, -0.2, 0.3}),
      th(1, 64502.0, {0.25, 0.5, -0.125}),
      th(1, 64503.0, {0.0, 0.0, 0.0}),
      event_line(1, 42, a8),
      event_line(1, 42, a9),
      th(1, 64601.0, {0.5, 0.0, 0.0}),
      event_line(2, 0, m0),
      event_line(2, 0, m1),
  };
  const auto r = read_text(join_lines(lines));
  // Comparing the output first makes a rejected file show its message in the test log.
  ASSERT_EQ(r.outcome.out, "");
  ASSERT_TRUE(r.outcome.result);
  EXPECT_EQ(r.num_ships, 2);
  ASSERT_EQ(r.ships.size(), 2u);
  const ShipClass& ship = r.ships[0];
  EXPECT_EQ(describe(ship.launch.state_1), describe(l0));
  EXPECT_EQ(describe(ship.launch.state_2), describe(l1));

  // One arc lies between each two neighbouring events of a ship. The thrust line at index 10 has
  // no event after it and forms no arc.
  ASSERT_EQ(ship.arcs.size(), 2u);
  const BurningArc& coast = ship.arcs[0];
  // An arc runs from the second state of one event to the first state of the next, so a change of
  // mass or velocity within an event stays out of the arc.
  EXPECT_EQ(describe(coast.state_start), describe(l1));
  EXPECT_EQ(describe(coast.state_end), describe(v2));
  EXPECT_TRUE(coast.thrust_lines.empty());
  // A coast has no thrust lines, and -1 marks both indices; 0 would be a real line of the file.
  EXPECT_EQ(coast.first_thrust_line, -1);
  EXPECT_EQ(coast.last_thrust_line, -1);

  const BurningArc& burn = ship.arcs[1];
  EXPECT_EQ(describe(burn.state_start), describe(v3));
  EXPECT_EQ(describe(burn.state_end), describe(a8));
  // Both ends are inclusive and zero-based: 4 to 7 are the four thrust lines.
  EXPECT_EQ(burn.first_thrust_line, 4);
  EXPECT_EQ(burn.last_thrust_line, 7);
  // The zero thrust at the first and last epoch is kept as well, so all four lines are expected.
  ThrustLines expected;
  expected.push_back(64500.0, {0.0, 0.0, 0.0});
  expected.push_back(64501.0, {0.1, -0.2, 0.3});
  expected.push_back(64502.0, {0.25, 0.5, -0.125});
  expected.push_back(64503.0, {0.0, 0.0, 0.0});
  EXPECT_EQ(burn.thrust_lines, expected);

  ASSERT_EQ(ship.flybys.size(), 1u);
  EXPECT_EQ(ship.flybys[0].body_id, -2);
  EXPECT_EQ(describe(ship.flybys[0].state_1), describe(v2));
  EXPECT_EQ(describe(ship.flybys[0].state_2), describe(v3));
  ASSERT_EQ(ship.visits.size(), 1u);
  EXPECT_EQ(ship.visits[0].body_id, 42);
  EXPECT_EQ(describe(ship.visits[0].state_1), describe(a8));
  EXPECT_EQ(describe(ship.visits[0].state_2), describe(a9));
  // The second mass minus the first, 950 - 990, so a drop is negative.
  EXPECT_EQ(ship.visits[0].dm, -40.0);
  // Still empty although the rendezvous changed the mass: reading the file fills in dm for the
  // visit but no groups.
  EXPECT_TRUE(ship.dm_groups.empty());
  // The second mass of the last event; the thrust line after it does not change this.
  EXPECT_EQ(ship.final_mass, 950.0);

  const ShipClass& second = r.ships[1];
  EXPECT_EQ(second.id, 2);
  // Line indices go on through the file, so ship 2 starts at 11 and not at 0.
  EXPECT_EQ(describe(second.launch.state_1), describe(m0));
  EXPECT_EQ(describe(second.launch.state_2), describe(m1));
  EXPECT_TRUE(second.arcs.empty());
  EXPECT_EQ(second.final_mass, 800.0);
}

// A file of many ships, read with blocks of every small size, yields the same
// records as with the default block.
TEST(ReadSolutionFile, RecordsDoNotDependOnTheBlockSize) {
  std::vector<std::string> lines;
  for (int ship = 1; ship <= 5; ++ship) {
    const double t0 = 64330.0 + ship;
    lines.push_back(ev(ship, 0, t0, 1000.0));
    lines.push_back(ev(ship, 0, t0, 1000.0));
    // Ships get 5 to 9 thrust lines, above the rejected counts of one and three. The last lies at
    // t0 + 2, before the rendezvous at t0 + 10. The varying count and values also shift where
    // lines fall within a block.
    for (int k = 0; k < 4 + ship; ++k) lines.push_back(th(ship, t0 + 0.25 * k, {0.01 * k, -0.02 * ship, 0.125}));
    lines.push_back(ev(ship, 100 + ship, t0 + 10.0, 1000.0));
    lines.push_back(ev(ship, 100 + ship, t0 + 10.0, 960.0));
    lines.push_back(ev(ship, -4, t0 + 20.0, 960.0));
    lines.push_back(ev(ship, -4, t0 + 20.0, 960.0));
  }
  const std::string text = join_lines(lines);
  const auto reference = read_text(text);
  // Without this, two reads that failed alike would compare as equal below.
  ASSERT_TRUE(reference.outcome.result);
  ASSERT_EQ(reference.ships.size(), 5u);
  // The sizes run from one byte, where every field is split, to 1000 bytes, which holds several
  // lines at once.
  for (std::size_t block : {1u, 2u, 3u, 7u, 64u, 100u, 1000u}) {
    SCOPED_TRACE(block);
    ReaderLimits limits;
    limits.block_bytes = block;
    const auto r = read_text(text, limits);
    EXPECT_TRUE(r.outcome.result);
    // Compares the descriptions of all ships at once, so a difference in any described record
    // fails.
    EXPECT_EQ(describe(r.ships), describe(reference.ships));
  }
}

TEST(ReadSolutionFile, StringEventLineToData) {
  // Starts at a value that the call must overwrite.
  int id = 99;
  double epoch = 0.0;
  StateStruct s;
  // The ship field is not read, so any text may stand there. The conversion itself checks nothing:
  // an ID such as 1e3 is cut at its first character that is no digit, and letters become 0.
  string_eventline2data(17, {"ship ignored", "1e3", "64330.25", "0x1p3", "-.5e-3", "12abc", "abc", "+4", "5.",
                             "999.5"},
                        id, epoch, s);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(epoch, 64330.25);
  EXPECT_EQ(s.line, 17);
  EXPECT_EQ(s.epoch, 64330.25);
  // Hexadecimal with a binary exponent: 0x1p3 is 1 times 2 to the power 3.
  EXPECT_EQ(s.r[0], 8.0);
  EXPECT_EQ(s.r[1], -0.0005);
  EXPECT_EQ(s.r[2], 12.0);
  EXPECT_EQ(s.v[0], 0.0);
  EXPECT_EQ(s.v[1], 4.0);
  EXPECT_EQ(s.v[2], 5.0);
  EXPECT_EQ(s.mass, 999.5);
  // Reuses s, so the mass of 999.5 from the first call must be replaced. ROOT is no number and
  // reads as 0, and a NaN epoch is passed through, since rejecting it is left to the checks of the
  // file reader.
  string_eventline2data(3, {"1", "-3.5", "nan", "1", "2", "3", "4", "5", "6", "ROOT"}, id, epoch, s);
  EXPECT_EQ(id, -3);
  // NaN is unequal even to itself, so EXPECT_EQ could not test this.
  EXPECT_TRUE(std::isnan(epoch));
  EXPECT_EQ(s.mass, 0.0);
}

// ---- limits on lines ----

ReaderLimits small_limits() {
  ReaderLimits limits;
  // Far below the line limit, so a line of 64 bytes spans at least four blocks and its length has
  // to be counted across them.
  limits.block_bytes = 16;
  limits.max_line_bytes = 64;
  // Two launch lines and three more reach this limit exactly.
  limits.max_lines = 5;
  return limits;
}

// Lengthens a line to exactly the given size without changing its last value. A last field without
// a point gets one first, since bare zeros would turn 5 into 500 instead of 5.00. A line that is
// already longer is not cut.
std::string pad_to(std::string line, std::size_t size) {
  // Lengthen the mass field with trailing zeros after a point.
  if (line.find('.') == std::string::npos || line.rfind(' ') > line.rfind('.')) line += ".";
  while (line.size() < size) line += '0';
  return line;
}

TEST(ReadSolutionFile, LineLengthLimit) {
  const std::string count3 =
      "ErrorA09. File Format Error on the line 3: The number of data in this line is unreasonable.\n";
  const std::string empty3 = "ErrorA09. File Format Error on the line 3: This line is empty!\n";
  const std::string at_limit = pad_to(th(1, 64331.0), 64);
  const std::string over = pad_to(th(1, 64331.0), 65);
  // Confirms that the unpadded thrust line was no longer than 64 bytes; otherwise the case at the
  // limit would test another length.
  ASSERT_EQ(at_limit.size(), 64u);
  // An empty expected text stands for a file that passes. An overlong line of blanks is still
  // reported as empty, so what follows the first 64 bytes counts too: one x after 1000 blanks, or
  // a NUL among them, changes the message to the field count.
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  } const cases[] = {
      {"at the limit", join_lines(kLaunch + std::vector<std::string>{at_limit}), ""},
      {"one byte over", join_lines(kLaunch + std::vector<std::string>{over}), count3},
      {"over and last", join_lines(kLaunch) + "\n" + std::string(1000, '7'), count3},
      {"over with a line after", join_lines(kLaunch) + "\n" + std::string(1000, '7') + "\n" + th(1, 64331.0), count3},
      {"long blank line", join_lines(kLaunch) + "\n" + std::string(1000, ' ') + "\n" + th(1, 64331.0), empty3},
      {"long blank line with a character at its end", join_lines(kLaunch) + "\n" + std::string(1000, ' ') + "x", count3},
      {"long line of blanks with a NUL", join_lines(kLaunch) + "\n" + std::string(500, ' ') + std::string(1, '\0') +
                                             std::string(500, ' '),
       count3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_text(c.text, small_limits());
    EXPECT_EQ(r.outcome.out, c.expected);
    // Success and an empty output must go together.
    EXPECT_EQ(r.outcome.result, c.expected.empty());
  }
}

TEST(ReadSolutionFile, LineCountLimit) {
  // Five lines pass; the sixth line fails the field count, whatever it holds.
  std::vector<std::string> lines = kLaunch + std::vector<std::string>{th(1, 64331.0), th(1, 64332.0), th(1, 64333.0)};
  // Exactly max_lines lines, so the limit is inclusive.
  auto r = read_text(join_lines(lines), small_limits());
  EXPECT_EQ(r.outcome.out, "");
  EXPECT_TRUE(r.outcome.result);
  // A well-formed thrust line, so only its position as the sixth line can make it fail.
  lines.push_back(th(1, 64334.0));
  r = read_text(join_lines(lines), small_limits());
  EXPECT_EQ(r.outcome.out, "ErrorA09. File Format Error on the line 6: The number of data in this line is unreasonable.\n");
  // Earlier checks of that line still come first.
  r = read_text(join_lines(lines) + "\n", small_limits());
  // The added line break opens an empty seventh line, but reading ends at the sixth and reports
  // that one.
  EXPECT_EQ(r.outcome.out, "ErrorA09. File Format Error on the line 6: The number of data in this line is unreasonable.\n");
  lines.pop_back();
  r = read_text(join_lines(lines) + "\n", small_limits());
  EXPECT_EQ(r.outcome.out, "ErrorA09. File Format Error on the line 6: This line is empty!\n");
}

TEST(ReadSolutionFile, ALineOfTenMegabytesFailsTheFieldCount) {
  // The shift makes 10 times 1048576 bytes of the digit 1, which is one single field. The valid
  // thrust line after it must not hide the failure or change the line number.
  const std::string text = join_lines(kLaunch) + "\n" + std::string(10u << 20, '1') + "\n" + th(1, 64331.0);
  const auto r = read_text(text);
  EXPECT_EQ(r.outcome.out, "ErrorA09. File Format Error on the line 3: The number of data in this line is unreasonable.\n");
}

// Only a regular file is read: a device (an endless line of zero bytes) or a
// FIFO (whose open would wait for a writer) is a file that cannot be opened.
TEST(ReadSolutionFile, AFileThatIsNotRegularIsNotRead) {
  vestra::testing::TempDir dir;
  const auto device = dir / "device.txt";
  // The path itself is a link, so the type that counts is that of its target.
  std::filesystem::create_symlink("/dev/zero", device);
  const auto fifo = dir / "fifo.txt";
  // The FIFO must exist, or the case would give the same message merely because the file is
  // missing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto folder = dir / "folder.txt";
  std::filesystem::create_directory(folder);
  for (const auto& file : {device, fifo, folder}) {
    SCOPED_TRACE(file.filename().string());
    std::vector<ShipClass> ships;
    int n = 0;
    const auto o = vestra::testing::capture(
        [&] { return vestra::legacy::read_solution_file(ships, n, file.c_str(), ReaderLimits{}); });
    // The same message as for a missing file: the output does not tell the reasons apart.
    EXPECT_EQ(o.out, "ErrorA01. File Open Error: Cannot find the solution file.\n");
  }
}

// A million two-line ships: read in linear time (the benchmark measures it);
// here the records.
TEST(ReadSolutionFile, ManyTwoLineShips) {
  std::string text;
  // Makes 400000 lines, which the default limits must admit.
  const int n = 200000;
  for (int k = 1; k <= n; ++k) {
    // The break goes between ships and not after each one, because a final break would add an
    // empty line and fail the file.
    if (k > 1) text += '\n';
    // The mass on the second line is the ship's own number, so a ship that received another's
    // record shows in its final mass.
    text += std::to_string(k) + " 0 64330 1 2 3 4 5 6 1000\n" + std::to_string(k) + " 0 64330 1 2 3 4 5 6 " +
            std::to_string(k);
  }
  const auto r = read_text(text);
  ASSERT_TRUE(r.outcome.result);
  EXPECT_EQ(r.num_ships, n);
  ASSERT_EQ(r.ships.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(r.ships[n - 1].id, n);
  EXPECT_EQ(r.ships[n - 1].final_mass, static_cast<double>(n));
  EXPECT_EQ(r.ships[n - 1].launch.state_2.line, 2 * n - 1);
}

}  // namespace
