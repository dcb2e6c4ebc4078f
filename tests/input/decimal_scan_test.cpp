// The readers' conversion of a plain decimal number ends where strtod ends and
// gives strtod's double, bit for bit, on the numbers the writers write and on
// every other plain decimal text (long mantissas, halfway cases, the ends of
// the range), without reading a byte outside the range it is given.

#include "input/decimal_convert.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vestra::input::scan_decimal_outlined;

constexpr std::ptrdiff_t kMaxBytes = 64;  // the longest number the scan takes

std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

struct Scanned {
  std::ptrdiff_t end = -1;  // bytes taken, -1 when not a number
  std::uint64_t bits = 0;
};

// The scan of text, held in a block of exactly its size, so that the
// sanitizer sees any byte read outside it.
Scanned scan(std::string_view text) {
  const std::unique_ptr<char[]> block(new char[text.size() == 0 ? 1 : text.size()]);
  std::memcpy(block.get(), text.data(), text.size());
  double value = 0.0;
  const char* const end = scan_decimal_outlined(block.get(), block.get() + text.size(), value);
  Scanned s;
  if (end) {
    s.end = end - block.get();
    s.bits = bits(value);
  }
  return s;
}

// What strtod reads of text, for a text of the plain form (a minus, digits
// with a point, an exponent): the scan must take the same bytes and give the
// same double, unless strtod reads nothing or more than the scan's limit.
Scanned strtod_of(std::string_view text) {
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  Scanned s;
  const std::ptrdiff_t taken = end - copy.c_str();
  if (taken != 0 && taken <= kMaxBytes) {
    s.end = taken;
    s.bits = bits(value);
  }
  return s;
}

std::string printed(const char* format, double x) {
  char text[80];
  std::snprintf(text, sizeof text, format, x);
  return text;
}

// A seeded set of texts in the writers' shapes and around them.
std::vector<std::string> random_texts() {
  std::mt19937_64 rng(20270102);
  const auto below = [&rng](std::uint64_t n) { return rng() % n; };
  const auto digit_run = [&](std::size_t n) {
    std::string s;
    for (std::size_t k = 0; k < n; ++k) s += static_cast<char>('0' + below(10));
    return s;
  };
  std::vector<std::string> texts;
  // Doubles as the writers print them (17 significant digits, a fixed form
  // down to 1e-5, then an exponent), and with 15 to 25 digits: magnitudes
  // from subnormal to the largest, most of them where the files' values lie.
  const char* const formats[] = {"%.17g", "%.17g", "%.17g", "%.15g", "%.16g", "%.18g", "%.19g", "%.20g", "%.25g"};
  for (int k = 0; k < 200000; ++k) {
    double x;
    if (k % 4 == 0) {
      std::uint64_t b = rng() & 0x7FFFFFFFFFFFFFFFULL;  // any finite double's bits
      std::memcpy(&x, &b, sizeof x);
      if (!std::isfinite(x)) continue;
    } else {
      x = std::ldexp(static_cast<double>(rng() >> 11) * 0x1p-53, static_cast<int>(below(80)) - 40);
    }
    if (below(2) == 0) x = -x;
    texts.push_back(printed(formats[below(std::size(formats))], x));
  }
  // Digit strings of every length, with zeros after the point, integers and
  // exponents from e-330 to e+310.
  for (int k = 0; k < 100000; ++k) {
    std::string s = below(2) == 0 ? "-" : "";
    const std::size_t integer = below(4) == 0 ? 0 : below(12);
    s += integer == 0 ? (below(2) == 0 ? "0" : "") : std::to_string(1 + below(9)) + digit_run(integer - 1);
    if (below(5) != 0) {
      s += '.';
      s += std::string(below(3) == 0 ? below(8) : 0, '0');
      s += digit_run(below(24));
    }
    if (s.empty() || s == "-" || s == "." || s == "-.") s += "0";
    switch (below(4)) {
      case 0:
        s += (below(2) == 0 ? "e" : "E") + std::string(below(2) == 0 ? "-" : "+") + "0" + std::to_string(below(11));
        break;
      case 1: s += "e" + std::to_string(static_cast<int>(below(641)) - 330); break;
      default: break;
    }
    texts.push_back(s);
  }
  // Halfway between two neighbouring doubles, exactly (the exact expansion of
  // the midpoint, many digits) and cut to 17 to 19 significant digits, with
  // one unit of the last digit more; and integers halfway between doubles
  // above 2^53, which round to even.
  for (int k = 0; k < 20000; ++k) {
    const double x = std::ldexp(static_cast<double>(rng() >> 11) * 0x1p-53, static_cast<int>(below(120)) - 60);
    const long double mid = static_cast<long double>(x) +
                            (static_cast<long double>(std::nextafter(x, 2.0 * x + 1.0)) - x) / 2;
    char text[120];
    std::snprintf(text, sizeof text, "%.60Lg", mid);
    texts.push_back(text);
    std::snprintf(text, sizeof text, "%.*Le", static_cast<int>(16 + below(3)), mid);
    texts.push_back(text);
    std::string cut = text;
    const std::size_t e = cut.find('e');
    if (e != std::string::npos && cut[e - 1] != '9') {
      ++cut[e - 1];
      texts.push_back(cut);
    }
    const std::uint64_t odd = (std::uint64_t{1} << 53) + 2 * (rng() % (std::uint64_t{1} << 50)) + 1;
    texts.push_back(std::to_string(odd << below(10)));
  }
  return texts;
}

TEST(DecimalScan, EndsWhereStrtodEndsWithItsDoubles) {
  const std::vector<std::string> texts = random_texts();
  std::mt19937_64 rng(7);
  std::size_t compared = 0;
  std::size_t long_mantissas = 0;
  for (const std::string& text : texts) {
    // The whole text, the text with a separator after it, and the text cut
    // at a random byte (the range may end inside a number).
    const std::size_t cut = static_cast<std::size_t>(rng() % (text.size() + 1));
    for (const std::string& t : {text, text + " 5", text.substr(0, cut)}) {
      const Scanned expected = strtod_of(t);
      const Scanned got = scan(t);
      ASSERT_EQ(got.end, expected.end) << '"' << t << '"';
      ASSERT_EQ(got.bits, expected.bits) << '"' << t << '"';
      ++compared;
    }
    long_mantissas += text.size() > 22;
  }
  EXPECT_GT(compared, 900000u);
  EXPECT_GT(long_mantissas, 20000u);  // the fallback for more than 19 digits is tried too
}

// Hand-picked texts: the scan's end and value, against strtod where it reads
// the same form, and the forms the scan leaves to the fuller conversions.
TEST(DecimalScan, EachFormEndsAndConvertsAsStrtodDoes) {
  const char* const plain[] = {
      "0", "-0", "0.0", "-0.0", "-0.000", ".5", "-.5", "5.", "5.e3", "1e", "1e+", "1e-", "1E+05", "1e5x", "12abc",
      "1.5.5", "00.5", "007", "-0012.5e1", "0e999999999", "1e-99999999999999999999", "1e99999999999999999999",
      "64335.491461736499", "-44298959.051262423", "-0.0085774466218350321", "-6.5223387035628815e-05",
      "2961.4416165306097", "9007199254740993", "9007199254740995", "18446744073709551615", "9999999999999999999",
      "10000000000000000000", "0.1000000000000000055511151231257827", "4.9406564584124654e-324",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "2.2250738585072011e-308", "2.2250738585072014e-308",
      "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e-400", "1e400", "-1e400",
      "123456789012345678901234567890", "0.00000000000000000000000000001234567890123", "12345678.12345678",
      "1234567812345678", "0.", "-0.e1",
      // 19 digits whose product with the power of five leaves the rounding
      // undecided: the fuller conversion decides.
      "9495784171365944765e-329", "9734559530549076843e-224", "9.586467486297153595e-28", "-9.280786500547668979e-49",
      "9792353653691471313e270", "9724429689633648307e292"};
  for (const char* text : plain) {
    for (const std::string& t : {std::string(text), std::string(text) + " 7"}) {
      SCOPED_TRACE(t);
      const Scanned expected = strtod_of(t);
      const Scanned got = scan(t);
      EXPECT_EQ(got.end, expected.end);
      EXPECT_EQ(got.bits, expected.bits);
    }
  }
  // Not a plain number: a plus sign, a sign or a point alone, the words
  // strtod reads, a number longer than the limit.
  const std::string not_plain[] = {"",
                                   "-",
                                   ".",
                                   "-.",
                                   "+1",
                                   "--1",
                                   "-+1",
                                   " 1",
                                   "inf",
                                   "-inf",
                                   "nan",
                                   "e5",
                                   ".e5",
                                   std::string(70, '1') + ".5",
                                   "0." + std::string(80, '0') + "1",
                                   "1." + std::string(62, '0') + "e5"};
  for (const std::string& t : not_plain) EXPECT_EQ(scan(t).end, -1) << '"' << t << '"';
  // The limit itself: 64 bytes are taken, 65 are not.
  EXPECT_EQ(scan("1." + std::string(62, '5')).end, 64);
  EXPECT_EQ(scan("1." + std::string(63, '5')).end, -1);
  // A hexadecimal text is its 0, as fast_float reads it.
  EXPECT_EQ(scan("0x1p3").end, 1);
}

}  // namespace
