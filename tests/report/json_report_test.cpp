// The JSON document: one line; the verdict's line only where the message names
// a line; numbers JSON cannot hold as strings; the score equal to the score file.

#include "report/json_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "checks/fleet.hpp"
#include "report/message_text.hpp"
#include "report/report_fixtures.hpp"
#include "support/support.hpp"

namespace {

namespace rf = vestra::testing::reports;
using Json = nlohmann::json;
using vestra::Mode;
using vestra::report::Document;

// Reads the written document back through a parser, so the tests below see what a script would
// see. A line break only marks the test as failed, but text that is not JSON makes parse throw and
// ends it.
Json json_of(const Document& d) {
  const std::string text = vestra::report::json_document(d);
  EXPECT_EQ(text.find('\n'), std::string::npos) << "a document is one line";
  return Json::parse(text);
}

// The catalogue is loaded once and shared; only the solution text and the mode differ between
// tests.
Document examined(const std::string& text, Mode mode = Mode::kAll) {
  return vestra::report::examine_text(rf::sample_catalogue(), text, "Result.txt", mode);
}

// The doubles are compared with EXPECT_EQ, which allows no tolerance, so the writer must print
// enough digits for each mass to parse back to the same bits.
TEST(JsonReport, TheScoreIsTheScoreFileToTheLastBit) {
  const Document d = vestra::report::examine_text(
      vestra::report::load_catalogue(rf::fleet_sample().catalogue().string()), rf::fleet_sample().text, "Result.txt",
      Mode::kAll);
  ASSERT_TRUE(d.verdict.valid) << d.verdict.message;
  const Json j = json_of(d);
  // A valid verdict still has a message, but its code is null.
  EXPECT_EQ(j["verdict"]["code"], nullptr);
  EXPECT_EQ(j["verdict"]["message"], d.verdict.message);
  const auto& c = d.report.score.collections;
  // The sizes must agree before the loop, because indexing a const Json array past its end is
  // undefined.
  ASSERT_EQ(j["score"]["collections"].size(), c.size());
  ASSERT_FALSE(c.empty());
  for (std::size_t k = 0; k < c.size(); ++k) {
    EXPECT_EQ(j["score"]["collections"][k]["asteroid"].get<int>(), c[k].asteroid_id);
    EXPECT_EQ(j["score"]["collections"][k]["mass_kg"].get<double>(), c[k].mass);
  }
  EXPECT_EQ(j["score"]["mass_kg"].get<double>(), d.report.score.mass_kg);
  EXPECT_EQ(j["score"]["asteroids"].get<int>(), static_cast<int>(c.size()));
  // The score file prints the same doubles with 17 digits.
  const std::string file = vestra::checks::score_file_text(c);
  EXPECT_NE(file.find(vestra::report::g17(c[0].mass)), std::string::npos);
}

TEST(JsonReport, AnInvalidSolutionHasNoScore) {
  // The added line break leaves an empty line after the last one. That line is the one the verdict
  // names, so its 1-based number is lines.size() + 1.
  const Json j = json_of(examined(rf::mining_sample().text + "\n"));
  EXPECT_FALSE(j["valid"].get<bool>());
  // Two statuses are in the document: this one is 1 for the invalid solution, while the verdict's
  // own exit_status below is 0, the status vestra-verify ends with.
  EXPECT_EQ(j["exit_status"], 1);
  EXPECT_EQ(j["score"], nullptr);
  EXPECT_EQ(j["verdict"]["code"], "ErrorA09");
  EXPECT_EQ(j["verdict"]["line"].get<long long>(), static_cast<long long>(rf::mining_sample().lines.size() + 1));
  EXPECT_EQ(j["verdict"]["exit_status"], 0);
}

TEST(JsonReport, NumbersThatAreNotFiniteAreStrings) {
  // An epoch of 1e400 reads as an infinity: Error002 measures it.
  std::vector<std::string> lines = rf::mining_sample().lines;
  // Field 2 of an event line, counted from 0, is the epoch.
  lines[0] = rf::edit_fields(lines[0], [](std::size_t k, const std::string& f) { return k == 2 ? "1e400" : f; });
  const Json inf = json_of(examined(vestra::testing::join_lines(lines), Mode::kFirst));
  const Json& f = inf["findings"][0];
  EXPECT_EQ(f["code"], "Error002");
  EXPECT_EQ(f["measured"], "inf");
  // The margin is limit minus measured, 69807 - inf = -inf, and the ratio is inf / 69807 = inf.
  EXPECT_EQ(f["margin"], "-inf");
  EXPECT_EQ(f["ratio"], "inf");
  EXPECT_EQ(f["limit"].get<double>(), 69807.0);

  Document d = examined(rf::mining_sample().text);
  vestra::Finding nan;
  nan.id = vestra::msg::Id::Error201;
  nan.measured = std::numeric_limits<double>::quiet_NaN();
  nan.limit = 1000.0;
  nan.unit = vestra::Unit::kKm;
  nan.bound = vestra::Bound::kAtMost;
  nan.printed = nan.measured;
  // The finding is added by hand to a finished document, at the end of the checks, which is why
  // back() finds it below.
  d.report.checks.push_back(nan);
  const Json with_nan = json_of(d);
  const Json& n = with_nan["checks"].back();
  EXPECT_EQ(n["measured"], "nan");
  EXPECT_EQ(n["margin"], "nan");
  EXPECT_EQ(n["ratio"], "nan");
}

TEST(JsonReport, BytesThatAreNotUtf8DoNotBreakTheDocument) {
  std::vector<std::string> lines = rf::mining_sample().lines;
  // The bytes ff and fe never occur in UTF-8, and c3 opens a two-byte sequence that the line's end
  // cuts short. By default nlohmann's dump throws on such bytes.
  lines.insert(lines.begin(), "# \xff\xfe not UTF-8 \xc3");
  const Json j = json_of(examined(vestra::testing::join_lines(lines)));
  ASSERT_FALSE(j["hints"].empty());
  EXPECT_EQ(j["hints"][0]["id"], "comment-line");
}

TEST(JsonReport, EveryCheckCarriesTheFieldsScriptsRelyOn) {
  const Json j = json_of(examined(rf::mining_sample().text, Mode::kFirst));
  EXPECT_EQ(j["schema_version"], std::string(vestra::report::kSchemaVersion));
  EXPECT_EQ(j["verifier"]["name"], "vestra-report");
  EXPECT_EQ(j["mode"], "first");
  ASSERT_FALSE(j["checks"].empty());
  // Scripts look these keys up by name, so a renamed or dropped key must fail here.
  for (const char* key : {"code", "passed", "ship", "lines", "event", "message", "quantity", "measured", "limit", "unit",
                          "bound", "margin", "ratio"}) {
    EXPECT_TRUE(j["checks"][0].contains(key)) << key;
  }
  EXPECT_FALSE(j["ships"].empty());
  EXPECT_FALSE(j["mining"].empty());
  // The sample flies one ship, so 2 is the number allowed and not the number flown.
  EXPECT_EQ(j["fleet"]["max_ships"], 2);
}

}  // namespace
