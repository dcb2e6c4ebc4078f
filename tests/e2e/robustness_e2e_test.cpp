// The real executable on inputs that are not numbers, do not fit their type,
// cannot be integrated to their end or cannot be written: each ends with the
// one message of the check it fails and that check's status, never with the
// summary. The cases the reader, checks, trajectory and driver suites run
// already (a NaN epoch, 4294967296 as an event ID, a NUL byte, a 10 MB line,
// short and malformed catalogues, a directory named ScoreData.txt, ...) are not
// repeated here.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "support/support.hpp"

namespace {

using vestra::testing::body_state;
using vestra::testing::default_catalogue;
using vestra::testing::event_line;
using vestra::testing::join_lines;
using vestra::testing::load_catalogue_table;
using vestra::testing::read_file;
using vestra::testing::run_verifier_in;
using vestra::testing::SolutionDir;
using vestra::testing::TempDir;
using vestra::testing::thrust_line;
using vestra::testing::write_file;

using Lines = std::vector<std::string>;
using Vec3 = std::array<double, 3>;

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kSuccess =
    "Check successfully!\n"
    "The number of mining ships is 1 ;\n"
    "The number of mined asteroids is 0 ;\n"
    "The total resource mass is 0 kg.\n";

// The state of a body of the default catalogue at an epoch, with a velocity
// added to the body's and the given mass.
StateStruct at(int body, double epoch, double mass, const Vec3& dv = {0.0, 0.0, 0.0}) {
  load_catalogue_table(default_catalogue());
  return body_state(body, epoch, mass, dv);
}

// A valid launch of ship 1 at the Earth, with no excess velocity.
Lines launch(double epoch, double mass = 2000.0) {
  const StateStruct s = at(0, epoch, mass);
  return {event_line(1, 0, s), event_line(1, 0, s)};
}

// An event of two lines of ship 1 at a body.
Lines event(int body, const StateStruct& a, const StateStruct& b) { return {event_line(1, body, a), event_line(1, body, b)}; }

std::string numbered(const std::string& head, int n, const std::string& tail) {
  return head + std::to_string(n) + tail + "\n";
}

struct Case {
  const char* name;
  std::string solution;
  std::string out;
  int status;
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SolutionDir dir(c.solution);
    const auto r = dir.run();
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
  }
}

// ---- values that are not numbers ----

TEST(RobustnessE2E, NonFiniteFieldsFailTheirLineOrAnEarlierCheck) {
  const std::string launch_lines = join_lines(launch(64330.0)) + "\n";
  auto ev = [&](const std::string& ship, const std::string& id, const std::string& epoch,
                const std::string& rest) { return launch_lines + ship + " " + id + " " + epoch + " " + rest; };
  auto a24 = [](int n) { return numbered("ErrorA24. File Format Error on the line", n, ": The data in this line is not a finite number."); };
  const std::string e001 =
      numbered("Error001. Event Time Error on the line", 3, ": The epoch is earlier than the mission's initial time (64328 MJD).");
  const std::string e002 =
      numbered("Error002. Event Time Error on the line", 3, ": The epoch is later than the mission's end time (69807 MJD).");
  const std::string rest = "1.1e8 -9.5e7 2.0e6 20.5 21.0 -0.3 2000";
  run_cases({
      // Event lines: every real field, in the spellings atof takes.
      {"a negative NaN epoch", ev("1", "-2", "-nan", rest), a24(3), 0},
      {"a NaN epoch with a payload", ev("1", "-2", "NAN(0x1)", rest), a24(3), 0},
      {"an overflowing epoch keeps Error002", ev("1", "-2", "1e400", rest), e002, 0},
      {"a negative overflowing epoch keeps Error001", ev("1", "-2", "-1e400", rest), e001, 0},
      {"an infinite y", ev("1", "-2", "64340", "1.1e8 inf 2.0e6 20.5 21.0 -0.3 2000"), a24(3), 0},
      {"an infinite vx", ev("1", "-2", "64340", "1.1e8 -9.5e7 2.0e6 infinity 21.0 -0.3 2000"), a24(3), 0},
      {"an infinite mass", ev("1", "-2", "64340", "1.1e8 -9.5e7 2.0e6 20.5 21.0 -0.3 INF"), a24(3), 0},
      {"an overflowing negative mass", ev("1", "-2", "64340", "1.1e8 -9.5e7 2.0e6 20.5 21.0 -0.3 -1e400"), a24(3), 0},
      // Thrust lines.
      {"an overflowing thrust y", launch_lines + "1 -1 64331 0 -1e400 0", a24(3), 0},
      {"an infinite thrust-line epoch keeps Error002", launch_lines + "1 -1 inf 0 0 0", e002, 0},
      {"a minus infinite thrust-line epoch keeps Error001", launch_lines + "1 -1 -infinity 0 0 0", e001, 0},
      // The checks before the one for finite values come first.
      {"a NaN thrust on a line before the mission", launch_lines + "1 -1 64327 nan 0 0", e001, 0},
      {"a NaN position with a wrong ship ID", ev("3", "-2", "64340", "nan -9.5e7 2.0e6 20.5 21.0 -0.3 2000"),
       numbered("ErrorA12. File Format Error on the line", 3, ": The ID of the ship is wrong."), 0},
      {"a NaN position with a wrong event ID", ev("1", "-1", "64340", "nan -9.5e7 2.0e6 20.5 21.0 -0.3 2000"),
       numbered("ErrorA10. File Format Error on the line", 3, ": The event ID is unreasonable."), 0},
      {"a NaN thrust with a wrong event ID", launch_lines + "1 0 64331 nan 0 0",
       numbered("ErrorA11. File Format Error on the line", 3, ": The event ID of the burning arcs is wrong."), 0},
      {"a NaN position on a line of nine fields", ev("1", "-2", "64340", "nan -9.5e7 2.0e6 20.5 21.0 -0.3"),
       numbered("ErrorA09. File Format Error on the line ", 3, ": The number of data in this line is unreasonable."), 0},
  });
}

// Finite file values whose differences inside the checks are not numbers fail
// the check that meets them.
TEST(RobustnessE2E, NotANumberComputedByTheChecksFailsThatCheck) {
  // Both excess speeds overflow to infinity: their difference is not a number.
  const Vec3 huge{1e200, 0.0, 0.0};
  StateStruct venus_1 = at(-2, 65000.0, 2000.0);
  StateStruct venus_2 = venus_1;
  for (int k = 0; k < 3; ++k) venus_1.v[k] = venus_2.v[k] = huge[k];

  // A collection of +inf kg and an unloading of -inf kg: the balance is not a number.
  StateStruct visit_1 = at(4242, 65100.0, -1e308);
  StateStruct visit_2 = at(4242, 65100.0, 1e308);
  StateStruct unload_1 = at(-3, 65800.0, 1e308, {2.0, 0.0, 0.0});
  StateStruct unload_2 = at(-3, 65800.0, -1e308, {2.0, 0.0, 0.0});

  run_cases({
      {"a flyby whose excess speeds are both infinite", join_lines(launch(64900.0) + event(-2, venus_1, venus_2)),
       numbered("Error607. Data Error of the event of flyby on the line", 3,
                ": The magnitudes of the hyperbolic excess velocity before and after the flyby are different."),
       0},
      {"a mining group whose mass changes are infinite",
       join_lines(launch(65000.0) + event(4242, visit_1, visit_2) + event(-3, unload_1, unload_2)),
       numbered("Error801. Mining Data Error on the line", 6,
                ": The mass of resources unloaded on the Earth should be equal to the total mass of resources carried by "
                "the ship."),
       0},
  });
}

// ---- integrations that cannot reach their end ----

std::string e204(int n) {
  return numbered("Error204. Integration Error on the line", n,
                  ": The integration from the previous event did not reach the epoch of this line.");
}

// A launch at the Earth, the thrust lines, then an Earth flyby too fast to unload.
std::string with_thrust_lines(double launch_epoch, const Lines& thrust_lines, double flyby_epoch) {
  const StateStruct earth = at(-3, flyby_epoch, 1500.0, {7.0, 0.0, 0.0});
  return join_lines(launch(launch_epoch, 3000.0) + thrust_lines + event(-3, earth, earth));
}

TEST(RobustnessE2E, IntegrationsThatCannotReachTheirEndFailError204) {
  // 1500 days of thrust whose direction reverses every day, from the launch:
  // every profile point bends the trajectory, and the burn needs more than the
  // 100000 evaluations an integration may use.
  const double start = 64330.0;
  Lines reversing{thrust_line(1, start, {0.0, 0.0, 0.0})};
  for (int k = 0; k < 1500; ++k) reversing.push_back(thrust_line(1, start + k, {k % 2 ? 0.6 : -0.6, 0.0, 0.0}));
  reversing.push_back(thrust_line(1, start + 1499, {0.0, 0.0, 0.0}));  // file line 1504

  // Nine profile points of which the last two share an epoch: the interpolation
  // window of the last day divides by zero.
  const double burn = 64380.0;
  Lines repeated{thrust_line(1, burn, {0.0, 0.0, 0.0})};
  for (int k = 0; k < 8; ++k) repeated.push_back(thrust_line(1, burn + k, {0.003, -0.002, 0.0005}));
  repeated.push_back(thrust_line(1, burn + 7, {0.0, 0.004, 0.0}));
  repeated.push_back(thrust_line(1, burn + 7, {0.0, 0.0, 0.0}));  // file line 13

  run_cases({
      {"a burn past the evaluation limit", with_thrust_lines(start, reversing, start + 1510.0), e204(1505), 1},
      {"a repeated epoch at the end of a long burn", with_thrust_lines(64330.0, repeated, burn + 20.0), e204(14), 1},
  });
}

// ---- integer fields that do not fit 32 bits ----

TEST(RobustnessE2E, IntegerFieldsSaturateInsteadOfWrappingToAValidId) {
  const std::string launch_lines = join_lines(launch(64330.0)) + "\n";
  const std::string rest = " 64340 1.1e8 -9.5e7 2.0e6 20.5 21.0 -0.3 2000";
  const std::string a10 = numbered("ErrorA10. File Format Error on the line", 3, ": The event ID is unreasonable.");
  const std::string a11 = numbered("ErrorA11. File Format Error on the line", 3, ": The event ID of the burning arcs is wrong.");
  const std::string a12 = numbered("ErrorA12. File Format Error on the line", 3, ": The ID of the ship is wrong.");
  // Each number taken modulo 2^32 would be a valid ID of its field.
  run_cases({
      {"event ID 4294967297 (1 modulo 2^32)", launch_lines + "1 4294967297" + rest, a10, 0},
      {"event ID -4294967295 (1 modulo 2^32)", launch_lines + "1 -4294967295" + rest, a10, 0},
      {"event ID 4294967294 (-2 modulo 2^32)", launch_lines + "1 4294967294" + rest, a10, 0},
      {"thrust event ID -4294967297 (-1 modulo 2^32)", launch_lines + "1 -4294967297 64331 0 0 0", a11, 0},
      {"ship ID 4294967298 (2 modulo 2^32)", launch_lines + "4294967298 -2" + rest, a12, 0},
      {"ship ID -4294967295 (1 modulo 2^32)", launch_lines + "-4294967295 -2" + rest, a12, 0},
  });
}

// ---- lines ----

TEST(RobustnessE2E, LineLengthLimitIsOneMebibyte) {
  constexpr std::size_t kLimit = 1u << 20;
  Lines lines = launch(64330.0);
  // The mass field, "2000", lengthened with a point and zeros keeps its value.
  ASSERT_EQ(lines[1].substr(lines[1].rfind(' ')), " 2000");
  auto padded = [&](std::size_t size) {
    std::string line = lines[1] + ".";
    line.resize(size, '0');
    return line;
  };
  const std::string count2 =
      numbered("ErrorA09. File Format Error on the line ", 2, ": The number of data in this line is unreasonable.");
  run_cases({
      {"a line of exactly 1 MiB", lines[0] + "\n" + padded(kLimit), kSuccess, 0},
      {"a line one byte longer", lines[0] + "\n" + padded(kLimit + 1), count2, 0},
      {"a blank line of 10 MB is empty", lines[0] + "\n" + std::string(10u << 20, ' ') + "\n" + lines[1],
       numbered("ErrorA09. File Format Error on the line ", 2, ": This line is empty!"), 0},
      {"a line that is one NUL byte", lines[0] + "\n" + std::string(1, '\0') + "\n" + lines[1], count2, 0},
  });
}

// ---- the catalogue ----

TEST(RobustnessE2E, CatalogueValuesAreWholeDecimalNumbers) {
  TempDir scratch;
  vestra::testing::write_catalogue(scratch / "c.txt", default_catalogue());
  const std::string good = read_file(scratch / "c.txt");
  // The text with the first value of record k (1-based) replaced.
  auto with_number = [&good](int k, const std::string& value) {
    std::size_t p = 0;
    for (int i = 0; i < k; ++i) p = good.find('\n', p) + 1;
    return good.substr(0, p) + value + good.substr(good.find(' ', p));
  };
  const std::string reached = "ErrorA02. File Open Error: The solution file is empty.\n";
  auto malformed = [](int k) {
    return "ErrorA00: The file of Asteroid Data is incomplete or malformed (record " + std::to_string(k) + ").\n";
  };
  struct Catalogue {
    const char* name;
    std::string text;
    std::string out;
    int status;
  } const catalogues[] = {
      {"an asteroid number written as a real", with_number(1, "1.0"), reached, 0},
      {"an asteroid number with an exponent and a sign", with_number(2, "+2e0"), reached, 0},
      {"an asteroid number with a fraction", with_number(3, "3.5"), reached, 0},
      {"a hexadecimal asteroid number", with_number(4, "0x4"), malformed(4), 1},
      {"a negative NaN asteroid number", with_number(5, "-nan"), malformed(5), 1},
      {"an infinite asteroid number", with_number(60000, "inf"), malformed(60000), 1},
  };
  for (const auto& c : catalogues) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "VESTRA_Asteroids_Data.txt", c.text);
    write_file(dir / "Result.txt", "");
    const auto r = run_verifier_in(dir.path());
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
  }
}

// ---- the score file ----

TEST(RobustnessE2E, ScoreFileThatCannotBeWrittenEndsWithoutTheSummary) {
  const std::string message = "ErrorA00. File Open Error: Cannot find this file 'ScoreData.txt'.\n";
  const std::string solution = join_lines(launch(65000.0));
  {
    // The file opens but no byte of it can be written.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    SolutionDir dir(solution);
    std::filesystem::create_symlink("/dev/full", dir / "ScoreData.txt");
    const auto r = dir.run();
    EXPECT_EQ(r.out, message);
    EXPECT_EQ(r.status, 0);
  }
  {
    // The file cannot be created: its folder does not exist.
    SolutionDir dir(solution);
    std::filesystem::create_symlink("no/such/folder/ScoreData.txt", dir / "ScoreData.txt");
    const auto r = dir.run();
    EXPECT_EQ(r.out, message);
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
