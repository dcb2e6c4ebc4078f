// vestra-report over a batch, as organisers run it: 40 full-size solutions
// (the `large` sample in 40 folders) against one catalogue, one after the
// other (-j 1), eight at a time (-j 8) and with the default -j, each run the
// whole executable writing its JSON Lines. BM_BatchJobs runs the three in
// turn in each iteration (paired, interleaved) and reports their median wall
// times, the ratios pair by pair, each run's peak memory against the bytes of
// the solutions in flight, and whether the documents are the same.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "../common/large_sample.hpp"

namespace {

namespace fs = std::filesystem;
using vestra::bench::LargeSample;

constexpr int kSolutions = 40;

// The sample's solution in kSolutions folders (hard links to one file).
class Batch {
 public:
  Batch() {
    const LargeSample& s = vestra::bench::large_sample();
    if (!s.ok()) {
      problem_ = s.problem();
      return;
    }
    report_ = fs::path(VESTRA_BINARY_DIR) / "vestra-report";
    if (!fs::exists(report_)) {
      problem_ = report_.string() + " is missing (build the vestra-report target)";
      return;
    }
    catalogue_ = s.catalogue();
    for (int k = 0; k < kSolutions; ++k) {
      const fs::path dir = s.dir() / ("solution-" + std::to_string(k));
      fs::create_directories(dir);
      std::error_code ec;
      fs::create_hard_link(s.solution(), dir / "Result.txt", ec);
      if (ec) fs::copy_file(s.solution(), dir / "Result.txt", fs::copy_options::overwrite_existing);
      folders_.push_back(dir.string());
    }
    out_ = s.dir() / "batch.jsonl";
  }

  bool ok() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }

  // One run with jobs threads (0: the default -j); its wall time in seconds,
  // its documents in docs, its peak memory in peak_bytes.
  double run(int jobs, std::string& docs, double* peak_bytes = nullptr) const {
    std::vector<std::string> args = {report_.string(), "-q", "--json=" + out_.string(), "--catalogue",
                                     catalogue_.string()};
    if (jobs > 0) args.insert(args.begin() + 1, {"-j", std::to_string(jobs)});
    args.insert(args.end(), folders_.begin(), folders_.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (peak_bytes != nullptr) *peak_bytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    std::ifstream in(out_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    docs = text.str();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
  }

  // The bytes of one solution file.
  double solution_bytes() const {
    return static_cast<double>(fs::file_size(fs::path(folders_.front()) / "Result.txt"));
  }

 private:
  std::string problem_;
  fs::path report_;
  fs::path catalogue_;
  fs::path out_;
  std::vector<std::string> folders_;
};

const Batch& batch() {
  static const Batch b;
  return b;
}

void BM_Batch(benchmark::State& state) {
  const Batch& b = batch();
  if (!b.ok()) {
    state.SkipWithError(("skipped: " + b.problem()).c_str());
    return;
  }
  const int jobs = static_cast<int>(state.range(0));
  std::string docs;
  for (auto _ : state) {
    const double seconds = b.run(jobs, docs);
    if (seconds < 0) {
      state.SkipWithError("vestra-report did not end with status 0");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["solutions"] = kSolutions;
  state.counters["json_MB"] = static_cast<double>(docs.size()) / 1e6;
}
BENCHMARK(BM_Batch)->Arg(1)->Arg(8)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The documents without what differs from run to run (the time of the run
// and of each document).
std::string without_times(const std::string& docs) {
  static const std::regex times(R"re("(started_at|elapsed_s)":("[^"]*"|[^,}]*))re");
  return std::regex_replace(docs, times, "");
}

double median(std::vector<double> xs) {
  std::sort(xs.begin(), xs.end());
  const std::size_t n = xs.size();
  return n % 2 == 1 ? xs[n / 2] : (xs[n / 2 - 1] + xs[n / 2]) / 2;
}

void BM_BatchJobs(benchmark::State& state) {
  const Batch& b = batch();
  if (!b.ok()) {
    state.SkipWithError(("skipped: " + b.problem()).c_str());
    return;
  }
  std::vector<double> serial, eight, chosen, one_over_default, default_over_eight;
  double peak_default = 0, peak_eight = 0, peak_one = 0;
  bool same = true;
  for (auto _ : state) {
    std::string one_docs, eight_docs, default_docs;
    double p1 = 0, p8 = 0, pd = 0;
    const double s = b.run(1, one_docs, &p1);
    const double e = b.run(8, eight_docs, &p8);
    const double d = b.run(0, default_docs, &pd);
    if (s < 0 || e < 0 || d < 0) {
      state.SkipWithError("vestra-report did not end with status 0");
      return;
    }
    serial.push_back(s);
    eight.push_back(e);
    chosen.push_back(d);
    one_over_default.push_back(s / d);
    default_over_eight.push_back(d / e);
    peak_one = std::max(peak_one, p1);
    peak_eight = std::max(peak_eight, p8);
    peak_default = std::max(peak_default, pd);
    const std::string reference = without_times(one_docs);
    same = same && !one_docs.empty() && without_times(eight_docs) == reference &&
           without_times(default_docs) == reference;
    state.SetIterationTime(s + e + d);
  }
  // The solutions in flight: one per worker.
  const double processors = std::max(1u, std::thread::hardware_concurrency());
  const double rounds = std::ceil(kSolutions / processors);
  const double workers = std::ceil(kSolutions / rounds);
  state.counters["j1_ms"] = 1000.0 * median(serial);
  state.counters["j8_ms"] = 1000.0 * median(eight);
  state.counters["default_ms"] = 1000.0 * median(chosen);
  state.counters["j1_over_default"] = median(one_over_default);
  state.counters["default_over_j8"] = median(default_over_eight);
  state.counters["peak_j1_MiB"] = peak_one / (1 << 20);
  state.counters["peak_j8_MiB"] = peak_eight / (1 << 20);
  state.counters["peak_default_MiB"] = peak_default / (1 << 20);
  state.counters["peak_j8_per_file_in_flight"] = peak_eight / (8 * b.solution_bytes());
  state.counters["peak_default_per_file_in_flight"] = peak_default / (workers * b.solution_bytes());
  state.counters["same_documents"] = same ? 1.0 : 0.0;
  if (!same) state.SkipWithError("the documents of -j 1, -j 8 and the default differ");
}
BENCHMARK(BM_BatchJobs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
