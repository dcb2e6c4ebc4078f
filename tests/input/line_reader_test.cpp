// The line reader: the pieces between line feeds, whatever the blocks it reads
// and wherever the line feeds fall among them.

#include "input/line_reader.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vestra::input::ByteSource;
using vestra::input::LineReader;

struct Got {
  std::string text;
  bool too_long = false;
  bool blank = false;
  bool operator==(const Got&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Got& g) {
  return out << (g.too_long ? (g.blank ? "<long blank>" : "<long>") : "'" + g.text + "'");
}

bool blank(std::string_view s) {
  for (const char c : s) {
    if (c != ' ' && (c < '\t' || c > '\r')) return false;
  }
  return true;
}

// What the reader must give: every piece between line feeds and the one after
// the last, up to and with the first that is longer than max_line.
std::vector<Got> expected_lines(const std::string& text, std::size_t max_line) {
  std::vector<Got> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t feed = text.find('\n', from);
    const std::string_view line(text.data() + from, (feed == std::string::npos ? text.size() : feed) - from);
    if (line.size() > max_line) {
      out.push_back({"", true, blank(line)});
      return out;
    }
    out.push_back({std::string(line), false, false});
    if (feed == std::string::npos) return out;
    from = feed + 1;
  }
}

std::vector<Got> read_lines(const std::string& text, std::size_t block, std::size_t max_line) {
  LineReader reader(ByteSource(std::string_view(text)), block, max_line);
  std::vector<Got> out;
  LineReader::Line line;
  while (reader.next(line)) out.push_back({std::string(line.text), line.too_long, line.blank});
  return out;
}

// Lines of 0 to 150 bytes of a few kinds of byte, line feeds among them in
// runs too, so that they fall at every place of the reader's windows and
// blocks; some lines only blanks.
std::string random_text(std::mt19937& rng, std::size_t lines) {
  const std::string bytes = "0123456789.e- \t\r";
  std::uniform_int_distribution<int> length(0, 150);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(bytes.size()) - 1);
  std::uniform_int_distribution<int> kind(0, 9);
  std::string text;
  for (std::size_t k = 0; k < lines; ++k) {
    const int n = kind(rng) == 0 ? 0 : length(rng);
    const bool spaces = kind(rng) == 0;
    for (int i = 0; i < n; ++i) text += spaces ? ' ' : bytes[static_cast<std::size_t>(pick(rng))];
    text += '\n';
  }
  if (kind(rng) < 5) text += "last line without a feed";
  return text;
}

TEST(LineReader, GivesThePiecesBetweenLineFeedsWhateverTheBlocks) {
  std::mt19937 rng(29);
  for (int round = 0; round < 40; ++round) {
    const std::string text = random_text(rng, 200);
    for (const std::size_t block : {1u, 3u, 63u, 64u, 65u, 1000u, 1u << 16}) {
      for (const std::size_t max_line : {120u, 1u << 20}) {
        SCOPED_TRACE(testing::Message() << "round " << round << ", blocks of " << block << ", lines up to "
                                        << max_line);
        EXPECT_EQ(read_lines(text, block, max_line), expected_lines(text, max_line));
      }
    }
  }
}

TEST(LineReader, EdgesOfTheText) {
  const std::string long_blank(300, ' ');
  const std::string long_line = std::string(200, ' ') + "x" + std::string(99, ' ');
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"one feed", "\n"},
      {"feeds only", std::string(200, '\n')},
      {"no feed", "abc"},
      {"a feed at each window's last byte", std::string(63, 'a') + "\n" + std::string(63, 'b') + "\n"},
      {"a long blank line", "a\n" + long_blank + "\nb\n"},
      {"a long line with a byte after blanks", "a\n" + long_line + "\nb\n"},
      {"a long line at the end", "a\n" + long_line},
  };
  for (const auto& c : cases) {
    for (const std::size_t block : {1u, 64u, 4096u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << block);
      EXPECT_EQ(read_lines(c.text, block, 100), expected_lines(c.text, 100));
    }
  }
}

}  // namespace
