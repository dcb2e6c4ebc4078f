// Cost of one ephemeris call: a planet and a catalogue asteroid at epochs spread
// over the mission window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "astro/asteroid_table.hpp"
#include "astro/ephemeris.hpp"
#include "legacy/asteroid_table.hpp"

namespace {

std::vector<double> epochs() {
  std::vector<double> t(1024);
  for (std::size_t k = 0; k < t.size(); ++k) t[k] = 64328.0 + 5479.0 * static_cast<double>(k) / 1023.0;
  return t;
}

// A deterministic main-belt-like table (the verifier fills it from the catalogue).
void fill_table() {
  std::uint64_t s = 88172645463325252ull;
  auto uniform = [&s](double lo, double hi) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return lo + (hi - lo) * static_cast<double>(s >> 11) * 0x1.0p-53;
  };
  t_eles_asteroids.assign(kAsteroidTableRows, AsteroidRow{});
  for (auto& row : t_eles_asteroids) {
    row = {0.0, uniform(0.9, 3.5), uniform(0.0, 0.3), uniform(0.0, 25.0), uniform(0.0, 360.0),
           uniform(0.0, 360.0), uniform(0.0, 360.0)};
  }
}

void BM_PlanetEphemeris(benchmark::State& state) {
  const std::vector<double> t = epochs();
  const int id = static_cast<int>(state.range(0));
  double rv[6];
  int flag = 0;
  std::size_t k = 0;
  for (auto _ : state) {
    getrv_stats_asteroids(flag, rv, id, t[k]);
    benchmark::DoNotOptimize(rv);
    k = (k + 1) & 1023;
  }
}
BENCHMARK(BM_PlanetEphemeris)->Arg(-4)->Arg(-3)->Arg(-2);

void BM_AsteroidEphemeris(benchmark::State& state) {
  fill_table();
  const std::vector<double> t = epochs();
  double rv[6];
  int flag = 0;
  std::size_t k = 0;
  int id = 1;
  for (auto _ : state) {
    getrv_stats_asteroids(flag, rv, id, t[k]);
    benchmark::DoNotOptimize(rv);
    k = (k + 1) & 1023;
    id = (id - 1 + 7919) % kAsteroidTableRows + 1;  // stride through the table
  }
  t_eles_asteroids.clear();
}
BENCHMARK(BM_AsteroidEphemeris);

}  // namespace
