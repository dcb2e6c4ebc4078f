#include "serve/queue/worker.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "serve/auth/tokens.hpp"
#include "serve/clock.hpp"
#include "serve/queue/supervisor.hpp"
#include "serve/queue/verdict_of.hpp"
#include "serve/store/open.hpp"
#include "serve/verifier.hpp"

namespace vestra::serve {

namespace {

#ifdef VESTRA_SERVE_FAULTS
// The build of the fault tests only: a file that holds these words ends,
// stops or slows its worker, as a fault of the verifier would.
void injected_fault(const std::string& text) {
  if (text.find("VESTRA-FAULT-CRASH") != std::string::npos) std::abort();
  if (text.find("VESTRA-FAULT-HANG") != std::string::npos)
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  if (text.find("VESTRA-FAULT-SLOW") != std::string::npos) std::this_thread::sleep_for(std::chrono::seconds(2));
}
#else
void injected_fault(const std::string&) {}
#endif

// Waits up to ms for the supervisor's signal or the store's notification;
// false once the supervisor's pipe is closed.
bool wait_for_work(Store& store, int ms) {
  const int note = ms > 0 ? store.notification_fd() : -1;
  pollfd p[2] = {{0, POLLIN, 0}, {note, POLLIN, 0}};
  if (::poll(p, note >= 0 ? 2 : 1, ms) <= 0) return true;
  if (note >= 0 && p[1].revents != 0) store.drain_notifications();
  if (p[0].revents == 0) return true;
  char buf[256];
  const ssize_t n = ::read(0, buf, sizeof buf);
  return n > 0 || (n < 0 && errno == EINTR);
}

// The pause after the k-th failure in a row to reach the store: 0.25 s,
// doubled each time, at most 8 s.
int backoff_ms(int k) { return std::min(8000, 250 << std::min(k, 5)); }

// Renews a claim's lease every third of the lease while the claim is held.
class Renewal {
 public:
  Renewal(Store& store, std::string owner, std::int64_t submission)
      : thread_([this, &store, owner = std::move(owner), submission] {
          const auto every = std::chrono::milliseconds(std::max<Millis>(50, store.lease().lease_ms / 3));
          std::unique_lock lock(mutex_);
          while (!done_) {
            if (cv_.wait_for(lock, every, [this] { return done_; })) break;
            lock.unlock();
            if (store.renew(owner, submission, now_ms()) == LeaseResult::kLost) lost_ = true;
            lock.lock();
          }
        }) {}
  ~Renewal() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  bool lost() const { return lost_; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::atomic<bool> lost_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Store> open_with_retry(const std::string& location, Millis retry_for_ms) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(retry_for_ms);
  std::string error;
  for (int k = 0;; ++k) {
    std::unique_ptr<Store> store = open_store(location, error);
    if (store) return store;
    std::string rest;
    const int pause = backoff_ms(k);
    if (backend_of(location, rest) != Backend::kPostgres ||
        std::chrono::steady_clock::now() + std::chrono::milliseconds(pause) > give_up) {
      std::cerr << "vestra-serve worker: " << error << "; giving up" << std::endl;
      return nullptr;
    }
    std::cerr << "vestra-serve worker: " << error << "; trying again in " << pause / 1000.0 << " s" << std::endl;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
  }
}

int run_worker(const WorkerOptions& options) {
  const std::string owner = worker_owner(::getpid());
  std::unique_ptr<Store> store = open_with_retry(options.db, options.retry_for_ms);
  if (!store) return 3;
  std::string error;
  store->set_lease(options.lease);
  const std::optional<Catalogue> catalogue = store->catalogue();
  std::unique_ptr<Verifier> verifier = catalogue ? Verifier::load(catalogue->path, error) : nullptr;
  if (!verifier) {
    std::cerr << "vestra-serve worker: " << (catalogue ? error : "the store has no catalogue") << "\n";
    return 3;
  }
  int failures = 0;  // in a row, reaching the store
  std::chrono::steady_clock::time_point unreachable_since{};
  for (;;) {
    // A closed pipe (the service stops) ends the worker before it takes more.
    if (!wait_for_work(*store, 0)) return 0;
    std::optional<Claim> claim = store->claim(owner, now_ms());
    if (!claim) {
      if (!store->available()) {
        const auto now = std::chrono::steady_clock::now();
        if (failures == 0) unreachable_since = now;
        const int pause = backoff_ms(failures++);
        if (now + std::chrono::milliseconds(pause) - unreachable_since > std::chrono::milliseconds(options.retry_for_ms)) {
          std::cerr << "vestra-serve worker " << ::getpid() << ": the store cannot be reached; giving up" << std::endl;
          return 3;
        }
        std::cerr << "vestra-serve worker " << ::getpid() << ": the store cannot be reached; trying again in "
                  << pause / 1000.0 << " s" << std::endl;
        if (!wait_for_work(*store, pause)) return 0;
        continue;
      }
    }
    if (failures > 0) std::cerr << "vestra-serve worker " << ::getpid() << ": the store is back" << std::endl;
    failures = 0;
    if (!claim) {
      if (!wait_for_work(*store, 500)) return 0;
      continue;
    }
    Renewal renewal(*store, owner, claim->submission);
    const std::optional<std::string> text = store->file(claim->submission);
    if (!text && !store->available()) {
      // Not the file's fault: the claim is left to expire, or to this worker
      // once the store is back.
      std::cerr << "vestra-serve worker " << ::getpid() << ": the store cannot be reached; trying again in 1 s"
                << std::endl;
      if (!wait_for_work(*store, 1000)) return 0;
      continue;
    }
    if (!text || auth::sha256_hex(*text) != claim->sha256) {
      store->release(owner, "the stored file cannot be read back as it was received", 1);
      continue;
    }
    injected_fault(*text);
    const auto t0 = std::chrono::steady_clock::now();
    Outcome o = verifier->verify(*text, "submission-" + std::to_string(claim->submission));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Verdict v;
    v.submission = claim->submission;
    v.created = now_ms();
    record_outcome(o, v);
    v.solution_sha256 = claim->sha256;
    v.catalogue_sha256 = catalogue->sha256;
    v.elapsed_seconds = elapsed;
    v.worker = owner;
    // A store that cannot take the verdict now (a full disk, a restart) is
    // tried again while the claim is held; one that another worker took
    // meanwhile keeps that worker's verdict.
    for (;;) {
      const LeaseResult r = store->commit_claimed(owner, v, o.json, o.html);
      if (r == LeaseResult::kDone) break;
      if (r == LeaseResult::kLost) {
        std::cerr << "vestra-serve worker " << ::getpid() << ": submission " << v.submission
                  << ": the claim's lease was lost (another worker took it); this result is discarded" << std::endl;
        break;
      }
      std::cerr << "vestra-serve worker " << ::getpid() << ": the store cannot take the verdict of submission "
                << v.submission << " now; trying again in 1 s" << std::endl;
      if (!wait_for_work(*store, 1000)) return 0;
    }
  }
}

}  // namespace vestra::serve
