// Field conversions give exactly what atoi and atof give, without a terminator.

#include "input/number_parse.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Comparing the bytes tells -0 from +0 and lets a NaN equal an identical NaN, neither of which ==
// does.
std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Texts whose atof value the conversion must reproduce bit for bit (NaN sign
// and payload included). Each is also tried with trailing text after it.
const char* const kRealTexts[] = {
    "0", "-0", "+0", "1", "+1", "-1", "+-1", "-+1", "++1", "--1", "1e3", "1E3", "1e", "1e+", "1e-", "1e+2x",
    ".5", "5.", "-.5e-3", "+.5", ".", "-.", "+.", "-", "+", "", "e5", ".e5", "12abc", "12.9", "-3.5", "ROOT",
    "abc", "64328", "64328.00000001", "69807.0", "0x10", "0x1p3", "-0x1p3", "+0x1p3", "0X1P-2", "0x1.8p1", "0x",
    "0xg", "0x.8", "00x1p3", "inf", "-inf", "+inf", "INF", "infinity", "Infinity", "infinit", "nan", "-nan",
    "+nan", "NaN", "nan(123)", "nan()", "nan(", "nanx", "1e400", "-1e400", "1e-400", "-1e-400", "1e308",
    "1.7976931348623157e308", "1.7976931348623159e308", "2.2250738585072014e-308", "2.2250738585072011e-308",
    "4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "4e-320", "0x1p-1074",
    "0x1p-1075", "0x1p1024", "\v5", "\f-5", "\r5", " 5", "\t5", "1\v2", "0.1000000000000000055511151231257827",
    "123456789012345678901234567890", "1e99999999999999999999", "1e-99999999999999999999",
    "0.000000000000000000000000000000000000000000001e45", "6.001", "35.001", "29.0", "1,5", "1_000",
};

// The expected value is computed by atof at run time from the same text, so the test follows the C
// library it runs with.
TEST(NumberParse, RealsEqualAtofBitForBit) {
  for (const char* text : kRealTexts) {
    for (const char* suffix : {"", " 7", "\t7", "x", "e", "."}) {
      // A suffix can change the number and not just trail it: "0x" alone reads as 0, but with "e"
      // it becomes 0xe, which is 14. That is why atof is given the joined text.
      const std::string full = std::string(text) + suffix;
      SCOPED_TRACE(full);
      const double expected = std::atof(full.c_str());
      EXPECT_EQ(bits(vestra::input::parse_real(full)), bits(expected));
    }
  }
}

TEST(NumberParse, RealsStopAtTheEndOfTheView) {
  // The view ends inside a longer text: nothing after it may be read.
  const std::string text = "12345e2";
  // The view holds "123" while the digits 4 and 5 follow in memory. Reading on would give a larger
  // number.
  EXPECT_EQ(vestra::input::parse_real(std::string_view(text).substr(0, 3)), 123.0);
  // The view ends in "12345e", an exponent without digits, so the number stops before the e.
  // Taking the 2 behind the view would give 1234500.
  EXPECT_EQ(vestra::input::parse_real(std::string_view(text).substr(0, 6)), 12345.0);
  const std::string hex = "0x1p3";
  EXPECT_EQ(vestra::input::parse_real(std::string_view(hex).substr(0, 4)), 1.0);  // "0x1p": the exponent is incomplete
  const std::string inf = "infinity";
  // "infin" is not the whole long word, so just its first three letters count, and they already
  // mean infinity.
  EXPECT_TRUE(std::isinf(vestra::input::parse_real(std::string_view(inf).substr(0, 5))));
}

TEST(NumberParse, ExamplesOfTheFileFormat) {
  EXPECT_EQ(vestra::input::parse_real("1e3"), 1000.0);
  EXPECT_EQ(vestra::input::parse_real("12abc"), 12.0);
  EXPECT_EQ(vestra::input::parse_real("abc"), 0.0);
  EXPECT_EQ(vestra::input::parse_real("0x1p3"), 8.0);
  // Out-of-range magnitudes are not errors here: too small gives zero, too large gives HUGE_VAL.
  EXPECT_EQ(vestra::input::parse_real("1e-400"), 0.0);
  EXPECT_EQ(vestra::input::parse_real("1e400"), HUGE_VAL);
  EXPECT_TRUE(std::isnan(vestra::input::parse_real("nan")));
  // The integer conversion stops at the first character that is not a digit, so "1e3" is 1 here
  // and 1000 as a real. In the same way "0x10" stops at the x and gives 0.
  EXPECT_EQ(vestra::input::parse_int("1e3"), 1);
  EXPECT_EQ(vestra::input::parse_int("12.9"), 12);
  EXPECT_EQ(vestra::input::parse_int("-3.5"), -3);
  EXPECT_EQ(vestra::input::parse_int("0x10"), 0);
  EXPECT_EQ(vestra::input::parse_int("ROOT"), 0);
  EXPECT_EQ(vestra::input::parse_int("12abc"), 12);
}

// Integers inside the 32-bit range: exactly atoi.
const char* const kIntTexts[] = {
    "0",    "-0",   "+0",  "1",     "+1",    "-1",     "+-1",   "--1",        "60000",      "60001",
    "-4",   "-3.5", "1e3", "12.9",  "0x10",  "ROOT",   "",      " 7",         "\v-3",       "\r\f\t 12",
    "7 8",  "abc",  "+",   "-",     "00012", "-00012", "12abc", "2147483647", "-2147483648", "-2147483647",
    "1\v2", "٣",    "nan", "inf",
};

// atoi is defined only when the value fits an int, so it can serve as the reference just for texts
// within that range. Larger values have their own test with written-out results.
TEST(NumberParse, IntegersEqualAtoiInsideTheRange) {
  for (const char* text : kIntTexts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(vestra::input::parse_int(text), std::atoi(text));
  }
}

// Saturation differs from wrapping: 4294967297 is 2^32 + 1 and would wrap to 1, but INT_MAX is
// expected. The last row shows that leading zeros do not count towards an overflow, however long
// the text is.
TEST(NumberParse, IntegersSaturateAtThe32BitLimits) {
  struct Case {
    const char* text;
    int expected;
  } const cases[] = {
      {"2147483648", INT_MAX},           {"4294967296", INT_MAX},     {"4294967297", INT_MAX},
      {"99999999999999999999", INT_MAX}, {"+99999999999999999999999999999999", INT_MAX},
      {"-2147483649", INT_MIN},          {"-4294967296", INT_MIN},    {"-99999999999999999999", INT_MIN},
      {"4294967296abc", INT_MAX},        {"000000000000000000000000001", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(vestra::input::parse_int(c.text), c.expected);
  }
}

// Unlike parse_real, this conversion refuses a token unless all of it is one decimal number, so
// "12abc", "1e" and hexadecimal fail. A value out of range is still accepted, as 0 or an infinity.
TEST(NumberParse, CatalogueTokensMustBeWholeDecimalNumbers) {
  struct Case {
    const char* token;
    bool ok;
    double value;
  } const cases[] = {
      {"1", true, 1.0},          {"1.0", true, 1.0},       {"+2.5", true, 2.5},       {"-2.5", true, -2.5},
      {".5", true, 0.5},         {"5.", true, 5.0},        {"1e3", true, 1000.0},     {"1E-3", true, 1e-3},
      {"1e-400", true, 0.0},     {"4e-320", true, 4e-320}, {"1e400", true, HUGE_VAL}, {"-1e400", true, -HUGE_VAL},
      {"12abc", false, 0.0},     {"abc", false, 0.0},      {"", false, 0.0},          {".", false, 0.0},
      {"+-1", false, 0.0},       {"++1", false, 0.0},      {"1e", false, 0.0},        {"1.5-2.5", false, 0.0},
      {"0x1p3", false, 0.0},     {"1,5", false, 0.0},      {"1e400x", false, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    // No row expects -7, so a token reported as good without its value being stored would fail the
    // comparison. After a refusal the value is not looked at.
    double v = -7.0;
    EXPECT_EQ(vestra::input::parse_decimal_token(c.token, v), c.ok);
    if (c.ok) {
      EXPECT_EQ(bits(v), bits(c.value));
      // Checks the table against atof as well, so an accepted token means the same number in both
      // conversions.
      EXPECT_EQ(bits(v), bits(std::atof(c.token)));
    }
  }
  // Not numbers in the catalogue's sense, whatever atof makes of them.
  for (const char* token : {"nan", "-nan", "inf", "-inf", "infinity", "nan(1)"}) {
    SCOPED_TRACE(token);
    double v = 0.0;
    // The strictness covers words too: parse_real takes "nan" and "inf" as values, while a
    // catalogue token must be written in digits.
    EXPECT_FALSE(vestra::input::parse_decimal_token(token, v));
  }
}

}  // namespace
