// vestra-sample's options as GNU tools take them: --opt=value as --opt value,
// --version, and the files of an earlier sample (or a designer's own) left in
// place unless --force.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/samples.hpp"
#include "support/support.hpp"
#include "vestra/version.hpp"

namespace {

namespace fs = std::filesystem;
using vestra::testing::read_file;
using vestra::testing::run_sample_in;
using vestra::testing::RunResult;
using vestra::testing::TempDir;
using vestra::testing::write_file;

// The same scenario and seed run through both spellings, so a difference between the two folders
// can only come from how the options were parsed.
TEST(SampleOptionsE2E, AnEqualsSignGivesTheSameSample) {
  TempDir a;
  TempDir b;
  ASSERT_EQ(run_sample_in(a.path(), {"--scenario", "minimal", "--seed", "5", "--out", a.path().string()}).status, 0);
  ASSERT_EQ(run_sample_in(b.path(), {"--scenario=minimal", "--seed=5", "--out=" + b.path().string()}).status, 0);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both whole files, as EXPECT_EQ
  // would.
  EXPECT_TRUE(read_file(a / "Result.txt") == read_file(b / "Result.txt"));
  EXPECT_TRUE(read_file(a / "VESTRA_Asteroids_Data.txt") == read_file(b / "VESTRA_Asteroids_Data.txt"));
}

// Each round plants one of the two output names, so either file alone has to be enough to stop the
// run.
TEST(SampleOptionsE2E, FilesInTheFolderStayUnlessForced) {
  for (const char* name : {"Result.txt", "VESTRA_Asteroids_Data.txt"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    write_file(dir / name, "a designer's own file");
    const std::vector<std::string> args = {"--scenario", "minimal", "--out", dir.path().string()};
    const RunResult refused = run_sample_in(dir.path(), args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(read_file(dir / name), "a designer's own file");
    // The two bools add up to the number of files present. A sum of 1 is the planted file alone,
    // so the refused run did not write the other one either.
    EXPECT_EQ(fs::exists(dir / "Result.txt") + fs::exists(dir / "VESTRA_Asteroids_Data.txt"), 1) << "nothing written";

    std::vector<std::string> forced = args;
    forced.push_back("--force");
    EXPECT_EQ(run_sample_in(dir.path(), forced).status, 0);
    // Only a change of content is checked here, not what the new file holds.
    EXPECT_NE(read_file(dir / name), "a designer's own file");
  }
}

TEST(SampleOptionsE2E, VersionAndFlagsThatTakeNoValue) {
  TempDir dir;
  const RunResult version = run_sample_in(dir.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("vestra-sample ") + VESTRA_VERSION + "\n");
  // The rest of the command line is a valid request, so status 2 has to come from the value
  // attached to the flag.
  for (const char* flag : {"--force=yes", "--version=1", "--help=me"}) {
    EXPECT_EQ(run_sample_in(dir.path(), {"--scenario", "minimal", "--out", dir.path().string(), flag}).status, 2) << flag;
  }
  // All four runs share this folder, so one check at the end covers them all.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
