// vestra-serve: a submission service for a competition (see --help and
// docs/serve.md).

#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "serve/auth/tokens.hpp"
#include "serve/clock.hpp"
#include "serve/http/api.hpp"
#include "serve/queue/supervisor.hpp"
#include "serve/queue/worker.hpp"
#include "serve/rejudge/rejudge.hpp"
#include "serve/store/open.hpp"
#include "serve/verifier.hpp"

namespace {

using namespace vestra::serve;

// Exit statuses. A refused command line or option gives 2, a store that cannot be opened or made
// gives 3 (as does a catalogue that init cannot load or record), and other failures, such as a
// team name already taken or an address that cannot be bound, give 1.
constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;
constexpr int kStatusStore = 3;

// Prints the reason itself, so a caller only has to turn null into kStatusStore. The qualified
// call below picks the two-argument function of the library, which fills error instead of
// printing.
std::unique_ptr<Store> open_store(const std::string& location) {
  std::string error;
  std::unique_ptr<Store> store = vestra::serve::open_store(location, error);
  if (!store) std::cerr << "vestra-serve: " << error << "\n";
  return store;
}

// Where the store is: --data DIR (the embedded store) or --db LOCATION.
struct Location {
  // At most one of the two is set, since add_location makes the options exclude each other. Both
  // may be empty: main and worker() test resolved() for that before they open anything.
  std::string data;
  std::string db;
  // For example, --data /srv/cup resolves to "sqlite:/srv/cup", while --db is passed on unchanged.
  std::string resolved() const { return !data.empty() ? "sqlite:" + data : db; }
  // How messages name it: the folder, or the database without its URL (which
  // may carry a password).
  std::string shown() const {
    std::string rest;
    return backend_of(resolved(), rest) == Backend::kSqlite ? rest : std::string("the database");
  }
};

// The options write into l while app.parse runs, so l has to outlive the parse. Subcommands may
// share one Location because a command line runs only one of them.
void add_location(CLI::App* cmd, Location& l) {
  auto* data = cmd->add_option("--data", l.data, "the data folder (the embedded store; the same as --db sqlite:DIR)");
  auto* db = cmd->add_option("--db", l.db, "the store: sqlite:DIR or a postgresql:// URL");
  data->excludes(db);
  db->excludes(data);
}

// "COUNT/HOURS" or "none".
bool parse_quota(const std::string& text, Quota& q) {
  // Leaves count and window_ms as they were; unlimited alone carries the meaning.
  if (text == "none") {
    q.unlimited = true;
    return true;
  }
  int count = 0;
  double hours = 0;
  char tail = 0;
  // The trailing %c catches leftovers: "10/12" converts two fields and passes, "10/12h" converts
  // three and "10" only one, so both are refused. Writing !(hours > 0) instead of hours <= 0 also
  // refuses a NaN, which %lf can read.
  if (std::sscanf(text.c_str(), "%d/%lf%c", &count, &hours, &tail) != 2 || count < 1 || !(hours > 0)) return false;
  q.unlimited = false;
  q.count = count;
  // With "10/12" the window is 12 * 3600 * 1000 = 43,200,000 ms. The cast drops fractions, so
  // 0.0000001 hours (0.36 ms) becomes 0, which the return below refuses.
  q.window_ms = static_cast<Millis>(hours * 3600.0 * 1000.0);
  return q.window_ms > 0;
}

bool parse_listen(const std::string& text, std::string& host, int& port) {
  // Splits at the last colon, so a host that holds colons itself stays whole: "::1:8080" gives
  // host "::1" and port 8080. A colon in first place would leave an empty host and is refused.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  char* end = nullptr;
  const long p = std::strtol(text.c_str() + colon + 1, &end, 10);
  // strtol stops at the first character that is no digit, so "8080x" leaves end on the x and
  // fails. The range is checked while p is still a long, before it is narrowed to int.
  if (*end != '\0' || p < 0 || p > 65535) return false;
  port = static_cast<int>(p);
  return true;
}

// Loads the catalogue and draws the token before it creates the store, so a bad catalogue or a
// failing random source leaves no store behind. The token is printed only once the catalogue is
// recorded too.
int init(const Location& where, const std::string& catalogue, const std::string& name) {
  std::string error;
  // Loaded only to prove that the catalogue can be read; v is not used afterwards.
  std::unique_ptr<Verifier> v = Verifier::load(catalogue, error);
  if (!v) {
    std::cerr << "vestra-serve: " << error << "\n";
    return kStatusStore;
  }
  const std::optional<std::string> token = vestra::serve::auth::new_token();
  if (!token) {
    std::cerr << "vestra-serve: the random source failed\n";
    return kStatusFailed;
  }
  // The store is handed only the token's hash, so the text printed at the end cannot be had again
  // from what is passed here.
  std::unique_ptr<Store> store =
      create_store(where.resolved(), name, vestra::serve::auth::sha256_hex(*token), error);
  if (!store) {
    std::cerr << "vestra-serve: " << error << "\n";
    return kStatusStore;
  }
  const std::optional<Catalogue> c = store->record_catalogue(catalogue, error);
  if (!c) {
    std::cerr << "vestra-serve: " << error << "\n";
    return kStatusStore;
  }
  std::cout << "vestra-serve: made the store of \"" << name << "\" in " << where.shown() << " (catalogue sha256 " << c->sha256
            << ")\nadmin token (shown once, keep it): " << *token << "\n";
  return 0;
}

int team_add(const std::string& location, const std::string& name) {
  std::unique_ptr<Store> store = open_store(location);
  if (!store) return kStatusStore;
  if (name.empty() || name.size() > 100) {
    std::cerr << "vestra-serve: a team's name has 1 to 100 characters\n";
    return kStatusUsage;
  }
  const std::optional<std::string> token = vestra::serve::auth::new_token();
  if (!token) return kStatusFailed;
  // Only the hash goes to the store, as in init. A false result is reported as a name already in
  // use.
  if (!store->add_team(name, vestra::serve::auth::sha256_hex(*token))) {
    std::cerr << "vestra-serve: a team named \"" << name << "\" exists already\n";
    return kStatusFailed;
  }
  // The token stands alone on standard output and errors go to standard error, so a script can
  // capture it directly.
  std::cout << *token << "\n";
  return 0;
}

int team_list(const std::string& location) {
  std::unique_ptr<Store> store = open_store(location);
  if (!store) return kStatusStore;
  for (const Team& t : store->teams())
    std::cout << t.name << "\t" << (t.disabled ? "disabled" : "enabled") << "\t" << iso8601(t.created) << "\n";
  return 0;
}

int team_disable(const std::string& location, const std::string& name) {
  std::unique_ptr<Store> store = open_store(location);
  if (!store) return kStatusStore;
  if (!store->disable_team(name)) {
    std::cerr << "vestra-serve: no team named \"" << name << "\"\n";
    return kStatusFailed;
  }
  std::cout << "vestra-serve: team \"" << name << "\" is disabled\n";
  return 0;
}

// These initial values hold for every option left out. The help texts in main repeat most of them
// by hand, so change both together. quota and freeze stay as text until run() parses them.
struct RunOptions {
  Location where;
  std::string listen = "127.0.0.1:8080";
  int workers = 2;
  std::string quota = "10/12";
  std::string quota_counts = "all";
  std::string freeze;
  std::size_t max_body = 64u << 20;
  int request_timeout = 30;
  double time_limit = 300;
  int attempts = 3;
  int http_threads = 16;
  double stop_grace = 10;
  double lease = 30;
};

// SIGINT and SIGTERM are taken by one thread; every other thread blocks them.
sigset_t block_stop_signals() {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Threads started later inherit this mask, so the call must come before any thread that should
  // leave the signals to sigwait. Ignoring SIGPIPE makes a write to a closed connection return an
  // error instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  return stop_signals;
}

// Resolves Linux's link to the running program, whose path the supervisor is given. The error_code
// overload does not throw; on failure the result is an empty string.
std::string this_executable() {
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

// Options are checked first, so a bad one is refused before the store is opened. Then come the
// store, the signal mask, the workers and the port; shutdown ends the HTTP side before the
// workers.
int run(const RunOptions& o) {
  HttpOptions http;
  http.max_body = o.max_body;
  http.request_timeout_s = o.request_timeout;
  http.threads = o.http_threads;
  if (!parse_quota(o.quota, http.quota)) {
    std::cerr << "vestra-serve: --quota is COUNT/HOURS or none\n";
    return kStatusUsage;
  }
  http.quota.valid_only = o.quota_counts == "valid";
  if (!o.freeze.empty()) {
    // An empty option leaves freeze without a value, meaning no freeze; text that does not parse
    // is an error and is not treated as absent.
    http.freeze = parse_iso8601(o.freeze);
    if (!http.freeze) {
      std::cerr << "vestra-serve: --freeze is a UTC time, YYYY-MM-DDTHH:MM[:SS]Z\n";
      return kStatusUsage;
    }
  }
  std::string host;
  int port = 0;
  if (!parse_listen(o.listen, host, port)) {
    std::cerr << "vestra-serve: --listen is HOST:PORT\n";
    return kStatusUsage;
  }
  std::unique_ptr<Store> store = open_store(o.where.resolved());
  if (!store) return kStatusStore;
  const Millis lease_ms = static_cast<Millis>(o.lease * 1000.0);
  // The same lease and attempts go to the store here and to the supervisor through
  // SupervisorOptions below; keep the two in step.
  store->set_lease({lease_ms, o.attempts});
  const int requeued = store->recover();
  // Must precede supervisor.start() and the server's threads, which would otherwise not inherit
  // the blocked signals.
  const sigset_t stop_signals = block_stop_signals();

  // The values are matched by position, and several are plain numbers that would convert into each
  // other silently, so keep the order of the struct.
  SupervisorOptions so{this_executable(), o.where.resolved(), o.workers, lease_ms, o.attempts,
                       static_cast<Millis>(o.time_limit * 1000.0)};
  Supervisor supervisor(so, *store);
  if (!supervisor.start()) {
    std::cerr << "vestra-serve: cannot start the workers\n";
    return kStatusFailed;
  }
  httplib::Server server;
  // The lambda holds supervisor by reference. That works because supervisor is declared before
  // server and so is destroyed after it.
  install_routes(server, *store, http, [&supervisor] { supervisor.notify(); });
  // Binding is separate from listening so that the real port is known for the message below: port
  // 0 yields the one the system chose, and either way of failing yields -1.
  const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (bound < 0) {
    std::cerr << "vestra-serve: cannot listen on " << o.listen << "\n";
    // The workers already run at this point, so they are stopped, with no grace.
    supervisor.stop(0);
    return kStatusFailed;
  }
  std::cout << "vestra-serve: serving \"" << store->name() << "\" on http://" << host << ":" << bound << "/ with "
            << o.workers << (o.workers == 1 ? " worker" : " workers")
            << (requeued > 0 ? ", " + std::to_string(requeued) + (requeued == 1 ? " verification" : " verifications") +
                                   " resumed"
                             : "")
            << std::endl;
  // sigwait takes the signal in an ordinary thread, so server.stop() runs outside a signal handler
  // and is not bound by its restrictions.
  std::thread stopper([&server, stop_signals] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    server.stop();
  });
  // Blocks until the stopper calls stop() or the server fails.
  server.listen_after_bind();
  supervisor.stop(static_cast<Millis>(o.stop_grace * 1000.0));
  // The stopper waits for a signal; listen can end without one (an error).
  pthread_kill(stopper.native_handle(), SIGTERM);
  // If the stopper has already taken a signal, the extra SIGTERM stays blocked in it and changes
  // nothing. The join is required: destroying a joinable std::thread ends the process.
  stopper.join();
  std::cout << "vestra-serve: stopped" << std::endl;
  return 0;
}

struct WorkerCommand {
  Location where;
  bool child = false;
  int workers = 1;
  double lease = 30;
  int attempts = 3;
  double time_limit = 300;
  double retry_for = 300;
  double stop_grace = 10;
};

// "vestra-serve worker": worker processes and their supervisor, with no HTTP;
// with --child, one worker (started by a supervisor, its store in the
// environment).
int worker(const WorkerCommand& w) {
  WorkerOptions wo;
  wo.lease = {static_cast<Millis>(w.lease * 1000.0), w.attempts};
  wo.retry_for_ms = static_cast<Millis>(w.retry_for * 1000.0);
  // A child takes only the lease, attempts and retry time from the command line. The null test
  // matters because a std::string cannot be built from the null that getenv returns for an unset
  // variable.
  if (w.child) {
    const char* db = std::getenv("VESTRA_SERVE_DB");
    wo.db = db ? db : "";
    return run_worker(wo);
  }
  wo.db = w.where.resolved();
  // Tested here because main sends the worker command off before its own location check, which a
  // child could not pass.
  if (wo.db.empty()) {
    std::cerr << "vestra-serve: worker needs --db LOCATION or --data DIR\n";
    return kStatusUsage;
  }
  // Unlike run(), which tries once, this allows for a store that is not reachable yet; the default
  // is 300,000 ms.
  std::unique_ptr<Store> store = open_with_retry(wo.db, wo.retry_for_ms);
  if (!store) return kStatusStore;
  store->set_lease(wo.lease);
  const sigset_t stop_signals = block_stop_signals();
  SupervisorOptions so{this_executable(), wo.db, w.workers, wo.lease.lease_ms, w.attempts,
                       static_cast<Millis>(w.time_limit * 1000.0)};
  Supervisor supervisor(so, *store);
  if (!supervisor.start()) {
    std::cerr << "vestra-serve: cannot start the workers\n";
    return kStatusFailed;
  }
  std::cout << "vestra-serve: " << w.workers << " workers verifying for " << w.where.shown() << std::endl;
  int sig = 0;
  // With no server to run, the main thread waits for the signal itself and needs no stopper
  // thread.
  sigwait(&stop_signals, &sig);
  supervisor.stop(static_cast<Millis>(w.stop_grace * 1000.0));
  std::cout << "vestra-serve: stopped" << std::endl;
  return 0;
}

}  // namespace

// The umask is set before anything is created, so new files give no permissions to group or
// others. The commands then only fill variables during the parse; the work starts in the dispatch
// at the end.
int main(int argc, char** argv) {
  ::umask(077);
  CLI::App app{"vestra-serve: stores, verifies and ranks the solution files of a competition's teams"};
  app.require_subcommand(1);
  // Shared by all subcommands but run and worker, which keep a location in their own option
  // structs.
  Location where;

  auto* init_cmd = app.add_subcommand("init", "make the store in DIR and print the organiser's token once");
  std::string catalogue;
  std::string name = "competition";
  add_location(init_cmd, where);
  init_cmd->add_option("--catalogue", catalogue, "the asteroid catalogue (copied into the store)")->required();
  init_cmd->add_option("--name", name, "the competition's name");

  auto* team_cmd = app.add_subcommand("team", "the teams");
  team_cmd->require_subcommand(1);
  std::string team;
  auto* team_add_cmd = team_cmd->add_subcommand("add", "add a team and print its token once");
  team_add_cmd->add_option("NAME", team)->required();
  add_location(team_add_cmd, where);
  auto* team_list_cmd = team_cmd->add_subcommand("list", "list the teams");
  add_location(team_list_cmd, where);
  auto* team_disable_cmd = team_cmd->add_subcommand("disable", "refuse a team's token from now on");
  team_disable_cmd->add_option("NAME", team)->required();
  add_location(team_disable_cmd, where);

  RunOptions ro;
  auto* run_cmd = app.add_subcommand("run", "serve until SIGINT or SIGTERM");
  add_location(run_cmd, ro.where);
  run_cmd->add_option("--listen", ro.listen, "HOST:PORT (default 127.0.0.1:8080; port 0 takes a free one)");
  // Zero is allowed here but not for the worker command: this process can serve HTTP alone while
  // workers elsewhere verify.
  run_cmd->add_option("--workers", ro.workers,
                      "worker processes verifying here (default 2; 0: workers elsewhere verify)")
      ->check(CLI::Range(0, 256));
  run_cmd->add_option("--lease", ro.lease, "seconds a claim lasts unless its worker renews it (default 30)")
      ->check(CLI::Range(0.2, 3600.0));
  run_cmd->add_option("--quota", ro.quota, "COUNT/HOURS per team in a sliding window, or none (default 10/12)");
  run_cmd->add_option("--quota-counts", ro.quota_counts, "all (default) or valid: which submissions the quota counts")
      ->check(CLI::IsMember({"all", "valid"}));
  run_cmd->add_option("--freeze", ro.freeze, "a UTC time after which the public leaderboard stops changing");
  run_cmd->add_option("--max-body", ro.max_body, "the largest upload in bytes (default 64 MiB)");
  run_cmd->add_option("--request-timeout", ro.request_timeout, "seconds to read a request or write an answer (30)")
      ->check(CLI::Range(1, 3600));
  run_cmd->add_option("--time-limit", ro.time_limit, "seconds one verification may take (default 300)")
      ->check(CLI::Range(0.1, 86400.0));
  run_cmd->add_option("--attempts", ro.attempts, "attempts before a submission ends as error (default 3)")
      ->check(CLI::Range(1, 100));
  run_cmd->add_option("--http-threads", ro.http_threads, "connections served at once (default 16)")
      ->check(CLI::Range(1, 1024));
  run_cmd->add_option("--stop-grace", ro.stop_grace,
                      "seconds the workers may finish what they verify when the service stops (default 10)")
      ->check(CLI::Range(0.0, 3600.0));

  RejudgeOptions rj;
  auto* rejudge_cmd = app.add_subcommand("rejudge", "verify again what another version or catalogue judged");
  add_location(rejudge_cmd, where);
  rejudge_cmd->add_flag("--dry-run", rj.dry_run, "print what would change, write nothing");
  rejudge_cmd->add_option("--catalogue", rj.catalogue, "a new catalogue, recorded as the store's");

  std::string format;
  auto* export_cmd = app.add_subcommand("export", "every submission and the leaderboard");
  add_location(export_cmd, where);
  export_cmd->add_option("--format", format, "csv or json")->required()->check(CLI::IsMember({"csv", "json"}));

  WorkerCommand wc;
  auto* worker_cmd = app.add_subcommand("worker", "verify what the store's queue holds, with no HTTP, until SIGTERM");
  add_location(worker_cmd, wc.where);
  worker_cmd->add_option("--workers", wc.workers, "worker processes (default 1)")->check(CLI::Range(1, 256));
  worker_cmd->add_option("--lease", wc.lease, "seconds a claim lasts unless renewed (default 30)")
      ->check(CLI::Range(0.2, 3600.0));
  worker_cmd->add_option("--attempts", wc.attempts, "attempts before a submission ends as error (default 3)")
      ->check(CLI::Range(1, 100));
  worker_cmd->add_option("--time-limit", wc.time_limit, "seconds one verification may take (default 300)")
      ->check(CLI::Range(0.1, 86400.0));
  worker_cmd->add_option("--retry-for", wc.retry_for,
                         "seconds a worker keeps trying to reach the store before it gives up (default 300)")
      ->check(CLI::Range(0.0, 86400.0));
  worker_cmd->add_option("--stop-grace", wc.stop_grace, "seconds to finish what is verified on SIGTERM (default 10)")
      ->check(CLI::Range(0.0, 3600.0));
  // The empty group hides the flag from the help, as it is meant for the supervisor's use.
  worker_cmd->add_flag("--child", wc.child)->group("");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help also arrives as a ParseError, with exit code 0. Other codes of the library are folded
    // into kStatusUsage.
    return app.exit(e) == 0 ? 0 : kStatusUsage;
  }
  // Goes first because a child names its store in the environment and has no location to check.
  if (worker_cmd->parsed()) return worker(wc);
  const Location& chosen = run_cmd->parsed() ? ro.where : where;
  if (chosen.resolved().empty()) {
    std::cerr << "vestra-serve: the store is named by --data DIR or --db LOCATION\n";
    return kStatusUsage;
  }
  if (init_cmd->parsed()) return init(where, catalogue, name);
  if (team_add_cmd->parsed()) return team_add(where.resolved(), team);
  if (team_list_cmd->parsed()) return team_list(where.resolved());
  if (team_disable_cmd->parsed()) return team_disable(where.resolved(), team);
  if (run_cmd->parsed()) return run(ro);
  // Only rejudge and export remain here, since the parser demands a subcommand, and one under team
  // as well. So whatever is not rejudge is export, with a format already checked to be csv or
  // json.
  std::unique_ptr<Store> store = open_store(where.resolved());
  if (!store) return kStatusStore;
  if (rejudge_cmd->parsed()) return rejudge(*store, rj, std::cout, std::cerr);
  return export_store(*store, format, std::cout, std::cerr);
}
