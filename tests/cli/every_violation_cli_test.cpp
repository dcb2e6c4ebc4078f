// vestra-report's every-violation mode on broken samples: a finding that
// follows from an earlier one is marked with it (JSON caused_by, "(follows
// ...)" in the text and on the page) instead of standing as a violation of its
// own, and the findings carry the values a designer needs beside the message.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/run_report.hpp"
#include "report/report_fixtures.hpp"
#include "support/support.hpp"

namespace {

namespace fs = std::filesystem;
namespace rf = vestra::testing::reports;
using nlohmann::json;
using vestra::testing::TempDir;
using vestra::testing::cli::json_lines;
using vestra::testing::cli::report_in;

using Lines = std::vector<std::string>;

std::string join(const Lines& lines) { return vestra::testing::join_lines(lines); }

// The field k of a line replaced by value.
std::string with_field(const std::string& line, std::size_t k, const std::string& value) {
  return rf::edit_fields(line, [&](std::size_t j, const std::string& f) { return j == k ? value : f; });
}

std::string real17(double x) { return rf::printf_real("%.17g", x); }

struct Reported {
  json doc;
  std::string text;
  std::string page;
};

// vestra-report --all on the solution text with the catalogue: the JSON
// document, the text report and the page.
Reported report_all(const std::string& solution, const fs::path& catalogue) {
  TempDir root;
  const fs::path dir = vestra::testing::cli::solution_folder(root, "s", solution, catalogue);
  const auto j = report_in(dir, {"--all", "--json"});
  const std::vector<json> docs = json_lines(j.out);
  EXPECT_EQ(docs.size(), 1u) << j.out << j.err;
  const auto t = report_in(dir, {"--all"});
  const auto h = report_in(dir, {"--all", "-q", "--html", (root / "page.html").string()});
  EXPECT_EQ(h.status, j.status) << h.err;
  return Reported{docs.empty() ? json() : docs[0], t.out, vestra::testing::read_file(root / "page.html")};
}

// The index of the first finding with the code (and, when given, the line among its lines).
long long index_of(const json& doc, const std::string& code, long long line = 0) {
  const json& findings = doc["findings"];
  for (std::size_t k = 0; k < findings.size(); ++k) {
    if (findings[k]["code"] != code) continue;
    if (line == 0) return static_cast<long long>(k);
    for (const json& l : findings[k]["lines"]) {
      if (l == line) return static_cast<long long>(k);
    }
  }
  return -1;
}

// The mining sample's unloading made too fast to be one (Error806), and a
// slow Earth event with no change of mass after the last line: that one closes
// the collection's group. Where the fast one dropped the resources, the
// balance is off by what it dropped and follows from it; where it took mass on
// instead, the resources were never unloaded, fast or slow, and the imbalance
// is a violation of its own.
TEST(EveryViolation, AnUnloadingAfterAnEarthEventTooFastFollowsFromItsDrop) {
  struct Case {
    const char* name;
    bool drops;
  };
  for (const Case& c : {Case{"the fast event drops the resources", true}, Case{"the fast event takes mass on", false}}) {
    SCOPED_TRACE(c.name);
    Lines lines = rf::mining_sample().lines;
    const std::size_t earth = rf::first_line_with_event(lines, "-3");
    const std::vector<std::string> a = rf::fields_of(lines[earth]);
    const std::vector<std::string> b = rf::fields_of(lines[earth + 1]);
    lines[earth] = with_field(lines[earth], 6, real17(rf::real(a[6]) + 20.0));
    if (!c.drops) {
      lines[earth + 1] = with_field(lines[earth + 1], 9, real17(2.0 * rf::real(a[9]) - rf::real(b[9])));
    }
    const std::vector<std::string> last = rf::fields_of(lines.back());
    const StateStruct slow = vestra::testing::body_state(-3, rf::real(last[2]) + 30.0, rf::real(last[9]));
    lines.push_back(vestra::testing::event_line(1, -3, slow));
    lines.push_back(vestra::testing::event_line(1, -3, slow));
    const long long unloading_line = static_cast<long long>(lines.size());

    const Reported r = report_all(join(lines), rf::mining_sample().catalogue());
    const long long fast = index_of(r.doc, "Error806", static_cast<long long>(earth) + 1);
    ASSERT_GE(fast, 0) << r.text;
    const long long balance = index_of(r.doc, "Error801", unloading_line);
    ASSERT_GE(balance, 0) << r.text;
    EXPECT_TRUE(r.doc["findings"][fast]["caused_by"].is_null());
    const json expected = c.drops ? json(fast) : json();
    EXPECT_EQ(r.doc["findings"][balance]["caused_by"], expected);
    // Every copy of the check says so.
    for (const json& check : r.doc["checks"]) {
      if (check["code"] == "Error801" && !check["passed"].get<bool>()) {
        EXPECT_EQ(check["caused_by"], expected);
      }
    }
    const bool follows = r.text.find("(follows Error806 on line") != std::string::npos;
    EXPECT_EQ(follows, c.drops) << r.text;
    const bool linked =
        r.page.find("<a class=\"follows\" href=\"#finding-" + std::to_string(fast) + "\">(follows Error806") !=
        std::string::npos;
    EXPECT_EQ(linked, c.drops);
  }
}

// A fleet that its collections allow, three of which take on more than their
// miners produced (Error804): not counted, they leave too little mass for the
// ships, and the fleet rule's failure follows from the first of them.
TEST(EveryViolation, TheFleetRuleAfterCollectionsLeftOutFollowsFromThem) {
  const rf::GeneratedSample& sample = rf::fleet_sample();
  Lines lines = sample.lines;
  int broken = 0;
  for (std::size_t k = 0; k + 1 < lines.size() && broken < 3; ++k) {
    const std::vector<std::string> a = rf::fields_of(lines[k]);
    const std::vector<std::string> b = rf::fields_of(lines[k + 1]);
    if (a.size() != 10 || b.size() != 10 || a[1] != b[1] || std::atoi(a[1].c_str()) <= 0) continue;
    if (!(rf::real(b[9]) > rf::real(a[9]))) continue;
    lines[k + 1] = with_field(lines[k + 1], 9, real17(rf::real(a[9]) + 50.0));
    ++broken;
    ++k;
  }
  ASSERT_EQ(broken, 3);

  const Reported r = report_all(join(lines), sample.catalogue());
  const long long fleet = index_of(r.doc, "Error301");
  ASSERT_GE(fleet, 0) << r.text;
  const long long first_left_out = index_of(r.doc, "Error804");
  ASSERT_GE(first_left_out, 0);
  EXPECT_EQ(r.doc["findings"][fleet]["caused_by"], first_left_out);
  EXPECT_NE(r.text.find("(follows Error804 on line"), std::string::npos) << r.text;

  // The sample itself passes the rule on its own mass.
  const Reported valid = report_all(join(sample.lines), sample.catalogue());
  EXPECT_EQ(index_of(valid.doc, "Error301"), -1);
}

// Beside its message each finding gives what the line held and what would
// have passed, both epochs of an event out of order, and the integrated state
// beside the written one; in the JSON document and in the text report.
TEST(EveryViolation, FindingsCarryTheValuesADesignerNeeds) {
  const Lines& sample = rf::mining_sample().lines;
  const std::size_t rendezvous = rf::first_rendezvous_line(sample);
  // The line after the rendezvous pair starts the arc to the next event.
  const std::size_t later_event = rf::first_line_with_event(sample, "-3");
  struct Case {
    const char* name;
    std::function<void(Lines&)> edit;
    std::string code;
    long long line;
    std::string part;
    json value;
    std::string text;
  };
  // The launch's second line.
  const std::string previous_epoch = rf::fields_of(sample[1])[2];
  const double moved_x = rf::real(rf::fields_of(sample[later_event])[3]) + 5000.0;
  const std::vector<Case> cases = {
      {"a thrust line with a seventh field",
       [](Lines& l) { l[4] += " 0.5"; },
       "ErrorA09", 5, "found", json{{"of", "fields"}, {"value", 7}, {"expected", {6, 10}}},
       "[7 fields; 6 or 10 expected]"},
      {"a line of 8 bytes",
       [](Lines& l) { l.insert(l.begin() + 4, "1 -1 1 2"); },
       "ErrorA09", 5, "found", json{{"of", "bytes"}, {"value", 8}, {"expected", {12}}},
       "[8 bytes; at least 12 expected]"},
      {"a line of ship 3 in ship 1",
       [](Lines& l) { l[9] = with_field(l[9], 0, "3"); },
       "ErrorA12", 10, "found", json{{"of", "ship_id"}, {"value", 3}, {"expected", {1, 2}}},
       "[ship ID 3; 1 or 2 expected]"},
      {"the first line of ship 1 written as ship 2",
       [](Lines& l) { l[0] = with_field(l[0], 0, "2"); },
       "ErrorA12", 1, "found", json{{"of", "ship_id"}, {"value", 2}, {"expected", {1}}},
       "[ship ID 2; 1 expected]"},
      {"a rendezvous before the previous event",
       [&](Lines& l) {
         l[rendezvous] = with_field(l[rendezvous], 2, "64580.5");
         l[rendezvous + 1] = with_field(l[rendezvous + 1], 2, "64580.5");
       },
       "Error005", static_cast<long long>(rendezvous) + 1, "epochs",
       json{{"epoch_mjd", 64580.5}, {"previous_epoch_mjd", rf::real(previous_epoch)}},
       "[MJD 64580.5, the previous event's MJD " + previous_epoch},
      {"an Earth event 5000 km off the integrated position",
       [&](Lines& l) { l[later_event] = with_field(l[later_event], 3, real17(moved_x)); },
       "Error201", static_cast<long long>(later_event) + 1, "state", json(), "; written " + real17(moved_x)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lines lines = sample;
    c.edit(lines);
    const Reported r = report_all(join(lines), rf::mining_sample().catalogue());
    const long long k = index_of(r.doc, c.code, c.line);
    ASSERT_GE(k, 0) << r.text;
    const json& finding = r.doc["findings"][k];
    if (c.part == "state") {
      const json& state = finding["state"];
      ASSERT_TRUE(state.is_object()) << finding.dump();
      ASSERT_EQ(state["written"].size(), 3u);
      EXPECT_EQ(state["written"][0].get<double>(), moved_x);
      EXPECT_NEAR(state["integrated"][0].get<double>(), moved_x - 5000.0, 1000.0);
    } else {
      EXPECT_EQ(finding[c.part], c.value) << finding.dump();
    }
    EXPECT_NE(r.text.find(c.text), std::string::npos) << r.text;
  }
}

}  // namespace
