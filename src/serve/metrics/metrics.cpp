/*
 * Renders the store's current state as one text for a metrics scraper. Two reads feed it: the
 * counts by status, which also give the queue and running gauges, and the list of verification
 * times, from which the histogram is worked out afresh. Nothing is kept between calls, so the
 * histogram shrinks when the store's list does.
 */
#include "serve/metrics/metrics.hpp"

#include <cstdio>

namespace vestra::serve {

std::string metrics_text(Store& store) {
  std::string out;
  out += "# HELP vestra_serve_submissions Submissions by status.\n# TYPE vestra_serve_submissions gauge\n";
  std::int64_t queued = 0;
  std::int64_t running = 0;
  const auto counts = store.status_counts();
  // A status the store reports no count for is still written, as 0, so its series does not vanish.
  for (const char* status : {kQueued, kRunning, kDone, kError}) {
    std::int64_t n = 0;
    for (const auto& [s, c] : counts)
      if (s == status) n = c;
    if (std::string(status) == kQueued) queued = n;
    if (std::string(status) == kRunning) running = n;
    out += "vestra_serve_submissions{status=\"" + std::string(status) + "\"} " + std::to_string(n) + "\n";
  }
  out += "# HELP vestra_serve_queue_length Submissions waiting for a worker.\n"
         "# TYPE vestra_serve_queue_length gauge\nvestra_serve_queue_length " + std::to_string(queued) + "\n";
  out += "# HELP vestra_serve_running Submissions being verified.\n"
         "# TYPE vestra_serve_running gauge\nvestra_serve_running " + std::to_string(running) + "\n";
  static constexpr double kBuckets[] = {0.01, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60, 300};
  const std::vector<double> seconds = store.elapsed_seconds();
  out += "# HELP vestra_serve_verification_seconds Time of the current verdicts' verifications.\n"
         "# TYPE vestra_serve_verification_seconds histogram\n";
  double sum = 0.0;
  for (const double s : seconds) sum += s;
  // Buckets are cumulative: 0.3 s is left out of 0.25 but counts in 0.5 and every larger bound.
  // The +Inf bucket and the count are both the list's size.
  for (const double b : kBuckets) {
    std::size_t n = 0;
    for (const double s : seconds) n += s <= b ? 1 : 0;
    char le[32];
    std::snprintf(le, sizeof le, "%g", b);
    out += "vestra_serve_verification_seconds_bucket{le=\"" + std::string(le) + "\"} " + std::to_string(n) + "\n";
  }
  char total[64];
  std::snprintf(total, sizeof total, "%.6f", sum);
  out += "vestra_serve_verification_seconds_bucket{le=\"+Inf\"} " + std::to_string(seconds.size()) + "\n";
  out += "vestra_serve_verification_seconds_sum " + std::string(total) + "\n";
  out += "vestra_serve_verification_seconds_count " + std::to_string(seconds.size()) + "\n";
  return out;
}

}  // namespace vestra::serve
