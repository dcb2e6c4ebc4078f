// Loading the 60000-record catalogue.

#include <benchmark/benchmark.h>

#include "astro/asteroid_table.hpp"
#include "bench_files.hpp"
#include "input/catalogue.hpp"

namespace {

void BM_ReadAsteroidsData(benchmark::State& state) {
  const auto file = vestra::bench::catalogue_file();
  for (auto _ : state) {
    ReadAsteroidsData(file.c_str());
    benchmark::DoNotOptimize(t_eles_asteroids.data());
    clear_info();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(vestra::bench::file_size(file)));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kAsteroidTableRows);
}
BENCHMARK(BM_ReadAsteroidsData)->Unit(benchmark::kMillisecond);

}  // namespace
