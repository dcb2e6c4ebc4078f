#include "driver/driver.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <optional>

#include "checks/fleet.hpp"
#include "parallel/worker_pool.hpp"
#include "report/message_text.hpp"

namespace vestra {

namespace {
constexpr const char* kCatalogueFile = "VESTRA_Asteroids_Data.txt";
constexpr const char* kSolutionFile = "Result.txt";
constexpr const char* kScoreFile = "./ScoreData.txt";

int print(LineWriter out, const Finding& f) {
  out(report::message_text(f));
  return f.status();
}

bool is_regular_file(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// The solution file read on a thread of the process's worker pool while the
// catalogue loads on the calling thread. Only a regular file is read early
// (its reading ends; a pipe's might wait for a writer), and only when the
// pool has a thread: otherwise it is read after the catalogue, as it is when
// the catalogue fails (the run then prints the catalogue's message alone).
class EarlySolution {
 public:
  EarlySolution() {
    if (!is_regular_file(kSolutionFile)) return;
    pool_ = parallel::process_pool();
    if (pool_ == nullptr) return;
    started_ = pool_->start(1, [this] {
      try {
        solution_.emplace(Solution::load(kSolutionFile));
      } catch (...) {
        failure_ = std::current_exception();
      }
    });
  }
  ~EarlySolution() {
    if (started_) pool_->wait();
  }
  EarlySolution(const EarlySolution&) = delete;
  EarlySolution& operator=(const EarlySolution&) = delete;

  // The solution read (early, or now); what reading it threw is thrown here.
  Solution take() {
    if (!started_) return Solution::load(kSolutionFile);
    pool_->wait();
    started_ = false;
    if (failure_) std::rethrow_exception(failure_);
    return std::move(*solution_);
  }

 private:
  parallel::WorkerPool* pool_ = nullptr;
  bool started_ = false;
  std::optional<Solution> solution_;
  std::exception_ptr failure_;
};
}  // namespace

void stdout_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int run_verifier(int argc, char** argv) { return run_verifier(argc, argv, VerifyOptions{}); }

int run_verifier(int argc, char** /*argv*/, const VerifyOptions& options, LineWriter out) {
  if (argc > 1) {
    out(msg::Error000_1);
    out(msg::Error000_2);
    return msg::row(msg::Id::Error000).status;
  }

  EarlySolution solution;
  Catalogue catalogue;
  Finding error;
  if (!Catalogue::load(kCatalogueFile, catalogue, error)) return print(out, error);

  VerifyOptions first = options;
  first.mode = Mode::kFirst;
  first.keep_passing = false;
  // One run on its own: the re-integration may take every processor.
  first.threads = 0;
  const Report report = verify(catalogue, solution.take(), first);
  if (const Finding* f = report.first()) return print(out, *f);

  if (!checks::write_score_file(report.score.collections, kScoreFile)) {
    Finding lost;
    lost.id = msg::Id::ErrorA00_score;
    return print(out, lost);
  }
  for (const std::string& line : report::summary_lines(report.score.ships, report.score.asteroids, report.score.mass_kg)) {
    out(line);
  }
  return 0;
}

}  // namespace vestra
