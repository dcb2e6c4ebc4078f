#include "serve/queue/worker.hpp"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "serve/auth/tokens.hpp"
#include "serve/clock.hpp"
#include "serve/store/sqlite_store.hpp"
#include "serve/verifier.hpp"

namespace vestra::serve {

namespace {

#ifdef VESTRA_SERVE_FAULTS
// The build of the fault tests only: a file that holds these words ends or
// stops its worker, as a fault of the verifier would.
void injected_fault(const std::string& text) {
  if (text.find("VESTRA-FAULT-CRASH") != std::string::npos) std::abort();
  if (text.find("VESTRA-FAULT-HANG") != std::string::npos)
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
#else
void injected_fault(const std::string&) {}
#endif

// Waits for the supervisor's signal; false once its pipe is closed.
bool wait_for_work(int ms) {
  pollfd p{0, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return true;
  char buf[256];
  const ssize_t n = ::read(0, buf, sizeof buf);
  return n > 0 || (n < 0 && errno == EINTR);
}

}  // namespace

int run_worker(const std::string& data_dir) {
  std::string error;
  std::unique_ptr<SqliteStore> store = SqliteStore::open(data_dir, error);
  if (!store) {
    std::cerr << "vestra-serve worker: " << error << "\n";
    return 3;
  }
  const std::optional<Catalogue> catalogue = store->catalogue();
  std::unique_ptr<Verifier> verifier = catalogue ? Verifier::load(catalogue->path, error) : nullptr;
  if (!verifier) {
    std::cerr << "vestra-serve worker: " << (catalogue ? error : "the store has no catalogue") << "\n";
    return 3;
  }
  const std::string owner = "pid:" + std::to_string(::getpid());
  const std::string version = Verifier::version();
  const std::string revision = Verifier::revision();
  const std::string kernel = Verifier::kernel();
  for (;;) {
    // A closed pipe (the service stops) ends the worker before it takes more.
    if (!wait_for_work(0)) return 0;
    std::optional<Claim> claim = store->claim(owner, now_ms());
    if (!claim) {
      if (!wait_for_work(500)) return 0;
      continue;
    }
    const std::optional<std::string> text = store->file(claim->submission);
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
    v.valid = o.valid;
    v.code = o.code;
    v.line = o.line;
    v.message = o.message;
    v.exit_status = o.exit_status;
    v.mass_kg = o.mass_kg;
    v.ships = o.ships;
    v.asteroids = o.asteroids;
    v.solution_sha256 = claim->sha256;
    v.catalogue_sha256 = catalogue->sha256;
    v.vestra_version = version;
    v.source_revision = revision;
    v.kernel = kernel;
    v.elapsed_seconds = elapsed;
    // A store that cannot take the verdict now (a full disk) is tried again;
    // the supervisor's time limit bounds the wait.
    while (!store->commit_verdict(v, o.json, o.html)) {
      if (!wait_for_work(1000)) return 0;
    }
  }
}

}  // namespace vestra::serve
