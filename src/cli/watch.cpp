#include "cli/watch.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/batch.hpp"
#include "report/document.hpp"

namespace vestra::cli {

namespace {

// How long the files must stay quiet after a change before they are read.
constexpr int kQuietMs = 150;

// Closes a descriptor when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The folder and the name of each file read: the folders are watched, and
// their events are kept for those names alone.
std::map<std::string, std::set<std::string>> watched_files(const Options& options) {
  std::vector<std::string> paths{options.catalogue};
  for (const SolutionArgument& s : solution_files(options.solutions)) paths.push_back(s.path);
  std::map<std::string, std::set<std::string>> out;
  for (const std::string& p : paths) {
    const std::filesystem::path path(p);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
    out[folder].insert(path.filename().string());
  }
  return out;
}

enum class Wake { kChange, kSignal, kFailure };

// Waits for a change to a watched name, then for the quiet after it.
Wake wait_for_change(int inotify, int signals, const std::map<int, std::set<std::string>>& names) {
  alignas(inotify_event) char buffer[16384];
  bool changed = false;
  for (;;) {
    pollfd fds[2] = {{signals, POLLIN, 0}, {inotify, POLLIN, 0}};
    const int n = ::poll(fds, 2, changed ? kQuietMs : -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Wake::kFailure;
    }
    if (fds[0].revents != 0) return Wake::kSignal;
    if (n == 0) return Wake::kChange;  // quiet since the last change
    if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return Wake::kFailure;
    const ssize_t got = ::read(inotify, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return Wake::kFailure;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {
        changed = true;  // events were lost: read the files again
        continue;
      }
      const auto w = names.find(e->wd);
      if (w == names.end() || e->len == 0) continue;
      if (w->second.count(e->name) > 0) changed = true;
    }
  }
}

}  // namespace

int watch(const Options& options, std::ostream& out, std::ostream& err) {
  // SIGINT and SIGTERM are read from a descriptor: blocked before any thread
  // starts, so that every thread of a verification leaves them to it.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  if (::pthread_sigmask(SIG_BLOCK, &ending, nullptr) != 0) {
    err << "vestra-report: --watch: cannot take the signals\n";
    return report::kStatusUnreadable;
  }
  const Descriptor signals(::signalfd(-1, &ending, SFD_CLOEXEC));
  const Descriptor inotify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (signals.get() < 0 || inotify.get() < 0) {
    err << "vestra-report: --watch: cannot watch files on this system\n";
    return report::kStatusUnreadable;
  }
  // Written in place, replaced by a rename, made, removed, or its mode changed.
  constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE |
                                    IN_ATTRIB;
  std::map<int, std::set<std::string>> names;
  for (const auto& [folder, files] : watched_files(options)) {
    const int wd = ::inotify_add_watch(inotify.get(), folder.c_str(), kEvents | IN_ONLYDIR);
    if (wd < 0) {
      err << "vestra-report: --watch: cannot watch the folder " << folder << "\n";
      return report::kStatusUnreadable;
    }
    names[wd].insert(files.begin(), files.end());
  }

  for (bool first = true;; first = false) {
    if (options.out_terminal) out << "\x1b[H\x1b[2J" << std::flush;
    const int status = run(options, out, err);
    out << std::flush;
    // A command line that is wrong stays wrong.
    if (first && status == report::kStatusUsage) return status;
    err << "vestra-report: watching for changes (Ctrl-C ends)\n" << std::flush;
    switch (wait_for_change(inotify.get(), signals.get(), names)) {
      case Wake::kChange: break;
      case Wake::kSignal: return report::kStatusValid;
      case Wake::kFailure: err << "vestra-report: --watch: the watch failed\n"; return report::kStatusUnreadable;
    }
  }
}

}  // namespace vestra::cli
