// Trimming and splitting of solution lines.

#include "input/tokenizer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// True when text is empty or every character of it is whitespace.
constexpr bool is_blank(std::string_view text) { return vestra::input::trim_view(text).empty(); }

using Tokens = std::vector<std::string>;

// Each character of delimiters separates on its own, and a run of them makes a single cut. A run
// at the start of the text puts a token "ROOT" in front and a run at the end adds nothing, so "
// a  b " gives ROOT, a, b and a lone blank gives just ROOT.
TEST(Split, RunsOfDelimitersAndTheRootToken) {
  struct Case {
    std::string text;
    std::string delimiters;
    Tokens expected;
  } const cases[] = {
      {"", " ", {}},
      {"a", " ", {"a"}},
      {"a b", " ", {"a", "b"}},
      {"a   b", " ", {"a", "b"}},
      {"a b   ", " ", {"a", "b"}},
      {" a", " ", {"ROOT", "a"}},
      {"   a  b ", " ", {"ROOT", "a", "b"}},
      {" ", " ", {"ROOT"}},
      {"     ", " ", {"ROOT"}},
      {"a\tb", " ", {"a\tb"}},
      {"a\tb c", "\t", {"a", "b c"}},
      {"a,b;c", ",;", {"a", "b", "c"}},
      {";a,,b", ",;", {"ROOT", "a", "b"}},
      {"a\vb\fc\rd", " ", {"a\vb\fc\rd"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(split(c.text, c.delimiters), c.expected);
  }
}

// The views in f point into line, so they are copied to strings before returning. The count can
// exceed the capacity and EXPECT_LE does not stop the test, hence the second bound in the loop.
Tokens line_fields(const std::string& line) {
  std::string_view f[16];
  const int n = vestra::input::tokenize_line(vestra::input::trim_view(line), f, 16);
  Tokens out;
  for (int i = 0; i < n && i < 16; ++i) out.emplace_back(f[i]);
  EXPECT_LE(n, 16);
  return out;
}

// A piece between tabs that starts with a space gets a ROOT of its own: "1\t 2" is cut into "1"
// and " 2" and gives 1, ROOT, 2. In "1 \t2" the space ends its piece and leaves nothing.
TEST(TokenizeLine, TabsThenSpaces) {
  struct Case {
    std::string line;
    Tokens expected;
  } const cases[] = {
      {"1 2\t3", {"1", "2", "3"}},
      {"1\t 2", {"1", "ROOT", "2"}},
      {"1 \t2", {"1", "2"}},
      {"1\t \t2", {"1", "ROOT", "2"}},
      {"1\t\t2", {"1", "2"}},
      {"1\t   \t  \t2", {"1", "ROOT", "ROOT", "2"}},
      {"  1 2  \r", {"1", "2"}},
      {"\t1\t2\t", {"1", "2"}},
      {"1\v2 3", {"1\v2", "3"}},
      {"1 \f2", {"1", "\f2"}},
      {"1\r2", {"1\r2"}},
      {"1 0 64330 1 2 3 4 5 6 1000", {"1", "0", "64330", "1", "2", "3", "4", "5", "6", "1000"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(line_fields(c.line), c.expected);
  }
}

// The return value counts all fields of the line, so a caller can tell that there were too many;
// only the first two are stored here.
TEST(TokenizeLine, CountsFieldsBeyondTheCapacity) {
  std::string_view f[2];
  EXPECT_EQ(vestra::input::tokenize_line("a b c d", f, 2), 4);
  EXPECT_EQ(f[0], "a");
  EXPECT_EQ(f[1], "b");
}

// The one-pass line tokenizer against the two splits it stands for, on random
// texts of tabs, spaces, other control bytes and letters, of every length
// around the eight-byte words it scans.
TEST(TokenizeLine, EqualsSplittingAtTabsThenSpaces) {
  std::mt19937 rng(5);
  const char alphabet[] = {' ', ' ', '\t', 'a', 'b', '7', '.', '\v', '\r', '\f', '\0', '\x80', '\xff', '!'};
  for (int round = 0; round < 20000; ++round) {
    const std::size_t n = rng() % 40;
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += alphabet[rng() % sizeof alphabet];
    SCOPED_TRACE(::testing::PrintToString(text));
    Tokens expected;
    for (const auto& piece : split(text, "\t")) {
      for (const auto& token : split(piece, " ")) expected.push_back(token);
    }
    // A token takes up at least one byte of the text, ROOT included, so 39 bytes cannot fill 64
    // slots and the loop below stays inside f.
    std::string_view f[64];
    const int count = vestra::input::tokenize_line(text, f, 64);
    if (text.find('\0') != std::string::npos) {
      ASSERT_EQ(count, vestra::input::kNulLine);  // a NUL byte anywhere: no fields
      continue;
    }
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    for (int i = 0; i < count; ++i) ASSERT_EQ(std::string(f[i]), expected[static_cast<std::size_t>(i)]);
  }
}

TEST(Trim, RemovesTheSixWhitespaceCharactersAtBothEnds) {
  struct Case {
    std::string source;
    std::string expected;
  } const cases[] = {
      {"abc", "abc"},         {" \t\n\v\f\rabc \t\n\v\f\r", "abc"}, {"a b\tc", "a b\tc"},
      {"\r\n", ""},           {"", ""},                            {"  x  ", "x"},
      {"a\vb\r", "a\vb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // The '#' fill makes trim write its own terminator: a buffer of zeros would hide a missing
    // one.
    std::vector<char> destination(c.source.size() + 1, '#');
    trim(c.source.c_str(), destination.data());
    EXPECT_EQ(std::string(destination.data()), c.expected);
    EXPECT_EQ(std::string(vestra::input::trim_view(c.source)), c.expected);
  }
  EXPECT_TRUE(is_blank(" \t\v\f\r"));
  // The length is given because a view built from the pointer alone would end at the NUL and look
  // blank.
  EXPECT_FALSE(is_blank(std::string_view(" \0 ", 3)));
}

}  // namespace
