// The floor of a verification of the `large` sample: the work no verifier can
// avoid, reading both files and converting every number once, nothing else.
//   FloorFastFloat (Catalogue, Solution) - the limit: one pass over each file,
//                  every field converted with fast_float, which finds where
//                  the number ends (bench/common/fast_float_floor.hpp; the
//                  same pass as a whole process is floor_process);
//   Floor (Catalogue, Solution) - the earlier floor: every token found byte by
//                  byte first, then converted with std::from_chars (strtod for
//                  a form it does not take).
// Both files are read in 1 MB blocks; an integer for the first two fields of a
// solution line and the first field of a catalogue record, a double for every
// other field. The catalogue's header line is skipped, as the reader skips it.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include "../common/large_sample.hpp"
#if VESTRA_BENCH_FAST_FLOAT
#include "../common/fast_float_floor.hpp"
#endif

namespace {

constexpr std::size_t kBlockBytes = 1u << 20;

constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Converted {
  double sum = 0.0;          // of every value, so that no conversion is dropped
  std::int64_t numbers = 0;  // tokens converted
};

double to_double(const char* p, const char* e) {
  double v = 0.0;
  const auto r = std::from_chars(p, e, v);
  if (r.ec == std::errc()) return v;
  const std::string copy(p, e);
  return std::strtod(copy.c_str(), nullptr);
}

int to_int(const char* p, const char* e) {
  int v = 0;
  const auto r = std::from_chars(p, e, v);
  if (r.ec == std::errc()) return v;
  const std::string copy(p, e);
  return std::atoi(copy.c_str());
}

// Converts every token of the file; integers_per_record leading tokens after
// each line feed (solution) or of every record of record_tokens tokens
// (catalogue) are integers.
class FileConverter {
 public:
  FileConverter(int leading_integers, int record_tokens, bool skip_header)
      : leading_(leading_integers), record_(record_tokens), skip_header_(skip_header) {}

  void run(const char* path, Converted& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return;
    buffer_ = std::make_unique_for_overwrite<char[]>(kBlockBytes + kCarryBytes);
    std::size_t carry = 0;
    bool header = skip_header_;
    field_ = 0;
    for (;;) {
      const std::size_t got = std::fread(buffer_.get() + carry, 1, kBlockBytes, f);
      const bool last = got == 0;
      const char* p = buffer_.get();
      const char* const e = p + carry + got;
      if (header) {
        const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(e - p));
        if (!nl && !last) {
          carry = 0;  // the header is longer than a block: drop what was read
          continue;
        }
        p = nl ? static_cast<const char*>(nl) + 1 : e;
        header = false;
      }
      for (;;) {
        while (p != e && is_space(*p)) {
          if (*p == '\n' && record_ == 0) field_ = 0;
          ++p;
        }
        if (p == e) {
          carry = 0;
          break;
        }
        const char* start = p;
        while (p != e && !is_space(*p)) ++p;
        if (p == e && !last && static_cast<std::size_t>(e - start) <= kCarryBytes) {
          // A token cut by the end of the block: carry it into the next one.
          carry = static_cast<std::size_t>(e - start);
          std::memmove(buffer_.get(), start, carry);
          break;
        }
        convert(start, p, out);
      }
      if (last) break;
    }
    std::fclose(f);
  }

 private:
  static constexpr std::size_t kCarryBytes = 4096;

  void convert(const char* p, const char* e, Converted& out) {
    const int position = record_ == 0 ? field_ : field_ % record_;
    if (position < leading_) {
      out.sum += to_int(p, e);
    } else {
      out.sum += to_double(p, e);
    }
    ++field_;
    ++out.numbers;
  }

  int leading_;
  int record_;
  bool skip_header_;
  int field_ = 0;
  std::unique_ptr<char[]> buffer_;
};

void BM_Floor(benchmark::State& state) {
  const vestra::bench::LargeSample* sample = vestra::bench::large_sample_or_skip(state);
  if (!sample) return;
  const std::string catalogue = sample->catalogue().string();
  const std::string solution = sample->solution().string();
  Converted converted;
  for (auto _ : state) {
    converted = Converted{};
    FileConverter(1, 8, true).run(catalogue.c_str(), converted);
    FileConverter(2, 0, false).run(solution.c_str(), converted);
    benchmark::DoNotOptimize(converted.sum);
  }
  state.counters["numbers"] = static_cast<double>(converted.numbers);
  state.SetBytesProcessed(state.iterations() * (sample->solution_bytes() + sample->catalogue_bytes()));
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);

// The two halves of the floor.
void BM_FloorCatalogue(benchmark::State& state) {
  const vestra::bench::LargeSample* sample = vestra::bench::large_sample_or_skip(state);
  if (!sample) return;
  const std::string catalogue = sample->catalogue().string();
  Converted converted;
  for (auto _ : state) {
    converted = Converted{};
    FileConverter(1, 8, true).run(catalogue.c_str(), converted);
    benchmark::DoNotOptimize(converted.sum);
  }
  state.counters["numbers"] = static_cast<double>(converted.numbers);
  state.SetBytesProcessed(state.iterations() * sample->catalogue_bytes());
}
BENCHMARK(BM_FloorCatalogue)->Unit(benchmark::kMillisecond);

void BM_FloorSolution(benchmark::State& state) {
  const vestra::bench::LargeSample* sample = vestra::bench::large_sample_or_skip(state);
  if (!sample) return;
  const std::string solution = sample->solution().string();
  Converted converted;
  for (auto _ : state) {
    converted = Converted{};
    FileConverter(2, 0, false).run(solution.c_str(), converted);
    benchmark::DoNotOptimize(converted.sum);
  }
  state.counters["numbers"] = static_cast<double>(converted.numbers);
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(sample->solution_lines()), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(state.iterations() * sample->solution_bytes());
}
BENCHMARK(BM_FloorSolution)->Unit(benchmark::kMillisecond);

#if VESTRA_BENCH_FAST_FLOAT
void BM_FloorFastFloat(benchmark::State& state) {
  const vestra::bench::LargeSample* sample = vestra::bench::large_sample_or_skip(state);
  if (!sample) return;
  const std::string catalogue = sample->catalogue().string();
  const std::string solution = sample->solution().string();
  vestra::bench::FloorSums sums;
  for (auto _ : state) {
    sums = vestra::bench::FloorSums{};
    if (!vestra::bench::fast_float_floor(catalogue.c_str(), solution.c_str(), sums)) {
      state.SkipWithError("the sample's files cannot be opened");
      break;
    }
    benchmark::DoNotOptimize(sums.sum);
  }
  state.counters["numbers"] = static_cast<double>(sums.numbers);
  state.SetBytesProcessed(state.iterations() * (sample->solution_bytes() + sample->catalogue_bytes()));
}
BENCHMARK(BM_FloorFastFloat)->Unit(benchmark::kMillisecond);

void fast_float_half(benchmark::State& state, bool catalogue) {
  const vestra::bench::LargeSample* sample = vestra::bench::large_sample_or_skip(state);
  if (!sample) return;
  const std::string path = (catalogue ? sample->catalogue() : sample->solution()).string();
  vestra::bench::FastFloatFloor floor(catalogue ? 1 : 2, catalogue);
  vestra::bench::FloorSums sums;
  for (auto _ : state) {
    sums = vestra::bench::FloorSums{};
    floor.run(path.c_str(), sums);
    benchmark::DoNotOptimize(sums.sum);
  }
  state.counters["numbers"] = static_cast<double>(sums.numbers);
  state.SetBytesProcessed(state.iterations() * (catalogue ? sample->catalogue_bytes() : sample->solution_bytes()));
}
void BM_FloorFastFloatCatalogue(benchmark::State& state) { fast_float_half(state, true); }
BENCHMARK(BM_FloorFastFloatCatalogue)->Unit(benchmark::kMillisecond);
void BM_FloorFastFloatSolution(benchmark::State& state) { fast_float_half(state, false); }
BENCHMARK(BM_FloorFastFloatSolution)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
