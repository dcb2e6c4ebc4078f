// The text report: the verifier's exact message and status first, every
// finding under its ship and event with what it measured against its limit,
// and the one-line summaries of a run over several solutions.

#include "emit/text_report.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_fixtures.hpp"
#include "support/support.hpp"

namespace {

namespace rf = vestra::testing::reports;
using vestra::Mode;

// The name "Result.txt" serves as a label: the text is handed over directly, and the expected
// lines below begin with that name. The catalogue comes from the mining sample, so a text passed
// here has to be an edit of that sample for its asteroid IDs to match.
vestra::report::Document examined(const std::string& text, Mode mode = Mode::kAll) {
  return vestra::report::examine_text(rf::sample_catalogue(), text, "Result.txt", mode);
}

// The mining sample with its first rendezvous 5000 km off in x, and 40 kg
// more at launch.
std::string two_faults() {
  std::vector<std::string> l = rf::mining_sample().lines;
  const std::size_t r = rf::first_rendezvous_line(l);
  // Both lines of the event get the same shift, so they still agree with each other and differ
  // from the asteroid alone. Field 3 is x, counted from 0, and 17 significant digits let the sum
  // be read back exactly.
  for (std::size_t k : {r, r + 1}) {
    l[k] = rf::edit_fields(l[k], [](std::size_t j, const std::string& f) {
      return j == 3 ? rf::printf_real("%.17g", rf::real(f) + 5000.0) : f;
    });
  }
  // Field 9, the mass, goes up by 500 on both launch lines. That gives the 3100 kg expected below,
  // so the sample itself launches with 2600 kg.
  for (std::size_t k : {std::size_t{0}, std::size_t{1}}) {
    l[k] = rf::edit_fields(l[k], [](std::size_t j, const std::string& f) {
      return j == 9 ? rf::printf_real("%.17g", rf::real(f) + 500.0) : f;
    });
  }
  return vestra::testing::join_lines(l);
}

TEST(TextReport, TheVerdictComesFirstThenEveryFindingUnderItsEvent) {
  const vestra::report::Document d = examined(two_faults());
  ASSERT_FALSE(d.verdict.valid);
  const std::string text = vestra::report::text_report(d);
  const std::vector<std::string> lines = rf::split_lines(text);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Result.txt: invalid (vestra-verify prints the following and ends with status 0)");
  EXPECT_EQ(lines[1], "  " + d.verdict.message);
  EXPECT_EQ(d.verdict.code, "Error504");
  const std::size_t r = rf::first_rendezvous_line(rf::mining_sample().lines);
  const std::string rendezvous = "rendezvous with asteroid " + rf::fields_of(rf::mining_sample().lines[r])[1] +
                                 ", lines " + std::to_string(r + 1) + "-" + std::to_string(r + 2);
  for (const std::string& expected :
       {std::string("  Ship 1"), std::string("    launch, lines 1-2"),
        std::string("      Error504 on line 1: initial mass 3100 kg, at most 3000 kg (over by 100 kg)"),
        "    " + rendezvous,
        "      Error704 on line " + std::to_string(r + 1) + ": position error against the asteroid "}) {
    bool found = false;
    // Searching backwards from position 0 can match only at the start of the line. The indentation
    // is therefore checked too, while the end of the Error704 line, with its measured value, stays
    // free.
    for (const std::string& line : lines) found = found || line.rfind(expected, 0) == 0;
    EXPECT_TRUE(found) << "no line starting with: " << expected << "\n" << text;
  }
  // The launch comes before the rendezvous, as in the file.
  EXPECT_LT(text.find("launch, lines 1-2"), text.find(rendezvous));
}

TEST(TextReport, OneLinePerSolutionInARun) {
  const auto valid = examined(rf::mining_sample().text);
  EXPECT_EQ(vestra::report::summary_line(valid), "Result.txt: valid: 1 ship, 1 mined asteroid, 9.5 kg");
  const auto invalid = examined(two_faults());
  // The message quoted is itself one of the findings, hence the count less one.
  EXPECT_EQ(vestra::report::summary_line(invalid),
            "Result.txt: invalid: " + invalid.verdict.message + " (and " +
                std::to_string(invalid.report.findings.size() - 1) + " more findings)");
  const auto unread = vestra::report::examine(rf::sample_catalogue(), "/nonexistent/Result.txt", Mode::kAll);
  EXPECT_EQ(vestra::report::summary_line(unread),
            "/nonexistent/Result.txt: cannot be verified: ErrorA01. File Open Error: Cannot find the solution file.");
}

}  // namespace
