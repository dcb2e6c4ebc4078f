// The run driver in-process: its lines go to the writer it is given, and none
// through the sink of the entry points that print.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/driver.hpp"
#include "model/messages.hpp"
#include "support/support.hpp"

namespace {

std::vector<std::string> g_lines;

void collect(std::string_view line) { g_lines.emplace_back(line); }

// Runs the driver in dir with the arguments; the lines it wrote are in g_lines.
int run_in(const std::filesystem::path& dir, int argc) {
  g_lines.clear();
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  char name[] = "vestra-verify";
  char extra[] = "Result.txt";
  char* argv[] = {name, extra, nullptr};
  const int status = vestra::run_verifier(argc, argv, vestra::detail::VerifyInternals{}, &collect);
  std::filesystem::current_path(previous);
  return status;
}

TEST(Driver, EveryLineGoesToTheWriterAndNoneToTheEntryPointsSink) {
  vestra::testing::load_catalogue_table(vestra::testing::default_catalogue());
  const StateStruct s = vestra::testing::body_state(0, 65000.5, 2000.0);
  StateStruct s2 = s;
  s2.v[0] += 2.0;
  vestra::testing::SolutionDir valid(
      vestra::testing::join_lines({vestra::testing::event_line(1, 0, s), vestra::testing::event_line(1, 0, s2)}));
  vestra::testing::TempDir empty;

  struct Case {
    const std::filesystem::path* dir;
    int argc;
    std::vector<std::string> lines;
    int status;
  };
  const std::vector<Case> cases = {
      {&valid.path(),
       1,
       {"Check successfully!", "The number of mining ships is 1 ;", "The number of mined asteroids is 0 ;",
        "The total resource mass is 0 kg."},
       0},
      {&empty.path(), 1, {std::string(vestra::msg::ErrorA00_catalogue)}, 1},
      {&empty.path(), 2, {std::string(vestra::msg::Error000_1), std::string(vestra::msg::Error000_2)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir->string() + " argc " + std::to_string(c.argc));
    vestra::testing::Capture sink;
    EXPECT_EQ(run_in(*c.dir, c.argc), c.status);
    EXPECT_EQ(g_lines, c.lines);
    EXPECT_TRUE(sink.lines().empty());
  }
}

}  // namespace
