#include "driver/driver.hpp"

#include <cstdio>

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

}  // namespace

void stdout_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int run_verifier(int argc, char** argv) { return run_verifier(argc, argv, detail::VerifyInternals{}); }

int run_verifier(int argc, char** /*argv*/, const detail::VerifyInternals& paths, LineWriter out) {
  if (argc > 1) {
    out(msg::Error000_1);
    out(msg::Error000_2);
    return msg::row(msg::Id::Error000).status;
  }

  // Both files are read in pieces on the process's worker pool where it has
  // threads, the catalogue first: when it fails, its message is the run's.
  parallel::WorkerPool* const pool = parallel::process_pool();
  Catalogue catalogue;
  Finding error;
  if (!read_catalogue(kCatalogueFile, catalogue, error, pool)) return print(out, error);
  input::ReaderLimits limits;
  limits.threads = 0;
  limits.pool = pool;

  VerifyOptions first;
  first.mode = Mode::kFirst;
  first.keep_passing = false;
  // One run on its own: the re-integration may take every processor.
  detail::VerifyInternals internals = paths;
  internals.pool = pool;
  internals.threads = 0;
  const Report report = verify_with(catalogue, read_solution(kSolutionFile, limits), first, internals);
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
