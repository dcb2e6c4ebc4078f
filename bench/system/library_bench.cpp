// The verification core as a library uses it: the catalogue loaded once, then
// solutions verified from their text (vestra::Solution::from_text and
// vestra::verify with the default options: everything on the calling thread;
// the ...Pool variants hand both a vestra::ThreadPool of one thread per
// processor: the text read in pieces and the re-integration run on the pool
// and the calling thread).
//   LibraryPerSolution - the whole `large` sample;
//   LibraryShip/K      - ship K + 1 of the sample alone, as a solution of its
//                        own (its lines, with ship ID 1): reading its text and
//                        every check. The sample's ships are self-contained
//                        (each collects what it deployed), so each verifies.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/large_sample.hpp"
#include <vestra/vestra.hpp>

namespace {

struct Library {
  vestra::Catalogue catalogue;
  std::string solution;
  std::vector<std::string> ships;  // each ship's lines, numbered ship 1
  bool ok = false;
};

const Library& library() {
  static const Library lib = [] {
    Library l;
    const vestra::bench::LargeSample& sample = vestra::bench::large_sample();
    if (!sample.ok()) return l;
    try {
      l.catalogue = vestra::Catalogue::load(sample.catalogue().string());
    } catch (const vestra::load_error&) {
      return l;
    }
    std::ifstream in(sample.solution());
    std::stringstream text;
    text << in.rdbuf();
    l.solution = text.str();
    std::istringstream lines(l.solution);
    std::string line;
    int current = 0;
    while (std::getline(lines, line)) {
      const std::size_t blank = line.find(' ');
      if (blank == std::string::npos) continue;
      const int ship = std::stoi(line.substr(0, blank));
      if (ship != current) {
        l.ships.emplace_back();
        current = ship;
      }
      std::string& out = l.ships.back();
      if (!out.empty()) out += '\n';
      out += "1" + line.substr(blank);
    }
    l.ok = !l.ships.empty();
    return l;
  }();
  return lib;
}

// The pool of the ...Pool variants (nullptr: the calling thread alone).
vestra::ThreadPool* pool_with(int threads) {
  static vestra::ThreadPool pool;
  return threads == 1 ? nullptr : &pool;
}

vestra::VerifyOptions options_with(int threads) {
  vestra::VerifyOptions options;
  options.pool = pool_with(threads);
  return options;
}

void per_solution(benchmark::State& state, int threads) {
  if (!vestra::bench::large_sample_or_skip(state)) return;
  const Library& lib = library();
  if (!lib.ok) {
    state.SkipWithError("the sample did not load");
    return;
  }
  const vestra::VerifyOptions options = options_with(threads);
  vestra::ThreadPool* reading = pool_with(threads);
  for (auto _ : state) {
    const vestra::Report report =
        vestra::verify(lib.catalogue, vestra::Solution::from_text(lib.solution, reading), options);
    if (!report.valid) state.SkipWithError("the sample did not verify");
    benchmark::DoNotOptimize(report.score.mass_kg);
  }
  state.counters["ships"] = static_cast<double>(lib.ships.size());
}
void BM_LibraryPerSolution(benchmark::State& state) { per_solution(state, 1); }
void BM_LibraryPerSolutionPool(benchmark::State& state) { per_solution(state, 0); }
BENCHMARK(BM_LibraryPerSolution)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibraryPerSolutionPool)->Unit(benchmark::kMillisecond)->UseRealTime();

void one_ship(benchmark::State& state, int threads) {
  if (!vestra::bench::large_sample_or_skip(state)) return;
  const Library& lib = library();
  const std::size_t k = static_cast<std::size_t>(state.range(0));
  if (!lib.ok || k >= lib.ships.size()) {
    state.SkipWithError("the sample has no such ship");
    return;
  }
  const std::string& text = lib.ships[k];
  const vestra::VerifyOptions options = options_with(threads);
  vestra::ThreadPool* reading = pool_with(threads);
  for (auto _ : state) {
    const vestra::Report report = vestra::verify(lib.catalogue, vestra::Solution::from_text(text, reading), options);
    if (!report.valid) state.SkipWithError("the ship did not verify alone");
    benchmark::DoNotOptimize(report.score.mass_kg);
  }
  std::size_t lines = 1;
  for (const char c : text) lines += c == '\n';
  state.counters["lines"] = static_cast<double>(lines);
}
void BM_LibraryShip(benchmark::State& state) { one_ship(state, 1); }
void BM_LibraryShipPool(benchmark::State& state) { one_ship(state, 0); }
BENCHMARK(BM_LibraryShip)->DenseRange(0, 35)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LibraryShipPool)->DenseRange(0, 35)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
