// vestra-report on a solution with blank lines among its lines: its JSON
// document and its page name, for every finding and hint, the lines of the file
// that hold what the same solution without blank lines names.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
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

// The mining sample with a thrust written in millinewtons (500 N, a hint names
// its line) in its first burn and its first rendezvous 5000 km off the asteroid.
std::vector<std::string> with_faults() {
  std::vector<std::string> lines = rf::mining_sample().lines;
  for (std::string& line : lines) {
    const std::vector<std::string> f = rf::fields_of(line);
    if (f.size() == 6 && rf::real(f[3]) != 0.0) {
      line = rf::edit_fields(line, [](std::size_t k, const std::string& s) { return k == 3 ? "500" : s; });
      break;
    }
  }
  const std::size_t r = rf::first_rendezvous_line(lines);
  for (std::size_t k : {r, r + 1}) {
    lines[k] = rf::edit_fields(lines[k], [](std::size_t i, const std::string& s) {
      return i == 3 ? rf::printf_real("%.17g", rf::real(s) + 5000.0) : s;
    });
  }
  return lines;
}

std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t k = 0; k < lines.size(); ++k) text += (k ? "\n" : "") + lines[k];
  return text;
}

json document(const TempDir& root, const std::string& name, const std::string& text) {
  const fs::path dir = vestra::testing::cli::solution_folder(root, name, text, rf::mining_sample().catalogue());
  const auto r = report_in(dir, {"--json", "-j", "1"});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<json> docs = json_lines(r.out);
  EXPECT_EQ(docs.size(), 1u);
  return docs.empty() ? json() : docs[0];
}

TEST(BlankLinesCli, TheDocumentNamesTheLinesThatHoldWhatTheFileWithoutThemNames) {
  const std::vector<std::string> plain = with_faults();
  // Blank lines inside the first burn, between the lines of the rendezvous,
  // in the last arc and at the end.
  const std::size_t rendezvous = rf::first_rendezvous_line(plain);
  const std::set<std::size_t> before = {4, 5, rendezvous + 1, plain.size() - 3, plain.size() - 2};
  std::vector<std::string> blanked;
  std::vector<long long> line_of;  // 1-based line in blanked of each line of plain
  std::set<long long> blank;
  for (std::size_t k = 0; k < plain.size(); ++k) {
    if (before.count(k) != 0) {
      blanked.push_back(k % 2 ? "" : "  ");
      blank.insert(static_cast<long long>(blanked.size()));
    }
    blanked.push_back(plain[k]);
    line_of.push_back(static_cast<long long>(blanked.size()));
  }
  const auto moved = [&line_of](const json& line) {
    return line.is_number_integer() && line.get<long long>() > 0 ? json(line_of[line.get<std::size_t>() - 1]) : line;
  };

  TempDir root;
  const json without = document(root, "plain", join(plain));
  const json with = document(root, "blank", join(blanked));

  // Findings: the blank lines', then those without them at the moved lines.
  const json& a = without["findings"];
  const json& b = with["findings"];
  ASSERT_EQ(b.size(), a.size() + blank.size());
  for (std::size_t k = 0; k < blank.size(); ++k) {
    EXPECT_EQ(b[k]["code"], "ErrorA09");
    EXPECT_EQ(blank.count(b[k]["lines"][0].get<long long>()), 1u);
  }
  std::set<std::string> codes;
  for (std::size_t k = 0; k < a.size(); ++k) {
    json expected = a[k];
    codes.insert(expected["code"].get<std::string>());
    for (json& l : expected["lines"]) l = moved(l);
    expected["event"]["first_line"] = moved(expected["event"]["first_line"]);
    expected["event"]["last_line"] = moved(expected["event"]["last_line"]);
    json got = b[k + blank.size()];
    got.erase("message");
    expected.erase("message");
    EXPECT_EQ(got, expected) << k;
    for (const json& l : b[k + blank.size()]["lines"]) {
      EXPECT_EQ(blanked[l.get<std::size_t>() - 1], plain[static_cast<std::size_t>(
                                                       std::find(line_of.begin(), line_of.end(), l.get<long long>()) -
                                                       line_of.begin())]);
    }
  }
  EXPECT_EQ(codes.count("Error401"), 1u);
  EXPECT_EQ(codes.count("Error704"), 1u);

  // Hints: the same, at the moved lines, with the blank lines' own first.
  std::vector<json> hints_a, hints_b;
  for (const json& h : without["hints"]) hints_a.push_back(h);
  for (const json& h : with["hints"]) {
    if (h["id"] != "blank-line") hints_b.push_back(h);
  }
  ASSERT_EQ(hints_b.size(), hints_a.size());
  bool millinewtons = false;
  for (std::size_t k = 0; k < hints_a.size(); ++k) {
    EXPECT_EQ(hints_b[k]["id"], hints_a[k]["id"]);
    json lines = hints_a[k]["lines"];
    for (json& l : lines) l = moved(l);
    EXPECT_EQ(hints_b[k]["lines"], lines) << hints_a[k]["id"];
    for (const json& l : lines) {
      const std::string text = hints_b[k]["text"].get<std::string>();
      if (hints_a[k]["id"] == "thrust-in-millinewtons") {
        millinewtons = true;
        EXPECT_NE(text.find("Line " + std::to_string(l.get<long long>()) + " "), std::string::npos) << text;
      }
    }
  }
  EXPECT_TRUE(millinewtons);

  // The ships' and the mining's lines.
  ASSERT_EQ(with["ships"].size(), without["ships"].size());
  for (std::size_t k = 0; k < with["ships"].size(); ++k) {
    EXPECT_EQ(with["ships"][k]["first_line"], moved(without["ships"][k]["first_line"]));
  }
  ASSERT_EQ(with["mining"].size(), without["mining"].size());
  for (std::size_t k = 0; k < with["mining"].size(); ++k) {
    json expected = without["mining"][k];
    for (const char* part : {"deployment", "collection"}) {
      if (expected[part].is_object()) expected[part]["line"] = moved(expected[part]["line"]);
    }
    EXPECT_EQ(with["mining"][k], expected);
  }
}

}  // namespace
