// The fleet-size rule and the score file.

#include "checks/fleet.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "checks/event_states.hpp"
#include "legacy/check_entry_points.hpp"
#include "support/support.hpp"

namespace {

using namespace vestra::testing::events;
using vestra::testing::capture;

// Compared with the whole captured output, so the closing line break is part of the expected text.
const std::string kScoreError = "ErrorA00. File Open Error: Cannot find this file 'ScoreData.txt'.\n";

// Builds the full line a refused fleet prints, first the ships asked for and then the number
// allowed: error301(3, 2) is the text for three ships with nothing delivered.
std::string error301(int ships, int allowed) {
  return "Error301. Mining Ship Number Error: The number of Mining Ships is " + std::to_string(ships) +
         ", greater than the appropriable maximum number " + std::to_string(allowed) + ".\n";
}

// Numbers the asteroids from 1 and keeps the masses in the order given, which the summation-order
// test depends on.
std::vector<StoreDmStruct> entries(const std::vector<double>& masses) {
  std::vector<StoreDmStruct> store;
  int id = 1;
  for (double m : masses) store.push_back({id++, m});
  return store;
}

// When the rule holds, the call returns true and prints nothing; when it is broken, the message is
// printed and the run ends with status 3.
TEST(FleetRule, ShipsAllowedByTheDeliveredResources) {
  struct Case {
    const char* name;
    int ships;
    std::vector<double> masses;
    std::string expected;  // empty: the rule holds
  };
  const double huge = 1e300;
  // The allowed number follows 2 * exp(0.004 * kg per ship), cut to an integer and capped at 100.
  // Nothing delivered gives 2; 305 kg over 3 ships is 101.67 kg each and gives 3.004, so 3; 970 kg
  // each gives 96.9, so 96.
  const std::vector<Case> cases = {
      {"one ship, nothing delivered", 1, {}, ""},
      {"two ships, nothing delivered", 2, {}, ""},
      {"three ships, nothing delivered", 3, {}, error301(3, 2)},
      {"100 kg per ship: 2.98 truncates to 2", 3, {100.0, 150.0, 50.0}, error301(3, 2)},
      {"a little over 101.37 kg per ship allows 3", 3, {305.0}, ""},
      {"980 kg per ship allows 100", 100, {98000.0}, ""},
      {"970 kg per ship allows fewer than 100", 100, {97000.0}, error301(100, 96)},
      {"a huge mass allows 100", 100, {huge, huge}, ""},
      {"never more than 100", 101, {huge, huge}, error301(101, 100)},
      {"an infinite mass allows 100", 101, {kInf}, error301(101, 100)},
      {"a mass that is not a number allows none", 1, {5.0, kNaN}, error301(1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case sums to -1, so a total that was never written shows up below.
    double total = -1.0;
    const auto store = entries(c.masses);
    // total is captured by reference, so it can still be checked when the call ends the run
    // instead of returning.
    const auto o = capture([&] { return Test_MotherShipNum(c.ships, store, total); });
    EXPECT_EQ(o.out, c.expected);
    if (c.expected.empty()) {
      EXPECT_TRUE(o.result);
      EXPECT_FALSE(o.exit_status.has_value());
    } else {
      EXPECT_EQ(o.exit_status, 3);
    }
    // Added from 0 in list order like the total under test, because the comparison below is exact.
    double sum = 0.0;
    for (double m : c.masses) sum += m;
    // NaN is unequal to itself, so EXPECT_EQ would fail even on the right total.
    if (std::isnan(sum)) {
      EXPECT_TRUE(std::isnan(total));
    } else {
      EXPECT_EQ(total, sum);  // written before the rule is applied
    }
  }
}

TEST(FleetRule, MassesAreAddedInListOrder) {
  double total = 0.0;
  // Doubles near 1e16 are 2 apart, so 1e16 + 1 lies halfway and rounds to even, back to 1e16.
  const auto o = capture([&] { return Test_MotherShipNum(1, entries({1e16, 1.0, 1.0}), total); });
  EXPECT_TRUE(o.result);
  EXPECT_EQ(total, 1e16);  // each 1 kg is lost against 1e16 in turn; summed the other way it would be 1e16 + 2
}

TEST(FleetRule, MaximumIsTruncatedAndCappedWithoutOverflow) {
  struct Case {
    double mass;
    int ships;
    int allowed;
  };
  // 101 kg gives 2.996 and so 2, while 102 kg gives 3.008 and so 3. For 1e308 kg the exponential
  // is infinite, and neither infinity nor NaN has an int value, so both must be dealt with before
  // the conversion.
  const Case cases[] = {
      {0.0, 1, 2},      {0.0, 1000, 2},   {100.0, 1, 2},     {101.0, 1, 2},     {102.0, 1, 3},
      {1000.0, 1, 100}, {1e308, 1, 100},  {kInf, 1, 100},    {kNaN, 1, 0},      {-kInf, 1, 0},
      {97000.0, 100, 96}, {1e6, INT_MAX, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mass) + " over " + std::to_string(c.ships));
    EXPECT_EQ(vestra::checks::max_mining_ships(c.mass, c.ships), c.allowed);
  }
  // Just below and from 101 on.
  const double m100 = std::log(50.25) / 0.004;  // x about 100.5
  EXPECT_EQ(vestra::checks::max_mining_ships(m100, 1), 100);
  const double m101 = std::log(50.6) / 0.004;  // x about 101.2
  // 101.2 would truncate to 101, so here it is the cap that gives 100.
  EXPECT_EQ(vestra::checks::max_mining_ships(m101, 1), 100);
  const double m99 = std::log(49.9) / 0.004;  // x about 99.8
  // Rounding to nearest would give 100 here; truncation gives 99.
  EXPECT_EQ(vestra::checks::max_mining_ships(m99, 1), 99);
}

// What the standard stream writes with setw(20), setw(30) and precision 17.
std::string stream_oracle(const std::vector<StoreDmStruct>& store) {
  std::ostringstream out;
  out << store.size() << '\n';
  out << std::setprecision(17);
  // setw holds for the next value only and is set again for each column, while setprecision stays
  // in force.
  for (const StoreDmStruct& e : store) out << std::setw(20) << e.asteroid_id << std::setw(30) << e.mass << '\n';
  return out.str();
}

TEST(ScoreFile, BytesOfTheExamples) {
  vestra::testing::TempDir dir;
  const auto path = dir / "ScoreData.txt";
  const auto o = capture([&] { return vestra::checks::write_score_file({{12, 12.5}, {7, 3.3}}, path.c_str()); });
  EXPECT_TRUE(o.result);
  EXPECT_EQ(o.out, "");
  // Columns are 20 and 30 wide and right-aligned: "12" takes 18 spaces, "12.5" takes 26. With 17
  // significant digits 3.3 becomes an 18-character number, which leaves 12 spaces.
  EXPECT_EQ(vestra::testing::read_file(path), "2\n" + std::string(18, ' ') + "12" + std::string(26, ' ') + "12.5\n" +
                                                  std::string(19, ' ') + "7" + std::string(12, ' ') +
                                                  "3.2999999999999998\n");
}

TEST(ScoreFile, SameBytesAsTheStreamFormat) {
  // Includes both sides of the switch to exponent form: with 17 digits 0.0001 and 1e16 stay fixed,
  // 1e-5 and 1e17 take an exponent. NaN of either sign, the smallest double and a negative id are
  // here too.
  const std::vector<StoreDmStruct> store = {
      {12, 12.5},      {7, 3.3},          {1, 0.1},         {60000, 1e-5},       {2, 0.0001},     {3, 1e16},
      {4, 1e17},       {5, 123456789.125}, {6, kNaN},        {8, -kNaN},          {9, kInf},       {10, 1e300},
      {11, 5e-324},    {INT_MAX, 40.0},   {-5, 7.0},        {13, 1.0 / 3.0},     {14, 99999999999999999999.0},
      {15, 2.5e-5},    {16, 100.0},       {17, 10.001},
  };
  vestra::testing::TempDir dir;
  const auto path = dir / "ScoreData.txt";
  const auto o = capture([&] { return vestra::checks::write_score_file(store, path.c_str()); });
  EXPECT_TRUE(o.result);
  EXPECT_EQ(vestra::testing::read_file(path), stream_oracle(store));
}

// The file is written over in place: a longer one is cut to the new score, a
// shorter one grown to it; a device without a length takes the bytes.
TEST(ScoreFile, AnOldFileIsReplacedWhateverItsLength) {
  vestra::testing::TempDir dir;
  const auto path = dir / "ScoreData.txt";
  const std::vector<StoreDmStruct> store = {{12, 12.5}, {7, 3.3}};
  // The new score has 104 bytes, 2 for the count line and 51 for each entry, so 5 starts shorter
  // and 100000 longer. An x left over from the old file would break the comparison.
  for (const std::size_t old_length : {std::size_t{0}, std::size_t{5}, std::size_t{100000}}) {
    SCOPED_TRACE(old_length);
    vestra::testing::write_file(path, std::string(old_length, 'x'));
    EXPECT_TRUE(vestra::checks::write_score_file(store, path.c_str()));
    EXPECT_EQ(vestra::testing::read_file(path), stream_oracle(store));
  }
  if (std::filesystem::exists("/dev/null")) {
    // Nothing can be read back from this device, so only the reported success is checked.
    EXPECT_TRUE(vestra::checks::write_score_file(store, "/dev/null"));
  }
}

// Runs f with the working directory set to dir.
template <class F>
auto in_folder(const std::filesystem::path& dir, F f) {
  // The working directory belongs to the whole process, so it is put back before returning.
  // Callers place capture inside f, so f comes back here even when the tested call ends the run.
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  auto result = f();
  std::filesystem::current_path(old);
  return result;
}

TEST(ScoreFile, OutputSolutionReplacesTheFileInTheWorkingFolder) {
  vestra::testing::TempDir dir;
  vestra::testing::write_file(dir / "ScoreData.txt", std::string(500, 'x') + "\n");
  const auto o = in_folder(dir.path(), [] { return capture([] { return Output_Solution({}); }); });
  EXPECT_TRUE(o.result);
  EXPECT_EQ(o.out, "");
  // An empty list still writes its count line.
  EXPECT_EQ(vestra::testing::read_file(dir / "ScoreData.txt"), "0\n");
}

// The writer itself only says that the file is lost; Output_Solution prints
// the message and ends the run.
TEST(ScoreFile, AFileThatCannotBeWrittenEndsTheRunWithItsMessage) {
  vestra::testing::TempDir dir;
  // A directory of that name makes opening the file for writing fail, whatever the user's
  // permissions.
  std::filesystem::create_directory(dir / "ScoreData.txt");
  const auto opened = in_folder(dir.path(), [] { return capture([] { return Output_Solution({{3, 1.0}}); }); });
  EXPECT_EQ(opened.out, kScoreError);
  // A lost score file ends the run with status 0, unlike the fleet rule's 3.
  EXPECT_EQ(opened.exit_status, 0);

  const auto missing_folder = capture(
      [&] { return vestra::checks::write_score_file({{3, 1.0}}, (dir / "no-such-folder" / "ScoreData.txt").c_str()); });
  EXPECT_FALSE(missing_folder.result);
  EXPECT_EQ(missing_folder.out, "");
  EXPECT_FALSE(missing_folder.exit_status.has_value());

  // The skip leaves the test at once, so the checks that do not need this device stand before it.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // The device opens normally but refuses writes for lack of space, so the failure appears only on
  // writing or flushing. The empty list gives just two bytes, which a buffered writer may hold
  // until the flush.
  for (const auto& store : {std::vector<StoreDmStruct>{}, std::vector<StoreDmStruct>{{3, 1.0}, {4, 2.0}}}) {
    SCOPED_TRACE(store.size());
    const auto full = capture([&] { return vestra::checks::write_score_file(store, "/dev/full"); });
    EXPECT_FALSE(full.result);
    EXPECT_EQ(full.out, "");
  }
}

}  // namespace
