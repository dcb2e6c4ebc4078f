// Loading the 60000-record catalogue.

#include <benchmark/benchmark.h>

#include "astro/asteroid_table.hpp"
#include "../common/large_sample.hpp"
#include "bench_files.hpp"
#include "input/catalogue.hpp"
#include "legacy/asteroid_table.hpp"
#include "legacy/input_entry_points.hpp"

namespace {

void load(benchmark::State& state, const std::filesystem::path& file) {
  for (auto _ : state) {
    // The rows land in the global t_eles_asteroids rather than in a return value, so the next line
    // uses that table's data pointer to keep the result observable.
    ReadAsteroidsData(file.c_str());
    benchmark::DoNotOptimize(t_eles_asteroids.data());
    // Runs inside the timed loop, so its cost counts in every iteration.
    clear_info();
  }
  // The library expects totals over the whole run, hence the product with the iteration count.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(vestra::bench::file_size(file)));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kAsteroidTableRows);
}

// A synthetic catalogue of 17-digit values, and the `large` sample's.
void BM_ReadAsteroidsData(benchmark::State& state) { load(state, vestra::bench::catalogue_file()); }
void BM_ReadAsteroidsData_LargeSample(benchmark::State& state) {
  const vestra::bench::LargeSample* sample = vestra::bench::large_sample_or_skip(state);
  // Null means the state already carries the skip reason, so returning is enough.
  if (!sample) return;
  load(state, sample->catalogue());
}
BENCHMARK(BM_ReadAsteroidsData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAsteroidsData_LargeSample)->Unit(benchmark::kMillisecond);

}  // namespace
