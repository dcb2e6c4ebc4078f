// The split of thrust lines into burns and every thrust-line message.

#include "legacy/trajectory_entry_points.hpp"
#include "trajectory/thrust_arc.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "support/support.hpp"

namespace {

using Thrust = std::array<double, 3>;

struct Line {
  double epoch;  // MJD
  Thrust thrust; // N
};

constexpr double E = 65000.25;  // a day well inside the mission
const Thrust kZero{0.0, 0.0, 0.0};
const Thrust kT{0.3, -0.2, 0.1};   // 0.374 N
const Thrust kT2{-0.1, 0.4, 0.2};  // 0.458 N

BurningArc make_arc(int first, const std::vector<Line>& lines) {
  BurningArc arc;
  arc.state_start.line = first - 1;
  arc.state_end.line = first + static_cast<int>(lines.size());
  for (const Line& l : lines) arc.thrust_lines.push_back(l.epoch, l.thrust);
  arc.first_thrust_line = lines.empty() ? -1 : first;
  arc.last_thrust_line = lines.empty() ? -1 : first + static_cast<int>(lines.size()) - 1;
  return arc;
}

struct WalkCase {
  const char* name;
  int first;  // file line index of the first thrust line
  std::vector<Line> lines;
  // Either the burns (as offsets from first) ...
  std::vector<int> firsts;
  std::vector<int> lasts;
  // ... or the message that ends the run (status 0).
  std::string message;
};

class ThrustWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ThrustWalk, GivesTheBurnsOrTheMessage) {
  const WalkCase& c = GetParam();
  const BurningArc arc = make_arc(c.first, c.lines);
  int num_burns = 77;
  std::vector<int> firsts{5, 6, 7};  // left over from an earlier record
  std::vector<int> lasts{8};
  const auto o = vestra::testing::capture([&] { return Test_LowThrustData(arc, num_burns, firsts, lasts); });
  if (c.message.empty()) {
    ASSERT_FALSE(o.exit_status.has_value()) << o.out;
    EXPECT_TRUE(o.result);
    EXPECT_EQ(o.out, "");
    std::vector<int> want_firsts, want_lasts;
    for (int k : c.firsts) want_firsts.push_back(c.first + k);
    for (int k : c.lasts) want_lasts.push_back(c.first + k);
    EXPECT_EQ(firsts, want_firsts);
    EXPECT_EQ(lasts, want_lasts);
    EXPECT_EQ(num_burns, static_cast<int>(want_firsts.size()));
  } else {
    ASSERT_TRUE(o.exit_status.has_value());
    EXPECT_EQ(*o.exit_status, 0);
    EXPECT_EQ(o.out, c.message + "\n");
  }
}

std::string a03(int n) { return "ErrorA03. File Format Error on the line " + std::to_string(n) + ": Missing the first line of the burning arc."; }
std::string a04(int n) {
  return "ErrorA04. File Format Error on the line " + std::to_string(n) +
         ": The thrust magnitude of the first line of the burning arc is not 0.";
}
std::string a05(int n) { return "ErrorA05. File Format Error on the line " + std::to_string(n) + ": Missing the last line of the burning arc."; }
std::string a06(int n) {
  return "ErrorA06. File Format Error on the line " + std::to_string(n) +
         ": The thrust magnitude of the last line of the burning arc is not 0.";
}
std::string a07(int n) {
  return "ErrorA07. Thrust Epoch Error between line " + std::to_string(n) + " and line " + std::to_string(n + 1) +
         ": The time interval is less than 0.";
}
std::string a08(int n) {
  return "ErrorA08. Thrust Epoch Error between line " + std::to_string(n) + " and line " + std::to_string(n + 1) +
         ": The time interval is greater than 1 day.";
}
std::string e401(int n, const std::string& m) {
  return "Error401. Thrust Magnitude Error on the line " + std::to_string(n) + ": The thrust magnitude is " + m +
         " N, greater than the maximum 0.6N.";
}

// Line numbers in messages are file line index + 1; with first = 10 the k-th
// thrust line (0-based) is printed as 11 + k.
const WalkCase kWalkCases[] = {
    {"NoThrustLines", 10, {}, {}, {}, ""},
    {"OneThrustLineIsNotExamined", 10, {{E, {9.0, 0.0, 0.0}}}, {}, {}, ""},
    {"ZeroThrustZeroAtOneEpoch", 10, {{E, kZero}, {E, kT}, {E, kZero}}, {0}, {2}, ""},
    {"DailyBurn", 10, {{E, kZero}, {E, kT}, {E + 1, kT}, {E + 2, kT}, {E + 2, kZero}}, {0}, {4}, ""},
    {"HalfDayEndWithItsClosingLine", 10,
     {{E, kZero}, {E, kT}, {E + 1, kT}, {E + 1.5, kT}, {E + 1.5, kZero}}, {0}, {4}, ""},
    {"HalfDayEndWithoutClosingLine", 10, {{E, kZero}, {E, kT}, {E + 1, kT}, {E + 1.5, kZero}}, {}, {}, a05(14)},
    {"LastLineMovedHalfADayLater", 10,
     {{E, kZero}, {E, kT}, {E + 1, kT}, {E + 2, kT}, {E + 2.5, kZero}}, {}, {}, a05(15)},
    {"HalfDayThenAWholeDay", 10,
     {{E, kZero}, {E, kT}, {E + 1, kT}, {E + 1.5, kT}, {E + 2.5, kT}, {E + 2.5, kZero}}, {}, {}, a05(14)},
    {"NegativeStep", 10, {{E, kZero}, {E, kT}, {E - 0.1, kT}, {E - 0.1, kZero}}, {}, {}, a07(12)},
    {"StepOfOneAndAHalfDays", 10, {{E, kZero}, {E, kT}, {E + 1, kT}, {E + 2.5, kT}, {E + 2.5, kZero}}, {}, {}, a08(13)},
    // 1 + 5e-9 day is one day: a second daily step follows without a close.
    {"StepOfOneDayAndFiveNanodays", 10,
     {{E, kZero}, {E, kT}, {E + 1 + 5e-9, kT}, {E + 2 + 5e-9, kT}, {E + 2 + 5e-9, kZero}}, {0}, {4}, ""},
    {"StepOfOneDayAndTwentyNanodays", 10,
     {{E, kZero}, {E, kT}, {E + 1 + 2e-8, kT}, {E + 2 + 2e-8, kT}, {E + 2 + 2e-8, kZero}}, {}, {}, a08(12)},
    {"ThrustOfExactlyTheLimit", 10, {{E, kZero}, {E, {0.0, 0.6, 0.0}}, {E, kZero}}, {0}, {2}, ""},
    {"ThrustJustInsideTheTestedLimit", 10, {{E, kZero}, {E, {0.0, 0.0, 0.600000005}}, {E, kZero}}, {0}, {2}, ""},
    // 0.6000001 N prints as 0.6, the figure of the limit.
    {"ThrustAboveTheLimit", 10, {{E, kZero}, {E, {0.6000001, 0.0, 0.0}}, {E, kZero}}, {}, {}, e401(12, "0.6")},
    {"ThrustAboveTheLimitInsideADailyBurn", 3,
     {{E, kZero}, {E, kT}, {E + 1, kT}, {E + 2, {0.0, -0.7, 0.0}}, {E + 3, kT}, {E + 3, kZero}}, {}, {}, e401(7, "0.7")},
    // The opening line is tested for the magnitude before its pair.
    {"OpeningLineOfOneNewton", 10, {{E, {1.0, 0.0, 0.0}}, {E, kT}, {E, kZero}}, {}, {}, e401(11, "1")},
    {"OpeningLineOfAnotherBurnAboveTheLimit", 10,
     {{E, kZero}, {E, kT}, {E, kZero}, {E + 3, {0.0, 0.0, 2.5}}, {E + 3, kT}, {E + 3, kZero}}, {}, {}, e401(14, "2.5")},
    // The closing line is tested only for zero thrust, never for the magnitude.
    {"ClosingLineWithThrust", 10, {{E, kZero}, {E, kT}, {E + 0.5, kT}, {E + 0.5, kT}}, {}, {}, a06(13)},
    {"OpeningLineOfTwentyNanonewtons", 10, {{E, {2e-8, 0.0, 0.0}}, {E, kT}, {E, kZero}}, {}, {}, a04(11)},
    {"OpeningLineOfFiveNanonewtons", 10, {{E, {0.0, 5e-9, 0.0}}, {E, kT}, {E, kZero}}, {0}, {2}, ""},
    {"OpeningLineOfExactlyTenNanonewtons", 10, {{E, {1e-8, 0.0, 0.0}}, {E, kT}, {E, kZero}}, {0}, {2}, ""},
    {"OpeningPairAtTwoEpochs", 10, {{E, kZero}, {E + 1, kT}, {E + 1, kZero}}, {}, {}, a03(11)},
    {"OpeningPairNanodaysApart", 10, {{E, kZero}, {E + 5e-9, kT}, {E + 5e-9, kZero}}, {0}, {2}, ""},
    // A same-epoch pair whose second line has exactly 1e-8 N is a short step,
    // not the close: the close is the pair after it.
    {"SameEpochLineOfTenNanonewtonsIsAShortStep", 10,
     {{E, kZero}, {E, kT}, {E, {0.0, 1e-8, 0.0}}, {E, kZero}}, {0}, {3}, ""},
    // A zero-length step between two lines with thrust marks the next pair as the close.
    {"ZeroLengthStepBetweenThrustLines", 10,
     {{E, kZero}, {E, kT}, {E + 1, kT}, {E + 1, kT2}, {E + 1, kZero}}, {0}, {4}, ""},
    {"ThrustLinesEndInsideABurn", 10, {{E, kZero}, {E, kT}, {E + 1, kT}, {E + 2, kT}}, {}, {}, a05(14)},
    {"OpeningPairAlone", 10, {{E, kZero}, {E, kZero}}, {}, {}, a05(12)},
    // One line after the last close is accepted without any test.
    {"OneLineLeftAfterTheLastBurn", 10, {{E, kZero}, {E, kT}, {E, kZero}, {E + 4, {5.0, 5.0, 5.0}}}, {0}, {2}, ""},
    {"TwoLinesLeftAfterTheLastBurn", 10,
     {{E, kZero}, {E, kT}, {E, kZero}, {E + 4, kZero}, {E + 5, kZero}}, {}, {}, a03(14)},
    {"TwoSameEpochLinesLeftAfterTheLastBurn", 10,
     {{E, kZero}, {E, kT}, {E, kZero}, {E + 4, kZero}, {E + 4, kZero}}, {}, {}, a05(15)},
    // The pair of a closing line and the next opening line is never examined.
    {"BurnsThatFollowOneAnother", 20,
     {{E, kZero}, {E, kT}, {E, kZero},
      {E + 3, kZero}, {E + 3, kT}, {E + 4, kT}, {E + 4, kZero},
      {E + 4, kZero}, {E + 4, kT2}, {E + 5, kT2}, {E + 5.25, kT}, {E + 5.25, kZero}},
     {0, 3, 7}, {2, 6, 11}, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ThrustWalk, ::testing::ValuesIn(kWalkCases),
                         [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// ---- every violation: the walk goes on after its failures ----

struct EveryCase {
  const char* name;
  std::vector<Line> lines;  // first = 10: thrust line k is printed as 11 + k
  std::vector<std::string> failures;  // "code line", in order; the first is first-failure mode's
  long long unsplit_first = 0;        // the lines whose split into burns was not judged
  long long unsplit_last = 0;
};

class EveryViolationWalk : public ::testing::TestWithParam<EveryCase> {};

std::string named(const vestra::Finding& f) { return std::string(f.code()) + " " + std::to_string(f.line); }

TEST_P(EveryViolationWalk, ReportsEachFailureOnceOnItsLine) {
  const EveryCase& c = GetParam();
  const BurningArc arc = make_arc(10, c.lines);
  int num_burns = 0;
  std::vector<int> firsts, lasts;
  vestra::trajectory::ThrustLineFailures all;
  vestra::trajectory::thrust_line_failures(arc, true, num_burns, firsts, lasts, all);
  std::vector<std::string> got;
  for (const vestra::Finding& f : all.failures) got.push_back(named(f));
  EXPECT_EQ(got, c.failures);
  EXPECT_EQ(all.lines_unsplit_first, c.unsplit_first);
  EXPECT_EQ(all.lines_unsplit_last, c.unsplit_last);

  // First-failure mode: the first of them alone, as the verifier stops there.
  vestra::trajectory::ThrustLineFailures first;
  vestra::trajectory::thrust_line_failures(arc, false, num_burns, firsts, lasts, first);
  ASSERT_EQ(first.failures.size(), 1u);
  EXPECT_EQ(named(first.failures[0]), c.failures[0]);
  EXPECT_FALSE(first.burns_lost_at.has_value());
  const auto alone = vestra::trajectory::thrust_line_failure(arc, num_burns, firsts, lasts);
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(named(*alone), c.failures[0]);
}

const Thrust k07{0.0, 0.7, 0.0};
const Thrust k08{0.8, 0.0, 0.0};
const Thrust kMilli{300.0, -200.0, 100.0};  // kT written in mN

const EveryCase kEveryCases[] = {
    {"SeveralLinesAboveTheLimitInOneBurn",
     {{E, kZero}, {E, k07}, {E + 1, kT}, {E + 2, k08}, {E + 3, k07}, {E + 3, kZero}},
     {"Error401 12", "Error401 14", "Error401 15"}},
    {"MillinewtonsInEveryBurnOfTheArc",
     {{E, kZero}, {E, kMilli}, {E + 1, kMilli}, {E + 1, kZero}, {E + 3, kZero}, {E + 3, kMilli}, {E + 3, kZero}},
     {"Error401 12", "Error401 13", "Error401 16"}},
    // Its ErrorA04 would report the same thrust again; the burns after it are
    // not known, and line 15 is still judged on its own.
    {"OpeningLineAboveTheLimit",
     {{E, {1.0, 0.0, 0.0}}, {E, kT}, {E, kZero}, {E + 2, kZero}, {E + 2, {0.0, 0.0, 0.9}}, {E + 2, kZero}},
     {"Error401 11", "Error401 15"}, 13, 16},
    {"OpeningLineWithThrustBelowTheLimit",
     {{E, {0.1, 0.0, 0.0}}, {E, kT}, {E, kZero}, {E + 2, kZero}, {E + 2, k07}, {E + 2, kZero}},
     {"ErrorA04 11", "Error401 15"}, 13, 16},
    {"MissingOpeningLineThenLinesAboveTheLimit",
     {{E, kZero}, {E, kT}, {E, kZero}, {E + 2, kZero}, {E + 3, k07}, {E + 3, k08}, {E + 3, kZero}},
     {"ErrorA03 14", "Error401 15", "Error401 16"}, 16, 17},
    // The closing line's thrust is ErrorA06's alone.
    {"ClosingLineWithThrustAboveTheLimit",
     {{E, kZero}, {E, kT}, {E + 0.5, kT}, {E + 0.5, k08}, {E + 1, k07}, {E + 1, kZero}},
     {"ErrorA06 13", "Error401 15"}, 15, 16},
    {"NegativeStepThenALineAboveTheLimit",
     {{E, kZero}, {E, kT}, {E - 0.1, kT}, {E - 0.1, k07}, {E - 0.1, kZero}},
     {"ErrorA07 12", "Error401 14"}, 14, 15},
    {"LongStepThenALineAboveTheLimit",
     {{E, kZero}, {E, kT}, {E + 2, kT}, {E + 3, k07}, {E + 3, kZero}},
     {"ErrorA08 12", "Error401 14"}, 14, 15},
    // The last line is inside the burn, so its thrust is judged too.
    {"LinesEndInsideABurnOnALineAboveTheLimit",
     {{E, kZero}, {E, k07}, {E + 1, kT}, {E + 2, k08}},
     {"Error401 12", "ErrorA05 14", "Error401 14"}},
    // The record's last line may be the single line after the last close,
    // which is never tested.
    {"LastLineIsNotJudgedOnceTheBurnsAreLost",
     {{E, kZero}, {E + 1, kT}, {E + 1, kZero}, {E + 1, {5.0, 0.0, 0.0}}},
     {"ErrorA03 11"}, 13, 14},
    {"NothingLeftAfterTheFailingPair", {{E, kZero}, {E, kT}, {E + 0.5, kT}, {E + 1, kZero}}, {"ErrorA05 13"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, EveryViolationWalk, ::testing::ValuesIn(kEveryCases),
                         [](const ::testing::TestParamInfo<EveryCase>& info) { return std::string(info.param.name); });

TEST(EveryViolationWalk, PassingLinesGiveTheSplitOfTheVerifier) {
  for (const WalkCase& c : kWalkCases) {
    if (!c.message.empty()) continue;
    SCOPED_TRACE(c.name);
    const BurningArc arc = make_arc(c.first, c.lines);
    int n = 0;
    std::vector<int> f, l;
    vestra::trajectory::ThrustLineFailures all;
    vestra::trajectory::thrust_line_failures(arc, true, n, f, l, all);
    EXPECT_FALSE(all.failed());
    int n_first = 0;
    std::vector<int> f_first, l_first;
    EXPECT_FALSE(vestra::trajectory::thrust_line_failure(arc, n_first, f_first, l_first).has_value());
    EXPECT_EQ(n, n_first);
    EXPECT_EQ(f, f_first);
    EXPECT_EQ(l, l_first);
  }
}

TEST(ThrustWalk, LeavesTheRecordUnchanged) {
  const BurningArc arc = make_arc(10, {{E, kZero}, {E, kT}, {E + 1, kT}, {E + 1, kZero}});
  BurningArc copy = arc;
  int n = 0;
  std::vector<int> f, l;
  ASSERT_TRUE(Test_LowThrustData(copy, n, f, l));
  EXPECT_EQ(copy.thrust_lines, arc.thrust_lines);
  EXPECT_EQ(copy.first_thrust_line, arc.first_thrust_line);
  EXPECT_EQ(copy.last_thrust_line, arc.last_thrust_line);
}

TEST(VNorm, SumsTheSquaresInIndexOrderFromZero) {
  EXPECT_EQ(V_norm(std::vector<double>{}), 0.0);
  EXPECT_EQ(V_norm(Thrust{3.0, 4.0, 0.0}), 5.0);
  EXPECT_EQ(V_norm(Thrust{0.0, -12.0, 5.0}), 13.0);
  EXPECT_EQ(V_norm(std::vector<double>{1.0, 2.0, 2.0, 4.0}), 5.0);
  // Summed from the last component first this vector gives 1.02735950317187.
  EXPECT_EQ(V_norm(Thrust{0.651592972722763, 0.7887233511355132, 0.0938595867742349}), 1.0273595031718699);
  // 1 + 2^-54 + ~2^-54 stays 1 in index order.
  EXPECT_EQ(V_norm(Thrust{1.0, 0x1p-27, 0x1p-27 * 1.0000001}), 1.0);
  EXPECT_EQ(V_norm(Thrust{1e-8, 0.0, 0.0}), 1e-8);
}

}  // namespace

// ---- magnitudes at the limits: judged as V_norm of the line would be ----

// Thrusts whose magnitude lies within a few units in the last place of
// limit, in four directions: along an axis V_norm gives the component back,
// so limit itself and its neighbours are among them. Along the axis with a
// small second component the sums of squares also take the values between
// two squares, each double near limit squared.
std::vector<Thrust> thrusts_around(double limit) {
  const Thrust directions[] = {{1.0, 0.0, 0.0}, {0.0, -0.6, 0.8}, {0.48, 0.6, 0.64}, {-0.3, 0.1, 0.9486832980505138}};
  std::vector<Thrust> out;
  double x = limit;
  for (int k = 0; k < 24; ++k) x = std::nextafter(x, 0.0);
  for (int k = 0; k < 48; ++k, x = std::nextafter(x, 1.0)) {
    for (const Thrust& d : directions) out.push_back({x * d[0], x * d[1], x * d[2]});
    const double ulp = std::nextafter(x * x, 1.0) - x * x;
    for (const double part : {0.5, 1.0, 1.5, 2.0, 3.0}) out.push_back({x, std::sqrt(part * ulp), 0.0});
  }
  return out;
}

std::vector<std::string> every_failure(const BurningArc& arc, vestra::Finding* largest = nullptr) {
  int n = 0;
  std::vector<int> f, l;
  vestra::trajectory::ThrustLineFailures all;
  vestra::trajectory::thrust_line_failures(arc, true, n, f, l, all, largest);
  std::vector<std::string> got;
  for (const vestra::Finding& finding : all.failures) got.push_back(named(finding));
  return got;
}

TEST(MagnitudeLimits, ALineFailsTheThrustLimitExactlyWhenItsNormIsAbove) {
  constexpr double kLimit = 0.60000001;
  int above = 0;
  for (const Thrust& t : thrusts_around(kLimit)) {
    const double m = V_norm(t);
    SCOPED_TRACE(testing::Message() << std::hexfloat << m);
    const BurningArc arc = make_arc(10, {{E, kZero}, {E, t}, {E + 1, kT}, {E + 1, kZero}});
    vestra::Finding largest;
    const std::vector<std::string> got = every_failure(arc, &largest);
    EXPECT_EQ(got, m > kLimit ? std::vector<std::string>{"Error401 12"} : std::vector<std::string>{});
    // The largest magnitude tested is the line's, on its line.
    EXPECT_EQ(largest.measured, m);
    EXPECT_EQ(largest.line, 12);
    EXPECT_EQ(largest.passed, m <= kLimit);
    above += m > kLimit ? 1 : 0;
  }
  EXPECT_GT(above, 0);
}

TEST(MagnitudeLimits, OpeningAndClosingLinesAreZeroExactlyWhenTheirNormIsWithinTheTolerance) {
  constexpr double kZeroTolerance = 1e-8;
  for (const Thrust& t : thrusts_around(kZeroTolerance)) {
    const double m = V_norm(t);
    SCOPED_TRACE(testing::Message() << std::hexfloat << m);
    // An opening line with thrust.
    EXPECT_EQ(every_failure(make_arc(10, {{E, t}, {E, kT}, {E + 1, kT}, {E + 1, kZero}})),
              m <= kZeroTolerance ? std::vector<std::string>{} : std::vector<std::string>{"ErrorA04 11"});
    // A closing line after a short step (the close is known): ErrorA06 above the tolerance.
    EXPECT_EQ(every_failure(make_arc(10, {{E, kZero}, {E, kT}, {E + 0.5, kT}, {E + 0.5, t}})),
              m <= kZeroTolerance ? std::vector<std::string>{} : std::vector<std::string>{"ErrorA06 13"});
    // After a full step, a line closes the burn only below the tolerance;
    // otherwise the lines end inside the burn.
    EXPECT_EQ(every_failure(make_arc(10, {{E, kZero}, {E, kT}, {E + 1, kT}, {E + 1, t}})),
              m < kZeroTolerance ? std::vector<std::string>{} : std::vector<std::string>{"ErrorA05 14"});
  }
}

TEST(MagnitudeLimits, TheLargestIsTheFirstLineOfTheLargestNorm) {
  // Two thrusts of the same norm, then a larger one, then the first again.
  const Thrust a{0.3, 0.4, 0.0};
  const Thrust b{0.4, 0.3, 0.0};
  const Thrust c{0.0, 0.0, std::nextafter(V_norm(a), 1.0)};
  ASSERT_EQ(V_norm(a), V_norm(b));
  vestra::Finding largest;
  EXPECT_TRUE(
      every_failure(make_arc(10, {{E, kZero}, {E, a}, {E + 1, b}, {E + 2, c}, {E + 3, a}, {E + 3, kZero}}), &largest)
          .empty());
  EXPECT_EQ(largest.line, 14);
  EXPECT_EQ(largest.measured, V_norm(c));
  EXPECT_TRUE(every_failure(make_arc(10, {{E, kZero}, {E, a}, {E + 1, b}, {E + 1, kZero}}), &largest).empty());
  EXPECT_EQ(largest.line, 12);
  // After a thrust that is not a number every later line is the largest in turn.
  const Thrust nan{std::nan(""), 0.0, 0.0};
  EXPECT_EQ(every_failure(make_arc(10, {{E, kZero}, {E, a}, {E + 1, nan}, {E + 2, b}, {E + 2, kZero}}), &largest),
            std::vector<std::string>{"Error401 13"});
  EXPECT_EQ(largest.line, 14);
  EXPECT_EQ(largest.measured, V_norm(b));
}
