#include "cli/batch.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "cli/progress.hpp"
#include "emit/emitter.hpp"
#include "emit/provenance.hpp"
#include "report/document.hpp"
#include "report/one_ship.hpp"
#include "input/regular_file.hpp"
#include "report/message_reference.hpp"
#include "emit/state_dump.hpp"
#include "trajectory/paths.hpp"

namespace vestra::cli {

namespace {

// The most of the catalogue read again for its digest.
constexpr std::size_t kMaxCatalogueDigestBytes = std::size_t{256} << 20;

// One document's output: one piece per emitter of the run.
struct Made {
  std::vector<emit::Piece> pieces;
  int status = report::kStatusValid;
};

// What one solution file gives: its document, or one per ship asked for.
struct Output {
  std::vector<Made> documents;
  input::InputFailure unread = input::InputFailure::kNone;  // why the solution file was not read
  std::string problem;  // a ship asked for that the file does not have, or a file too large to split
  int problem_status = report::kStatusValid;
};

// The emitters of a run: the one on standard output, the JSON file, and the
// files of --html, --plot and --dump, each with where it writes.
struct Selected {
  std::unique_ptr<emit::Emitter> emitter;
  const emit::Format* format = nullptr;
  std::string path;  // a file or a folder; empty for standard output
};

std::vector<Selected> selected_emitters(const Options& options) {
  std::vector<Selected> out;
  const auto add = [&](std::string_view name, std::string path) {
    const emit::Format* f = emit::find_format(name);
    out.push_back({f->make(), f, std::move(path)});
  };
  std::string on_stdout = options.format;
  if (on_stdout.empty()) on_stdout = options.json && options.json_file == "-" ? "json" : "text";
  if (!(on_stdout == "text" && options.quiet)) add(on_stdout, {});
  if (options.json && options.json_file != "-") add("json", options.json_file);
  if (!options.html_file.empty()) add("html", options.html_file);
  if (!options.plot_file.empty()) add("svg", options.plot_file);
  if (!options.dump_dir.empty()) add("csv", options.dump_dir);
  if (!options.oem_dir.empty()) add("oem", options.oem_dir);
  return out;
}

// An output file written beside its place under a temporary name and renamed
// into place once it is whole: the file already there is never truncated, a
// run that fails leaves it as it was, and a reader never sees half a file. A
// link to a regular file is written through: the file it leads to is the one
// replaced. What is not a regular file (a FIFO, /dev/null, /dev/stdout) is
// written to as it is, since it cannot be replaced.
class OutputFile {
 public:
  explicit OutputFile(std::string path) : path_(std::move(path)) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { discard(); }

  const std::string& path() const { return path_; }

  // Creates the temporary file (mode: that of a new file, or of the file it
  // replaces); false when it cannot.
  bool open(mode_t mode) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path_, ec);
    const bool special = path_.rfind("/dev/", 0) == 0 || path_.rfind("/proc/", 0) == 0;
    if (!ec && fs::exists(status) && (special || !fs::is_regular_file(status))) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) return false;
      if ((file_ = ::fdopen(fd, "wb")) == nullptr) {
        ::close(fd);
        return false;
      }
      ok_ = true;
      return true;
    }
    fs::path place(path_);
    if (!ec && fs::is_regular_file(status)) {
      place = fs::canonical(path_, ec);
      if (ec) return false;
      mode = static_cast<mode_t>(status.permissions()) & 07777;
    }
    const fs::path dir = place.has_parent_path() ? place.parent_path() : fs::path(".");
    std::string name = (dir / ("." + place.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    temp_ = name;
    place_ = place.string();
    if (::fchmod(fd, mode) != 0 || (file_ = ::fdopen(fd, "wb")) == nullptr) {
      ::close(fd);
      discard();
      return false;
    }
    ok_ = true;
    return true;
  }

  void write(std::string_view text) {
    if (file_ && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) ok_ = false;
  }

  // Closes the temporary file and renames it into place; false when any of it failed.
  bool commit() {
    if (file_ == nullptr) return false;
    ok_ = std::fclose(std::exchange(file_, nullptr)) == 0 && ok_;
    if (ok_ && temp_.empty()) return true;  // written as it is
    if (ok_ && std::rename(temp_.c_str(), place_.c_str()) == 0) {
      temp_.clear();
      return true;
    }
    discard();
    return false;
  }

  // Removes the temporary file; the file in place stays as it was.
  void discard() {
    if (file_) std::fclose(std::exchange(file_, nullptr));
    if (!temp_.empty()) std::remove(temp_.c_str());
    temp_.clear();
    ok_ = false;
  }

 private:
  std::string path_;
  std::string place_;  // where the temporary file is renamed to
  std::string temp_;
  std::FILE* file_ = nullptr;
  bool ok_ = false;
};

// The mode of a new file: what the process's umask leaves of rw-rw-rw-. Read
// before any thread starts (umask can only be read by setting it).
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// The files of --html, --plot, --dump and --oem, each in a temporary file first; a
// message on err for each that cannot be written, and false then. Nothing is
// renamed into place unless every one was written whole.
bool write_pictures(const std::vector<Selected>& emitters, const Made& o, mode_t mode, std::ostream& err) {
  std::vector<std::unique_ptr<OutputFile>> files;
  bool ok = true;
  const auto write = [&](const std::string& path, const std::string& text) {
    auto f = std::make_unique<OutputFile>(path);
    if (f->open(mode)) {
      f->write(text);
      files.push_back(std::move(f));
      return;
    }
    err << "vestra-report: cannot write " << path << "\n";
    ok = false;
  };
  for (std::size_t k = 0; k < emitters.size(); ++k) {
    const Selected& e = emitters[k];
    if (e.format->target == emit::Target::kFile && e.format->name != "json") write(e.path, o.pieces[k].text);
    if (e.format->target != emit::Target::kFolder) continue;
    const std::vector<report::DumpFile>& dump = o.pieces[k].files;
    std::error_code ec;
    std::filesystem::create_directories(e.path, ec);
    for (const report::DumpFile& f : dump) write((std::filesystem::path(e.path) / f.name).string(), f.text);
    if (dump.empty() && !std::filesystem::is_directory(e.path, ec)) {
      err << "vestra-report: cannot write " << e.path << "\n";
      ok = false;
    }
  }
  if (!ok) return false;
  for (const auto& f : files) {
    if (f->commit()) continue;
    err << "vestra-report: cannot write " << f->path() << "\n";
    ok = false;
  }
  return ok;
}

// True when a and b name one file: the same file once links are followed
// (hard links too), or, for paths that do not exist yet, the same place.
bool same_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::equivalent(a, b, ec) && !ec) return true;
  ec.clear();
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
  if (ec) return false;
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return !ec && pa == pb;
}

// The outputs of the command line that would overwrite an input or each
// other: a usage error message, or empty.
std::string output_conflict(const Options& options, const std::vector<SolutionArgument>& solutions,
                            const std::vector<std::pair<std::string, std::string>>& extra_outputs = {}) {
  std::vector<std::pair<std::string, std::string>> outputs;  // option, path
  if (options.json && options.json_file != "-") outputs.emplace_back("--json", options.json_file);
  if (!options.html_file.empty()) outputs.emplace_back("--html", options.html_file);
  if (!options.plot_file.empty()) outputs.emplace_back("--plot", options.plot_file);
  if (!options.dump_dir.empty()) outputs.emplace_back("--dump", options.dump_dir);
  if (!options.oem_dir.empty()) outputs.emplace_back("--oem", options.oem_dir);
  outputs.insert(outputs.end(), extra_outputs.begin(), extra_outputs.end());
  std::vector<std::pair<std::string, std::string>> inputs;  // what, path
  inputs.emplace_back("the catalogue", options.catalogue);
  for (const SolutionArgument& s : solutions) inputs.emplace_back("the solution", s.path);
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const auto& [option, path] = outputs[k];
    for (const auto& [what, input] : inputs) {
      if (same_file(path, input)) return option + " " + path + " is " + what + " " + input + ": an output never replaces an input";
    }
    // Several outputs may go to one device (/dev/null): only a file is replaced.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) continue;
    for (std::size_t j = 0; j < k; ++j) {
      // The CSV and the OEM files may share a folder: their names differ, and
      // are compared once they are known.
      if ((option == "--oem" && outputs[j].first == "--dump") || (option == "--dump" && outputs[j].first == "--oem")) {
        continue;
      }
      if (same_file(path, outputs[j].second)) {
        return option + " " + path + " and " + outputs[j].first + " " + outputs[j].second + " are one file";
      }
    }
  }
  return {};
}

// The OEM files' CREATION_DATE: the clock's UTC time.

// The allocator of a run on several threads. Each worker makes and drops a
// verification, its findings and its document per solution: tens of MiB in
// blocks of a few MiB. With glibc's defaults every such block is a fresh
// mapping (mmap, then munmap and its page faults again for the next
// solution), and each worker's arena grows and shrinks its heap page by page
// (mprotect): calls that take the process's one address-space lock in the
// kernel, so that more workers made a run slower. Blocks up to 32 MiB (the
// most glibc takes) come from the arenas, a heap grows 8 MiB at a time, and
// freed memory stays in its arena for the next solution instead of going back
// to the kernel; the arenas are at most one per worker and the main thread.
// The settings raise the peak by at most what the workers hold at once.
void tune_allocator(int threads) {
#if defined(M_MMAP_THRESHOLD) && defined(__GLIBC__)
  if (threads <= 1) return;
  mallopt(M_ARENA_MAX, threads + 1);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 8 << 20);
#else
  (void)threads;
#endif
}

// The documents of a run, made on a pool of threads and handed out in order.
class Pool {
 public:
  Pool(const report::LoadedCatalogue& catalogue, const std::vector<SolutionArgument>& files, const Options& options,
       const std::vector<Selected>& emitters, const report::Provenance& provenance,
       std::chrono::steady_clock::time_point started)
      : catalogue_(catalogue),
        files_(files),
        options_(options),
        emitters_(emitters),
        provenance_(provenance),
        started_(started),
        done_(files.size()) {}

  // Starts the workers; each takes the next solution not yet taken, at most
  // a few ahead of the one printed last, so that the outputs waiting for their
  // turn stay few however long the run.
  void start(int threads) {
    window_ = 2 * static_cast<std::size_t>(threads);
    // One solution at a time may itself take the threads it was given (-j) or,
    // by default, one per processor; several at a time take one each.
    per_solution_ = threads == 1 ? (options_.jobs > 0 ? options_.jobs : 0) : 1;
    for (int k = 0; k < threads; ++k) workers_.emplace_back([this] { work(); });
  }

  // The output of solution k, once it is made; the outputs are taken in order.
  Output take(std::size_t k) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return done_[k].has_value(); });
    Output out = std::move(*done_[k]);
    done_[k].reset();
    taken_ = k + 1;
    lock.unlock();
    room_.notify_all();
    return out;
  }

  ~Pool() {
    for (std::thread& t : workers_) t.join();
  }

 private:
  void work() {
    for (;;) {
      const std::size_t k = next_.fetch_add(1);
      if (k >= files_.size()) return;
      {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return k < taken_ + window_; });
      }
      Output out = make(k);
      {
        std::lock_guard lock(mutex_);
        done_[k] = std::move(out);
      }
      ready_.notify_all();
    }
  }

  Output make(std::size_t k) const {
    Output out;
    if (!options_.ships.empty() && catalogue_.loaded) return make_ships(k);
    report::Document d =
        report::examine(catalogue_, files_[k].path, options_.mode, per_solution_, files_[k].folder, true);
    out.unread = d.unread;
    report::Provenance provenance = provenance_;
    provenance.solution = emit::digest_document(d);
    std::string().swap(d.text);  // the bytes are digested: they are not kept (nor their memory)
    out.documents.push_back(render(d, provenance));
    return out;
  }

  // The ships asked for, each verified alone from the one reading of the file.
  Output make_ships(std::size_t k) const {
    Output out;
    input::InputFile file = input::InputFile::open(files_[k].path);
    std::string text;
    if (file.is_open() && !files_[k].folder.empty() && !file.lies_inside(files_[k].folder)) {
      out.unread = input::InputFailure::kOutsideFolder;
    } else if (!file.is_open()) {
      out.unread = file.failure();
    } else if (!file.read_all(report::kMaxSolutionTextBytes, text)) {
      out.unread = file.failure();
      if (out.unread == input::InputFailure::kTooLarge) {
        out.problem = "too large to verify one ship alone";
        out.problem_status = report::kStatusUnreadable;
        return out;
      }
    }
    if (out.unread != input::InputFailure::kNone) {
      // The document that says why the file was not read, as without --ship.
      report::Document d = report::examine(catalogue_, files_[k].path, options_.mode, 1, files_[k].folder);
      report::Provenance provenance = provenance_;
      provenance.solution = emit::digest_document(d);
      out.documents.push_back(render(d, provenance));
      return out;
    }
    report::Provenance provenance = provenance_;
    provenance.solution = {files_[k].path, text.size(), emit::sha256_hex(text)};
    const std::vector<report::ShipLines> ships = report::ship_lines(text, per_solution_);
    for (const int ship : options_.ships) {
      if (static_cast<std::size_t>(ship) > ships.size()) {
        if (!out.problem.empty()) out.problem += "; ";
        out.problem += "no ship " + std::to_string(ship) + " (the reader finds " + std::to_string(ships.size()) +
                       (ships.size() == 1 ? " ship)" : " ships)");
        out.problem_status = report::kStatusUsage;
        continue;
      }
      const report::Document d = report::examine_ship(catalogue_, text, ships[static_cast<std::size_t>(ship) - 1],
                                                      ship, files_[k].path, options_.mode, per_solution_);
      out.documents.push_back(render(d, provenance));
    }
    return out;
  }

  Made render(const report::Document& d, report::Provenance provenance) const {
    Made made;
    made.status = d.status;
    std::vector<trajectory::ArcPath> paths;
    if (std::any_of(emitters_.begin(), emitters_.end(), [](const Selected& e) { return e.emitter->needs_paths(); })) {
      paths = trajectory::arc_paths(d.report.ships);
    }
    provenance.elapsed_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const std::size_t count = files_.size() * std::max<std::size_t>(1, options_.ships.size());
    emit::Item item{d, provenance, paths, count, options_.verbose, options_.publish};
    for (const Selected& e : emitters_) {
      std::string buffer = spare_text();
      item.buffer = &buffer;
      made.pieces.push_back(e.emitter->render(item));
      give_back(std::move(buffer));
    }
    return made;
  }

 public:
  // A text written out, kept for a later document's text: the documents of a
  // batch are alike, so a buffer once grown is written again in place rather
  // than allocated, touched and returned to the kernel anew.
  void give_back(std::string text) const {
    if (text.capacity() < kMinSpareBytes || text.capacity() > kMaxSpareBytes) return;
    std::lock_guard lock(spare_mutex_);
    if (spare_.size() < window_) spare_.push_back(std::move(text));
  }

 private:
  std::string spare_text() const {
    std::lock_guard lock(spare_mutex_);
    if (spare_.empty()) return {};
    std::string text = std::move(spare_.back());
    spare_.pop_back();
    return text;
  }

  static constexpr std::size_t kMinSpareBytes = std::size_t{64} << 10;
  static constexpr std::size_t kMaxSpareBytes = std::size_t{256} << 20;

  const report::LoadedCatalogue& catalogue_;
  const std::vector<SolutionArgument>& files_;
  const Options& options_;
  const std::vector<Selected>& emitters_;
  const report::Provenance& provenance_;  // the run's: the solution and elapsed_s are each document's
  std::chrono::steady_clock::time_point started_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable ready_;  // an output is made
  std::condition_variable room_;   // an output is taken
  std::size_t taken_ = 0;          // outputs taken so far
  std::size_t window_ = 1;
  int per_solution_ = 1;  // threads of one verification
  std::vector<std::optional<Output>> done_;
  std::vector<std::thread> workers_;
  mutable std::mutex spare_mutex_;
  mutable std::vector<std::string> spare_;  // texts written out, for the next documents
};

// The processors this process may run on (its affinity, as taskset sets it),
// or every processor when that cannot be read.
int usable_processors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// -j, or by default the fewest workers that take as few rounds as one worker
// per processor the process may run on: each solution's verification and
// document are work for one processor, and with the allocator set for threads
// (tune_allocator) a worker more on a processor of its own did not make the
// batch slower, while a worker beyond the processors only holds another
// solution in memory. 40 solutions on 15 processors take 3 rounds, so 14
// workers (14, 14, 12) rather than 15 (15, 15, 10). Never more workers than
// solutions.
int threads_for(const Options& options, std::size_t files) {
  const std::size_t solutions = std::max<std::size_t>(files, 1);
  if (options.jobs > 0)
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(options.jobs), solutions));
  const auto processors = static_cast<std::size_t>(usable_processors());
  const std::size_t rounds = (solutions + processors - 1) / processors;
  return static_cast<int>((solutions + rounds - 1) / rounds);
}

// The reference entries of a message code (a code such as ErrorA00 names
// several messages): case as written or not. A code that is no message is a
// usage error; the name is shown escaped, since it comes from the command line.
int explain(const std::string& code, std::ostream& out, std::ostream& err) {
  const auto lower = [](std::string_view s) {
    std::string t(s);
    for (char& c : t) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return t;
  };
  std::string entries;
  for (int k = 0; k < msg::kRows; ++k) {
    const msg::Row& row = msg::rows_begin()[k];
    if (lower(row.code) != lower(code)) continue;
    if (!entries.empty()) entries += "\n";
    entries += report::message_entry(row);
  }
  if (entries.empty()) {
    std::string shown;
    for (const char c : code.substr(0, 64)) {
      const auto u = static_cast<unsigned char>(c);
      shown += u >= 0x20 && u < 0x7f ? std::string(1, c) : std::string("?");
    }
    err << "vestra-report: --explain: no message has the code " << shown
        << " (--list-codes lists them all)\nTry 'vestra-report --help'.\n";
    return report::kStatusUsage;
  }
  out << entries;
  return report::kStatusValid;
}

}  // namespace

std::vector<SolutionArgument> solution_files(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {SolutionArgument{report::kDefaultSolution, {}}};
  std::vector<SolutionArgument> files;
  for (const std::string& a : arguments) {
    std::error_code ec;
    if (std::filesystem::is_directory(a, ec)) {
      files.push_back({(std::filesystem::path(a) / report::kDefaultSolution).string(), a});
    } else {
      files.push_back({a, {}});
    }
  }
  return files;
}

int run(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.list_codes) {
    out << report::message_reference_markdown();
    return report::kStatusValid;
  }
  if (!options.explain.empty()) return explain(options.explain, out, err);
  const std::vector<SolutionArgument> files = solution_files(options.solutions);
  if (const std::string conflict = output_conflict(options, files); !conflict.empty()) {
    err << "vestra-report: " << conflict << "\nTry 'vestra-report --help'.\n";
    return report::kStatusUsage;
  }
  const mode_t mode = new_file_mode();
  std::optional<OutputFile> json_file;
  if (options.json && options.json_file != "-") {
    json_file.emplace(options.json_file);
    if (!json_file->open(mode)) {
      err << "vestra-report: cannot write " << options.json_file << "\n";
      return report::kStatusUnreadable;
    }
  }

  std::vector<Selected> emitters = selected_emitters(options);
  const auto started_clock = std::chrono::system_clock::now();
  const auto started = std::chrono::steady_clock::now();
  // The catalogue's digest is made while the catalogue loads (after it, when
  // no thread can start).
  const auto digest = [&options] { return emit::digest_file(options.catalogue, kMaxCatalogueDigestBytes); };
  std::future<report::FileDigest> catalogue_digest;
  try {
    catalogue_digest = std::async(std::launch::async, digest);
  } catch (const std::system_error&) {
  }
  const report::LoadedCatalogue catalogue = report::load_catalogue(options.catalogue);
  report::Provenance provenance = emit::run_provenance(started_clock);
  provenance.catalogue = catalogue_digest.valid() ? catalogue_digest.get() : digest();

  // The emitters that stream into standard output or the JSON file.
  const auto stream = [&](const Selected& e, const std::string& text) {
    if (e.path.empty()) {
      out << text << std::flush;
    } else if (e.format->name == "json" && json_file) {
      json_file->write(text);
    }
  };
  const auto streams = [](const Selected& e) { return e.path.empty() || e.format->name == "json"; };
  for (Selected& e : emitters) {
    if (streams(e)) stream(e, e.emitter->begin());
  }
  std::vector<int> statuses;
  bool written = true;
  int problem_status = report::kStatusValid;  // of a ship asked for that a file does not have
  {
    Progress progress(err, files.size(), options.progress);
    Pool pool(catalogue, files, options, emitters, provenance, started);
    const int threads = threads_for(options, files.size());
    tune_allocator(threads);
    pool.start(threads);
    progress.update(0);
    for (std::size_t k = 0; k < files.size(); ++k) {
      Output o = pool.take(k);
      // A message, or a report on the same screen, starts where the line was.
      if (o.unread != input::InputFailure::kNone || !o.problem.empty() || options.out_terminal) progress.clear();
      if (o.unread != input::InputFailure::kNone && o.unread != input::InputFailure::kCannotOpen) {
        err << "vestra-report: " << files[k].path << ": " << input::failure_text(o.unread) << ", not read\n";
      }
      if (!o.problem.empty()) {
        err << "vestra-report: " << files[k].path << ": " << o.problem << "\n";
        problem_status = std::max(problem_status, o.problem_status);
      }
      for (Made& m : o.documents) {
        statuses.push_back(m.status);
        for (std::size_t e = 0; e < emitters.size(); ++e) {
          if (!streams(emitters[e])) continue;
          std::string text = emitters[e].emitter->next(std::move(m.pieces[e].text));
          if (!text.empty()) stream(emitters[e], text);
          pool.give_back(std::move(text));
        }
        // The names of the CSV and OEM files are known only now.
        std::vector<std::pair<std::string, std::string>> dumps;
        for (std::size_t e = 0; e < emitters.size(); ++e) {
          if (emitters[e].format->target != emit::Target::kFolder) continue;
          const char* option = emitters[e].format->name == "oem" ? "--oem" : "--dump";
          for (const report::DumpFile& f : m.pieces[e].files) {
            dumps.emplace_back(option, (std::filesystem::path(emitters[e].path) / f.name).string());
          }
        }
        if (!dumps.empty()) {
          Options others = options;
          others.dump_dir.clear();
          others.oem_dir.clear();
          if (const std::string conflict = output_conflict(others, files, dumps); !conflict.empty()) {
            progress.clear();
            err << "vestra-report: " << conflict << "\nTry 'vestra-report --help'.\n";
            return report::kStatusUsage;
          }
        }
        written = write_pictures(emitters, m, mode, err) && written;
      }
      progress.update(k + 1);
    }
    progress.clear();
  }
  for (Selected& e : emitters) {
    if (streams(e)) stream(e, e.emitter->end());
  }
  if (json_file && !json_file->commit()) {
    err << "vestra-report: cannot write " << options.json_file << "\n";
    return report::kStatusUnreadable;
  }
  if (!written) return report::kStatusUnreadable;
  const int status = report::combined_status(statuses);
  if (problem_status == report::kStatusUnreadable || status == report::kStatusUnreadable) return report::kStatusUnreadable;
  if (problem_status == report::kStatusUsage) return report::kStatusUsage;
  return status;
}

}  // namespace vestra::cli
