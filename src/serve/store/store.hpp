#pragma once
// The service's store: teams, submissions with their stored files, the queue
// of verifications and the verdicts. The embedded back end is SQLite
// (sqlite_store.hpp); another one implements the same interface.
//
// The queue is a table of leases: a worker claims a queued submission (teams
// take turns; its attempt is counted in the submission's row), and either
// commits a verdict or is released by the supervisor. Verdict rows are only
// ever appended; a submission's current verdict is its newest one, and there is
// at most one per (submission, vestra version, catalogue).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestra::serve {

// Milliseconds since the Unix epoch (UTC).
using Millis = std::int64_t;

struct Team {
  std::int64_t id = 0;
  std::string name;
  bool disabled = false;
  Millis created = 0;
};

// A submission's states.
inline constexpr char kQueued[] = "queued";
inline constexpr char kRunning[] = "running";
inline constexpr char kDone[] = "done";
inline constexpr char kError[] = "error";

struct Verdict {
  std::int64_t id = 0;
  std::int64_t submission = 0;
  Millis created = 0;
  bool valid = false;
  std::string code;
  std::optional<long long> line;
  std::string message;
  int exit_status = 0;
  double mass_kg = 0.0;
  int ships = 0;
  int asteroids = 0;
  // Provenance.
  std::string solution_sha256;
  std::string catalogue_sha256;
  std::string vestra_version;
  std::string source_revision;
  std::string kernel;
  double elapsed_seconds = 0.0;
  std::string worker;  // the claim's owner that verified it (empty: a rejudge)
};

struct Submission {
  std::int64_t id = 0;
  std::int64_t team = 0;
  std::string team_name;
  Millis received = 0;
  std::string sha256;
  std::int64_t bytes = 0;
  std::string status;  // kQueued ...
  int attempts = 0;
  std::string error;   // why it ended as kError
  std::optional<Verdict> verdict;  // the current one
};

// The quota of a team: at most count submissions in any window of window_ms.
struct Quota {
  bool unlimited = true;
  int count = 10;
  Millis window_ms = 12LL * 3600 * 1000;
  bool valid_only = false;  // count only submissions not found invalid
};

struct Accepted {
  enum class Kind { kStored, kDuplicate, kQuota, kFull, kFailed } kind = Kind::kFailed;
  Submission submission;  // kStored, kDuplicate
  Millis retry_after_ms = 0;  // kQuota
  std::string reason;     // kFull, kFailed
};

struct Claim {
  std::int64_t submission = 0;
  int attempts = 0;  // this one included
  std::string sha256;
};

struct Catalogue {
  std::int64_t id = 0;
  std::string sha256;
  std::string path;  // the stored copy
};

struct Released {
  std::int64_t submission = 0;
  bool ended = false;  // ended as kError; queued again otherwise
};

// A claim's lease: a claimed row carries its owner and an expiry the owner
// renews while it verifies; a row whose lease expired is claimed again by
// anyone, unless it had max_attempts attempts already (it ends as kError).
struct LeaseOptions {
  Millis lease_ms = 30000;
  int max_attempts = 3;
};

// What became of a claimed verdict or a renewal.
enum class LeaseResult {
  kDone,    // committed, or renewed
  kLost,    // the owner no longer holds the claim: its result is discarded
  kFailed,  // nothing could be written now; try again
};

class Store {
 public:
  virtual ~Store() = default;

  // ---- the competition
  virtual std::string name() = 0;
  virtual std::optional<Catalogue> catalogue() = 0;  // the current one
  // Records the file as the current catalogue (a copy, by its digest).
  virtual std::optional<Catalogue> record_catalogue(const std::string& file, std::string& error) = 0;
  virtual bool admin_token_matches(std::string_view token) = 0;

  // ---- teams
  // The team and its token's digest; nullopt when the name is taken.
  virtual std::optional<Team> add_team(const std::string& name, const std::string& token_sha256) = 0;
  virtual std::vector<Team> teams() = 0;
  virtual bool disable_team(const std::string& name) = 0;
  // The team whose token this is, disabled ones included.
  virtual std::optional<Team> team_by_token(std::string_view token) = 0;

  // ---- submissions
  // Stores the file and its row, durably, unless it repeats one of the team's
  // files or the quota is spent; nothing is left half-way.
  virtual Accepted accept(const Team& team, std::string_view bytes, const Quota& quota, Millis now) = 0;
  virtual std::optional<Submission> submission(std::int64_t id) = 0;
  // A team's submissions (team 0: every one), oldest first.
  virtual std::vector<Submission> submissions(std::int64_t team) = 0;
  // The stored file; nullopt when it cannot be read.
  virtual std::optional<std::string> file(std::int64_t id) = 0;
  virtual std::optional<std::string> document(std::int64_t verdict, bool html) = 0;
  // Every verdict row of the submission, oldest first.
  virtual std::vector<Verdict> verdicts(std::int64_t submission) = 0;

  // ---- the queue
  virtual std::optional<Claim> claim(const std::string& owner, Millis now) = 0;
  // Appends the verdict, ends the claim and marks the submission done, at once
  // (a submission that has a verdict of this version and catalogue already
  // keeps it); false when nothing could be written.
  virtual bool commit_verdict(const Verdict& verdict, const std::string& json, const std::string& html) = 0;
  // The same for a worker's claim: only while owner still holds it.
  virtual LeaseResult commit_claimed(const std::string& owner, const Verdict& verdict, const std::string& json,
                                     const std::string& html) = 0;
  // Moves the expiry of owner's claim on the submission a lease ahead.
  virtual LeaseResult renew(const std::string& owner, std::int64_t submission, Millis now) = 0;
  // Releases what owner holds: queued again, or ended as kError with the
  // reason when it had max_attempts attempts.
  virtual std::vector<Released> release(const std::string& owner, const std::string& reason, int max_attempts) = 0;
  // Claims held since before the time: (owner, submission).
  virtual std::vector<std::pair<std::string, std::int64_t>> claims_before(Millis since) = 0;
  // On start-up: every running submission whose worker cannot be alive any
  // more is queued again; orphan files removed.
  virtual int recover() = 0;
  // How many submissions are in each state.
  virtual std::vector<std::pair<std::string, std::int64_t>> status_counts() = 0;
  // Elapsed seconds of every current verdict (the metrics' histogram).
  virtual std::vector<double> elapsed_seconds() = 0;

  // ---- the connection
  // False while the store cannot be reached (requests are answered 503).
  virtual bool available() { return true; }
  // A descriptor that becomes readable when work may be waiting, or -1 (the
  // worker polls); drain_notifications() reads what it holds.
  virtual int notification_fd() { return -1; }
  virtual void drain_notifications() {}

  void set_lease(const LeaseOptions& lease) { lease_ = lease; }
  const LeaseOptions& lease() const { return lease_; }

 protected:
  LeaseOptions lease_;
};

}  // namespace vestra::serve
