#pragma once
// Runs of identical findings: the same message (code and text form) for the
// same ship on consecutive lines of the file, as a thrust limit broken on every
// thrust line of an arc gives. The condensed outputs show a run as one entry
// with its line range, its count and the range of its measured values; the
// JSON document keeps every finding and names its run.

#include <cstddef>
#include <vector>

#include "core/verify.hpp"
#include "report/locate.hpp"

namespace vestra::report {

struct FindingRun {
  std::size_t first = 0;  // index in Report::findings of its first finding
  std::size_t count = 1;  // findings first .. first + count - 1
  long long first_line = 0;  // the first lines they name (0 for none)
  long long last_line = 0;
  double least = kNoValue;   // the range of the measured values (NaN when none is measured)
  double most = kNoValue;
};

// The runs of the findings, in order; every finding is in exactly one.
std::vector<FindingRun> finding_runs(const Report& report, const Locator& locator);

}  // namespace vestra::report
