#pragma once
// The embedded store: one SQLite database in WAL mode (DIR/vestra-serve.sqlite)
// beside the stored files (DIR/files/<id>) and catalogues (DIR/catalogues/<id>).
// Every statement binds its values; a file is written and synced before the
// row that names it is committed. One object may be used from several threads;
// several processes (the server and its workers) each open their own.

#include <memory>
#include <mutex>
#include <string>

#include "serve/store/store.hpp"

struct sqlite3;

namespace vestra::serve {

// The schema version this program writes and reads.
inline constexpr int kSchemaVersion = 2;

class SqliteStore final : public Store {
 public:
  // Creates the store in dir (the folder is made when missing; an existing
  // store is refused). nullptr with a reason in error otherwise.
  static std::unique_ptr<SqliteStore> create(const std::string& dir, const std::string& name,
                                             const std::string& admin_token_sha256, std::string& error);
  // Opens the store in dir, migrating an older schema; refuses one newer than
  // this program's.
  static std::unique_ptr<SqliteStore> open(const std::string& dir, std::string& error);
  ~SqliteStore() override;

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

  // The database file, for backups and checks.
  std::string database_path() const;

 private:
  SqliteStore(std::string dir, sqlite3* db);
  // commit_verdict's writes, inside the caller's transaction.
  bool write_verdict(const Verdict& verdict, const std::string& json, const std::string& html);
  std::string dir_;
  sqlite3* db_;
  std::mutex mutex_;
};

}  // namespace vestra::serve
