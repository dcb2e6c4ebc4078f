// What one verification keeps: every failure counted, at most kMaxKeptFindings
// of them kept, and the first one always the verifier's.

#include <gtest/gtest.h>

#include <string>

#include "core/verify.hpp"
#include "report/message_text.hpp"

namespace {

// A file whose every line fails its field count.
std::string every_line_bad(std::size_t lines) {
  std::string text;
  text.reserve(lines * 20);
  for (std::size_t k = 0; k < lines; ++k) text += "1 0 64400.5 1 2 3\n";
  text.pop_back();
  return text;
}

TEST(Recorder, EveryViolationKeepsAtMostTheCapAndCountsTheRest) {
  const std::size_t lines = vestra::kMaxKeptFindings * 3;
  const vestra::Solution solution = vestra::Solution::from_text(every_line_bad(lines));
  const vestra::Catalogue none;

  vestra::VerifyOptions all;
  all.mode = vestra::Mode::kAll;
  all.keep_passing = true;
  const vestra::Report report = vestra::verify(none, solution, all);
  EXPECT_FALSE(report.valid);
  EXPECT_EQ(report.findings.size(), vestra::kMaxKeptFindings);
  EXPECT_EQ(report.findings.size() + report.findings_left_out, lines);
  EXPECT_EQ(vestra::report::message_text(report.findings.back()),
            "ErrorA11. File Format Error on the line" + std::to_string(vestra::kMaxKeptFindings) +
                ": The event ID of the burning arcs is wrong.");

  const vestra::Report first = vestra::verify(none, solution);
  ASSERT_EQ(first.findings.size(), 1u);
  EXPECT_EQ(first.findings_left_out, 0u);
  EXPECT_EQ(first.findings[0].line, 1);
}

TEST(Recorder, AFailureLeftOutStillMakesTheSolutionInvalid) {
  vestra::Recorder recorder(vestra::Mode::kAll, true);
  for (std::size_t k = 0; k < vestra::kMaxKeptFindings + 1; ++k) {
    ASSERT_TRUE(recorder.at_most(vestra::msg::Id::Error201, 5, 2000.0, 1000.0, vestra::Unit::kKm));
  }
  EXPECT_EQ(recorder.findings().size(), vestra::kMaxKeptFindings);
  EXPECT_EQ(recorder.failures(), vestra::kMaxKeptFindings + 1);
  EXPECT_EQ(recorder.findings_left_out(), 1u);
  // A value that is not a number fails every limit, whichever way it points.
  EXPECT_FALSE(vestra::Recorder::bounded(vestra::msg::Id::Error201, 1, vestra::kNoValue, 1.0, vestra::Unit::kKm,
                                         vestra::Bound::kAtMost, vestra::kNoValue <= 1.0)
                   .passed);
  vestra::Recorder first(vestra::Mode::kFirst);
  EXPECT_FALSE(first.at_least(vestra::msg::Id::Error901, 0, vestra::kNoValue, 500.0, vestra::Unit::kKg));
  EXPECT_TRUE(first.stopped());
}

}  // namespace
