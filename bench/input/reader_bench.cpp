// Reading the solution file: the `large` sample, a synthetic full-size file of
// thrust arcs, and many two-line ships (linear in the number of lines).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../common/large_sample.hpp"
#include "bench_files.hpp"
#include "input/input_constants.hpp"
#include "input/line_reader.hpp"
#include "core/verify.hpp"
#include "legacy/input_entry_points.hpp"

namespace {

std::int64_t count_lines(const std::filesystem::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  std::int64_t n = 1;
  int c;
  while ((c = std::fgetc(f)) != EOF) n += c == '\n';
  std::fclose(f);
  return n;
}

void read_file(benchmark::State& state, const std::filesystem::path& file) {
  const std::int64_t lines = count_lines(file);
  int ships_read = 0;
  for (auto _ : state) {
    std::vector<ShipClass> ships;
    int n = 0;
    if (!ReadSolutionFile(ships, n, file.c_str())) state.SkipWithError("the file did not read");
    ships_read = n;
    benchmark::DoNotOptimize(ships.data());
  }
  state.counters["ships"] = ships_read;
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(vestra::bench::file_size(file)));
}

// The `large` sample: 36 ships, about 166000 lines and 14.6 MB.
void BM_ReadSolutionFile_LargeSample(benchmark::State& state) {
  const vestra::bench::LargeSample* sample = vestra::bench::large_sample_or_skip(state);
  if (!sample) return;
  read_file(state, sample->solution());
}
BENCHMARK(BM_ReadSolutionFile_LargeSample)->Unit(benchmark::kMillisecond);

// What the verifier itself reads: the sample's solution file with the line
// checks into the values (vestra::Solution::load: no structure checks, no ship
// records), and its catalogue (vestra::Catalogue::load); each iteration
// allocates its arrays anew, as a run does. The floor of the same work is
// BM_FloorFastFloatSolution and BM_FloorFastFloatCatalogue (system_bench).
void BM_SolutionLoad_LargeSample(benchmark::State& state) {
  const vestra::bench::LargeSample* sample = vestra::bench::large_sample_or_skip(state);
  if (!sample) return;
  const std::string path = sample->solution().string();
  for (auto _ : state) {
    const vestra::Solution solution = vestra::Solution::load(path);
    if (!solution.reading().empty()) state.SkipWithError("the sample did not read");
    benchmark::DoNotOptimize(solution.file().values->data());
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(sample->solution_lines()), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(state.iterations() * sample->solution_bytes());
}
BENCHMARK(BM_SolutionLoad_LargeSample)->Unit(benchmark::kMillisecond);

// The same text from memory (vestra::Solution::from_text): on the calling
// thread (threads 1), and cut into pieces read at the same time by the calling
// thread and the worker pool (threads 0: one per processor, at most 8).
void BM_SolutionFromText_LargeSample(benchmark::State& state) {
  const vestra::bench::LargeSample* sample = vestra::bench::large_sample_or_skip(state);
  if (!sample) return;
  std::FILE* f = std::fopen(sample->solution().c_str(), "rb");
  std::string text(static_cast<std::size_t>(sample->solution_bytes()), '\0');
  const std::size_t got = f != nullptr ? std::fread(text.data(), 1, text.size(), f) : 0;
  if (f != nullptr) std::fclose(f);
  if (got != text.size()) {
    state.SkipWithError("the sample could not be read");
    return;
  }
  vestra::input::ReaderLimits limits;
  limits.threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const vestra::Solution solution = vestra::Solution::from_text(text, limits);
    if (!solution.reading().empty()) state.SkipWithError("the sample did not read");
    benchmark::DoNotOptimize(solution.file().values->data());
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(sample->solution_lines()), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(state.iterations() * sample->solution_bytes());
}
BENCHMARK(BM_SolutionFromText_LargeSample)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CatalogueLoad_LargeSample(benchmark::State& state) {
  const vestra::bench::LargeSample* sample = vestra::bench::large_sample_or_skip(state);
  if (!sample) return;
  const std::string path = sample->catalogue().string();
  for (auto _ : state) {
    vestra::Catalogue catalogue;
    vestra::Finding error;
    if (!vestra::Catalogue::load(path, catalogue, error)) state.SkipWithError("the catalogue did not load");
    benchmark::DoNotOptimize(catalogue.rows().data());
  }
  state.SetBytesProcessed(state.iterations() * sample->catalogue_bytes());
}
BENCHMARK(BM_CatalogueLoad_LargeSample)->Unit(benchmark::kMillisecond);

// About 14 MB: 600 ships of 10 rendezvous with 30 thrust lines before each.
void BM_ReadSolutionFile_Large(benchmark::State& state) { read_file(state, vestra::bench::solution_file(600, 10, 30)); }
BENCHMARK(BM_ReadSolutionFile_Large)->Unit(benchmark::kMillisecond);

// Ships of two lines only: the ship ranges and building are linear.
void BM_ReadSolutionFile_TwoLineShips(benchmark::State& state) {
  read_file(state, vestra::bench::solution_file(static_cast<int>(state.range(0)), 0, 0));
}
BENCHMARK(BM_ReadSolutionFile_TwoLineShips)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The line splitting alone, for comparison.
void BM_LineReaderOnly(benchmark::State& state) {
  const auto file = vestra::bench::solution_file(600, 10, 30);
  for (auto _ : state) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    vestra::input::LineReader reader(f, vestra::input::kReadBlockBytes, vestra::input::kMaxLineBytes);
    vestra::input::LineReader::Line line;
    std::size_t total = 0;
    while (reader.next(line)) total += line.text.size();
    benchmark::DoNotOptimize(total);
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(vestra::bench::file_size(file)));
}
BENCHMARK(BM_LineReaderOnly)->Unit(benchmark::kMillisecond);

}  // namespace
