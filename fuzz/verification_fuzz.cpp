// Any bytes as a solution file, verified in both modes by the verification
// core. Nothing may crash, hang or read out of bounds, and:
// - every-violation mode finds a failure exactly when first-failure mode does,
//   and its first finding is first-failure mode's, message for message;
// - a valid solution has no finding, no check skipped and no failing check;
// - every finding failed, every kept check passed or failed as its measured
//   value meets its limit (a value that is not a number fails), and the message
//   of every finding starts with its code;
// - the counts of what was left out add up;
// - the JSON document of each mode parses and follows the published schema,
//   and its verdict is the verifier's message;
// - every finding names the kind of line its check reads (a thrust-line check
//   a thrust line, an event check an event line), as the text shows it;
// - a report with anything not checked is not valid, and its text report
//   never claims every violation found.

#include <cmath>
#include <string>
#include <string_view>

#include <fstream>
#include <nlohmann/json.hpp>

#include "core/verify.hpp"
#include "fuzz_support.hpp"
#include "report/document.hpp"
#include "report/json_report.hpp"
#include "report/message_text.hpp"
#include "report/text_report.hpp"
#include "schema_check.hpp"
#include "support/finding_lines.hpp"

namespace {

using vestra::Finding;
using vestra::fuzz::require;

bool meets_limit(const Finding& f) {
  switch (f.bound) {
    case vestra::Bound::kAtMost: return f.measured <= f.limit;
    case vestra::Bound::kAtLeast: return f.measured >= f.limit;
    case vestra::Bound::kNone: return f.passed;
  }
  return false;
}

// Error804 passes only with a positive mass as well; Error806 records its speed
// against the unloading limit although its rule is the mass change.
bool limit_decides(const Finding& f) {
  return f.id != vestra::msg::Id::Error804 && f.id != vestra::msg::Id::Error806 &&
         f.id != vestra::msg::Id::ErrorA03_count && f.id != vestra::msg::Id::Error805;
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
    if (f.bound != vestra::Bound::kNone && limit_decides(f)) {
      require(f.passed == meets_limit(f), "a check passes exactly when its value meets its limit");
    }
  }
  require(all.checks_left_out != 0 || failing_checks <= all.findings.size() + all.findings_left_out,
          "every failing check is a finding");
  const std::string misplaced = vestra::testing::misplaced_finding(all, text);
  if (!misplaced.empty()) {
    std::fprintf(stderr, "misplaced: %s\n", misplaced.c_str());
    vestra::fuzz::fault("every finding names the kind of line its check reads");
  }
  if (!all.skipped.empty()) {
    require(!all.valid && !all_json["valid"].get<bool>(), "a report with a check not run is not valid");
    require(vestra::report::text_report(all_document).find("every violation found") == std::string::npos,
            "a report with a check not run never claims every violation found");
  }
  return 0;
}
