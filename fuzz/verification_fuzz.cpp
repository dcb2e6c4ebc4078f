// Any bytes as a solution file, verified in both modes by the verification
// core. Nothing may crash, hang or read out of bounds, and:
// - every-violation mode finds a failure exactly when first-failure mode does,
//   and its first finding is first-failure mode's, message for message;
// - a valid solution has no finding, no check skipped and no failing check;
// - every finding failed, every kept check passed or failed as its measured
//   value meets its limit (a value that is not a number fails), and the message
//   of every finding starts with its code;
// - the counts of what was left out add up.

#include <cmath>
#include <string>
#include <string_view>

#include "core/verify.hpp"
#include "fuzz_support.hpp"
#include "report/message_text.hpp"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vestra::Catalogue catalogue = vestra::Catalogue::from_rows(vestra::fuzz::synthetic_catalogue_rows());
  const vestra::Solution solution =
      vestra::Solution::from_text(std::string_view(reinterpret_cast<const char*>(data), size));

  vestra::VerifyOptions first_mode;
  first_mode.keep_passing = false;
  const vestra::Report first = vestra::verify(catalogue, solution, first_mode);
  vestra::VerifyOptions all_mode;
  all_mode.mode = vestra::Mode::kAll;
  const vestra::Report all = vestra::verify(catalogue, solution, all_mode);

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
  return 0;
}
