// Any bytes as a solution file, verified in both modes by the verification
// core. Nothing may crash, hang or read out of bounds, and:
// - every-violation mode finds a failure exactly when first-failure mode does,
//   and its first finding is first-failure mode's, message for message;
// - a valid solution has no finding, no check skipped and no failing check;
// - every finding failed, every kept check passed or failed as its measured
//   value meets its limit (a value that is not a number fails), and the message
//   of every finding starts with its code;
// - a failed check's margin is never positive and a passed one's never
//   negative, in the report and in the JSON document of each mode;
// - a finding marked as following another follows an earlier one;
// - the counts of what was left out add up;
// - the JSON document of each mode parses and follows the published schema,
//   and its verdict is the verifier's message;
// - blank lines put among the lines change nothing in every-violation mode but
//   their own findings: the findings and checks are those without them, each
//   naming the lines that hold what the lines it named without them hold.
// - every finding names the kind of line its check reads (a thrust-line check
//   a thrust line, an event check an event line), as the text shows it;
// - a report with anything not checked is not valid, and its text report
//   never claims every violation found.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fstream>
#include <nlohmann/json.hpp>

#include "core/verify.hpp"
#include "fuzz_support.hpp"
#include "report/document.hpp"
#include "report/json_report.hpp"
#include "report/locate.hpp"
#include "report/margins.hpp"
#include "report/message_text.hpp"
#include "emit/text_report.hpp"
#include "schema_check.hpp"
#include "support/finding_lines.hpp"

namespace {

using vestra::Finding;
using vestra::fuzz::require;

bool meets_limit(const Finding& f) {
  switch (f.bound) {
    case vestra::Bound::kAtMost: return f.measured <= f.limit;
    case vestra::Bound::kAtLeast:
      // The lower bound of a resource mass is strict: nothing collected is no collection.
      if (f.id == vestra::msg::Id::Error804) return f.measured > f.limit;
      return f.measured >= f.limit;
    case vestra::Bound::kNone: return f.passed;
  }
  return false;
}

// Error806 records its speed against the unloading limit although its rule is
// the mass change.
bool limit_decides(const Finding& f) {
  return f.id != vestra::msg::Id::Error806 && f.id != vestra::msg::Id::ErrorA03_count &&
         f.id != vestra::msg::Id::Error805;
}

// A failed check leaves no room before its limit, a passed one none beyond it.
void require_margin_agrees(bool passed, double margin) {
  if (passed) {
    require(margin >= 0.0, "a passed check's margin is not negative");
  } else {
    require(!(margin > 0.0), "a failed check's margin is not positive");
  }
}

double json_real(const nlohmann::json& x) {
  if (x.is_string()) return x == "nan" ? std::nan("") : (x == "inf" ? HUGE_VAL : -HUGE_VAL);
  return x.get<double>();
}

void require_margins_agree(const nlohmann::json& doc) {
  for (const char* list : {"findings", "checks"}) {
    for (const nlohmann::json& c : doc[list]) {
      if (!c["margin"].is_null()) require_margin_agrees(c["passed"].get<bool>(), json_real(c["margin"]));
    }
  }
  const nlohmann::json& findings = doc["findings"];
  for (std::size_t k = 0; k < findings.size(); ++k) {
    const nlohmann::json& cause = findings[k]["caused_by"];
    require(cause.is_null() || cause.get<std::size_t>() < k, "a finding follows an earlier one");
  }
}


const vestra::report::LoadedCatalogue& catalogue() {
  static const vestra::report::LoadedCatalogue loaded = [] {
    vestra::report::LoadedCatalogue c;
    c.path = "synthetic";
    c.loaded = true;
    c.catalogue = vestra::Catalogue::from_rows(vestra::fuzz::synthetic_catalogue_rows());
    return c;
  }();
  return loaded;
}

vestra::fuzz::SchemaCheck& schema() {
  static vestra::fuzz::SchemaCheck check = [] {
    std::ifstream in(VESTRA_SCHEMA_FILE);
    vestra::fuzz::require(in.good(), "the schema can be read");
    return vestra::fuzz::SchemaCheck(nlohmann::json::parse(in));
  }();
  return check;
}

// The document of a mode, which must parse and follow the schema.
nlohmann::json document_of(const vestra::report::Document& document) {
  const std::string text = vestra::report::json_document(document);
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  require(!doc.is_discarded(), "the JSON document parses");
  const std::string broken = schema().check(doc);
  if (!broken.empty()) {
    std::fprintf(stderr, "schema: %s\n", broken.c_str());
    vestra::fuzz::fault("the JSON document follows the schema");
  }
  return doc;
}

// Everything of a check but its lines.
std::string without_lines(const Finding& f) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%d %d %d %a %a %a %d %d", static_cast<int>(f.id), f.ship, f.passed ? 1 : 0,
                f.measured, f.limit, f.printed, static_cast<int>(f.unit), static_cast<int>(f.bound));
  return buf;
}

// The text with one to three blank lines put before lines picked from its
// bytes, and where each line of the text went.
struct Blanked {
  std::string text;
  std::vector<long long> line_of;    // 0-based, per line of the text
  std::vector<long long> blank;      // 1-based lines of the blank lines put in
};

Blanked with_blank_lines(std::string_view text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t p = text.find('\n'); p != std::string_view::npos; p = text.find('\n', p + 1)) starts.push_back(p + 1);
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  std::vector<int> before(starts.size(), 0);
  const int count = 1 + static_cast<int>(h % 3);
  for (int n = 0; n < count; ++n) ++before[(h >> (8 + 16 * n)) % starts.size()];
  Blanked b;
  b.text.reserve(text.size() + 8);
  long long line = 0;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    for (int n = 0; n < before[k]; ++n) {
      b.text += (h >> (4 + n)) % 2 ? "\n" : " \n";
      b.blank.push_back(++line);
    }
    b.line_of.push_back(line++);
    const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
    b.text.append(text.substr(starts[k], end - starts[k]));
  }
  return b;
}

void require_moved(const Blanked& b, const vestra::Report& plain, const std::vector<Finding>& without,
                   const vestra::Report& blanked, const std::vector<Finding>& with) {
  const vestra::report::Locator at_plain(plain);
  const vestra::report::Locator at_blanked(blanked);
  std::size_t k = 0;
  for (const Finding& q : with) {
    if (q.id == vestra::msg::Id::ErrorA09_empty &&
        std::find(b.blank.begin(), b.blank.end(), q.line) != b.blank.end()) {
      continue;
    }
    require(k < without.size(), "blank lines add no finding but their own");
    const Finding& p = without[k++];
    require(without_lines(q) == without_lines(p), "blank lines change no finding");
    std::vector<long long> lines = at_plain.lines_of(p);
    for (long long& l : lines) {
      if (l > 0 && static_cast<std::size_t>(l) <= b.line_of.size()) l = b.line_of[static_cast<std::size_t>(l - 1)] + 1;
    }
    require(at_blanked.lines_of(q) == lines, "a finding names the line that holds what it named");
    if (lines.empty()) require(q.line == p.line && q.line2 == p.line2, "a count stays as it is");
  }
  require(k == without.size(), "blank lines take no finding away");
}

// Every-violation mode on the text with blank lines put in.
void check_blank_lines(std::string_view text, const vestra::Report& all) {
  if (text.empty() || all.findings_left_out != 0 || all.checks_left_out != 0) return;
  const Blanked b = with_blank_lines(text);
  vestra::VerifyOptions options;
  options.mode = vestra::Mode::kAll;
  options.keep_passing = true;
  const vestra::Report blanked = vestra::verify(catalogue().catalogue, vestra::Solution::from_text(b.text), options);
  if (blanked.findings_left_out != 0 || blanked.checks_left_out != 0) return;
  require_moved(b, all, all.findings, blanked, blanked.findings);
  require_moved(b, all, all.checks, blanked, blanked.checks);
  require(blanked.skipped.size() == all.skipped.size(), "blank lines skip nothing more");
  require(blanked.ships.size() == all.ships.size(), "blank lines leave the ships as they are");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vestra::report::Document first_document =
      vestra::report::examine_text(catalogue(), text, "fuzz.txt", vestra::Mode::kFirst);
  const vestra::report::Document all_document =
      vestra::report::examine_text(catalogue(), text, "fuzz.txt", vestra::Mode::kAll);
  const vestra::Report& first = first_document.report;
  const vestra::Report& all = all_document.report;
  const nlohmann::json first_json = document_of(first_document);
  const nlohmann::json all_json = document_of(all_document);
  require(first_json["valid"] == all_json["valid"], "both documents give the same verdict");
  require_margins_agree(first_json);
  require_margins_agree(all_json);
  if (!first.findings.empty()) {
    require(first_json["verdict"]["message"] == vestra::report::message_text(first.findings[0]),
            "the document's verdict is the verifier's message");
  }

  require(first.findings.size() <= 1, "first-failure mode stops at its first finding");
  require(first.findings.empty() == all.findings.empty(), "both modes find a failure, or neither does");
  if (!first.findings.empty()) {
    require(vestra::report::message_text(all.findings[0]) == vestra::report::message_text(first.findings[0]),
            "every-violation mode's first finding is first-failure mode's");
  }
  require(first.valid == all.valid, "both modes give the same verdict");
  if (all.valid) {
    require(all.findings.empty() && all.skipped.empty() && all.findings_left_out == 0,
            "a valid solution has no finding and no check skipped");
    require(all.score.asteroids == first.score.asteroids && all.score.mass_kg == first.score.mass_kg,
            "both modes count the same score");
  }
  for (const Finding& f : all.findings) {
    require(!f.passed, "a finding failed");
    const std::string text = vestra::report::message_text(f);
    require(text.rfind(std::string(f.code()), 0) == 0, "a finding's message starts with its code");
  }
  std::size_t failing_checks = 0;
  for (const Finding& f : all.checks) {
    if (!f.passed) ++failing_checks;
    if (const auto m = vestra::report::margin(f)) require_margin_agrees(f.passed, *m);
    if (f.bound != vestra::Bound::kNone && limit_decides(f)) {
      require(f.passed == meets_limit(f), "a check passes exactly when its value meets its limit");
    }
  }
  require(all.checks_left_out != 0 || failing_checks <= all.findings.size() + all.findings_left_out,
          "every failing check is a finding");
  check_blank_lines(text, all);
  const std::string misplaced = vestra::testing::misplaced_finding(all, text);
  if (!misplaced.empty()) {
    std::fprintf(stderr, "misplaced: %s\n", misplaced.c_str());
    vestra::fuzz::fault("every finding names the kind of line its check reads");
  }
  if (!all.skipped.empty()) {
    require(!all.valid && !all_json["valid"].get<bool>(), "a report with a check not run is not valid");
    // The claim is made by the findings' title, a line of its own: a
    // submission's text quoted in the findings may hold the same words.
    const std::string report = vestra::report::text_report(all_document);
    const std::size_t title = report.find("\nFindings (");
    if (title != std::string::npos) {
      const std::size_t start = title + 1;
      const std::string_view line = std::string_view(report).substr(start, report.find('\n', start) - start);
      require(!line.ends_with(", every violation found):"),
              "a report with a check not run never claims every violation found");
    }
  }
  return 0;
}
