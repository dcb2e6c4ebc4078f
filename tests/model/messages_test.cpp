/*
 * Fixes the exact wording of the messages, down to odd blanks, for tools and users that compare
 * the text. Single messages are built from a message constant and one number, range messages from
 * two line numbers, and the report functions add their own number formatting. A last pass over the
 * whole message table checks the structure that every row shares.
 */
#include "model/messages.hpp"
#include "report/message_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using vestra::msg::Message;

// One message constant, the number put into it, and the full line that must come out.
struct Case {
  const Message* message;
  long long number;
  const char* expected;
};

// Lines as users see them: the head's blank (or none) before the number is part of the text.
const Case kCases[] = {
    {&vestra::msg::ErrorA10, 7, "ErrorA10. File Format Error on the line7: The event ID is unreasonable."},
    {&vestra::msg::ErrorA09_empty, 3, "ErrorA09. File Format Error on the line 3: This line is empty!"},
    {&vestra::msg::ErrorA03_count, 4,
     "ErrorA03:  File Format Error on the line 4: The number of lines in this burning arc is unreasonable."},
    {&vestra::msg::Error806, 7,
     "Error806. Mining Data Error on the line7: The hyperbolic excess velocity of the ship relative to the Earth "
     "should not be larger than 6.0 km/s  at the moment of dropping resources."},
    {&vestra::msg::Error804, 12, "Error804. Mining Data Error on the line 12: The mass of resources obtained on the asteroid is unreasonable."},
    {&vestra::msg::Error807, 3,
     "Error807. Mining Data Error: The number of miners used by a single Mining Ship exceeds the allowable range. "
     "Ship ID:3."},
    {&vestra::msg::Error901, 1, "Error901. Mass Error: The final mass of the Minging ship is unreasonable. Ship ID:1."},
    {&vestra::msg::Error204, 9,
     "Error204. Integration Error on the line9: The integration from the previous event did not reach the epoch of this line."},
    {&vestra::msg::ErrorA00_malformed, 17, "ErrorA00: The file of Asteroid Data is incomplete or malformed (record 17)."},
};

TEST(Messages, LinesKeepTheirBlanksAndTexts) {
  for (const Case& c : kCases) {
    // The expected text names the failing entry, since the loop itself gives no other hint.
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(vestra::msg::at(*c.message, c.number), c.expected);
  }
}

TEST(Messages, BetweenTwoLines) {
  EXPECT_EQ(vestra::msg::between(vestra::msg::Error101, 5, 6),
            "Error101. Position Error between line 5 and line 6: The distance to the Sun of the mining ship is less than 0.3 AU.");
  EXPECT_EQ(vestra::msg::between(vestra::msg::ErrorA08, 10, 11),
            "ErrorA08. Thrust Epoch Error between line 10 and line 11: The time interval is greater than 1 day.");
}

TEST(Messages, SixSignificantDigits) {
  // Index 3 of the summary lines is the one with the mass; the ship and asteroid counts do not
  // matter here.
  auto mass_line = [](double mass) { return vestra::report::summary_lines(1, 0, mass)[3]; };
  EXPECT_EQ(mass_line(12.5), "The total resource mass is 12.5 kg.");
  // Six significant digits turn a million into exponent form, while 12.5 keeps its short form.
  EXPECT_EQ(mass_line(1.0e6), "The total resource mass is 1e+06 kg.");
  EXPECT_EQ(mass_line(0.0), "The total resource mass is 0 kg.");
  vestra::Finding scan;
  // The scan variant prints its line number as a real, so 1000000 becomes 1e+06; the plain variant
  // below prints the same number as an integer.
  scan.id = vestra::msg::Id::Error803_scan;
  scan.line = 1000000;
  EXPECT_EQ(vestra::report::message_text(scan),
            "Error803. Mining Data Error on the line1e+06: The mass change of the Mining Ship does not match the mass of "
            "the miner on the first rendezvous to the asteroid (exceeding the allowable error).");
  scan.id = vestra::msg::Id::Error803;
  // The first 47 characters end just after the colon that follows the number.
  EXPECT_EQ(vestra::report::message_text(scan).substr(0, 47), "Error803. Mining Data Error on the line1000000:");
  // Whether a NaN prints with a sign depends on the C library, so both spellings pass.
  const std::string nan_line = mass_line(std::nan(""));
  EXPECT_TRUE(nan_line == "The total resource mass is nan kg." || nan_line == "The total resource mass is -nan kg.");
}

TEST(Messages, EveryHeadCarriesItsOwnCode) {
  for (int k = 0; k < vestra::msg::kRows; ++k) {
    const vestra::msg::Row& row = vestra::msg::rows_begin()[k];
    SCOPED_TRACE(std::string(row.head));
    const std::string head(row.head);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    ASSERT_EQ(head.rfind(std::string(row.code), 0), 0u);
    // Must stop the test here, because the next check reads the character right after the code.
    ASSERT_GT(head.size(), row.code.size());
    EXPECT_TRUE(head[row.code.size()] == '.' || head[row.code.size()] == ':');
    // A line of the solution file is named before ": " and the rule.
    const bool names_a_line = row.form == vestra::msg::Form::kLine || row.form == vestra::msg::Form::kRealLine ||
                              row.form == vestra::msg::Form::kBetween;
    // The malformed-catalogue message is left out: it carries its number in brackets at the end,
    // as in "(record 17).", so no rule follows it.
    if (names_a_line && row.id != vestra::msg::Id::ErrorA00_malformed) {
      EXPECT_EQ(std::string(row.tail).rfind(": ", 0), 0u);
    }
  }
}

}  // namespace
