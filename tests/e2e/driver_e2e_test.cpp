// The run driver seen from outside: arguments, the summary of a valid solution.

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace {

using vestra::testing::default_catalogue;
using vestra::testing::event_line;
using vestra::testing::join_lines;
using vestra::testing::load_catalogue_table;
using vestra::testing::SolutionDir;

// Compared as a whole with the program's output, so wording and line breaks must match to the
// character.
const std::string kError000 =
    "Error000. The number of input parameters is incorrect.\n"
    "The input is consisted with two files: the front one contains the VESTRA_Asteroids_Data.txt data, and the "
    "behind one takes the Result.txt.\n";

TEST(DriverE2E, AnyArgumentPrintsTheUsageLinesWithoutOpeningAFile) {
  vestra::testing::TempDir empty;  // holds neither file
  // An empty string still counts as an argument, so the lists hold one, one and two; the trace
  // shows just that count, which is 1 for both of the first two.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{""}, std::vector<std::string>{"Result.txt"}, std::vector<std::string>{"a", "b"}}) {
    SCOPED_TRACE(args.size());
    const auto r = vestra::testing::run_verifier_in(empty.path(), args);
    EXPECT_EQ(r.out, kError000);
    // The exit status is 0 even here, so only the printed text tells this failure from a success.
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(std::filesystem::exists(empty / "ScoreData.txt"));
  }
}

// Two launch lines at the Earth's state: one ship, nothing mined.
std::string launch_only(double epoch, double mass_1, double mass_2) {
  load_catalogue_table(default_catalogue());
  const StateStruct s = vestra::testing::body_state(0, epoch, mass_1);
  StateStruct s2 = s;
  // The second line keeps the epoch and position and changes only velocity and mass: the step (2,
  // -1.5, 0) has length sqrt(4 + 2.25) = 2.5.
  s2.v[0] += 2.0;
  s2.v[1] -= 1.5;
  s2.mass = mass_2;
  return join_lines({event_line(1, 0, s), event_line(1, 0, s2)});
}

TEST(DriverE2E, LaunchOnlyShipPrintsTheSummaryAndAnEmptyScoreFile) {
  SolutionDir dir(launch_only(65000.5, 2000.0, 2000.0));
  const auto r = dir.run();
  EXPECT_EQ(r.out,
            "Check successfully!\n"
            "The number of mining ships is 1 ;\n"
            "The number of mined asteroids is 0 ;\n"
            "The total resource mass is 0 kg.\n");
  EXPECT_EQ(r.status, 0);
  // With nothing mined the file is still written, holding a single 0 and a line break.
  EXPECT_EQ(dir.score(), "0\n");
}

TEST(DriverE2E, AFailingRunLeavesAnOlderScoreFileInPlace) {
  // Half a kilogram above the 3000 kg limit, on both launch lines; the message names the first.
  SolutionDir dir(launch_only(65000.5, 3000.5, 3000.5));  // Error504: too heavy
  // Written before the run, so the last check can tell an untouched file from one removed or
  // rewritten.
  vestra::testing::write_file(dir / "ScoreData.txt", "old\n");
  const auto r = dir.run();
  EXPECT_EQ(r.out,
            "Error504. Data Error of the event of launch on the line1: Initial mass of Mining Ship is greater than the "
            "limit value.\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(dir.score(), "old\n");
}

}  // namespace
