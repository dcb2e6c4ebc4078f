// vestra-report over a batch, as organisers run it: 20 full-size solutions
// (the `large` sample in 20 folders) against one catalogue, one after the
// other (-j 1) and eight at a time (-j 8), each run the whole executable
// writing its JSON Lines. BM_BatchSpeedup runs both in each iteration and
// reports their wall times, the speedup and whether the documents are the same.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../common/large_sample.hpp"

namespace {

namespace fs = std::filesystem;
using vestra::bench::LargeSample;

constexpr int kSolutions = 20;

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

  // One run with jobs threads; its wall time in seconds, its documents in docs.
  double run(int jobs, std::string& docs) const {
    std::vector<std::string> args = {report_.string(), "-q", "--json=" + out_.string(), "-j", std::to_string(jobs),
                                     "--catalogue", catalogue_.string()};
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
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ifstream in(out_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    docs = text.str();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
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
BENCHMARK(BM_Batch)->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BatchSpeedup(benchmark::State& state) {
  const Batch& b = batch();
  if (!b.ok()) {
    state.SkipWithError(("skipped: " + b.problem()).c_str());
    return;
  }
  double serial = 0.0;
  double parallel = 0.0;
  bool same = true;
  for (auto _ : state) {
    std::string one, eight;
    const double s = b.run(1, one);
    const double p = b.run(8, eight);
    if (s < 0 || p < 0) {
      state.SkipWithError("vestra-report did not end with status 0");
      return;
    }
    serial += s;
    parallel += p;
    same = same && one == eight && !one.empty();
    state.SetIterationTime(s + p);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["serial_ms"] = 1000.0 * serial / n;
  state.counters["j8_ms"] = 1000.0 * parallel / n;
  state.counters["speedup"] = serial / parallel;
  state.counters["same_documents"] = same ? 1.0 : 0.0;
  if (!same) state.SkipWithError("the documents of -j 8 differ from those of -j 1");
}
BENCHMARK(BM_BatchSpeedup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
