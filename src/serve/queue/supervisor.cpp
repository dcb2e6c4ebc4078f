/*
 * Keeps a pool of child processes running and gives back to the store what an ended one held.
 * start() spawns the pool, then runs supervise() on its own thread, which kills overdue workers
 * and has reap() collect the ended ones and fill the gaps. stop() ends that thread first and then
 * collects the pool itself. The thread shares workers_ with the callers of notify() and stop(), so
 * it is used under mutex_.
 */
#include "serve/queue/supervisor.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <vector>

#include "serve/clock.hpp"

namespace vestra::serve {

namespace {

std::string owner_of(pid_t pid) { return worker_owner(pid); }

// An exit code exists just for a normal end, so a signal is tested first. Signal 9 gives "killed
// by signal 9 (SIGKILL)"; a signal without a known name shows its number alone.
std::string how_it_ended(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = sigabbrev_np(sig);
    return "killed by signal " + std::to_string(sig) + (name ? std::string(" (SIG") + name + ")" : std::string());
  }
  return "exited with status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

// Worker and supervisor each build this string from the same pid, and it must come out identical
// for a release to find the claim. supervise() also parses it, so the "pid:" prefix and the "@"
// must stay.
std::string worker_owner(pid_t pid) {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return "pid:" + std::to_string(pid) + "@" + host;
}

Supervisor::Supervisor(SupervisorOptions options, Store& store) : options_(std::move(options)), store_(store) {}

Supervisor::~Supervisor() { stop(0); }

// The caller holds mutex_. The pipe's read end becomes the child's standard input; the write end
// stays here. O_CLOEXEC keeps later workers from inheriting that write end: with a copy open
// elsewhere, closing it here would not give the worker its end of file.
bool Supervisor::spawn() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  // Everything the child needs is made before the fork: between fork and exec
  // it calls only what is safe there.
  const std::string exe = options_.executable;
  std::vector<std::string> args = {exe, "worker", "--child", "--lease", std::to_string(options_.lease_ms / 1000.0),
                                   "--attempts", std::to_string(options_.max_attempts)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The location goes in the environment, not the command line, which every
  // user of the host can read (a URL may carry a password).
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "VESTRA_SERVE_DB=", 16) != 0) env_strings.emplace_back(*e);
  env_strings.push_back("VESTRA_SERVE_DB=" + options_.db);
  std::vector<char*> envp;
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (pid == 0) {
    ::dup2(fds[0], 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl ran, no signal would follow; a changed parent pid shows
    // that.
    if (::getppid() != parent) ::_exit(1);
    // The signal mask survives exec, so signals blocked in this thread would stay blocked in the
    // worker.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[0]);
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  workers_[pid] = Worker{fds[1], {}, std::chrono::steady_clock::now()};
  ++started_;
  return true;
}

bool Supervisor::start() {
  {
    std::lock_guard lock(mutex_);
    // A failed spawn leaves the workers already started in workers_, for stop() to collect.
    for (int k = 0; k < options_.workers; ++k)
      if (!spawn()) return false;
  }
  thread_ = std::thread([this] { supervise(); });
  return true;
}

void Supervisor::notify() {
  std::lock_guard lock(mutex_);
  for (auto& [pid, w] : workers_) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(w.pipe, &b, 1);  // a full pipe has a signal waiting already
  }
}

void Supervisor::reap(bool respawn) {
  std::lock_guard lock(mutex_);
  for (auto it = workers_.begin(); it != workers_.end();) {
    int status = 0;
    const pid_t r = ::waitpid(it->first, &status, WNOHANG);
    if (r != it->first) {
      ++it;
      continue;
    }
    const std::string reason = !it->second.reason.empty()
                                   ? it->second.reason
                                   : "the worker verifying it ended: " + how_it_ended(status);
    // Released before any new worker is spawned: the system may give the freed pid to the next
    // one, whose claims would carry the same owner. While stopping, the huge attempt limit sends
    // the submission back to the queue instead of ending it as error.
    const std::vector<Released> released =
        store_.release(owner_of(it->first), reason, stopping_ ? 1 << 30 : options_.max_attempts);
    std::cerr << "vestra-serve: worker " << it->first << " ended (" << how_it_ended(status) << ")";
    for (const Released& r : released)
      std::cerr << "; submission " << r.submission << (r.ended ? " ends as error" : " is queued again");
    std::cerr << std::endl;
    const auto now = std::chrono::steady_clock::now();
    // This holds back the refill of the whole pool; a worker that held a submission does not set
    // the wait.
    if (released.empty() && now - it->second.started < std::chrono::seconds(1))
      next_spawn_ = now + std::chrono::seconds(1);
    ::close(it->second.pipe);
    it = workers_.erase(it);
  }
  if (respawn && !stopping_ && std::chrono::steady_clock::now() >= next_spawn_) {
    // Counted from the pool's size, so a spawn that failed in one pass is made up for in a later
    // one.
    const int missing = options_.workers - static_cast<int>(workers_.size());
    for (int k = 0; k < missing; ++k) spawn();
  }
}

void Supervisor::supervise() {
  while (!stopping_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (stopping_) break;
    // Verifications past their time: the worker is killed, and reaped below.
    for (const auto& [owner, submission] : store_.claims_before(now_ms() - options_.time_limit_ms)) {
      // Skips the four characters of "pid:"; atoll stops at the "@", so pid:4711@host gives 4711.
      const pid_t pid = static_cast<pid_t>(std::atoll(owner.c_str() + 4));
      std::lock_guard lock(mutex_);
      auto it = workers_.find(pid);
      // Only this supervisor's own workers (other hosts' share the database).
      if (it == workers_.end() || owner != owner_of(pid) || !it->second.reason.empty()) continue;
      // reap() reports this reason in place of the signal, and its presence marks the worker as
      // killed already. A limit of 300000 ms reads "300.00 s", the first six characters of
      // 300.000000.
      it->second.reason = "the verification took longer than the limit of " +
                          std::to_string(options_.time_limit_ms / 1000.0).substr(0, 6) + " s";
      ::kill(pid, SIGKILL);
    }
    reap(true);
  }
}

// The first call does the work; a later one, such as the destructor's, returns at once. The thread
// is joined before mutex_ is taken, since reap() needs that lock, and from then on it can spawn
// nothing.
void Supervisor::stop(Millis grace_ms) {
  if (stopping_.exchange(true)) return;
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard lock(mutex_);
    for (auto& [pid, w] : workers_) {
      ::close(w.pipe);
      w.pipe = -1;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      for (auto it = workers_.begin(); it != workers_.end();) {
        int status = 0;
        if (::waitpid(it->first, &status, WNOHANG) == it->first) {
          // Handed back unfinished, if it held anything.
          store_.release(owner_of(it->first), "handed back when the service stopped", 1 << 30);
          it = workers_.erase(it);
        } else {
          ++it;
        }
      }
      if (workers_.empty()) return;
      // Past the deadline the rest are killed, but the loop goes on until waitpid has collected
      // them and their claims are released. With a grace of 0 the kill comes in the first pass.
      if (std::chrono::steady_clock::now() >= deadline) {
        for (auto& [pid, w] : workers_) ::kill(pid, SIGKILL);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace vestra::serve
