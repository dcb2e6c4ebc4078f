/*
 * Groups findings in one pass, comparing each with the one just before it, so a run grows only at
 * its end and the report's order is kept.
 */
#include "report/condense.hpp"

#include <cmath>

namespace vestra::report {

std::vector<FindingRun> finding_runs(const Report& report, const Locator& locator) {
  std::vector<FindingRun> runs;
  const std::vector<Finding>& findings = report.findings;
  long long previous_line = 0;
  for (std::size_t k = 0; k < findings.size(); ++k) {
    const Finding& f = findings[k];
    const std::vector<long long> lines = locator.lines_of(f);
    const long long line = lines.empty() ? 0 : lines.front();
    const bool measured = f.bound != Bound::kNone && !std::isnan(f.measured);
    bool joins = false;
    if (!runs.empty() && line > 0 && previous_line > 0 && line == previous_line + 1) {
      const Finding& last = findings[k - 1];
      // The same message for the same ship; one that follows from another
      // finding stays apart, as the reports mark it.
      joins = last.id == f.id && last.ship == f.ship && !f.follows() && !last.follows() &&
              lines.size() == 1 && locator.lines_of(last).size() == 1;
    }
    if (joins) {
      FindingRun& run = runs.back();
      ++run.count;
      run.last_line = line;
      if (measured) {
        // least is NaN until a first value is measured, and a comparison with NaN is false, hence
        // the separate test.
        if (std::isnan(run.least) || f.measured < run.least) run.least = f.measured;
        if (std::isnan(run.most) || f.measured > run.most) run.most = f.measured;
      }
    } else {
      FindingRun run;
      run.first = k;
      run.first_line = run.last_line = line;
      if (measured) run.least = run.most = f.measured;
      runs.push_back(run);
    }
    previous_line = line;
  }
  return runs;
}

}  // namespace vestra::report
