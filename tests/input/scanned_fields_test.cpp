// Both readers convert plain numbers as they scan them and leave every other
// form to the conversions of atof and atoi: the solution reader gives the same
// findings and values as when the tokenizer splits every line first, and each
// value it keeps is atof (atoi) of its field; the catalogue reader reads what
// strtod reads of each whole token, whatever the size of its read blocks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "input/catalogue.hpp"
#include "input/number_parse.hpp"
#include "input/solution_file.hpp"
#include "input/tokenizer.hpp"
#include "model/finding.hpp"

namespace {

using vestra::input::ReaderLimits;
using vestra::input::SolutionFile;

std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Tokens of every form a field can take: plain decimals (short, long, at the
// ends of the range, beyond the length the scan converts) and what only atof
// and atoi read (signs, hexadecimal, infinities, NaN, trailing text).
const std::vector<std::string>& value_tokens() {
  static const std::vector<std::string> tokens = {
      "64330.5", "64500", "69807", "64328.00000001", "-1.25e-3", ".5", "5.", "-.5", "0", "-0", "1e5", "1E+05",
      "2.5e-1", "123456789012345678901234567890", "0.1000000000000000055511151231257827",
      "4.9406564584124654e-324", "2.4703282292062327e-324", "1e-400", "1e400", "-1e400",
      "2.2250738585072011e-308", "1.7976931348623159e308", std::string(70, '1') + ".5", "0." + std::string(80, '0') + "1",
      "+1.5", "+64330", "0x1p3", "0X10", "-0x1p-2", "inf", "-inf", "nan", "-nan", "nan(123)", "infinity", "1e", "1e+",
      "12abc", "1.5.5", "--1", "-", ".", "ROOT", "1,5", "-3.5", "65000.25", "0.0001", "-0.6", "0.6"};
  return tokens;
}

// Ship IDs that atoi reads as 1 and others that fail; none starts a new ship
// after ship 1 (so that every line of a file is checked against ship 1).
const std::vector<std::string>& ship_tokens() {
  static const std::vector<std::string> tokens = {"1", "1", "1", "01", "1e3", "+1", "0", "-1", "999999999",
                                                  "1234567890", "12.9", "1x", "0x1", " 1"};
  return tokens;
}

const std::vector<std::string>& event_tokens() {
  static const std::vector<std::string> tokens = {"-1", "-1", "0", "-2", "-3", "-4", "5", "60000", "60001", "-0",
                                                  "-1.5", "+5", "0x10", "-01", "-", "7abc", "-2147483648",
                                                  "99999999999"};
  return tokens;
}

const std::vector<std::string>& separators() {
  static const std::vector<std::string> s = {" ", " ", " ", " ", "  ", "\t", " \t", "\t ", "\v", "\r", "\f"};
  return s;
}

// Random solution lines: mostly plain ones (6 or 10 fields of the forms the
// writers write), some with one field or separator of another form, some with
// whitespace around them or another field count.
std::vector<std::string> random_lines(std::size_t count) {
  std::mt19937_64 rng(20261218);
  const auto pick = [&rng](const std::vector<std::string>& from) -> const std::string& {
    return from[static_cast<std::size_t>(rng() % from.size())];
  };
  const auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
  std::vector<std::string> lines;
  for (std::size_t k = 0; k < count; ++k) {
    const bool event = chance(30);
    int fields = event ? 10 : 6;
    if (chance(5)) fields = 3 + static_cast<int>(rng() % 10);
    std::string line;
    if (chance(4)) line += pick({" ", "\t", "\r", " \t"});
    for (int f = 0; f < fields; ++f) {
      if (f > 0) line += chance(8) ? pick(separators()) : " ";
      if (f == 0) {
        line += chance(90) ? "1" : pick(ship_tokens());
      } else if (f == 1) {
        line += chance(85) ? (event ? "5" : "-1") : pick(event_tokens());
      } else if (f == 2) {
        line += chance(85) ? "6433" + std::to_string(rng() % 10) + "." + std::to_string(rng() % 100000)
                           : pick(value_tokens());
      } else if (chance(80)) {
        const double v = std::ldexp(static_cast<double>(rng() >> 11) * 0x1p-53 - 0.5,
                                     static_cast<int>(rng() % 80) - 40);
        char text[40];
        std::snprintf(text, sizeof text, chance(50) ? "%.17g" : "%.6g", v);
        line += text;
      } else {
        line += pick(value_tokens());
      }
    }
    if (chance(4)) line += pick({" ", "\t", "\r", " \r", "\v", "x", " x"});
    lines.push_back(line);
  }
  return lines;
}

struct Read {
  SolutionFile file;
  std::vector<vestra::Finding> findings;
  std::size_t left_out = 0;  // findings past the recorder's cap
};

Read read(const std::string& text, bool literal) {
  Read r;
  ReaderLimits limits;
  limits.literal_fields = literal;
  vestra::Recorder recorder(vestra::Mode::kAll);
  vestra::input::read_lines(vestra::input::ByteSource(std::string_view(text)), limits, r.file, recorder);
  r.left_out = recorder.findings_left_out();
  r.findings = recorder.take_findings();
  return r;
}

TEST(ScannedFields, SolutionLinesReadAsTheTokenizerReadsThem) {
  const std::vector<std::string> lines = random_lines(8000);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  text.pop_back();
  std::size_t kept_lines = 0;
  {
    const Read scanned = read(text, false);
    const Read literal = read(text, true);
    ASSERT_EQ(literal.left_out, 0u);
    ASSERT_EQ(scanned.findings.size(), literal.findings.size());
    for (std::size_t k = 0; k < literal.findings.size(); ++k) {
      SCOPED_TRACE(literal.findings[k].line);
      EXPECT_EQ(scanned.findings[k].id, literal.findings[k].id);
      EXPECT_EQ(scanned.findings[k].line, literal.findings[k].line);
      EXPECT_EQ(bits(scanned.findings[k].measured), bits(literal.findings[k].measured));
    }
    const vestra::input::ValueStore& a = *scanned.file.values;
    const vestra::input::ValueStore& b = *literal.file.values;
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) ASSERT_EQ(bits(a[k]), bits(b[k])) << k;
    ASSERT_EQ(scanned.file.events.size(), literal.file.events.size());
    for (std::size_t k = 0; k < literal.file.events.size(); ++k) {
      EXPECT_EQ(scanned.file.events[k].line, literal.file.events[k].line);
      EXPECT_EQ(scanned.file.events[k].id, literal.file.events[k].id);
      EXPECT_EQ(scanned.file.events[k].values, literal.file.events[k].values);
    }
    EXPECT_EQ(scanned.file.ship_starts, literal.file.ship_starts);

    // Each kept line's values are atof of its fields, its IDs atoi of theirs.
    std::vector<bool> failed(lines.size(), false);
    for (const vestra::Finding& f : literal.findings) failed[static_cast<std::size_t>(f.line - 1)] = true;
    std::size_t at = 0;
    std::size_t event = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (failed[i]) continue;
      ++kept_lines;
      const std::string trimmed(vestra::input::trim_view(lines[i]));
      std::string_view f[10];
      const int n = vestra::input::tokenize_line(trimmed, f, 10);
      ASSERT_TRUE(n == 6 || n == 10) << lines[i];
      if (n == 10) {
        ASSERT_LT(event, literal.file.events.size());
        EXPECT_EQ(literal.file.events[event].id, std::atoi(std::string(f[1]).c_str())) << lines[i];
        EXPECT_EQ(literal.file.events[event].values, at) << lines[i];
        ++event;
      } else {
        EXPECT_EQ(std::atoi(std::string(f[1]).c_str()), -1) << lines[i];
      }
      for (int j = 2; j < n; ++j) {
        ASSERT_LT(at, a.size());
        EXPECT_EQ(bits(a[at]), bits(std::atof(std::string(f[j]).c_str()))) << lines[i];
        ++at;
      }
    }
    EXPECT_EQ(at, a.size());
    EXPECT_EQ(event, literal.file.events.size());
  }
  // Most lines are plain and pass; many do not.
  EXPECT_GT(kept_lines, lines.size() / 2);
  EXPECT_LT(kept_lines, lines.size() - lines.size() / 10);
}

// One line of each hand-picked form, after a plain launch line of ship 1.
TEST(ScannedFields, EachFormOfAFieldReadsAsTheTokenizerReadsIt) {
  const std::string launch = "1 0 64330.5 1 2 3 4 5 6 2000";
  std::vector<std::string> cases;
  for (const std::string& token : value_tokens()) {
    cases.push_back("1 -1 64400 " + token + " 0 0");
    cases.push_back("1 -1 " + token + " 0.1 0.2 0.3");
    cases.push_back("1 5 64400 1 2 3 4 5 6 " + token);
  }
  for (const std::string& token : ship_tokens()) cases.push_back(token + " -1 64400 0.1 0.2 0.3");
  cases.push_back("2 -1 64400 0.1 0.2 0.3");
  for (const std::string& token : event_tokens()) cases.push_back("1 " + token + " 64400 0.1 0.2 0.3");
  for (const std::string& sep : separators()) {
    cases.push_back("1" + sep + "-1 64400 0.1 0.2 0.3");
    cases.push_back("1 -1 64400" + sep + "0.1 0.2 0.3");
    cases.push_back("1 -1 64400 0.1 0.2 0.3" + sep);
    cases.push_back(sep + "1 -1 64400 0.1 0.2 0.3");
  }
  cases.push_back("1 -1 64400 0.1 0.2 0.3 0.4");       // 7 fields
  cases.push_back("1 -1 64400 0.1 0.2");               // 5 fields
  cases.push_back("1 5 64400 1 2 3 4 5 6 7 8");        // 11 fields
  cases.push_back("1 -1 64400 0.1 0.2 0.3" + std::string(1, '\0'));
  {
    static constexpr char kNulInside[] = "1 -1 64400 0.1\0 0.2 0.3";
    cases.push_back(std::string(kNulInside, sizeof kNulInside - 1));
  }
  cases.push_back("1 -1 6");                           // shorter than 12 bytes
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    const std::string text = launch + "\n" + c;
    const Read scanned = read(text, false);
    const Read literal = read(text, true);
    ASSERT_EQ(scanned.findings.size(), literal.findings.size());
    for (std::size_t k = 0; k < literal.findings.size(); ++k) {
      EXPECT_EQ(scanned.findings[k].id, literal.findings[k].id);
      EXPECT_EQ(scanned.findings[k].line, literal.findings[k].line);
    }
    const vestra::input::ValueStore& a = *scanned.file.values;
    const vestra::input::ValueStore& b = *literal.file.values;
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(bits(a[k]), bits(b[k])) << k;
  }
}

// ---- the catalogue ----

constexpr std::size_t kRows = 6;

bool decimal_characters(const std::string& token) {
  for (const char c : token) {
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) return false;
  }
  return true;
}

// An independent reading: whitespace-separated tokens after the header line,
// each a whole decimal number that strtod reads completely to a finite double,
// a > 0 and e >= 0. Returns the first bad record (1-based) or 0.
int reference(const std::string& text, std::vector<AsteroidRow>& rows) {
  const char* p = text.data();
  const char* const e = p + text.size();
  while (p != e && *p != '\n') ++p;
  if (p != e) ++p;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    double v[8];
    for (double& value : v) {
      while (p != e && vestra::input::is_c_space(*p)) ++p;
      const char* start = p;
      while (p != e && !vestra::input::is_c_space(*p)) ++p;
      const std::string token(start, p);
      char* end = nullptr;
      value = token.empty() ? 0.0 : std::strtod(token.c_str(), &end);
      if (token.empty() || !decimal_characters(token) || end != token.c_str() + token.size() || !std::isfinite(value)) {
        return static_cast<int>(k) + 1;
      }
    }
    if (!(v[2] > 0.0) || !(v[3] >= 0.0)) return static_cast<int>(k) + 1;
    for (std::size_t j = 0; j < 7; ++j) rows[k][j] = v[j + 1];
  }
  return 0;
}

TEST(ScannedFields, CatalogueTokensReadAsStrtodReadsThem) {
  std::mt19937_64 rng(7);
  const auto chance = [&rng](int percent) { return static_cast<int>(rng() % 100) < percent; };
  const std::vector<std::string> spaces = {" ", " ", " ", "  ", "\t", "\n", "\r\n", "\v", "\f", " \n "};
  int complete = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = "ID H a(AU) e i(deg) Omega(deg) omega(deg) M(deg)\n";
    for (std::size_t k = 0; k < kRows; ++k) {
      for (int j = 0; j < 8; ++j) {
        if (chance(97)) {
          char value[40];
          const double v = j == 0 ? static_cast<double>(k + 1)
                                  : std::ldexp(static_cast<double>(rng() >> 11) * 0x1p-53, static_cast<int>(rng() % 12) - 4);
          std::snprintf(value, sizeof value, chance(50) ? "%.17g" : "%.5g", v);
          text += value;
        } else {
          text += value_tokens()[static_cast<std::size_t>(rng() % value_tokens().size())];
        }
        text += j == 7 ? (chance(90) ? "\n" : spaces[rng() % spaces.size()])
                       : (chance(90) ? " " : spaces[rng() % spaces.size()]);
      }
    }
    if (chance(30)) text.pop_back();  // no line feed at the end
    std::vector<AsteroidRow> expected(kRows);
    for (AsteroidRow& row : expected) row.fill(-7.25);
    const int expected_record = reference(text, expected);
    complete += expected_record == 0;
    for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1} << 16}) {
      SCOPED_TRACE(text);
      SCOPED_TRACE(block);
      std::vector<AsteroidRow> rows(kRows);
      for (AsteroidRow& row : rows) row.fill(-7.25);
      const int record =
          vestra::input::read_catalogue_records(vestra::input::ByteSource(std::string_view(text)), block, rows);
      ASSERT_EQ(record, expected_record);
      ASSERT_EQ(std::memcmp(rows.data(), expected.data(), kRows * sizeof(AsteroidRow)), 0);
    }
  }
  EXPECT_GT(complete, 300);
  EXPECT_LT(complete, 2700);
}

}  // namespace
