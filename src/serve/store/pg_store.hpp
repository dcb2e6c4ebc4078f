#pragma once
// The shared store: one PostgreSQL database (a libpq connection string or
// postgresql:// URL) that holds everything, the stored files and catalogues
// included (bytea columns), so that the API process and worker processes on
// other hosts need nothing but the database. An upload's bytes and its row are
// committed in one transaction before it is acknowledged.
//
// The queue is claimed with FOR UPDATE SKIP LOCKED: workers never wait on each
// other's rows. Leases expire by the database's clock, so the hosts' clocks
// need not agree. A new submission is announced with NOTIFY on the channel
// vestra_queue; workers LISTEN and poll as well.
//
// Every statement binds its values. One object may be used from several
// threads (its calls take turns on one connection); a lost connection is made
// again on the next call.

#include <libpq-fe.h>

#include <memory>
#include <mutex>
#include <string>

#include "serve/store/store.hpp"

namespace vestra::serve {

class PgStore final : public Store {
 public:
  // Makes the schema in an empty database; an existing store is refused.
  static std::unique_ptr<PgStore> create(const std::string& url, const std::string& name,
                                         const std::string& admin_token_sha256, std::string& error);
  // Opens the store, migrating an older schema; refuses one newer than this
  // program's.
  static std::unique_ptr<PgStore> open(const std::string& url, std::string& error);
  ~PgStore() override;

  std::string name() override;
  std::optional<Catalogue> catalogue() override;
  std::optional<Catalogue> record_catalogue(const std::string& file, std::string& error) override;
  bool admin_token_matches(std::string_view token) override;
  std::optional<Team> add_team(const std::string& name, const std::string& token_sha256) override;
  std::vector<Team> teams() override;
  bool disable_team(const std::string& name) override;
  std::optional<Team> team_by_token(std::string_view token) override;
  Accepted accept(const Team& team, std::string_view bytes, const Quota& quota, Millis now) override;
  std::optional<Submission> submission(std::int64_t id) override;
  std::vector<Submission> submissions(std::int64_t team) override;
  std::optional<std::string> file(std::int64_t id) override;
  std::optional<std::string> document(std::int64_t verdict, bool html) override;
  std::vector<Verdict> verdicts(std::int64_t submission) override;
  std::optional<Claim> claim(const std::string& owner, Millis now) override;
  bool commit_verdict(const Verdict& verdict, const std::string& json, const std::string& html) override;
  LeaseResult commit_claimed(const std::string& owner, const Verdict& verdict, const std::string& json,
                             const std::string& html) override;
  LeaseResult renew(const std::string& owner, std::int64_t submission, Millis now) override;
  std::vector<Released> release(const std::string& owner, const std::string& reason, int max_attempts) override;
  std::vector<std::pair<std::string, std::int64_t>> claims_before(Millis since) override;
  int recover() override;
  std::vector<std::pair<std::string, std::int64_t>> status_counts() override;
  std::vector<double> elapsed_seconds() override;
  bool available() override;
  int notification_fd() override;
  void drain_notifications() override;

 private:
  PgStore(std::string url, PGconn* db);
  bool ready();  // the connection, made again when it was lost
  bool write_verdict(const Verdict& verdict, const std::string& json, const std::string& html);

  std::string url_;
  PGconn* db_;
  PGconn* listen_ = nullptr;
  std::string cache_;  // a private folder for the catalogue's local copy
  std::mutex mutex_;
};

}  // namespace vestra::serve
