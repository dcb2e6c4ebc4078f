/*
 * Turns a solution, given as a path, a text or a finished report, into a Document. Each entry
 * point begins with start(), fills in the report, and ends with finish(), which derives the
 * verdict, the hints and the status from that report. When the catalogue did not load, start() has
 * already put its error in the report and the verification is skipped. The thread count only
 * selects whether the process's pool is passed on to the reader and the verifier.
 */
#include "report/document.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "parallel/worker_pool.hpp"
#include "report/locate.hpp"
#include "report/message_rows.hpp"
#include "report/message_text.hpp"

namespace vestra::report {

namespace {

// The most of a solution file read into memory, verified from there and
// handed to the hints, so that the verdict and the hints are of the same
// bytes. A larger regular file is verified as the verifier reads it, from the
// same open file, and gets no hint that needs its text.
constexpr std::size_t kMaxTextBytes = kMaxSolutionTextBytes;

// The first finding alone makes the verdict; without one, the message is the summary lines joined
// by line breaks, with none after the last.
Verdict verdict_of(const Report& report) {
  Verdict v;
  if (const Finding* f = report.first()) {
    v.code = std::string(f->code());
    v.line = printed_line(*f);
    v.message = message_text(*f);
    v.exit_status = f->status();
    return v;
  }
  v.valid = true;
  const Score& s = report.score;
  for (const std::string& line : summary_lines(s.ships, s.asteroids, s.mass_kg)) {
    if (!v.message.empty()) v.message += '\n';
    v.message += line;
  }
  return v;
}

int status_of(const Report& report) {
  const Finding* f = report.first();
  if (f == nullptr) return kStatusValid;
  const int status = message_row(f->id).report_status;
  // A message whose row carries no verdict of its own still counts as invalid, as there is a
  // finding.
  return status == kNoVerdict ? kStatusInvalid : status;
}

// A catalogue beside the solution, when the one given cannot be opened.
std::string catalogue_beside(const LoadedCatalogue& catalogue, const std::string& solution_path) {
  // Another catalogue is of use only when the given one failed to open, not when it was loaded or
  // failed in another way.
  if (catalogue.loaded || catalogue.error.id != msg::Id::ErrorA00_catalogue) return {};
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path beside = fs::path(solution_path).parent_path() / kDefaultCatalogue;
  if (!fs::is_regular_file(beside, ec)) return {};
  // The file beside the solution may be the very one that failed, perhaps reached by another path;
  // naming it again would not help.
  if (fs::exists(catalogue.path, ec) && fs::equivalent(beside, catalogue.path, ec)) return {};
  return beside.string();
}

// Needs d.solution and the complete d.report. The text is only viewed during the call, so the
// caller keeps it alive until this returns.
Document finish(const LoadedCatalogue& catalogue, Document d, std::string_view text) {
  HintInputs inputs;
  inputs.solution_text = text;
  inputs.sample_catalogue = catalogue.sample;
  inputs.catalogue_beside = catalogue_beside(catalogue, d.solution);
  d.verdict = verdict_of(d.report);
  d.hints = find_hints(d.report, inputs);
  d.status = status_of(d.report);
  return d;
}

Document start(const LoadedCatalogue& catalogue, const std::string& name, Mode mode) {
  Document d;
  d.solution = name;
  d.catalogue = catalogue.path;
  d.mode = mode;
  d.report.mode = mode;
  if (!catalogue.loaded) d.report.findings.push_back(catalogue.error);
  return d;
}

VerifyOptions options_for(Mode mode) {
  VerifyOptions o;
  o.mode = mode;
  // The margins table of the HTML page lists passed checks too.
  o.keep_passing = true;
  return o;
}

// The process's pool, for more than one thread.
parallel::WorkerPool* pool_for(int threads) { return threads == 1 ? nullptr : parallel::process_pool(); }

detail::VerifyInternals internals_for(int threads) {
  detail::VerifyInternals internals;
  internals.pool = pool_for(threads);
  internals.threads = threads;
  return internals;
}

input::ReaderLimits reading_for(int threads) {
  input::ReaderLimits limits;
  limits.threads = threads;
  limits.pool = pool_for(threads);
  return limits;
}

}  // namespace

LoadedCatalogue load_catalogue(const std::string& path) {
  LoadedCatalogue c;
  c.path = path;
  std::string header;
  c.loaded = read_catalogue(path, c.catalogue, c.error, input::kReadBlockBytes, &header);
  c.sample = c.loaded && looks_like_sample_catalogue(c.catalogue, header);
  return c;
}

Document examine(const LoadedCatalogue& catalogue, const std::string& solution_path, Mode mode, int threads,
                 const std::string& folder, bool keep_text) {
  Document d = start(catalogue, solution_path, mode);
  if (!catalogue.loaded) return finish(catalogue, std::move(d), {});
  // The file is read once: the bytes verified are the bytes the hints see,
  // whatever happens to the file meanwhile.
  input::InputFile file = input::InputFile::open(solution_path);
  std::string text;
  Solution solution;
  if (file.is_open() && !folder.empty() && !file.lies_inside(folder)) {
    solution = unread_solution(input::InputFailure::kOutsideFolder);
  } else if (!file.is_open()) {
    solution = unread_solution(file.failure());
  } else if (file.read_all(kMaxTextBytes, text)) {
    // Up to 64 MiB the verifier works on the text held here; above that, the next branch reads on
    // from the same open file.
    solution = solution_from_text(text, reading_for(threads));
  } else if (file.failure() == input::InputFailure::kTooLarge) {
    solution = read_solution(file, reading_for(threads));
  } else {
    solution = unread_solution(file.failure());
  }
  d.unread = failure_of(solution);
  if (file.is_open() && d.unread == input::InputFailure::kNone) d.file_bytes = file.size();
  d.report = verify_with(catalogue.catalogue, solution, options_for(mode), internals_for(threads));
  d = finish(catalogue, std::move(d), text);
  // An empty text counts as whole only for a file of 0 bytes; with a larger file_bytes it means
  // the file was too large to hold.
  if (keep_text && d.unread == input::InputFailure::kNone && (!text.empty() || d.file_bytes == 0)) {
    d.text_whole = true;
    d.file_bytes = text.size();
    // Moved only now, because finish() above still looked at text for the hints.
    d.text = std::move(text);
  }
  return d;
}

Document examine_text(const LoadedCatalogue& catalogue, std::string_view text, const std::string& name, Mode mode,
                      int threads) {
  Document d = start(catalogue, name, mode);
  if (!catalogue.loaded) return finish(catalogue, std::move(d), {});
  d.report = verify_with(catalogue.catalogue, solution_from_text(text, reading_for(threads)), options_for(mode),
                         internals_for(threads));
  return finish(catalogue, std::move(d), text);
}

Document document_of(const LoadedCatalogue& catalogue, const std::string& name, Report report, std::string_view text) {
  Document d = start(catalogue, name, report.mode);
  d.report = std::move(report);
  return finish(catalogue, std::move(d), text);
}

// Unreadable outranks invalid wherever it stands: 1, 0, 3 gives 3, while 0, 1, 0 gives 1. An empty
// list gives 0.
int combined_status(const std::vector<int>& statuses) {
  int status = kStatusValid;
  for (int s : statuses) {
    if (s == kStatusUnreadable) return kStatusUnreadable;
    if (s == kStatusInvalid) status = kStatusInvalid;
  }
  return status;
}

}  // namespace vestra::report
