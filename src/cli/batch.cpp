#include "cli/batch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string_view>
#include <thread>
#include <utility>

#include "report/document.hpp"
#include "report/html_report.hpp"
#include "report/json_report.hpp"
#include "report/message_reference.hpp"
#include "report/oem.hpp"
#include "report/state_dump.hpp"
#include "report/text_report.hpp"
#include "report/trajectory_plot.hpp"
#include "trajectory/paths.hpp"

namespace vestra::cli {

namespace {

// What one solution prints.
struct Output {
  std::string text;
  std::string json;
  std::string html;                         // --html
  std::string svg;                          // --plot
  std::vector<report::DumpFile> dump;       // --dump
  std::vector<report::DumpFile> oem;        // --oem
  int status = report::kStatusValid;
  input::InputFailure unread = input::InputFailure::kNone;  // why the solution file was not read
};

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
bool write_pictures(const Options& options, const Output& o, mode_t mode, std::ostream& err) {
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
  if (!options.html_file.empty()) write(options.html_file, o.html);
  if (!options.plot_file.empty()) write(options.plot_file, o.svg);
  const auto write_folder = [&](const std::string& dir, const std::vector<report::DumpFile>& in) {
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const report::DumpFile& f : in) write((std::filesystem::path(dir) / f.name).string(), f.text);
    if (in.empty() && !std::filesystem::is_directory(dir, ec)) {
      err << "vestra-report: cannot write " << dir << "\n";
      ok = false;
    }
  };
  write_folder(options.dump_dir, o.dump);
  write_folder(options.oem_dir, o.oem);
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
report::OemOptions oem_options() {
  report::OemOptions o;
  if (const auto now = report::oem_creation_date(static_cast<std::int64_t>(std::time(nullptr)))) o.creation_date = *now;
  return o;
}

// The documents of a run, made on a pool of threads and handed out in order.
class Pool {
 public:
  Pool(const report::LoadedCatalogue& catalogue, const std::vector<SolutionArgument>& files, const Options& options)
      : catalogue_(catalogue), files_(files), options_(options), done_(files.size()) {}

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
    const report::Document d =
        report::examine(catalogue_, files_[k].path, options_.mode, per_solution_, files_[k].folder);
    Output out;
    out.status = d.status;
    out.unread = d.unread;
    if (options_.json) out.json = report::json_document(d);
    const bool text = !options_.quiet && !(options_.json && options_.json_file == "-");
    if (text) out.text = files_.size() == 1 ? report::text_report(d) : report::summary_line(d) + "\n";
    if (!options_.html_file.empty() || !options_.plot_file.empty() || !options_.dump_dir.empty() ||
        !options_.oem_dir.empty()) {
      const std::vector<trajectory::ArcPath> paths = trajectory::arc_paths(d.report.ships);
      report::PageOptions page;
      page.publish = options_.publish;
      report::PlotOptions plot;
      plot.publish = options_.publish;
      if (!options_.html_file.empty()) out.html = report::html_report(d, paths, page);
      if (!options_.plot_file.empty()) out.svg = report::trajectory_plot(d, paths, plot);
      if (!options_.dump_dir.empty()) out.dump = report::state_dump(paths);
      if (!options_.oem_dir.empty()) out.oem = report::oem_files(d.report.ships, paths, oem_options());
    }
    return out;
  }

  const report::LoadedCatalogue& catalogue_;
  const std::vector<SolutionArgument>& files_;
  const Options& options_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable ready_;  // an output is made
  std::condition_variable room_;   // an output is taken
  std::size_t taken_ = 0;          // outputs taken so far
  std::size_t window_ = 1;
  int per_solution_ = 1;  // threads of one verification
  std::vector<std::optional<Output>> done_;
  std::vector<std::thread> workers_;
};

int threads_for(const Options& options, std::size_t files) {
  int n = options.jobs;
  if (n <= 0) n = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), std::max<std::size_t>(files, 1)));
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

  const report::LoadedCatalogue catalogue = report::load_catalogue(options.catalogue);
  std::vector<int> statuses;
  bool written = true;
  {
    Pool pool(catalogue, files, options);
    pool.start(threads_for(options, files.size()));
    for (std::size_t k = 0; k < files.size(); ++k) {
      const Output o = pool.take(k);
      statuses.push_back(o.status);
      if (o.unread != input::InputFailure::kNone && o.unread != input::InputFailure::kCannotOpen) {
        err << "vestra-report: " << files[k].path << ": " << input::failure_text(o.unread) << ", not read\n";
      }
      if (!o.text.empty()) out << o.text << std::flush;
      if (options.json) {
        if (json_file) {
          json_file->write(o.json);
          json_file->write("\n");
        } else {
          out << o.json << '\n' << std::flush;
        }
      }
      if (!o.dump.empty() || !o.oem.empty()) {
        // The names of the CSV and OEM files are known only now.
        std::vector<std::pair<std::string, std::string>> dumps;
        for (const report::DumpFile& f : o.dump) {
          dumps.emplace_back("--dump", (std::filesystem::path(options.dump_dir) / f.name).string());
        }
        for (const report::DumpFile& f : o.oem) {
          dumps.emplace_back("--oem", (std::filesystem::path(options.oem_dir) / f.name).string());
        }
        Options others = options;
        others.dump_dir.clear();
        others.oem_dir.clear();
        if (const std::string conflict = output_conflict(others, files, dumps); !conflict.empty()) {
          err << "vestra-report: " << conflict << "\nTry 'vestra-report --help'.\n";
          return report::kStatusUsage;
        }
      }
      written = write_pictures(options, o, mode, err) && written;
    }
  }
  if (json_file && !json_file->commit()) {
    err << "vestra-report: cannot write " << options.json_file << "\n";
    return report::kStatusUnreadable;
  }
  if (!written) return report::kStatusUnreadable;
  return report::combined_status(statuses);
}

}  // namespace vestra::cli
