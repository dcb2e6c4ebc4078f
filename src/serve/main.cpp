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
#include "serve/store/sqlite_store.hpp"
#include "serve/verifier.hpp"

namespace {

using namespace vestra::serve;

constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;
constexpr int kStatusStore = 3;

std::unique_ptr<SqliteStore> open_store(const std::string& dir) {
  std::string error;
  std::unique_ptr<SqliteStore> store = SqliteStore::open(dir, error);
  if (!store) std::cerr << "vestra-serve: " << error << "\n";
  return store;
}

// "COUNT/HOURS" or "none".
bool parse_quota(const std::string& text, Quota& q) {
  if (text == "none") {
    q.unlimited = true;
    return true;
  }
  int count = 0;
  double hours = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%d/%lf%c", &count, &hours, &tail) != 2 || count < 1 || !(hours > 0)) return false;
  q.unlimited = false;
  q.count = count;
  q.window_ms = static_cast<Millis>(hours * 3600.0 * 1000.0);
  return q.window_ms > 0;
}

bool parse_listen(const std::string& text, std::string& host, int& port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  char* end = nullptr;
  const long p = std::strtol(text.c_str() + colon + 1, &end, 10);
  if (*end != '\0' || p < 0 || p > 65535) return false;
  port = static_cast<int>(p);
  return true;
}

int init(const std::string& dir, const std::string& catalogue, const std::string& name) {
  std::string error;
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
  std::unique_ptr<SqliteStore> store =
      SqliteStore::create(dir, name, vestra::serve::auth::sha256_hex(*token), error);
  if (!store) {
    std::cerr << "vestra-serve: " << error << "\n";
    return kStatusStore;
  }
  const std::optional<Catalogue> c = store->record_catalogue(catalogue, error);
  if (!c) {
    std::cerr << "vestra-serve: " << error << "\n";
    return kStatusStore;
  }
  std::cout << "vestra-serve: made the store of \"" << name << "\" in " << dir << " (catalogue sha256 " << c->sha256
            << ")\nadmin token (shown once, keep it): " << *token << "\n";
  return 0;
}

int team_add(const std::string& dir, const std::string& name) {
  std::unique_ptr<SqliteStore> store = open_store(dir);
  if (!store) return kStatusStore;
  if (name.empty() || name.size() > 100) {
    std::cerr << "vestra-serve: a team's name has 1 to 100 characters\n";
    return kStatusUsage;
  }
  const std::optional<std::string> token = vestra::serve::auth::new_token();
  if (!token) return kStatusFailed;
  if (!store->add_team(name, vestra::serve::auth::sha256_hex(*token))) {
    std::cerr << "vestra-serve: a team named \"" << name << "\" exists already\n";
    return kStatusFailed;
  }
  std::cout << *token << "\n";
  return 0;
}

int team_list(const std::string& dir) {
  std::unique_ptr<SqliteStore> store = open_store(dir);
  if (!store) return kStatusStore;
  for (const Team& t : store->teams())
    std::cout << t.name << "\t" << (t.disabled ? "disabled" : "enabled") << "\t" << iso8601(t.created) << "\n";
  return 0;
}

int team_disable(const std::string& dir, const std::string& name) {
  std::unique_ptr<SqliteStore> store = open_store(dir);
  if (!store) return kStatusStore;
  if (!store->disable_team(name)) {
    std::cerr << "vestra-serve: no team named \"" << name << "\"\n";
    return kStatusFailed;
  }
  std::cout << "vestra-serve: team \"" << name << "\" is disabled\n";
  return 0;
}

struct RunOptions {
  std::string dir;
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
};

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
  std::unique_ptr<SqliteStore> store = open_store(o.dir);
  if (!store) return kStatusStore;
  const int requeued = store->recover();

  // SIGINT and SIGTERM are taken by one thread; every other thread blocks them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  std::error_code ec;
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  SupervisorOptions so{exe, o.dir, o.workers, o.attempts, static_cast<Millis>(o.time_limit * 1000.0)};
  Supervisor supervisor(so, *store);
  if (!supervisor.start()) {
    std::cerr << "vestra-serve: cannot start the workers\n";
    return kStatusFailed;
  }
  httplib::Server server;
  install_routes(server, *store, http, [&supervisor] { supervisor.notify(); });
  const int bound = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
  if (bound < 0) {
    std::cerr << "vestra-serve: cannot listen on " << o.listen << "\n";
    supervisor.stop(0);
    return kStatusFailed;
  }
  std::cout << "vestra-serve: serving \"" << store->name() << "\" on http://" << host << ":" << bound << "/ with "
            << o.workers << " workers" << (requeued > 0 ? ", " + std::to_string(requeued) + " verifications resumed" : "")
            << std::endl;
  std::thread stopper([&server, stop_signals] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    server.stop();
  });
  server.listen_after_bind();
  supervisor.stop(static_cast<Millis>(o.stop_grace * 1000.0));
  // The stopper waits for a signal; listen can end without one (an error).
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  std::cout << "vestra-serve: stopped" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::umask(077);
  CLI::App app{"vestra-serve: stores, verifies and ranks the solution files of a competition's teams"};
  app.require_subcommand(1);
  std::string dir;

  auto* init_cmd = app.add_subcommand("init", "make the store in DIR and print the organiser's token once");
  std::string catalogue;
  std::string name = "competition";
  init_cmd->add_option("--data", dir, "the data folder")->required();
  init_cmd->add_option("--catalogue", catalogue, "the asteroid catalogue (copied into the store)")->required();
  init_cmd->add_option("--name", name, "the competition's name");

  auto* team_cmd = app.add_subcommand("team", "the teams");
  team_cmd->require_subcommand(1);
  std::string team;
  auto* team_add_cmd = team_cmd->add_subcommand("add", "add a team and print its token once");
  team_add_cmd->add_option("NAME", team)->required();
  team_add_cmd->add_option("--data", dir, "the data folder")->required();
  auto* team_list_cmd = team_cmd->add_subcommand("list", "list the teams");
  team_list_cmd->add_option("--data", dir, "the data folder")->required();
  auto* team_disable_cmd = team_cmd->add_subcommand("disable", "refuse a team's token from now on");
  team_disable_cmd->add_option("NAME", team)->required();
  team_disable_cmd->add_option("--data", dir, "the data folder")->required();

  RunOptions ro;
  auto* run_cmd = app.add_subcommand("run", "serve until SIGINT or SIGTERM");
  run_cmd->add_option("--data", ro.dir, "the data folder")->required();
  run_cmd->add_option("--listen", ro.listen, "HOST:PORT (default 127.0.0.1:8080; port 0 takes a free one)");
  run_cmd->add_option("--workers", ro.workers, "worker processes verifying (default 2)")->check(CLI::Range(1, 256));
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
  rejudge_cmd->add_option("--data", dir, "the data folder")->required();
  rejudge_cmd->add_flag("--dry-run", rj.dry_run, "print what would change, write nothing");
  rejudge_cmd->add_option("--catalogue", rj.catalogue, "a new catalogue, recorded as the store's");

  std::string format;
  auto* export_cmd = app.add_subcommand("export", "every submission and the leaderboard");
  export_cmd->add_option("--data", dir, "the data folder")->required();
  export_cmd->add_option("--format", format, "csv or json")->required()->check(CLI::IsMember({"csv", "json"}));

  auto* worker_cmd = app.add_subcommand("worker", "(run by the service) a verification worker");
  worker_cmd->group("");
  worker_cmd->add_option("--data", dir)->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : kStatusUsage;
  }
  if (init_cmd->parsed()) return init(dir, catalogue, name);
  if (team_add_cmd->parsed()) return team_add(dir, team);
  if (team_list_cmd->parsed()) return team_list(dir);
  if (team_disable_cmd->parsed()) return team_disable(dir, team);
  if (run_cmd->parsed()) return run(ro);
  if (worker_cmd->parsed()) return run_worker(dir);
  std::unique_ptr<SqliteStore> store = open_store(dir);
  if (!store) return kStatusStore;
  if (rejudge_cmd->parsed()) return rejudge(*store, rj, std::cout, std::cerr);
  return export_store(*store, format, std::cout, std::cerr);
}
