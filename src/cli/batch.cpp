#include "cli/batch.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "report/document.hpp"
#include "report/html_report.hpp"
#include "report/json_report.hpp"
#include "report/message_reference.hpp"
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
  int status = report::kStatusValid;
};

// Writes text to path; false when it cannot.
bool write_whole(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f << text;
  f.close();
  return static_cast<bool>(f);
}

// The files of --html, --plot and --dump; a message on err for each that
// cannot be written, and false then.
bool write_pictures(const Options& options, const Output& o, std::ostream& err) {
  bool ok = true;
  const auto write = [&](const std::string& path, const std::string& text) {
    if (write_whole(path, text)) return;
    err << "vestra-report: cannot write " << path << "\n";
    ok = false;
  };
  if (!options.html_file.empty()) write(options.html_file, o.html);
  if (!options.plot_file.empty()) write(options.plot_file, o.svg);
  if (!options.dump_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.dump_dir, ec);
    for (const report::DumpFile& f : o.dump) write((std::filesystem::path(options.dump_dir) / f.name).string(), f.text);
    if (o.dump.empty() && !std::filesystem::is_directory(options.dump_dir, ec)) {
      err << "vestra-report: cannot write " << options.dump_dir << "\n";
      ok = false;
    }
  }
  return ok;
}

// The documents of a run, made on a pool of threads and handed out in order.
class Pool {
 public:
  Pool(const report::LoadedCatalogue& catalogue, const std::vector<std::string>& files, const Options& options)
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
    const report::Document d = report::examine(catalogue_, files_[k], options_.mode, per_solution_);
    Output out;
    out.status = d.status;
    if (options_.json) out.json = report::json_document(d);
    const bool text = !options_.quiet && !(options_.json && options_.json_file == "-");
    if (text) out.text = files_.size() == 1 ? report::text_report(d) : report::summary_line(d) + "\n";
    if (!options_.html_file.empty() || !options_.plot_file.empty() || !options_.dump_dir.empty()) {
      const std::vector<trajectory::ArcPath> paths = trajectory::arc_paths(d.report.ships);
      report::PageOptions page;
      page.publish = options_.publish;
      report::PlotOptions plot;
      plot.publish = options_.publish;
      if (!options_.html_file.empty()) out.html = report::html_report(d, paths, page);
      if (!options_.plot_file.empty()) out.svg = report::trajectory_plot(d, paths, plot);
      if (!options_.dump_dir.empty()) out.dump = report::state_dump(paths);
    }
    return out;
  }

  const report::LoadedCatalogue& catalogue_;
  const std::vector<std::string>& files_;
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

std::vector<std::string> solution_files(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {report::kDefaultSolution};
  std::vector<std::string> files;
  for (const std::string& a : arguments) {
    std::error_code ec;
    if (std::filesystem::is_directory(a, ec)) {
      files.push_back((std::filesystem::path(a) / report::kDefaultSolution).string());
    } else {
      files.push_back(a);
    }
  }
  return files;
}

int run(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.list_codes) {
    out << report::message_reference_markdown();
    return report::kStatusValid;
  }
  std::ofstream json_file;
  std::ostream* json = &out;
  if (options.json && options.json_file != "-") {
    json_file.open(options.json_file, std::ios::binary | std::ios::trunc);
    if (!json_file) {
      err << "vestra-report: cannot write " << options.json_file << "\n";
      return report::kStatusUnreadable;
    }
    json = &json_file;
  }

  const std::vector<std::string> files = solution_files(options.solutions);
  const report::LoadedCatalogue catalogue = report::load_catalogue(options.catalogue);
  std::vector<int> statuses;
  bool written = true;
  {
    Pool pool(catalogue, files, options);
    pool.start(threads_for(options, files.size()));
    for (std::size_t k = 0; k < files.size(); ++k) {
      const Output o = pool.take(k);
      statuses.push_back(o.status);
      if (!o.text.empty()) out << o.text << std::flush;
      if (options.json) *json << o.json << '\n' << std::flush;
      written = write_pictures(options, o, err) && written;
    }
  }
  if (json_file.is_open()) {
    json_file.close();
    if (!json_file) {
      err << "vestra-report: cannot write " << options.json_file << "\n";
      return report::kStatusUnreadable;
    }
  }
  if (!written) return report::kStatusUnreadable;
  return report::combined_status(statuses);
}

}  // namespace vestra::cli
