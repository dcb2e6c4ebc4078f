#include "report/document.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "report/locate.hpp"
#include "report/message_text.hpp"

namespace vestra::report {

namespace {

// The most of a solution file the hints look at. A larger file (or one that
// is not a regular file: a pipe, a device) is verified all the same, as the
// verifier reads it, and gets no hint that needs its text.
constexpr std::uintmax_t kMaxHintBytes = std::uintmax_t{64} << 20;

// The whole file when it is a regular file of at most kMaxHintBytes; false
// otherwise, or when it cannot be read.
bool read_for_hints(const std::string& path, std::string& text) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxHintBytes) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  text.reserve(static_cast<std::size_t>(size));
  char buf[1 << 16];
  bool ok = true;
  for (;;) {
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    text.append(buf, n);
    if (text.size() > kMaxHintBytes) {
      ok = false;  // it grew while it was read
      break;
    }
    if (n < sizeof buf) {
      ok = std::ferror(f) == 0;
      break;
    }
  }
  std::fclose(f);
  if (!ok) text.clear();
  return ok;
}

// The first line of a file, without its line break.
std::string first_line(const std::string& path) {
  std::string line;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return line;
  for (int c = std::fgetc(f); c != EOF && c != '\n' && line.size() < 4096; c = std::fgetc(f)) {
    line += static_cast<char>(c);
  }
  std::fclose(f);
  return line;
}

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
  if (f->id == msg::Id::ErrorA01 || f->id == msg::Id::ErrorA00_catalogue || f->id == msg::Id::ErrorA00_malformed) {
    return kStatusUnreadable;
  }
  return kStatusInvalid;
}

// A catalogue beside the solution, when the one given cannot be opened.
std::string catalogue_beside(const LoadedCatalogue& catalogue, const std::string& solution_path) {
  if (catalogue.loaded || catalogue.error.id != msg::Id::ErrorA00_catalogue) return {};
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path beside = fs::path(solution_path).parent_path() / kDefaultCatalogue;
  if (!fs::is_regular_file(beside, ec)) return {};
  if (fs::exists(catalogue.path, ec) && fs::equivalent(beside, catalogue.path, ec)) return {};
  return beside.string();
}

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

VerifyOptions options_for(Mode mode, int threads) {
  VerifyOptions o;
  o.mode = mode;
  o.keep_passing = true;
  o.threads = threads;
  return o;
}

input::ReaderLimits reading_for(int threads) {
  input::ReaderLimits limits;
  limits.threads = threads;
  return limits;
}

}  // namespace

LoadedCatalogue load_catalogue(const std::string& path) {
  LoadedCatalogue c;
  c.path = path;
  c.loaded = Catalogue::load(path, c.catalogue, c.error);
  c.sample = c.loaded && looks_like_sample_catalogue(c.catalogue, first_line(path));
  return c;
}

Document examine(const LoadedCatalogue& catalogue, const std::string& solution_path, Mode mode, int threads) {
  Document d = start(catalogue, solution_path, mode);
  if (!catalogue.loaded) return finish(catalogue, std::move(d), {});
  // With threads, the text read for the hints is what is verified, read in
  // pieces at the same time. Otherwise, and for a file not read for the hints,
  // the file is verified as the verifier reads it (which also says what is
  // wrong with a file that cannot be opened, ErrorA01), then read for them.
  std::string text;
  const VerifyOptions options = options_for(mode, threads);
  const bool read_first = threads != 1 && read_for_hints(solution_path, text);
  d.report = read_first ? verify(catalogue.catalogue, Solution::from_text(text, reading_for(threads)), options)
                        : verify(catalogue.catalogue, Solution::load(solution_path), options);
  const bool have_text = read_first || (threads == 1 && read_for_hints(solution_path, text));
  return finish(catalogue, std::move(d), have_text ? std::string_view(text) : std::string_view());
}

Document examine_text(const LoadedCatalogue& catalogue, std::string_view text, const std::string& name, Mode mode,
                      int threads) {
  Document d = start(catalogue, name, mode);
  if (!catalogue.loaded) return finish(catalogue, std::move(d), {});
  d.report = verify(catalogue.catalogue, Solution::from_text(text, reading_for(threads)), options_for(mode, threads));
  return finish(catalogue, std::move(d), text);
}

int combined_status(const std::vector<int>& statuses) {
  int status = kStatusValid;
  for (int s : statuses) {
    if (s == kStatusUnreadable) return kStatusUnreadable;
    if (s == kStatusInvalid) status = kStatusInvalid;
  }
  return status;
}

}  // namespace vestra::report
