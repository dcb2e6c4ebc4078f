// The solution file and catalogue readers seen from outside: the real
// executable on real files, stdout compared exactly, and the exit status.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "input/input_fixtures.hpp"
#include "support/support.hpp"

namespace {

using vestra::testing::default_catalogue;
using vestra::testing::event_line;
using vestra::testing::join_lines;
using vestra::testing::load_catalogue_table;
using vestra::testing::read_file;
using vestra::testing::run_verifier_in;
using vestra::testing::SolutionDir;
using vestra::testing::TempDir;
using vestra::testing::write_file;
using vestra::testing::input::earth_state;
using vestra::testing::input::ev;
using vestra::testing::input::th;

using Lines = std::vector<std::string>;

// The left operand is taken by value, so kLaunch + Lines{...} builds a new list and leaves the
// shared constant unchanged.
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A valid one-ship file: two launch lines at the Earth's state.
Lines launch_at_earth(double epoch) {
  load_catalogue_table(default_catalogue());
  // Both lines get this one state, so the launch changes neither velocity nor mass between them.
  const StateStruct s = earth_state(epoch, 0.0, 2000.0);
  return {event_line(1, 0, s), event_line(1, 0, s)};
}

// The whole of stdout for a file that holds one launch and nothing else: one ship, no asteroid
// mined, 0 kg.
const std::string kSuccess =
    "Check successfully!\n"
    "The number of mining ships is 1 ;\n"
    "The number of mined asteroids is 0 ;\n"
    "The total resource mass is 0 kg.\n";

const Lines kLaunch = {ev(1, 0, 64330.0), ev(1, 0, 64330.0)};

std::string line_msg(const std::string& head, int n, const std::string& tail) { return head + std::to_string(n) + tail + "\n"; }
std::string empty(int n) { return line_msg("ErrorA09. File Format Error on the line ", n, ": This line is empty!"); }
std::string count(int n) {
  return line_msg("ErrorA09. File Format Error on the line ", n, ": The number of data in this line is unreasonable.");
}
std::string a24(int n) {
  return line_msg("ErrorA24. File Format Error on the line", n, ": The data in this line is not a finite number.");
}
std::string a10(int n) { return line_msg("ErrorA10. File Format Error on the line", n, ": The event ID is unreasonable."); }
std::string a11(int n) {
  return line_msg("ErrorA11. File Format Error on the line", n, ": The event ID of the burning arcs is wrong.");
}
std::string a12(int n) { return line_msg("ErrorA12. File Format Error on the line", n, ": The ID of the ship is wrong."); }
// The limits themselves are allowed: 64327.9999 fails here and 69807.0001 fails in e002, while the
// two cases at exactly 64328 and 69807 print the success text.
std::string e001(int n) {
  return line_msg("Error001. Event Time Error on the line", n,
                  ": The epoch is earlier than the mission's initial time (64328 MJD).");
}
std::string e002(int n) {
  return line_msg("Error002. Event Time Error on the line", n, ": The epoch is later than the mission's end time (69807 MJD).");
}
std::string adjacent(const char* code, int n, const char* what) {
  return std::string(code) + ". File Format Error on the line" + std::to_string(n) + ": The event IDs of one " + what +
         " do not appear in two adjacent lines.\n";
}
// Carries no line number, because the fault is in the count over the file and not in one line.
std::string odd(const char* code, const char* what) {
  return std::string(code) + ". File Format Error: The number of the event IDs of the " + what + " is odd.\n";
}

// Takes the fields as text, so a case can hold what a numeric helper could not write, such as nan,
// 1e400 or an integer too large for its type. The default rest brings the line to the ten fields
// of an event line; a replacement must supply seven as well.
std::string raw(const std::string& ship, const std::string& id, const std::string& epoch,
                const std::string& rest = "1 2 3 4 5 6 1000") {
  return ship + " " + id + " " + epoch + " " + rest;
}

struct Case {
  const char* name;
  std::string solution;
  std::string out;
  // 0 throughout this table: a fault in the content of the solution is a finding, not a failed
  // run. Status 1 belongs to files that cannot be opened and to a bad catalogue, tested separately
  // below.
  int status;
};

// The large IDs are chosen for what they become when cut to 32 bits: 4294967296 turns into 0, the
// launch ID, 4294967295 into -1, the thrust ID, and 4294967297 into 1, a valid ship. Each must be
// refused, not wrapped into a valid value. 99999999999999999999 does not fit 64 bits either.
std::vector<Case> cases() {
  // A complete flyby pair, which gives a burning arc an event to end at. A single flyby line would
  // fail as an odd count first.
  const Lines venus = {ev(1, -2, 64340.0), ev(1, -2, 64340.0)};
  return {
      {"ErrorA02 for a file of zero bytes", "", "ErrorA02. File Open Error: The solution file is empty.\n", 0},
      {"ErrorA09 for an empty line", kLaunch[0] + "\n\n" + kLaunch[1], empty(2), 0},
      {"ErrorA09 for one line break", "\n", empty(1), 0},
      {"ErrorA09 for a whitespace line", kLaunch[0] + "\n \t \r\n" + kLaunch[1], empty(2), 0},
      {"ErrorA09 for a trailing line break", join_lines(kLaunch) + "\n", empty(3), 0},
      {"ErrorA09 for an 11-character line", "1 2 3 4 5 6", count(1), 0},
      {"ErrorA09 for a wrong field count", join_lines(kLaunch) + "\n1 -1 64331 0 0", count(3), 0},
      {"ErrorA09 for ROOT from a tab followed by a space", "1\t 0 64330 1 2 3 4 5 6 1000", count(1), 0},
      {"ErrorA09 for a NUL byte", kLaunch[0] + "\n" + std::string("1 0 64330 1 2 3 4 5 6 1000\0", 27), count(2), 0},
      {"ErrorA09 for a 10 MB line", join_lines(kLaunch) + "\n" + std::string(10u << 20, '5') + "\n" + th(1, 64331.0),
       count(3), 0},
      {"ErrorA10", raw("1", "-1", "64330"), a10(1), 0},
      {"ErrorA10 for 60001", join_lines(kLaunch) + "\n" + raw("1", "60001", "64340"), a10(3), 0},
      {"ErrorA10 for an event ID of 4294967296", join_lines(kLaunch) + "\n" + raw("1", "4294967296", "64340"), a10(3), 0},
      {"ErrorA10 for an event ID of 99999999999999999999", raw("1", "99999999999999999999", "64330"), a10(1), 0},
      {"ErrorA11", "1 0 64330 0 0 0", a11(1), 0},
      {"ErrorA11 for a thrust event ID of 4294967295", join_lines(kLaunch) + "\n1 4294967295 64331 0 0 0", a11(3), 0},
      {"ErrorA11 for a thrust event ID of 99999999999999999999",
       join_lines(kLaunch) + "\n1 99999999999999999999 64331 0 0 0", a11(3), 0},
      {"ErrorA12", raw("2", "0", "64330"), a12(1), 0},
      {"ErrorA12 for a ship ID of 4294967297", join_lines(kLaunch) + "\n" + raw("4294967297", "0", "64330"), a12(3), 0},
      {"ErrorA12 for a ship ID of 99999999999999999999", raw("99999999999999999999", "0", "64330"), a12(1), 0},
      {"ErrorA12 for ship 1 then 3", join_lines(kLaunch + Lines{ev(3, 0, 64330.0)}), a12(3), 0},
      {"Error001", raw("1", "0", "64327.9999"), e001(1), 0},
      {"Error001 for minus infinity", raw("1", "0", "-inf"), e001(1), 0},
      {"Error002", join_lines(kLaunch) + "\n" + th(1, 69807.0001), e002(3), 0},
      {"Error002 for infinity", raw("1", "0", "infinity"), e002(1), 0},
      {"ErrorA24 for a NaN epoch", raw("1", "0", "nan"), a24(1), 0},
      {"ErrorA24 for a NaN position", raw("1", "0", "64330", "nan 2 3 4 5 6 1000"), a24(1), 0},
      {"ErrorA24 for an infinite position", raw("1", "0", "64330", "1 2 -inf 4 5 6 1000"), a24(1), 0},
      {"ErrorA24 for a NaN velocity", raw("1", "0", "64330", "1 2 3 4 -nan 6 1000"), a24(1), 0},
      {"ErrorA24 for an overflowing velocity", raw("1", "0", "64330", "1 2 3 4 5 1e400 1000"), a24(1), 0},
      {"ErrorA24 for a NaN mass", kLaunch[0] + "\n" + raw("1", "0", "64330", "1 2 3 4 5 6 NaN"), a24(2), 0},
      {"ErrorA24 for an infinite thrust", join_lines(kLaunch) + "\n1 -1 64331 inf 0 0", a24(3), 0},
      {"ErrorA24 for a NaN thrust", join_lines(kLaunch) + "\n1 -1 64331 0 0 nan", a24(3), 0},
      {"ErrorA24 for a NaN thrust-line epoch", join_lines(kLaunch) + "\n1 -1 nan 0 0 0", a24(3), 0},
      {"ErrorA13", join_lines(kLaunch + Lines{ev(2, 0, 64330.0)}),
       "ErrorA13. File Format Error: The number of mining ships does not match the number of launch events.\n", 0},
      {"ErrorA14", join_lines(Lines{th(1, 64330.0)} + kLaunch),
       line_msg("ErrorA14. File Format Error on the line", 2, ": The event ID of the launch is wrong."), 0},
      {"ErrorA15", join_lines({ev(1, 0, 64330.0), th(1, 64330.0), ev(1, 0, 64330.0)}),
       line_msg("ErrorA15. File Format Error on the line", 3,
                ": The event IDs of one launch do not appear in two adjacent lines."),
       0},
      {"ErrorA16", join_lines(kLaunch + Lines{ev(1, -2, 64340.0)}), odd("ErrorA16", "Venus flybys"), 0},
      {"ErrorA17", join_lines(kLaunch + Lines{ev(1, -2, 64340.0), th(1, 64340.0), ev(1, -2, 64340.0)}),
       adjacent("ErrorA17", 5, "Venus flyby"), 0},
      {"ErrorA18", join_lines(kLaunch + Lines{ev(1, -3, 64340.0)}), odd("ErrorA18", "Earth flybys"), 0},
      {"ErrorA19", join_lines(kLaunch + Lines{ev(1, -3, 64340.0), th(1, 64340.0), ev(1, -3, 64340.0)}),
       adjacent("ErrorA19", 5, "Earth flyby"), 0},
      {"ErrorA20", join_lines(kLaunch + Lines{ev(1, -4, 64340.0)}), odd("ErrorA20", "Mars flybys"), 0},
      {"ErrorA21", join_lines(kLaunch + Lines{ev(1, -4, 64340.0), th(1, 64340.0), ev(1, -4, 64340.0)}),
       adjacent("ErrorA21", 5, "Mars flyby"), 0},
      {"ErrorA22", join_lines(kLaunch + Lines{ev(1, 9, 64340.0)}), odd("ErrorA22", "rendezvouses"), 0},
      {"ErrorA23 for lines apart", join_lines(kLaunch + Lines{ev(1, 9, 64340.0), th(1, 64340.0), ev(1, 9, 64340.0)}),
       adjacent("ErrorA23", 5, "rendezvous"), 0},
      {"ErrorA23 for two asteroid IDs", join_lines(kLaunch + Lines{ev(1, 9, 64340.0), ev(1, 10, 64340.0)}),
       adjacent("ErrorA23", 4, "rendezvous"), 0},
      {"Error005", join_lines(kLaunch + Lines{ev(1, -2, 64330.0), ev(1, -2, 64330.0)}),
       line_msg("Error005. Event Time Error on the line", 3,
                ": The epoch of the launch, rendezvous, or flyby is earlier than the epoch of last launch, rendezvous, "
                "or flyby."),
       0},
      {"Error806", join_lines(kLaunch + Lines{event_line(1, -3, earth_state(64400.0, 7.0, 1000.0)),
                                              event_line(1, -3, earth_state(64400.0, 7.0, 990.0))}),
       line_msg("Error806. Mining Data Error on the line", 3,
                ": The hyperbolic excess velocity of the ship relative to the Earth should not be larger than 6.0 km/s  "
                "at the moment of dropping resources."),
       0},
      {"the burning-arc line count", join_lines(kLaunch + Lines{th(1, 64331.0), th(1, 64332.0)} + venus),
       "ErrorA03:  File Format Error on the line 1: The number of lines in this burning arc is unreasonable.\n", 0},
      {"the burning-arc line count after a flyby",
       join_lines(kLaunch + venus + Lines{th(1, 64341.0), ev(1, -4, 64350.0), ev(1, -4, 64350.0)}),
       "ErrorA03:  File Format Error on the line 3: The number of lines in this burning arc is unreasonable.\n", 0},
      {"epoch 64328 passes", join_lines(launch_at_earth(64328.0)), kSuccess, 0},
      {"epoch 69807 passes", join_lines(launch_at_earth(69807.0)), kSuccess, 0},
  };
}

TEST(ReaderE2E, EachFailurePrintsItsOneLineAndStatus) {
  // Each case gets a fresh folder, so no file from an earlier run can affect the next.
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    SolutionDir dir(c.solution);
    const auto r = dir.run();
    // Compares all of stdout, so a second message after the expected one fails the case as well.
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST(ReaderE2E, MissingSolutionFileIsErrorA01WithStatus1) {
  SolutionDir dir("");
  // Starting from a complete folder and removing just this file keeps the catalogue in place.
  // Catalogue failures are reported first and would otherwise hide ErrorA01.
  std::filesystem::remove(dir / "Result.txt");
  const auto r = dir.run();
  EXPECT_EQ(r.out, "ErrorA01. File Open Error: Cannot find the solution file.\n");
  // A missing file ends with status 1, unlike an empty one, which prints ErrorA02 and ends with 0.
  EXPECT_EQ(r.status, 1);
}

// A device, a FIFO or a folder in place of the solution file (or of the
// catalogue) is a file that cannot be opened: not read, never waited for. The
// first run is stopped if it does not end; the second compares it with the
// literal build, the core and vestra-report.
TEST(ReaderE2E, AnInputThatIsNotARegularFileIsOneThatCannotBeOpened) {
  struct Case {
    const char* file;
    const char* out;
  };
  const Case cases[] = {
      {"Result.txt", "ErrorA01. File Open Error: Cannot find the solution file.\n"},
      {"VESTRA_Asteroids_Data.txt", "ErrorA00: The file of Asteroid Data cannot be found.\n"},
  };
  for (const Case& c : cases) {
    for (const char* kind : {"device", "fifo", "folder"}) {
      SCOPED_TRACE(std::string(c.file) + " " + kind);
      SolutionDir dir("");
      const auto file = dir / c.file;
      // The name has to be free first, as neither a symlink nor a FIFO can be created over an
      // existing file.
      std::filesystem::remove(file);
      // /dev/zero never reaches an end, so a reader that took it for a file would go on reading
      // without limit.
      if (std::string(kind) == "device") std::filesystem::create_symlink("/dev/zero", file);
      if (std::string(kind) == "fifo") {
        // With no writer, a blocking open of this FIFO would not return.
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
      }
      if (std::string(kind) == "folder") std::filesystem::create_directory(file);
      // KILL cannot be caught or ignored, so a run that hangs is ended after 60 seconds whatever
      // state it is in.
      const auto timed = vestra::testing::run_program_in("/usr/bin/timeout", dir.path(), {"-s", "KILL", "60", VESTRA_VERIFY_EXE});
      // ASSERT, because dir.run() below has no such time limit here: if the guarded run was
      // stopped or printed something else, the test ends before it could hang.
      ASSERT_EQ(timed.out, c.out) << "status " << timed.status;
      const auto r = dir.run();
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.status, 1);
    }
  }
}

// The catalogue's failures come before anything of the solution file: the
// folder's Result.txt is missing or empty, which would print its own line, or
// a pipe nothing writes to, which the run must not wait for.
TEST(ReaderE2E, MissingCatalogueIsErrorA00WithStatus1) {
  for (const char* solution : {"none", "empty", "pipe"}) {
    SCOPED_TRACE(solution);
    // A bare folder with no catalogue in it, so "none" needs no step of its own: neither input
    // file exists.
    TempDir dir;
    if (std::string(solution) == "empty") write_file(dir / "Result.txt", "");
    if (std::string(solution) == "pipe") {
      // Opening this pipe before the catalogue has been checked could block the run, so the case
      // tests the order of opening as well as the order of messages.
      ASSERT_EQ(mkfifo((dir / "Result.txt").c_str(), 0600), 0);
    }
    const auto r = run_verifier_in(dir.path());
    EXPECT_EQ(r.out, "ErrorA00: The file of Asteroid Data cannot be found.\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST(ReaderE2E, MalformedCataloguesAreErrorA00WithStatus1) {
  TempDir scratch;
  vestra::testing::write_catalogue(scratch / "c.txt", default_catalogue());
  // Every damaged text below is cut or edited from this one string, so a case differs from a
  // readable catalogue in its one fault.
  const std::string good = read_file(scratch / "c.txt");
  // Offset of the start of record k (1-based) in the text.
  auto record_start = [&good](int k) {
    std::size_t p = 0;
    // The header takes the first line, so record k starts after k line breaks: for record 1 the
    // loop passes the header alone. k must lie within the catalogue, since a failed find would
    // wrap p back to 0.
    for (int i = 0; i < k; ++i) p = good.find('\n', p) + 1;
    return p;
  };
  // The text with value j of record k replaced.
  auto with_value = [&](int k, int j, const std::string& value) {
    std::size_t p = record_start(k);
    // j counts from 0, the number of spaces to pass: j = 2 is the third value, the a of the "a =
    // 0" case, and j = 3 is e. This relies on single spaces between values.
    for (int i = 0; i < j; ++i) p = good.find(' ', p) + 1;
    // The line break is needed for j = 7, the last value of a record, which no space follows.
    // Searching for a space alone would run into the next record and remove its first value too.
    const std::size_t end = good.find_first_of(" \n", p);
    return good.substr(0, p) + value + good.substr(end);
  };
  struct Catalogue {
    const char* name;
    std::string text;
    // The first record that cannot be read whole. Cutting the text where record 59990 starts
    // leaves 59989 complete ones, so 59990 is named; an empty text already fails at 1. The edited
    // records all differ, so a fixed number in the message could not pass.
    int record;
  } const catalogues[] = {
      {"short", good.substr(0, record_start(59990)), 59990},
      {"cut inside a record", good.substr(0, record_start(501) + 20), 501},
      {"empty", "", 1},
      {"non-numeric", with_value(42, 3, "e0.1"), 42},
      {"digits then letters", with_value(43, 4, "10deg"), 43},
      {"NaN", with_value(44, 5, "nan"), 44},
      {"infinite", with_value(45, 6, "inf"), 45},
      {"overflowing", with_value(46, 7, "1e999"), 46},
      {"a = 0", with_value(47, 2, "0"), 47},
      {"a < 0", with_value(48, 2, "-2.5"), 48},
      {"e < 0", with_value(49, 3, "-0.01"), 49},
  };
  for (const auto& c : catalogues) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "VESTRA_Asteroids_Data.txt", c.text);
    // An empty solution would print ErrorA02 and end with status 0, so the expected ErrorA00 with
    // status 1 also shows that the catalogue is judged first.
    write_file(dir / "Result.txt", "");
    const auto r = run_verifier_in(dir.path());
    EXPECT_EQ(r.out, "ErrorA00: The file of Asteroid Data is incomplete or malformed (record " +
                         std::to_string(c.record) + ").\n");
    EXPECT_EQ(r.status, 1);
  }
  // The unchanged text passes the catalogue and reaches the solution file.
  TempDir dir;
  write_file(dir / "VESTRA_Asteroids_Data.txt", good);
  write_file(dir / "Result.txt", "");
  const auto r = run_verifier_in(dir.path());
  // Reaching the solution's own message proves that the failures above come from the edits and not
  // from the text they started with.
  EXPECT_EQ(r.out, "ErrorA02. File Open Error: The solution file is empty.\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
