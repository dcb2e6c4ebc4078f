// Bounded work in every-violation mode: a file whose every line breaks a rule
// costs the same per line at any size (each check runs once per line, event or
// arc), and what is kept stays bounded (kMaxKeptFindings findings, the rest
// counted). Two kinds of file: every line failing its own checks, and every
// event line of a well-formed file failing its event checks.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/verify.hpp"

namespace {

// n lines that each fail their field count.
std::string bad_lines(std::size_t n) {
  std::string text;
  text.reserve(n * 20);
  for (std::size_t k = 0; k < n; ++k) text += "1 0 64400.5 1 2 3\n";
  text.pop_back();
  return text;
}

// One ship of n/2 rendezvous pairs with asteroid 1, every one far from it and
// in the wrong time order after the first, no thrust line: structure passes,
// every event fails.
std::string bad_events(std::size_t n) {
  std::string text;
  text.reserve(n * 80);
  char line[160];
  for (std::size_t k = 0; k < n; ++k) {
    const int id = k < 2 ? 0 : 1;
    std::snprintf(line, sizeof line, "1 %d %.3f 1.5e8 2.0e7 1.0e3 1.0 2.0 3.0 %.1f\n", id, 64400.0 + static_cast<double>(k / 2),
                  2000.0 - static_cast<double>(k % 2));
    text += line;
  }
  text.pop_back();
  return text;
}

void run(benchmark::State& state, std::string (*make)(std::size_t)) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const std::string text = make(n);
  const vestra::Catalogue catalogue = vestra::Catalogue::from_rows(std::vector<AsteroidRow>(kAsteroidTableRows));
  vestra::VerifyOptions all;
  all.mode = vestra::Mode::kAll;
  all.keep_passing = true;
  std::size_t kept = 0;
  std::size_t counted = 0;
  for (auto _ : state) {
    const vestra::Report report = vestra::verify(catalogue, vestra::Solution::from_text(text), all);
    kept = report.findings.size();
    counted = kept + report.findings_left_out;
    benchmark::DoNotOptimize(report.valid);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
  state.counters["ns_per_line"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                                                 benchmark::Counter::kInvert);
  state.counters["findings_kept"] = static_cast<double>(kept);
  state.counters["findings_counted"] = static_cast<double>(counted);
}

void BM_EveryLineBroken(benchmark::State& state) { run(state, &bad_lines); }
void BM_EveryEventBroken(benchmark::State& state) { run(state, &bad_events); }

BENCHMARK(BM_EveryLineBroken)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryEventBroken)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace
