/*
 * Gives the test suites their fixtures: captured message lines, temporary folders, a reproducible
 * catalogue, solution text, and runs of the real programs. In-process code is watched through
 * legacy's sink and exit handler, which Capture installs, so a fatal end becomes an exception that
 * capture() turns into an Outcome. For the executables, SolutionDir writes a folder,
 * run_verifier_in starts the verifier there through run_program_in, and the result is compared
 * with core_run_in and, where the build defines them, with further programs. These runs share the
 * score file in the folder, so it is saved and restored around the literal-path run.
 */
#include "legacy/asteroid_table.hpp"
#include "support/support.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "astro/asteroid_table.hpp"
#include "astro/ephemeris.hpp"
#include "checks/fleet.hpp"
#include "core/verify.hpp"
#include "legacy/sink.hpp"
#include "report/message_text.hpp"
#ifdef VESTRA_REPORT_EXE_FOR_E2E
#include <nlohmann/json.hpp>
#endif

namespace vestra::testing {

namespace {
// Innermost live Capture, or null when there is none. Each Capture keeps the one before it in
// previous_, so the objects form a stack and must be destroyed in reverse order of creation. It is
// a plain global without locking, so messages have to come from one thread at a time.
Capture* g_capture = nullptr;

[[noreturn]] void throwing_exit(int status) { throw Exited{status}; }
}  // namespace

void capture_sink(std::string_view line) {
  if (g_capture) g_capture->lines_.emplace_back(line);
}

Capture::Capture() : previous_(g_capture) {
  g_capture = this;
  legacy::set_sink(&capture_sink);
  legacy::set_exit_handler(&throwing_exit);
}

// Lines go to the outer Capture again after a nested one ends. The hooks are reset only when the
// outermost one goes, because an outer Capture still needs them.
Capture::~Capture() {
  g_capture = previous_;
  if (!previous_) {
    legacy::set_sink(nullptr);
    legacy::set_exit_handler(nullptr);
  }
}

std::string Capture::text() const {
  std::string s;
  for (const auto& l : lines_) {
    s += l;
    s += '\n';
  }
  return s;
}

// The Capture lives outside the try block, so lines printed before a fatal end are still there
// when text() is read. Only Exited is caught; another exception passes through to the caller, with
// the hooks restored by the destructor on the way.
Outcome capture(const std::function<bool()>& f) {
  Outcome o;
  Capture c;
  try {
    o.result = f();
  } catch (const Exited& e) {
    o.exit_status = e.status;
  }
  o.out = c.text();
  return o;
}

TempDir::TempDir() {
  // mkdtemp overwrites the six X characters in place, so it needs this writable string, and path_
  // is set only after the call.
  std::string tmpl = (std::filesystem::temp_directory_path() / "vestra-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A file that cannot be opened reads as an empty string, not as an error, so callers that must
// tell missing from empty look at the file type first, as score_file_in does.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<CatalogueRecord> make_catalogue(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  auto uniform = [&rng](double lo, double hi) {
    // The shift keeps the top 53 bits, which a double holds exactly, and the factor 2^-53 maps
    // them to [0, 1). A draw of 2^63 becomes 2^52, then u = 0.5, and uniform(10.0, 20.0) gives 15.
    // Unlike std::uniform_real_distribution, whose algorithm is left to the library, this does not
    // vary with the standard library.
    double u = static_cast<double>(rng() >> 11) * 0x1.0p-53;
    return lo + (hi - lo) * u;
  };
  std::vector<CatalogueRecord> records(kAsteroidTableRows);
  for (int k = 0; k < kAsteroidTableRows; ++k) {
    // A braced list is evaluated from left to right, so the seven draws have a fixed order; adding
    // or moving one changes the records that a seed gives. Numbers start at 1, so record k has ID
    // k + 1.
    records[k] = {static_cast<double>(k + 1), uniform(10.0, 20.0), uniform(0.9, 3.5), uniform(0.0, 0.3),
                  uniform(0.0, 25.0),         uniform(0.0, 360.0), uniform(0.0, 360.0), uniform(0.0, 360.0)};
  }
  return records;
}

void write_catalogue(const std::filesystem::path& file, const std::vector<CatalogueRecord>& records) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + file.string());
  std::fputs("ID H a(AU) e i(deg) Omega(deg) omega(deg) M(deg)\n", f);
  for (const auto& r : records) {
    std::fprintf(f, "%d %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", static_cast<int>(r[0]), r[1], r[2], r[3],
                 r[4], r[5], r[6], r[7]);
  }
  std::fclose(f);
}

void load_catalogue_table(const std::vector<CatalogueRecord>& records) {
  t_eles_asteroids.assign(records.size(), AsteroidRow{});
  for (std::size_t k = 0; k < records.size(); ++k) {
    // The ID is not stored: column j takes record field j + 1, so a ends up in column 1 and M0 in
    // column 6, and the row index k stands for ID k + 1.
    for (int j = 0; j < 7; ++j) t_eles_asteroids[k][j] = records[k][j + 1];
  }
}

const std::vector<CatalogueRecord>& default_catalogue() {
  static const std::vector<CatalogueRecord> records = make_catalogue(1);
  return records;
}

StateStruct body_state(int body, double epoch, double mass) {
  int flag = 0;
  double rv[6];
  getrv_stats_asteroids(flag, rv, body, epoch);
  StateStruct s;
  s.epoch = epoch;
  for (int k = 0; k < 3; ++k) {
    s.r[k] = rv[k];
    s.v[k] = rv[3 + k];
  }
  s.mass = mass;
  return s;
}

StateStruct body_state(int body, double epoch, double mass, const std::array<double, 3>& dv) {
  StateStruct s = body_state(body, epoch, mass);
  for (int k = 0; k < 3; ++k) s.v[k] = s.v[k] + dv[k];
  return s;
}

std::string event_line(int ship, int event_id, const StateStruct& s) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%d %d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g", ship, event_id, s.epoch,
                s.r[0], s.r[1], s.r[2], s.v[0], s.v[1], s.v[2], s.mass);
  return buf;
}

std::string thrust_line(int ship, double epoch, const std::array<double, 3>& thrust) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%d -1 %.17g %.17g %.17g %.17g", ship, epoch, thrust[0], thrust[1], thrust[2]);
  return buf;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) s += '\n';
    s += lines[i];
  }
  return s;
}

// Starts program in a child process with its stdout on a pipe and its stderr in a scratch file.
// With two pipes, a parent reading one could wait while the child is blocked on the other; a file
// needs no reader. execv makes no PATH search, and it runs after chdir, so a relative program path
// would be looked up from dir.
RunResult run_program_in(const std::string& program, const std::filesystem::path& dir,
                         const std::vector<std::string>& args) {
  TempDir scratch;
  const std::string err_file = (scratch / "stderr").string();
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, STDERR_FILENO);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which exit would run and flush a second time.
    _exit(127);
  }
  // Without this close the parent would itself keep the pipe's write end open, and the read loop
  // below would never see end of file.
  close(fds[1]);
  RunResult r;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    r.out.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained: a child with more output than the pipe holds blocks
  // until it is read. Stderr is read after the wait, when the child has finished writing it.
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = read_file(err_file);
  return r;
}

namespace {

// What the folder's score file is before and after a run: missing, a file with
// its bytes, or something else (a folder that makes it unwritable).
struct ScoreFile {
  enum Kind { kMissing, kFile, kOther } kind = kMissing;
  std::string bytes;
  bool operator==(const ScoreFile&) const = default;
};

ScoreFile score_file_in(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / "ScoreData.txt";
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(file, ec);
  if (ec || status.type() == std::filesystem::file_type::not_found) return {};
  if (status.type() != std::filesystem::file_type::regular) return {ScoreFile::kOther, ""};
  return {ScoreFile::kFile, read_file(file)};
}

// Puts back only what a run can have changed in a regular file: saved bytes are rewritten, and a
// file that was missing before is removed again. For kOther nothing is touched.
void restore_score_file(const std::filesystem::path& dir, const ScoreFile& s) {
  const std::filesystem::path file = dir / "ScoreData.txt";
  if (s.kind == ScoreFile::kFile) write_file(file, s.bytes);
  if (s.kind == ScoreFile::kMissing && score_file_in(dir).kind == ScoreFile::kFile) std::filesystem::remove(file);
}

}  // namespace

#ifdef VESTRA_REPORT_EXE_FOR_E2E
namespace {

// A JSON real as a double ("nan", "inf" and "-inf" included).
double json_real(const nlohmann::json& x) {
  if (x.is_string()) {
    const std::string s = x.get<std::string>();
    return s == "nan" ? std::nan("") : (s == "inf" ? HUGE_VAL : -HUGE_VAL);
  }
  return x.get<double>();
}

// Every check of a document: a failed one leaves no room before its limit and
// a passed one none beyond it; a finding follows only from an earlier one.
void expect_margins_agree(const nlohmann::json& doc, const std::string& mode) {
  for (const char* list : {"findings", "checks"}) {
    const nlohmann::json& checks = doc[list];
    for (std::size_t k = 0; k < checks.size(); ++k) {
      const nlohmann::json& c = checks[k];
      if (c["margin"].is_null()) continue;
      // Zero is allowed on both sides. The two tests treat NaN differently: m >= 0.0 is false for
      // it, so a passed check with a NaN margin is reported, while a failed check with one is
      // accepted.
      const double m = json_real(c["margin"]);
      if (c["passed"].get<bool>()) {
        EXPECT_TRUE(m >= 0.0) << mode << " " << list << "[" << k << "]: a passed check beyond its limit: " << c.dump();
      } else {
        EXPECT_FALSE(m > 0.0) << mode << " " << list << "[" << k << "]: a failed check within its limit: " << c.dump();
      }
    }
  }
  const nlohmann::json& findings = doc["findings"];
  for (std::size_t k = 0; k < findings.size(); ++k) {
    const nlohmann::json& cause = findings[k]["caused_by"];
    if (!cause.is_null()) {
      EXPECT_LT(cause.get<std::size_t>(), k) << mode << " findings[" << k << "]";
    }
  }
}

}  // namespace
#endif

// The status and text come from the first thing that fails: the catalogue, then the first finding,
// and only then the summary. score stays empty unless the run is valid, and run_verifier_in relies
// on that to know whether there is a score to compare.
RunResult core_run_in(const std::filesystem::path& dir) {
  RunResult r;
  Catalogue catalogue;
  Finding error;
  if (!Catalogue::load((dir / "VESTRA_Asteroids_Data.txt").string(), catalogue, error)) {
    r.out = report::message_text(error) + "\n";
    r.status = error.status();
    return r;
  }
  const Report report = verify(catalogue, Solution::load((dir / "Result.txt").string()));
  if (const Finding* f = report.first()) {
    r.out = report::message_text(*f) + "\n";
    r.status = f->status();
    return r;
  }
  for (const std::string& line : report::summary_lines(report.score.ships, report.score.asteroids, report.score.mass_kg)) {
    r.out += line + "\n";
  }
  r.status = 0;
  r.score = checks::score_file_text(report.score.collections);
  return r;
}

#ifdef VESTRA_REPORT_EXE_FOR_E2E
namespace {

// sha256sum's digest of a regular file; empty for anything else.
std::string sha256sum_of(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  const RunResult r = run_program_in("/usr/bin/sha256sum", file.parent_path(), {file.filename().string()});
  if (r.status != 0 || r.out.size() < 64) return {};
  return r.out.substr(0, 64);
}

// The provenance names the bytes judged: each file's digest is sha256sum's. A
// digest may be missing only where the file is no regular file or the
// solution was not read (status 3: its catalogue or itself unreadable).
void expect_digests_agree(const std::filesystem::path& dir, const nlohmann::json& doc) {
  ASSERT_TRUE(doc.contains("provenance")) << "the document names no provenance";
  const nlohmann::json& p = doc["provenance"];
  const std::string catalogue = sha256sum_of(dir / "VESTRA_Asteroids_Data.txt");
  if (catalogue.empty()) {
    EXPECT_TRUE(p["catalogue"]["sha256"].is_null());
  } else {
    EXPECT_EQ(p["catalogue"]["sha256"], catalogue) << "the catalogue's digest is not sha256sum's";
  }
  const std::string solution = sha256sum_of(dir / "Result.txt");
  if (p["solution"]["sha256"].is_null()) {
    EXPECT_TRUE(solution.empty() || doc["exit_status"] == 3) << "a solution read has no digest";
  } else {
    EXPECT_EQ(p["solution"]["sha256"], solution) << "the solution's digest is not sha256sum's";
    std::error_code ec;
    EXPECT_EQ(p["solution"]["bytes"], std::filesystem::file_size(dir / "Result.txt", ec));
  }
}

}  // namespace
#endif

// Every run of the verifier is made three times: by vestra-verify, by the build
// with its literal paths, from the same score file, and by the verification
// core in-process; all must print the same lines, end with the same status and
// leave (or, for the core, describe) the same score file. vestra-report's
// documents in both modes give the same verdict, and every margin in them agrees
// with its check's outcome.
RunResult run_verifier_in(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  const ScoreFile before = score_file_in(dir);
  RunResult r = run_program_in(VESTRA_VERIFY_EXE, dir, args);
  if (args.empty()) {
    const RunResult core = core_run_in(dir);
    // The core writes no file, so it has no counterpart to a run that ends with this score
    // message; the comparisons are skipped for it.
    const std::string lost = std::string(msg::ErrorA00_score) + "\n";
    if (r.out != lost) {
      EXPECT_EQ(core.out, r.out) << "the verification core finds another first message";
      EXPECT_EQ(core.status, r.status) << "the verification core gives another status";
      if (!core.score.empty()) {
        EXPECT_EQ(core.score, read_file(dir / "ScoreData.txt")) << "the verification core counts another score";
      }
#ifdef VESTRA_REPORT_EXE_FOR_E2E
      // vestra-report --first --json gives the same verdict and score.
      const RunResult report = run_program_in(VESTRA_REPORT_EXE_FOR_E2E, dir, {"--first", "--json"});
      const nlohmann::json doc = nlohmann::json::parse(report.out, nullptr, false);
      EXPECT_FALSE(doc.is_discarded()) << "vestra-report writes no JSON document: " << report.out << report.err;
      if (!doc.is_discarded()) {
        std::string message = r.out;
        if (!message.empty() && message.back() == '\n') message.pop_back();
        EXPECT_EQ(doc["verdict"]["message"], message) << "vestra-report gives another verdict";
        EXPECT_EQ(doc["verdict"]["exit_status"], r.status) << "vestra-report gives another status";
        expect_margins_agree(doc, "--first");
        expect_digests_agree(dir, doc);
        if (!core.score.empty() && doc["score"].is_object()) {
          std::vector<StoreDmStruct> entries;
          for (const auto& c : doc["score"]["collections"]) entries.push_back({c["asteroid"], c["mass_kg"]});
          EXPECT_EQ(checks::score_file_text(entries), core.score) << "vestra-report counts another score";
        }
      }
      // Every violation it finds, with margins that agree with each verdict.
      const RunResult all = run_program_in(VESTRA_REPORT_EXE_FOR_E2E, dir, {"--all", "--json"});
      const nlohmann::json all_doc = nlohmann::json::parse(all.out, nullptr, false);
      EXPECT_FALSE(all_doc.is_discarded()) << "vestra-report --all writes no JSON document: " << all.out << all.err;
      if (!all_doc.is_discarded() && !doc.is_discarded()) {
        EXPECT_EQ(all_doc["valid"], doc["valid"]) << "vestra-report --all gives another verdict";
        expect_margins_agree(all_doc, "--all");
      }
#endif
    }
  }
#ifdef VESTRA_LITERAL_VERIFY_EXE
  // The order matters: save the file left by the runs above, put back the one from before, run,
  // compare, then restore the saved one so that the caller's score() does not read the literal
  // build's file.
  const ScoreFile after = score_file_in(dir);
  restore_score_file(dir, before);
  const RunResult literal = run_program_in(VESTRA_LITERAL_VERIFY_EXE, dir, args);
  EXPECT_EQ(literal.out, r.out) << "the verifier with its literal paths prints another run";
  EXPECT_EQ(literal.status, r.status) << "the verifier with its literal paths ends with another status";
  EXPECT_TRUE(score_file_in(dir) == after) << "the verifier with its literal paths leaves another score file";
  restore_score_file(dir, after);
#endif
  return r;
}

SolutionDir::SolutionDir(const std::string& solution) {
  // The catalogue text is formatted once per process and kept; each folder then gets a copy of the
  // same bytes. The TempDir base is constructed first, so path() already names an existing folder
  // here.
  static const std::string catalogue_text = [] {
    TempDir tmp;
    write_catalogue(tmp / "c.txt", default_catalogue());
    return read_file(tmp / "c.txt");
  }();
  write_file(path() / "VESTRA_Asteroids_Data.txt", catalogue_text);
  write_file(path() / "Result.txt", solution);
}

}  // namespace vestra::testing
