#pragma once
// The `large` sample (36 ships, about 166000 lines), generated once per
// benchmark run by build/vestra-sample into a temporary folder, and helpers
// shared by the benchmarks that read it.

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

namespace vestra::bench {

#ifndef VESTRA_BINARY_DIR
#define VESTRA_BINARY_DIR "."
#endif

inline constexpr const char* kLargeCatalogueName = "VESTRA_Asteroids_Data.txt";
inline constexpr const char* kLargeSolutionName = "Result.txt";

class LargeSample {
 public:
  LargeSample() {
    const std::filesystem::path generator = std::filesystem::path(VESTRA_BINARY_DIR) / "vestra-sample";
    if (!std::filesystem::exists(generator)) {
      problem_ = "the sample generator " + generator.string() + " is missing (build the vestra-sample target)";
      return;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "vestra-large-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      problem_ = "cannot create a temporary folder";
      return;
    }
    dir_ = tmpl;
    const std::string command =
        "'" + generator.string() + "' --scenario large --out '" + dir_.string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    if (status != 0 || !std::filesystem::exists(solution()) || !std::filesystem::exists(catalogue())) {
      problem_ = "vestra-sample --scenario large failed";
      return;
    }
    lines_ = count_lines(solution());
  }
  ~LargeSample() {
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  LargeSample(const LargeSample&) = delete;
  LargeSample& operator=(const LargeSample&) = delete;

  bool ok() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }
  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path solution() const { return dir_ / kLargeSolutionName; }
  std::filesystem::path catalogue() const { return dir_ / kLargeCatalogueName; }
  std::int64_t solution_bytes() const { return static_cast<std::int64_t>(std::filesystem::file_size(solution())); }
  std::int64_t catalogue_bytes() const { return static_cast<std::int64_t>(std::filesystem::file_size(catalogue())); }
  // Lines as the reader counts them: one more than the line feeds.
  std::int64_t solution_lines() const { return lines_; }

 private:
  static std::int64_t count_lines(const std::filesystem::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return 0;
    std::int64_t n = 1;
    char buf[1 << 16];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) != 0) {
      for (std::size_t i = 0; i < got; ++i) n += buf[i] == '\n';
    }
    std::fclose(f);
    return n;
  }

  std::filesystem::path dir_;
  std::string problem_;
  std::int64_t lines_ = 0;
};

// The sample of this run, generated on first use.
inline const LargeSample& large_sample() {
  static const LargeSample sample;
  return sample;
}

// The sample, or null after marking the benchmark skipped with the reason.
inline const LargeSample* large_sample_or_skip(benchmark::State& state) {
  const LargeSample& s = large_sample();
  if (!s.ok()) {
    state.SkipWithError(("skipped: " + s.problem()).c_str());
    return nullptr;
  }
  return &s;
}

}  // namespace vestra::bench
