// Blank lines read: each has its finding at its own line, and the lines kept
// are indexed as if the file did not hold the blank lines, with file_line
// giving back each kept line's index in the file. The blank lines go first,
// in runs, between ships and last.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input_fixtures.hpp"
#include "input/solution_file.hpp"
#include "model/finding.hpp"

namespace {

using vestra::testing::input::ev;
using vestra::testing::input::th;

struct Case {
  const char* name;
  std::vector<int> blank_before;  // per line of the file without blank lines, the blank lines before it
  int blank_after_last;
};

const std::vector<std::string>& lines() {
  static const std::vector<std::string> l = {
      ev(1, 0, 64400.0), ev(1, 0, 64400.0), th(1, 64401.0), th(1, 64402.0), th(1, 64403.0), th(1, 64404.0),
      ev(1, 12, 64410.0), ev(1, 12, 64410.0), ev(2, 0, 64400.0), ev(2, 0, 64400.0),
  };
  return l;
}

const Case kCases[] = {
    {"none", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"first", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"runs", {0, 1, 0, 3, 0, 0, 1, 0, 0, 0}, 0},
    {"between ships", {0, 0, 0, 0, 0, 0, 0, 0, 2, 0}, 0},
    {"last", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3},
    {"everywhere", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1},
};

TEST(BlankLines, KeptLinesAreIndexedWithoutThemAndFileLineGivesTheirPlace) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string text;
    std::vector<long long> place;  // each line's index in the file
    std::vector<long long> blank;  // the blank lines, 1-based
    long long at = 0;
    for (std::size_t k = 0; k < lines().size(); ++k) {
      for (int n = 0; n < c.blank_before[k]; ++n, ++at) {
        text += n % 2 ? " \t\n" : "\n";
        blank.push_back(at + 1);
      }
      place.push_back(at++);
      text += lines()[k] + "\n";
    }
    for (int n = 0; n < c.blank_after_last; ++n, ++at) {
      text += "\n";
      blank.push_back(at + 1);
    }
    blank.push_back(at + 1);  // the line after the last line break is one more, empty

    vestra::input::SolutionFile file;
    vestra::Recorder recorder(vestra::Mode::kAll);
    vestra::input::read_lines(vestra::input::ByteSource(text), {}, file, recorder);
    ASSERT_EQ(recorder.findings().size(), blank.size());
    for (std::size_t k = 0; k < blank.size(); ++k) {
      EXPECT_EQ(recorder.findings()[k].id, vestra::msg::Id::ErrorA09_empty);
      EXPECT_EQ(recorder.findings()[k].line, blank[k]);
    }
    EXPECT_EQ(file.lines_read, at + 1);

    const std::vector<int> event_lines = {0, 1, 6, 7, 8, 9};
    ASSERT_EQ(file.events.size(), event_lines.size());
    for (std::size_t k = 0; k < event_lines.size(); ++k) {
      EXPECT_EQ(file.events[k].line, event_lines[k]);
      EXPECT_EQ(file.file_line(file.events[k].line), place[static_cast<std::size_t>(event_lines[k])]);
    }
    ASSERT_EQ(file.ship_starts, (std::vector<int>{0, 8}));
    EXPECT_EQ(file.file_line(8), place[8]);
    EXPECT_EQ(file.file_line(3), place[3]);  // a thrust line
  }
}

}  // namespace
