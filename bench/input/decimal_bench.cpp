// Converting the `large` sample's numbers alone: every value of the solution
// (the fields after the two IDs) and of the catalogue (the fields after the
// record ID), each scanned to the end of its line as the readers scan it.
//   DecimalScan    - the readers' conversion (scan_decimal, out of line);
//   DecimalFastFloat - fast_float::from_chars on the same ranges.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../common/large_sample.hpp"
#include "input/decimal_convert.hpp"

#if __has_include(<fast_float/fast_float.h>)
#include <fast_float/fast_float.h>
#define VESTRA_BENCH_HAS_FAST_FLOAT 1
#endif

namespace {

struct Numbers {
  std::string text;  // both files, one after the other
  std::vector<std::size_t> starts;
  std::vector<std::size_t> ends;  // the end of each number's line
};

// The values of the file's lines after the first skipped_fields fields (and
// after skipped_lines lines).
void add_values(const std::string& path, int skipped_fields, int skipped_lines, Numbers& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  const std::size_t base = out.text.size();
  char block[1 << 16];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) != 0) out.text.append(block, got);
  std::fclose(f);
  std::size_t p = base;
  int line = 0;
  while (p < out.text.size()) {
    std::size_t nl = out.text.find('\n', p);
    if (nl == std::string::npos) nl = out.text.size();
    if (line++ >= skipped_lines) {
      int field = 0;
      std::size_t q = p;
      while (q < nl) {
        while (q < nl && out.text[q] == ' ') ++q;
        if (q == nl) break;
        if (field++ >= skipped_fields) {
          out.starts.push_back(q);
          out.ends.push_back(nl);
        }
        while (q < nl && out.text[q] != ' ') ++q;
      }
    }
    p = nl + 1;
  }
}

const Numbers* sample_numbers(benchmark::State& state) {
  const vestra::bench::LargeSample* sample = vestra::bench::large_sample_or_skip(state);
  if (!sample) return nullptr;
  static const Numbers numbers = [sample] {
    Numbers n;
    add_values(sample->solution().string(), 2, 0, n);
    add_values(sample->catalogue().string(), 1, 1, n);
    return n;
  }();
  return &numbers;
}

template <typename Convert>
void convert_all(benchmark::State& state, Convert convert) {
  const Numbers* numbers = sample_numbers(state);
  if (!numbers) return;
  const char* const text = numbers->text.data();
  const std::size_t count = numbers->starts.size();
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
      double v = 0.0;
      convert(text + numbers->starts[k], text + numbers->ends[k], v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["numbers"] = static_cast<double>(count);
  state.counters["ns/number"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DecimalScan(benchmark::State& state) {
  convert_all(state,
              [](const char* p, const char* e, double& v) { return vestra::input::scan_decimal_outlined(p, e, v); });
}
BENCHMARK(BM_DecimalScan)->Unit(benchmark::kMillisecond);

#if VESTRA_BENCH_HAS_FAST_FLOAT
void BM_DecimalFastFloat(benchmark::State& state) {
  convert_all(state, [](const char* p, const char* e, double& v) { return fast_float::from_chars(p, e, v).ptr; });
}
BENCHMARK(BM_DecimalFastFloat)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
