// Each hint fires on its trap, tied to the findings it explains (in
// first-failure mode to the verdict itself), and no hint but the catalogue's
// fires on a valid sample.

#include "hints/hints.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "report/document.hpp"
#include "report/report_fixtures.hpp"
#include "support/support.hpp"

namespace {

namespace rf = vestra::testing::reports;
namespace hint = vestra::report::hint;
using vestra::Mode;
using vestra::report::Document;
using vestra::report::Hint;
using Lines = std::vector<std::string>;

std::string join(const Lines& lines) { return vestra::testing::join_lines(lines); }

// A Trap pairs one way of spoiling the mining sample with the hint that must explain it. make
// takes the lines by value, so each entry edits its own copy and the shared sample stays as it is.
// It returns joined text, which lets a trap also change what follows the last line.
struct Trap {
  const char* name;
  std::string_view hint;
  std::function<std::string(Lines)> make;  // the sample's text with the trap
};

// Inserts before index at: 0 puts the line first, l.size() puts it last, and anything larger is
// out of range. The lines behind it shift by one, so an index found earlier, such as that of the
// first rendezvous, no longer fits afterwards.
Lines with_inserted(Lines l, std::size_t at, const std::string& line) {
  l.insert(l.begin() + static_cast<long>(at), line);
  return l;
}

// The mining sample's velocities of the first rendezvous, and its line, edited.
std::string edit_rendezvous(Lines l, const std::function<std::string(std::size_t, const std::string&)>& edit,
                            bool both) {
  // The rendezvous takes two lines, r and r + 1. With both set, the same edit goes to each, so
  // fields that were equal in the pair stay equal; without it only the first line changes.
  const std::size_t r = rf::first_rendezvous_line(l);
  l[r] = rf::edit_fields(l[r], edit);
  if (both) l[r + 1] = rf::edit_fields(l[r + 1], edit);
  return join(l);
}

const Trap kTraps[] = {
    {"a line break after the last line", hint::kFinalLineBreak, [](Lines l) { return join(l) + "\n"; }},
    {"two line breaks and a blank line at the end", hint::kFinalLineBreak,
     [](Lines l) { return join(l) + "\n  \n"; }},
    {"an empty line between two lines", hint::kBlankLine, [](Lines l) { return join(with_inserted(l, 100, "")); }},
    {"a comment line", hint::kCommentLine,
     [](Lines l) { return join(with_inserted(l, 0, "# ship event epoch x y z vx vy vz m")); }},
    {"a header line", hint::kHeaderLine,
     [](Lines l) { return join(with_inserted(l, 0, "ship event epoch x y z vx vy vz mass")); }},
    {"a tab followed by a blank", hint::kTabSpace,
     [](Lines l) {
       l[2].replace(l[2].find(' '), 1, "\t ");
       return join(l);
     }},
    {"a Fortran D exponent", hint::kFortranExponent,
     [](Lines l) {
       // Dividing by ten and writing D+01 keeps the number meant: 12.5 becomes
       // 1.250000000000000D+01. What breaks the line is the exponent letter, not another velocity.
       return edit_rendezvous(
           l, [](std::size_t k, const std::string& f) { return k == 6 ? rf::printf_real("%.15fD+01", rf::real(f) / 10) : f; },
           false);
     }},
    {"a decimal comma in an epoch", hint::kDecimalComma,
     [](Lines l) {
       const std::size_t r = rf::first_rendezvous_line(l);
       l[r] = rf::edit_fields(l[r], [](std::size_t k, const std::string& f) {
         std::string s = f;
         // Relies on the epoch being written with a decimal point: 64614.5 becomes 64614,5.
         if (k == 2) s[s.find('.')] = ',';
         return s;
       });
       return join(l);
     }},
    {"fields separated by commas", hint::kDecimalComma,
     [](Lines l) {
       std::replace(l[3].begin(), l[3].end(), ' ', ',');
       return join(l);
     }},
    {"velocities with three decimals", hint::kFewDigits,
     [](Lines l) {
       // Three decimals leave half a unit of the last one open, 0.0005 km/s: 29.78312 is written
       // 29.783.
       return edit_rendezvous(
           l, [](std::size_t k, const std::string& f) { return k >= 6 && k <= 8 ? rf::printf_real("%.3f", rf::real(f)) : f; },
           true);
     }},
    {"every real with six significant digits", hint::kFewDigits,
     [](Lines l) {
       for (std::string& line : l) {
         // %g keeps six significant digits, so 149597870.691 becomes 1.49598e+08, while an epoch
         // of 64614 comes through unchanged. Fields 0 and 1 are skipped because they are no reals.
         line = rf::edit_fields(line, [](std::size_t k, const std::string& f) { return k >= 2 ? rf::printf_real("%g", rf::real(f)) : f; });
       }
       return join(l);
     }},
    {"thrust in millinewtons", hint::kThrustMillinewtons,
     [](Lines l) {
       // The launch takes the first two lines and the thrust lines follow, known by their six
       // fields. The loop ends at the first line with another count, so only the first run of
       // thrust lines is scaled: 0.25 becomes 250. %.17g reads back as the same double, which
       // leaves the unit as the one thing wrong.
       for (std::size_t k = 2; k < l.size() && rf::fields_of(l[k]).size() == 6; ++k) {
         l[k] = rf::edit_fields(l[k], [](std::size_t j, const std::string& f) {
           return j >= 3 ? rf::printf_real("%.17g", rf::real(f) * 1000.0) : f;
         });
       }
       return join(l);
     }},
    {"two thrust lines between two events", hint::kZeroBasedLine,
     [](Lines l) {
       const std::size_t r = rf::first_rendezvous_line(l);
       Lines out(l.begin(), l.begin() + 4);  // the launch and two thrust lines
       // Goes on at the first rendezvous and so drops the other thrust lines before it. This needs
       // r to be at least 4, or lines already copied would come twice.
       out.insert(out.end(), l.begin() + static_cast<long>(r), l.end());
       return join(out);
     }},
    {"a Julian Date", hint::kJulianDate,
     [](Lines l) {
       // Adds the offset between a Modified Julian Date and a Julian Date, so 64400 becomes
       // 2464400.5. Only the first launch line is changed.
       l[0] = rf::edit_fields(l[0], [](std::size_t k, const std::string& f) {
         return k == 2 ? rf::printf_real("%.17g", rf::real(f) + 2400000.5) : f;
       });
       return join(l);
     }},
    {"days from the mission start", hint::kDaysFromStart,
     [](Lines l) {
       l[0] = rf::edit_fields(l[0], [](std::size_t k, const std::string& f) {
         // With 64328 as day zero, an epoch of 64400 becomes 72.
         return k == 2 ? rf::printf_real("%.17g", rf::real(f) - 64328.0) : f;
       });
       return join(l);
     }},
    {"positions in AU", hint::kUnits,
     [](Lines l) {
       // Both launch lines are converted alike, so they still agree with each other and only the
       // unit is off: 149597870.691 km becomes 1.
       for (std::size_t j = 0; j < 2; ++j) {
         l[j] = rf::edit_fields(l[j], [](std::size_t k, const std::string& f) {
           return k >= 3 && k <= 5 ? rf::printf_real("%.17g", rf::real(f) / 149597870.691) : f;
         });
       }
       return join(l);
     }},
    {"velocities in m/s", hint::kUnits,
     [](Lines l) {
       for (std::size_t j = 0; j < 2; ++j) {
         l[j] = rf::edit_fields(l[j], [](std::size_t k, const std::string& f) {
           return k >= 6 && k <= 8 ? rf::printf_real("%.17g", rf::real(f) * 1000.0) : f;
         });
       }
       return join(l);
     }},
};

// Returns the first hint with this id, or null when there is none. The pointer goes into d.hints,
// so it may be used only while the document lives and its hints stay unchanged.
const Hint* find(const Document& d, std::string_view id) {
  for (const Hint& h : d.hints) {
    if (h.id == id) return &h;
  }
  return nullptr;
}

class Traps : public ::testing::TestWithParam<Trap> {};

TEST_P(Traps, TheHintExplainsTheVerdictAndEveryViolationItCauses) {
  const Trap& trap = GetParam();
  const std::string text = trap.make(rf::mining_sample().lines);
  // The same text goes through both modes, because a hint has to find its findings whether the
  // checks stop at the first failure or list them all.
  for (const Mode mode : {Mode::kFirst, Mode::kAll}) {
    SCOPED_TRACE(mode == Mode::kFirst ? "first" : "all");
    const Document d = vestra::report::examine_text(rf::sample_catalogue(), text, "Result.txt", mode);
    ASSERT_FALSE(d.verdict.valid) << "the trap should break the sample";
    const Hint* h = find(d, trap.hint);
    // This is an ASSERT because the lines below follow h, which is null when the hint is absent.
    ASSERT_NE(h, nullptr) << "no " << trap.hint << " hint for " << d.verdict.message;
    EXPECT_FALSE(h->text.empty());
    ASSERT_FALSE(h->findings.empty());
    // findings holds indices into d.report.findings, not copies, so an index equal to the size
    // would already be past the end.
    for (std::size_t k : h->findings) EXPECT_LT(k, d.report.findings.size());
    // The verifier's message is the one a designer sees first.
    EXPECT_EQ(h->findings.front(), 0u) << d.verdict.message;
  }
}

INSTANTIATE_TEST_SUITE_P(Report, Traps, ::testing::ValuesIn(kTraps),
                         [](const ::testing::TestParamInfo<Trap>& info) {
                           std::string name;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "velocities in m/s" becomes velocities_in_m_s. Names that
                           // differ in punctuation alone would become duplicates, which it
                           // refuses. The cast keeps isalnum within its range where char is
                           // signed.
                           for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// A value read wrong is no value written in the wrong unit, time scale or
// digits: the hints that take a line's values as read leave out the lines that
// another hint says are not read as written.
struct Misreading {
  const char* name;
  std::string_view cause;             // the hint that names the misreading
  // The underscore at the end is needed because "not" by itself is an operator in C++.
  std::vector<std::string_view> not_; // the hints the value read would fire
  std::function<std::string(Lines)> make;
};

// Field k of line i written as text(field).
std::string with_field(Lines l, std::size_t i, std::size_t k, const std::function<std::string(const std::string&)>& text) {
  l[i] = rf::edit_fields(l[i], [&](std::size_t j, const std::string& f) { return j == k ? text(f) : f; });
  return join(l);
}

// "3.0850852307172574e-3" as "3,0850852307172574e-3".
std::string comma_mantissa(const std::string& f) {
  // For a finite value %.16e writes 17 significant digits, enough to read back the same double,
  // and puts one digit before the point, so there is a point to replace.
  std::string s = rf::printf_real("%.16e", rf::real(f));
  s[s.find('.')] = ',';
  return s;
}

// Each entry keeps the number meant but writes it so that reading can stop too early. What has
// been read by then looks like one of the traps above, and not_ lists the hints that would take it
// at face value.
const Misreading kMisreadings[] = {
    {"a rendezvous epoch with a D exponent, read as a few days", hint::kFortranExponent, {hint::kDaysFromStart},
     [](Lines l) {
       // An epoch of 64500 is written 6.4500000000000000D+04. Up to the D that is 6.45, which
       // looks like days counted from the mission start.
       return with_field(l, rf::first_rendezvous_line(l), 2,
                         [](const std::string& f) { return rf::printf_real("%.16f", rf::real(f) / 1e4) + "D+04"; });
     }},
    {"a thrust with a D exponent, read as newtons", hint::kFortranExponent, {hint::kThrustMillinewtons},
     [](Lines l) {
       // A thrust of 0.25 is written 250.0000000000000000D-03. Up to the D that is 250, the same
       // factor of 1000 as in the millinewton trap.
       return with_field(l, 3, 3, [](const std::string& f) { return rf::printf_real("%.16f", rf::real(f) * 1e3) + "D-03"; });
     }},
    {"a thrust with a decimal comma before its exponent", hint::kDecimalComma, {hint::kThrustMillinewtons},
     [](Lines l) { return with_field(l, 3, 3, comma_mantissa); }},
    {"launch positions with D exponents, read as a few km", hint::kFortranExponent, {hint::kUnits, hint::kFewDigits},
     [](Lines l) {
       // A coordinate of 149597870.691 km becomes about 1.496 followed by D+08. Up to the D the
       // launch seems to lie next to the Sun, as it would with positions in AU.
       for (std::size_t i = 0; i < 2; ++i) {
         l[i] = rf::edit_fields(l[i], [](std::size_t k, const std::string& f) {
           return k >= 3 && k <= 5 ? rf::printf_real("%.16f", rf::real(f) / 1e8) + "D+08" : f;
         });
       }
       return join(l);
     }},
};

class Misreadings : public ::testing::TestWithParam<Misreading> {};

TEST_P(Misreadings, OnlyTheHintThatSaysTheLineIsReadWrong) {
  const Misreading& m = GetParam();
  const Document d = vestra::report::examine_text(rf::sample_catalogue(), m.make(rf::mining_sample().lines),
                                                  "Result.txt", Mode::kAll);
  ASSERT_FALSE(d.verdict.valid);
  // The cause is asserted first: if the document held no hints at all, the loop below would pass
  // without having shown anything.
  ASSERT_NE(find(d, m.cause), nullptr) << d.verdict.message;
  for (std::string_view id : m.not_) {
    const Hint* h = find(d, id);
    EXPECT_EQ(h, nullptr) << id << ": " << (h ? h->text : "");
  }
}

INSTANTIATE_TEST_SUITE_P(Report, Misreadings, ::testing::ValuesIn(kMisreadings),
                         [](const ::testing::TestParamInfo<Misreading>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// A field leaves its value open only where a more precise value could have
// been written: exactly what %.17g writes for the value read leaves nothing.
TEST(Hints, TheRoundingAFieldLeavesOpen) {
  struct Case {
    const char* field;
    // Half a unit of the last digit written, or 0 where %.17g would add no digit.
    double open;
  };
  // The same value can fall on either side: 149598000 shows all its digits, while the last digit
  // of 1.49598e+08 stands for 1000 and leaves 500 open. Likewise 2600 leaves nothing and 2.6e3
  // leaves 50.
  const Case cases[] = {
      {"64614", 0.0},                 // a whole day, as %.17g writes it
      {"64614.0", 0.0},               // the same value with zeros more
      {"64614.000", 0.0},
      {"6.4614e4", 0.0},              // the same digits in exponent form
      {"64614.5", 0.0},               // a half is a double
      {"2600", 0.0},
      {"0", 0.0},
      {"-0", 0.0},
      {"1e+20", 0.0},
      {"64614.100000000006", 0.0},    // %.17g of 64614.1
      {"0.10000000000000001", 0.0},   // %.17g of 0.1
      {"64614.3", 0.05},              // %.17g writes 64614.300000000003
      {"0.1", 0.05},
      {"6.461e4", 5.0},               // %.17g writes 64610, a digit more
      {"1.49598e+08", 500.0},         // %.17g writes 149598000
      {"149598000", 0.0},
      {"2.6e3", 50.0},
      {"29.783", 0.0005},
  };
  for (const Case& c : cases) {
    const std::optional<double> open = vestra::report::written_rounding(c.field);
    ASSERT_TRUE(open.has_value()) << c.field;
    // Allows a few units in the last place, since a half unit such as 0.0005 has no exact double.
    EXPECT_DOUBLE_EQ(*open, c.open) << c.field;
  }
  // An empty result is not the same as 0.0: zero says the field is exact, empty says it is no
  // plain decimal number. 0x1p3 and nan are listed although strtod would read both.
  for (const char* other : {"", "1.5D+03", "64400,5", "0x1p3", "nan", "1e", "."}) {
    EXPECT_FALSE(vestra::report::written_rounding(other).has_value()) << other;
  }
}

TEST(Hints, AWholeDayEpochIsNoRoundingOfTheLaunch) {
  // The launch 5000 km from the Earth at an epoch of a whole day: the digits
  // cannot account for it.
  Lines l = rf::mining_sample().lines;
  for (std::size_t i = 0; i < 2; ++i) {
    l[i] = rf::edit_fields(l[i], [](std::size_t k, const std::string& f) {
      if (k == 2) {
        // EXPECT is used because ASSERT needs a function that returns void, and this lambda
        // returns the field. A fraction in the epoch would defeat the test, as its rounding might
        // then explain a shift.
        EXPECT_EQ(f.find_first_not_of("0123456789"), std::string::npos) << "not a whole day: " << f;
      }
      // Both launch lines move alike in x. Were 64614 taken as rounded to the day, half a day at
      // the Earth's roughly 30 km/s would be about 1.3 million km and would easily cover the 5000.
      return k == 3 ? rf::printf_real("%.17g", rf::real(f) + 5000.0) : f;
    });
  }
  const Document d = vestra::report::examine_text(rf::sample_catalogue(), join(l), "Result.txt", Mode::kAll);
  ASSERT_EQ(d.verdict.code, "Error506");
  const Hint* h = find(d, hint::kFewDigits);
  // The text after << is evaluated only when the check fails, and then h is not null.
  EXPECT_EQ(h, nullptr) << h->text;
}

TEST(Hints, NoneButTheCatalogueNoteOnAValidSample) {
  // The list holds pointers because a braced list would copy the samples.
  for (const auto* s : {&rf::mining_sample(), &rf::fleet_sample()}) {
    for (const Mode mode : {Mode::kFirst, Mode::kAll}) {
      const vestra::report::LoadedCatalogue catalogue = vestra::report::load_catalogue(s->catalogue().string());
      const Document d = vestra::report::examine_text(catalogue, s->text, "Result.txt", mode);
      ASSERT_TRUE(d.verdict.valid) << d.verdict.message;
      ASSERT_EQ(d.hints.size(), 1u);
      EXPECT_EQ(d.hints[0].id, hint::kSampleCatalogue);
      // The note is tied to no finding, since a valid sample has none to explain.
      EXPECT_TRUE(d.hints[0].findings.empty());
    }
  }
}

TEST(Hints, TheSampleCatalogueIsKnownByItsHeaderAndItsValues) {
  vestra::testing::TempDir dir;
  const std::string catalogue = vestra::testing::read_file(rf::mining_sample().catalogue());
  // Starts at the line break that ends the header, so another header can be put straight in front
  // of the records.
  const std::string records = catalogue.substr(catalogue.find('\n'));
  // Overwrites the same file on each call and returns what the loader concluded from it, so the
  // calls differ in the text alone.
  const auto sample_like = [&](const std::string& text) {
    vestra::testing::write_file(dir / "c.txt", text);
    return vestra::report::load_catalogue((dir / "c.txt").string()).sample;
  };
  EXPECT_TRUE(sample_like(catalogue));
  EXPECT_FALSE(sample_like("number H a e i node peri M" + records)) << "another header";
  // The deterministic catalogue of the tests has the same header and wider ranges.
  vestra::testing::write_catalogue(dir / "wide.txt", vestra::testing::default_catalogue());
  // Here the header fits and the values do not; in the check above it was the other way round.
  // Either is enough to be told from the sample.
  EXPECT_FALSE(vestra::report::load_catalogue((dir / "wide.txt").string()).sample);

  // And then a valid solution gets no hint at all.
  vestra::testing::write_file(dir / "c.txt", "number H a e i node peri M" + records);
  const Document d = vestra::report::examine_text(vestra::report::load_catalogue((dir / "c.txt").string()),
                                                  rf::mining_sample().text, "Result.txt", Mode::kAll);
  EXPECT_TRUE(d.verdict.valid);
  // The unknown header takes away the one note that a valid sample got in the test above.
  EXPECT_TRUE(d.hints.empty());
}

TEST(Hints, ACatalogueBesideTheSolutionWhenTheOneGivenIsMissing) {
  const vestra::report::LoadedCatalogue missing = vestra::report::load_catalogue("/nonexistent/catalogue.txt");
  // examine is given the solution's path, where examine_text gets only a name, so the folder
  // around the solution can be searched.
  const Document beside = vestra::report::examine(missing, rf::mining_sample().solution().string(), Mode::kAll);
  EXPECT_EQ(beside.verdict.code, "ErrorA00");
  const Hint* h = find(beside, hint::kCatalogueBeside);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(h->text.find(rf::mining_sample().catalogue().string()), std::string::npos) << h->text;

  vestra::testing::TempDir alone;
  vestra::testing::write_file(alone / "Result.txt", rf::mining_sample().text);
  // The same solution in a folder without a catalogue: there is nothing to suggest, so the hint
  // has to stay away.
  const Document nothing = vestra::report::examine(missing, (alone / "Result.txt").string(), Mode::kAll);
  EXPECT_EQ(find(nothing, hint::kCatalogueBeside), nullptr);
}

}  // namespace
