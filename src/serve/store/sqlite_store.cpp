/*
 * Keeps a store in one folder: a SQLite database for the rows, and plain files named by row id for
 * uploads and catalogues. An upload is written and synced under incoming, moved to files, and only
 * then committed with its submission and queue rows, so a committed row has its file. Workers
 * claim queue rows under a lease, renew it, and end it with a verdict or a release. The calls
 * share one connection guarded by mutex_, and changes that belong together run in one transaction
 * that rolls back on an early return.
 */
#include "serve/store/sqlite_store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "serve/auth/tokens.hpp"

namespace vestra::serve {

namespace {

namespace fs = std::filesystem;

constexpr char kDatabase[] = "vestra-serve.sqlite";

// The migrations, in order: migration k takes the schema from version k to k + 1.
// A store is never changed by hand: a new version adds a migration here.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE catalogues (
  id INTEGER PRIMARY KEY,
  sha256 TEXT NOT NULL,
  recorded_at INTEGER NOT NULL);
CREATE TABLE teams (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  token_sha256 TEXT NOT NULL UNIQUE,
  disabled INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL);
CREATE TABLE submissions (
  id INTEGER PRIMARY KEY,
  team_id INTEGER NOT NULL REFERENCES teams(id),
  received_at INTEGER NOT NULL,
  sha256 TEXT NOT NULL,
  bytes INTEGER NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('queued', 'running', 'done', 'error')),
  attempts INTEGER NOT NULL DEFAULT 0,
  error TEXT NOT NULL DEFAULT '',
  UNIQUE (team_id, sha256));
CREATE INDEX submissions_by_team ON submissions(team_id, received_at);
CREATE TABLE queue (
  submission_id INTEGER PRIMARY KEY REFERENCES submissions(id),
  enqueued_at INTEGER NOT NULL,
  lease_owner TEXT,
  leased_at INTEGER);
CREATE TABLE verdicts (
  id INTEGER PRIMARY KEY,
  submission_id INTEGER NOT NULL REFERENCES submissions(id),
  created_at INTEGER NOT NULL,
  valid INTEGER NOT NULL,
  code TEXT NOT NULL,
  line INTEGER,
  message TEXT NOT NULL,
  exit_status INTEGER NOT NULL,
  mass_kg REAL NOT NULL,
  ships INTEGER NOT NULL,
  asteroids INTEGER NOT NULL,
  solution_sha256 TEXT NOT NULL,
  catalogue_sha256 TEXT NOT NULL,
  vestra_version TEXT NOT NULL,
  source_revision TEXT NOT NULL,
  kernel TEXT NOT NULL,
  elapsed_seconds REAL NOT NULL,
  UNIQUE (submission_id, vestra_version, catalogue_sha256));
CREATE TABLE documents (
  verdict_id INTEGER PRIMARY KEY REFERENCES verdicts(id),
  json TEXT NOT NULL,
  html TEXT NOT NULL);
CREATE TRIGGER verdicts_never_change BEFORE UPDATE ON verdicts
  BEGIN SELECT RAISE(ABORT, 'verdict rows are never changed'); END;
CREATE TRIGGER verdicts_never_go BEFORE DELETE ON verdicts
  BEGIN SELECT RAISE(ABORT, 'verdict rows are never deleted'); END;
)sql",
    // Leases: a claim expires unless its owner renews it.
    R"sql(
ALTER TABLE queue ADD COLUMN lease_expires INTEGER;
ALTER TABLE verdicts ADD COLUMN worker TEXT NOT NULL DEFAULT '';
)sql",
};
// Counted from the array, so it follows when a migration is appended.
constexpr int kMigrationCount = static_cast<int>(sizeof kMigrations / sizeof kMigrations[0]);
// A migration added without raising kSchemaVersion, or the reverse, does not compile. migrate
// relies on this when it indexes kMigrations by version.
static_assert(kMigrationCount == kSchemaVersion);

// A prepared statement with its values bound by position.
class Statement {
 public:
  // A failed prepare leaves stmt_ null: the binds then do nothing and step returns SQLITE_ERROR,
  // so callers need to check only the step.
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  // A copy would finalize the same statement twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  // Parameter positions start at 1, while result columns start at 0. A plain int would be
  // ambiguous between this overload and the double one, hence the std::int64_t{...} at the
  // callers.
  Statement& bind(int k, std::int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, k, v);
    return *this;
  }
  Statement& bind(int k, double v) {
    if (stmt_) sqlite3_bind_double(stmt_, k, v);
    return *this;
  }
  // SQLITE_TRANSIENT makes SQLite take its own copy, so a caller may bind a temporary string.
  Statement& bind(int k, std::string_view v) {
    // An empty text is bound as one, never as NULL.
    if (stmt_) sqlite3_bind_text64(stmt_, k, v.empty() ? "" : v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
  }
  // This overload and the next keep strings and literals from being ambiguous between the text
  // types.
  Statement& bind(int k, const std::string& v) { return bind(k, std::string_view(v)); }
  Statement& bind(int k, const char* v) { return bind(k, std::string_view(v)); }
  Statement& bind_null(int k) {
    if (stmt_) sqlite3_bind_null(stmt_, k);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  // For statements whose rows are not needed. A broken constraint gives false.
  bool run() {
    const int rc = step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
  }
  // The column readers are valid only after step has returned SQLITE_ROW.
  std::int64_t integer(int c) const { return sqlite3_column_int64(stmt_, c); }
  double real(int c) const { return sqlite3_column_double(stmt_, c); }
  bool null(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
  // The text is fetched before its length, so the length is that of the UTF-8 form. NULL comes
  // back as an empty string; use null where the difference matters.
  std::string text(int c) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, c))) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs every statement in sql in turn and stops at the first error, which lets one migration hold
// many statements.
bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A transaction that rolls back unless committed.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at the start, so what the transaction reads cannot be changed
  // by another writer before it writes. The wait for the lock is bounded by the busy timeout.
  explicit Transaction(sqlite3* db) : db_(db) { open_ = exec(db, "BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (open_) exec(db_, "ROLLBACK");
  }
  bool open() const { return open_; }
  // The result code of COMMIT (SQLITE_OK when it held).
  int commit() {
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    // After a failed COMMIT open_ stays true, so the destructor still rolls back.
    if (rc == SQLITE_OK) open_ = false;
    return rc;
  }

 private:
  sqlite3* db_;
  bool open_;
};

// Syncing a file does not make its name durable; a new or renamed entry survives a power cut only
// once its folder is synced as well.
bool sync_folder(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Writes the bytes to a new file at path (mode 0600) and syncs it; errno is
// kept on failure and the file removed.
bool write_synced(const fs::path& path, std::string_view bytes) {
  // O_EXCL refuses a path that exists and O_NOFOLLOW a symbolic link. A failed open returns
  // without the unlink, so a file that was already there stays.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  // write may take only part of the bytes: of 10 bytes a first call may take 4, and the next then
  // starts at offset 4 with 6 left. An interrupted call is tried again.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  // close and unlink may overwrite errno, so the value is kept for the caller, which tells a full
  // disk by it.
  const int saved = errno;
  if (::close(fd) != 0 && ok) ok = false;
  if (!ok) {
    ::unlink(path.c_str());
    errno = saved;
  }
  return ok;
}

// Reads a whole regular file; nullopt when it is not one or cannot be read.
std::optional<std::string> read_regular(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // The check is made on the open descriptor, so it holds for the very file that is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // The size is taken once; bytes appended later are not read.
  std::string out(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A file that came out shorter than its size, or a read error, gives nullopt rather than a
  // partial text.
  if (done != out.size()) return std::nullopt;
  return out;
}

// I/O errors count as full too. The low byte of an extended code is its primary code:
// SQLITE_IOERR_WRITE is 778, and 778 & 0xff is 10, SQLITE_IOERR.
bool is_full(int rc) { return rc == SQLITE_FULL || rc == SQLITE_IOERR || (rc & 0xff) == SQLITE_IOERR; }

// Opens the connection and applies its settings. foreign_keys holds for one connection and is not
// stored in the file, so it has to be set at each open. On failure the handle is closed and error
// filled.
sqlite3* open_database(const fs::path& path, bool create, std::string& error) {
  sqlite3* db = nullptr;
  // Without the create flag a missing file is an error, so opening a store cannot make an empty
  // one.
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails; the message is read from it before
    // it is closed. Only a failed allocation leaves it null.
    error = "cannot open " + path.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  // A statement that meets another connection's lock retries for up to 10 seconds before it fails
  // as busy.
  sqlite3_busy_timeout(db, 10000);
  sqlite3_extended_result_codes(db, 0);
  // WAL: readers do not wait for the writer; FULL: a commit survives a power cut.
  if (!exec(db, "PRAGMA journal_mode=WAL") || !exec(db, "PRAGMA synchronous=FULL") ||
      !exec(db, "PRAGMA foreign_keys=ON")) {
    error = "cannot set up " + path.string() + ": " + sqlite3_errmsg(db);
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

// A database without the version table counts as version 0, the state from which the first
// migration starts.
int schema_version(sqlite3* db) {
  Statement has(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'");
  if (has.step() != SQLITE_ROW) return 0;
  Statement v(db, "SELECT version FROM schema_version");
  return v.step() == SQLITE_ROW ? static_cast<int>(v.integer(0)) : 0;
}

// Brings the schema to this program's version, each migration in its own
// transaction.
bool migrate(sqlite3* db, std::string& error) {
  // A new database runs kMigrations[0] and then kMigrations[1]; a store at version 1 runs only the
  // second. After a failure the store keeps the last version that committed, and the next open
  // goes on from there.
  for (int v = schema_version(db); v < kSchemaVersion; ++v) {
    Transaction t(db);
    bool ok = t.open();
    // The version table is made in the same transaction as the first migration, so a failure
    // leaves neither behind.
    if (ok && v == 0) ok = exec(db, "CREATE TABLE schema_version (version INTEGER NOT NULL)") &&
                           exec(db, "INSERT INTO schema_version (version) VALUES (0)");
    ok = ok && exec(db, kMigrations[v]);
    // The number moves together with the schema change, so a migration is not applied twice.
    ok = ok && Statement(db, "UPDATE schema_version SET version = ?").bind(1, std::int64_t{v + 1}).run();
    if (!ok || t.commit() != SQLITE_OK) {
      error = std::string("cannot bring the store's schema to version ") + std::to_string(v + 1) + ": " +
              sqlite3_errmsg(db);
      return false;
    }
  }
  return true;
}

// Reads 18 consecutive columns starting at c, in the order of kVerdictColumns: c is 0 for a plain
// verdict query and 9 when the submission columns come first.
Verdict verdict_of(const Statement& s, int c) {
  Verdict v;
  v.id = s.integer(c);
  v.submission = s.integer(c + 1);
  v.created = s.integer(c + 2);
  v.valid = s.integer(c + 3) != 0;
  v.code = s.text(c + 4);
  // NULL means the verdict names no line; the field then stays unset.
  if (!s.null(c + 5)) v.line = s.integer(c + 5);
  v.message = s.text(c + 6);
  v.exit_status = static_cast<int>(s.integer(c + 7));
  v.mass_kg = s.real(c + 8);
  v.ships = static_cast<int>(s.integer(c + 9));
  v.asteroids = static_cast<int>(s.integer(c + 10));
  v.solution_sha256 = s.text(c + 11);
  v.catalogue_sha256 = s.text(c + 12);
  v.vestra_version = s.text(c + 13);
  v.source_revision = s.text(c + 14);
  v.kernel = s.text(c + 15);
  v.elapsed_seconds = s.real(c + 16);
  v.worker = s.text(c + 17);
  return v;
}

// The order is a contract with verdict_of, which reads by position: a column added here needs its
// reader there, at the same offset.
constexpr const char* kVerdictColumns =
    "v.id, v.submission_id, v.created_at, v.valid, v.code, v.line, v.message, v.exit_status, v.mass_kg, v.ships, "
    "v.asteroids, v.solution_sha256, v.catalogue_sha256, v.vestra_version, v.source_revision, v.kernel, "
    "v.elapsed_seconds, v.worker";

// A submission with its team's name and its current verdict (the newest row).
std::string submission_query(const char* where) {
  // The LEFT JOIN keeps submissions that have no verdict yet; their verdict columns are NULL. The
  // nine submission columns come first, as submission_of expects. The text in where is joined into
  // the SQL, so values belong in its placeholders.
  return std::string("SELECT s.id, s.team_id, t.name, s.received_at, s.sha256, s.bytes, s.status, s.attempts, s.error, ") +
         kVerdictColumns +
         " FROM submissions s JOIN teams t ON t.id = s.team_id"
         " LEFT JOIN verdicts v ON v.id = (SELECT max(id) FROM verdicts WHERE submission_id = s.id) " +
         where;
}

Submission submission_of(const Statement& s) {
  Submission out;
  out.id = s.integer(0);
  out.team = s.integer(1);
  out.team_name = s.text(2);
  out.received = s.integer(3);
  out.sha256 = s.text(4);
  out.bytes = s.integer(5);
  out.status = s.text(6);
  out.attempts = static_cast<int>(s.integer(7));
  out.error = s.text(8);
  // Column 9 is the verdict's id, which is NULL only when the join found no verdict.
  if (!s.null(9)) out.verdict = verdict_of(s, 9);
  return out;
}

// Expects the columns id, name, disabled, created_at in this order; every query that feeds it has
// to select them so.
Team team_of(const Statement& s) {
  return Team{s.integer(0), s.text(1), s.integer(2) != 0, s.integer(3)};
}

}  // namespace

// Takes over the connection, which the destructor closes. Statements are local to the methods and
// so are finalized before that.
SqliteStore::SqliteStore(std::string dir, sqlite3* db) : dir_(std::move(dir)), db_(db) {}
SqliteStore::~SqliteStore() { sqlite3_close(db_); }

std::string SqliteStore::database_path() const { return (fs::path(dir_) / kDatabase).string(); }

std::unique_ptr<SqliteStore> SqliteStore::create(const std::string& dir, const std::string& name,
                                                 const std::string& admin_token_sha256, std::string& error) {
  std::error_code ec;
  const fs::path root(dir);
  // Checked before anything is made, so an existing store is left untouched.
  if (fs::exists(root / kDatabase, ec)) {
    error = "a store exists in " + dir + " already";
    return nullptr;
  }
  fs::create_directories(root, ec);
  for (const char* sub : {"files", "incoming", "catalogues"}) fs::create_directories(root / sub, ec);
  if (ec) {
    error = "cannot make the folders of " + dir + ": " + ec.message();
    return nullptr;
  }
  // Folders are made with a mode that depends on the umask, so access is narrowed to the owner
  // explicitly.
  for (const fs::path& p : {root, root / "files", root / "incoming", root / "catalogues"}) ::chmod(p.c_str(), 0700);
  sqlite3* db = open_database(root / kDatabase, true, error);
  if (!db) return nullptr;
  ::chmod((root / kDatabase).c_str(), 0600);
  // From here the store owns the connection, so the early returns below close it.
  std::unique_ptr<SqliteStore> store(new SqliteStore(dir, db));
  if (!migrate(db, error)) return nullptr;
  Transaction t(db);
  // Both settings go in together: a store does not end up with a name but no admin digest.
  bool ok = t.open() &&
            Statement(db, "INSERT INTO settings (key, value) VALUES ('name', ?)").bind(1, name).run() &&
            Statement(db, "INSERT INTO settings (key, value) VALUES ('admin_token_sha256', ?)")
                .bind(1, admin_token_sha256)
                .run();
  if (!ok || t.commit() != SQLITE_OK) {
    error = std::string("cannot write the store: ") + sqlite3_errmsg(db);
    return nullptr;
  }
  return store;
}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& dir, std::string& error) {
  const fs::path path = fs::path(dir) / kDatabase;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    error = "no store in " + dir + " (make one with vestra-serve init)";
    return nullptr;
  }
  sqlite3* db = open_database(path, false, error);
  if (!db) return nullptr;
  std::unique_ptr<SqliteStore> store(new SqliteStore(dir, db));
  const int v = schema_version(db);
  // Has to come before migrate, whose loop does nothing for a higher version and would let the
  // newer store through.
  if (v > kSchemaVersion) {
    error = "the store in " + dir + " has schema version " + std::to_string(v) + ", newer than this vestra-serve's (" +
            std::to_string(kSchemaVersion) + "): use the vestra-serve that wrote it, or a newer one";
    return nullptr;
  }
  if (!migrate(db, error)) return nullptr;
  return store;
}

std::string SqliteStore::name() {
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT value FROM settings WHERE key = 'name'");
  return s.step() == SQLITE_ROW ? s.text(0) : std::string();
}

std::optional<Catalogue> SqliteStore::catalogue() {
  std::lock_guard lock(mutex_);
  // The newest row is the current catalogue; older rows stay. Its file is named by the id, so id 3
  // is catalogues/3.
  Statement s(db_, "SELECT id, sha256 FROM catalogues ORDER BY id DESC LIMIT 1");
  if (s.step() != SQLITE_ROW) return std::nullopt;
  Catalogue c{s.integer(0), s.text(1), {}};
  c.path = (fs::path(dir_) / "catalogues" / std::to_string(c.id)).string();
  return c;
}

std::optional<Catalogue> SqliteStore::record_catalogue(const std::string& file, std::string& error) {
  // The file is read before the lock is taken, so a slow disk does not hold up other calls.
  const std::optional<std::string> bytes = read_regular(file);
  if (!bytes) {
    error = "cannot read the catalogue " + file + " (a regular file)";
    return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  Transaction t(db_);
  // SQLite gives whole seconds here, turned into milliseconds: 1700000000 becomes 1700000000000.
  Statement ins(db_, "INSERT INTO catalogues (sha256, recorded_at) VALUES (?, strftime('%s', 'now') * 1000)");
  if (!t.open() || !ins.bind(1, auth::sha256_hex(*bytes)).run()) {
    error = std::string("cannot record the catalogue: ") + sqlite3_errmsg(db_);
    return std::nullopt;
  }
  // The id comes from this connection's last insert, which no other call can change while the lock
  // is held.
  Catalogue c{sqlite3_last_insert_rowid(db_), auth::sha256_hex(*bytes), {}};
  const fs::path path = fs::path(dir_) / "catalogues" / std::to_string(c.id);
  std::error_code ec;
  // The id of a row that was rolled back can be given out again, and its file may still be there;
  // write_synced would refuse the existing path.
  fs::remove(path, ec);
  // The commit comes last, so a recorded catalogue has its bytes on disk. If a step fails, the
  // file is removed and the row rolled back.
  if (!write_synced(path, *bytes) || !sync_folder(path.parent_path()) || t.commit() != SQLITE_OK) {
    error = "cannot store the catalogue in " + dir_ + ": " + std::strerror(errno);
    fs::remove(path, ec);
    return std::nullopt;
  }
  c.path = path.string();
  return c;
}

bool SqliteStore::admin_token_matches(std::string_view token) {
  if (token.empty()) return false;
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT value FROM settings WHERE key = 'admin_token_sha256'");
  // The store holds only the digest of the admin token, so the given token is hashed before the
  // comparison.
  return s.step() == SQLITE_ROW && auth::same_digest(s.text(0), auth::sha256_hex(token));
}

std::optional<Team> SqliteStore::add_team(const std::string& name, const std::string& token_sha256) {
  std::lock_guard lock(mutex_);
  Statement s(db_,
              "INSERT INTO teams (name, token_sha256, created_at) VALUES (?, ?, strftime('%s', 'now') * 1000) "
              "RETURNING id, name, disabled, created_at");
  s.bind(1, name).bind(2, token_sha256);
  // A name or token digest already in use breaks a UNIQUE constraint; there is then no row, and
  // the result is nullopt.
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return team_of(s);
}

std::vector<Team> SqliteStore::teams() {
  std::lock_guard lock(mutex_);
  // Disabled teams are included, with their flag; leaving them out is up to the caller.
  Statement s(db_, "SELECT id, name, disabled, created_at FROM teams ORDER BY id");
  std::vector<Team> out;
  while (s.step() == SQLITE_ROW) out.push_back(team_of(s));
  return out;
}

bool SqliteStore::disable_team(const std::string& name) {
  std::lock_guard lock(mutex_);
  Statement s(db_, "UPDATE teams SET disabled = 1 WHERE name = ?");
  // False for an unknown name. A team that is disabled already still matches the UPDATE and gives
  // true.
  return s.bind(1, name).run() && sqlite3_changes(db_) == 1;
}

// Looks the team up by the token's digest. A disabled team is returned as well, with its flag set,
// so the caller has to check it.
std::optional<Team> SqliteStore::team_by_token(std::string_view token) {
  if (token.empty()) return std::nullopt;
  const std::string digest = auth::sha256_hex(token);
  std::lock_guard lock(mutex_);
  Statement s(db_, "SELECT id, name, disabled, created_at, token_sha256 FROM teams WHERE token_sha256 = ?");
  s.bind(1, digest);
  if (s.step() != SQLITE_ROW || !auth::same_digest(s.text(4), digest)) return std::nullopt;
  return team_of(s);
}

// Stores an upload in steps: look for a duplicate, write the bytes without the lock, then in one
// transaction look again, check the quota, add the rows, move the file into place and commit. Each
// failure after the write removes the file and reports the kind and reason.
Accepted SqliteStore::accept(const Team& team, std::string_view bytes, const Quota& quota, Millis now) {
  Accepted out;
  const std::string sha = auth::sha256_hex(bytes);
  const fs::path root(dir_);
  // The bytes go to a file of their own first, synced, outside the transaction.
  const std::optional<std::string> tag = auth::new_token();
  if (!tag) {
    out.reason = "the random source failed";
    return out;
  }
  // The name is 32 characters of a fresh token, after its first four, so uploads written at the
  // same time do not share a path.
  const fs::path incoming = root / "incoming" / (tag->substr(4, 32) + ".part");
  std::unique_lock lock(mutex_);
  // Needs the lock held. It runs twice: first to avoid a needless write, then inside the
  // transaction, where the answer can no longer change.
  const auto duplicate = [&]() -> std::optional<Submission> {
    Statement s(db_, submission_query("WHERE s.team_id = ? AND s.sha256 = ?").c_str());
    s.bind(1, team.id).bind(2, sha);
    if (s.step() != SQLITE_ROW) return std::nullopt;
    return submission_of(s);
  };
  if (std::optional<Submission> d = duplicate()) {
    out.kind = Accepted::Kind::kDuplicate;
    out.submission = std::move(*d);
    return out;
  }
  // Other requests go on while the bytes are written and synced.
  lock.unlock();
  const bool written = write_synced(incoming, bytes);
  // Kept before the lock is taken again, since that may change errno.
  const int write_error = errno;
  lock.lock();
  if (!written) {
    errno = write_error;
    const int e = errno;
    // A full disk and an exceeded disk quota are reported as full, other causes as failed.
    out.kind = e == ENOSPC || e == EDQUOT ? Accepted::Kind::kFull : Accepted::Kind::kFailed;
    out.reason = std::string("the file cannot be stored: ") + std::strerror(e);
    return out;
  }
  std::error_code ec;
  const auto discard = [&](const fs::path& p) { fs::remove(p, ec); };
  // Declared after the lock, so on every return the rollback happens before the mutex is released.
  Transaction t(db_);
  if (!t.open()) {
    discard(incoming);
    out.kind = is_full(sqlite3_errcode(db_)) ? Accepted::Kind::kFull : Accepted::Kind::kFailed;
    out.reason = std::string("the store is busy: ") + sqlite3_errmsg(db_);
    return out;
  }
  if (std::optional<Submission> d = duplicate()) {  // the same file sent twice at once
    discard(incoming);
    out.kind = Accepted::Kind::kDuplicate;
    out.submission = std::move(*d);
    return out;
  }
  // The count is made inside the transaction that adds the row, so two uploads at once cannot both
  // take the last place.
  if (!quota.unlimited) {
    Statement q(db_,
                "SELECT count(*), min(s.received_at) FROM submissions s"
                " LEFT JOIN verdicts v ON v.id = (SELECT max(id) FROM verdicts WHERE submission_id = s.id)"
                " WHERE s.team_id = ? AND s.received_at > ? AND (? = 0 OR v.valid IS NULL OR v.valid = 1)");
    // With now 10000 and a window of 4000, submissions received after 6000 count. Under valid_only
    // a submission with an invalid current verdict does not count, while one still waiting for its
    // verdict does.
    q.bind(1, team.id).bind(2, now - quota.window_ms).bind(3, std::int64_t{quota.valid_only ? 1 : 0});
    if (q.step() == SQLITE_ROW && q.integer(0) >= quota.count) {
      discard(incoming);
      // If the oldest counted one came at 7000, with the same numbers, the wait is 7000 + 4000 -
      // 10000 = 1000 ms. It is at least 1.
      out.kind = Accepted::Kind::kQuota;
      // The oldest counted submission leaves the window first.
      out.retry_after_ms = std::max<Millis>(1, q.integer(1) + quota.window_ms - now);
      return out;
    }
  }
  Statement ins(db_,
                "INSERT INTO submissions (team_id, received_at, sha256, bytes, status) VALUES (?, ?, ?, ?, 'queued') "
                "RETURNING id");
  ins.bind(1, team.id).bind(2, now).bind(3, sha).bind(4, static_cast<std::int64_t>(bytes.size()));
  const int rc = ins.step();
  if (rc != SQLITE_ROW) {
    discard(incoming);
    out.kind = is_full(sqlite3_errcode(db_)) ? Accepted::Kind::kFull : Accepted::Kind::kFailed;
    out.reason = std::string("the submission cannot be recorded: ") + sqlite3_errmsg(db_);
    return out;
  }
  const std::int64_t id = ins.integer(0);
  // Runs the RETURNING statement to its end. It lives until the method returns, and SQLite refuses
  // a COMMIT while a writing statement is unfinished.
  ins.step();
  // The queue row joins the same transaction, so a submission is not stored without being queued.
  Statement enqueue(db_, "INSERT INTO queue (submission_id, enqueued_at) VALUES (?, ?)");
  const bool queued = enqueue.bind(1, id).bind(2, now).run();
  const fs::path stored = root / "files" / std::to_string(id);
  discard(stored);  // a file left by a transaction that never committed
  // The rename puts the complete file in place in one step, and the folder sync makes it last.
  // Both come before the commit: a crash in between leaves a file without a row, which recover
  // removes, and not a row without a file.
  if (!queued || ::rename(incoming.c_str(), stored.c_str()) != 0 || !sync_folder(stored.parent_path())) {
    discard(incoming);
    discard(stored);
    out.kind = is_full(sqlite3_errcode(db_)) || errno == ENOSPC ? Accepted::Kind::kFull : Accepted::Kind::kFailed;
    out.reason = "the submission cannot be recorded";
    return out;
  }
  const int crc = t.commit();
  if (crc != SQLITE_OK) {
    // The rows roll back on return, so the file moved into place has to go too.
    discard(stored);
    out.kind = is_full(crc) ? Accepted::Kind::kFull : Accepted::Kind::kFailed;
    out.reason = std::string("the submission cannot be committed: ") + sqlite3_errstr(crc);
    return out;
  }
  out.kind = Accepted::Kind::kStored;
  // Built from the values just written, without reading the row back: no attempts, no error and no
  // verdict yet.
  out.submission = Submission{id, team.id, team.name, now, sha, static_cast<std::int64_t>(bytes.size()),
                              kQueued, 0, {}, std::nullopt};
  return out;
}

std::optional<Submission> SqliteStore::submission(std::int64_t id) {
  std::lock_guard lock(mutex_);
  Statement s(db_, submission_query("WHERE s.id = ?").c_str());
  s.bind(1, id);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return submission_of(s);
}

std::vector<Submission> SqliteStore::submissions(std::int64_t team) {
  std::lock_guard lock(mutex_);
  // Team 0 selects the submissions of every team, which is why the value is bound twice.
  Statement s(db_, submission_query("WHERE (? = 0 OR s.team_id = ?) ORDER BY s.id").c_str());
  s.bind(1, team).bind(2, team);
  std::vector<Submission> out;
  while (s.step() == SQLITE_ROW) out.push_back(submission_of(s));
  return out;
}

std::optional<std::string> SqliteStore::file(std::int64_t id) {
  // Takes no lock: it uses only dir_, and an upload appears under this name by a rename, already
  // complete.
  return read_regular(fs::path(dir_) / "files" / std::to_string(id));
}

std::optional<std::string> SqliteStore::document(std::int64_t verdict, bool html) {
  std::lock_guard lock(mutex_);
  // A column name cannot be bound as a value, so there is one fixed text for each document.
  Statement s(db_, html ? "SELECT html FROM documents WHERE verdict_id = ?" : "SELECT json FROM documents WHERE verdict_id = ?");
  s.bind(1, verdict);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return s.text(0);
}

std::vector<Verdict> SqliteStore::verdicts(std::int64_t submission) {
  std::lock_guard lock(mutex_);
  // Ordered by id, so the last element is the verdict that submission_query treats as current.
  Statement s(db_, (std::string("SELECT ") + kVerdictColumns + " FROM verdicts v WHERE v.submission_id = ? ORDER BY v.id").c_str());
  s.bind(1, submission);
  std::vector<Verdict> out;
  while (s.step() == SQLITE_ROW) out.push_back(verdict_of(s, 0));
  return out;
}

// Hands one queued submission to owner under a lease, or nullopt when there is none or the store
// fails. Expired leases are dealt with here, on the next claim by any worker; no separate task is
// needed.
std::optional<Claim> SqliteStore::claim(const std::string& owner, Millis now) {
  std::lock_guard lock(mutex_);
  Transaction t(db_);
  if (!t.open()) return std::nullopt;
  // A lease that expired on its last attempt ends the submission.
  {
    Statement gone(db_,
                   "SELECT q.submission_id, s.attempts FROM queue q JOIN submissions s ON s.id = q.submission_id "
                   "WHERE q.lease_owner IS NOT NULL AND q.lease_expires < ? AND s.attempts >= ?");
    // With max_attempts 3, an expired lease on attempt 3 ends the submission. One on attempt 2
    // stays in the queue and can be picked below.
    gone.bind(1, now).bind(2, std::int64_t{lease_.max_attempts});
    // The rows are collected first, so the query has finished before the loop changes the tables
    // it reads.
    std::vector<std::pair<std::int64_t, std::int64_t>> ended;
    while (gone.step() == SQLITE_ROW) ended.emplace_back(gone.integer(0), gone.integer(1));
    for (const auto& [id, attempts] : ended) {
      // Queue row and status change together: an ended submission can no longer be claimed and
      // shows the reason.
      Statement(db_, "DELETE FROM queue WHERE submission_id = ?").bind(1, id).run();
      Statement(db_, "UPDATE submissions SET status = 'error', error = ? WHERE id = ?")
          .bind(1, "the worker verifying it stopped renewing its lease (given up after " + std::to_string(attempts) +
                       " attempts)")
          .bind(2, id)
          .run();
    }
  }
  // Teams take turns: first a team with the fewest submissions being
  // verified, then the one served longest ago (never served first), then the
  // oldest submission; a team that sent many files waits behind the others.
  Statement pick(db_,
                 "UPDATE queue SET lease_owner = ?, leased_at = ?, lease_expires = ? WHERE submission_id = "
                 "(SELECT q.submission_id FROM queue q JOIN submissions s ON s.id = q.submission_id "
                 " WHERE q.lease_owner IS NULL OR q.lease_expires < ? ORDER BY "
                 " (SELECT count(*) FROM queue r JOIN submissions t ON t.id = r.submission_id "
                 "  WHERE r.lease_owner IS NOT NULL AND t.team_id = s.team_id), "
                 " coalesce((SELECT max(r.leased_at) FROM queue r JOIN submissions t ON t.id = r.submission_id "
                 "  WHERE t.team_id = s.team_id), "
                 "  (SELECT max(v.created_at) FROM verdicts v JOIN submissions t ON t.id = v.submission_id "
                 "  WHERE t.team_id = s.team_id), 0), "
                 " q.submission_id LIMIT 1) "
                 "RETURNING submission_id");
  // A lease taken at 1000000 with lease_ms 60000 runs to 1060000, and another claim may take the
  // row once its now is past that. As for the turns: if team A has two submissions leased and team
  // B none, B's waiting one goes first, even if A's is older.
  pick.bind(1, owner).bind(2, now).bind(3, now + lease_.lease_ms).bind(4, now);
  if (pick.step() != SQLITE_ROW) {
    // Without this commit the submissions ended above would be rolled back and found again by the
    // next claim.
    t.commit();  // what ended above
    return std::nullopt;
  }
  Claim c;
  c.submission = pick.integer(0);
  pick.step();
  // The attempt is counted when the claim is made, not when it ends, so a worker that dies without
  // a word has still used one.
  Statement mark(db_,
                 "UPDATE submissions SET status = 'running', attempts = attempts + 1 WHERE id = ? "
                 "RETURNING attempts, sha256");
  mark.bind(1, c.submission);
  if (mark.step() != SQLITE_ROW) return std::nullopt;
  c.attempts = static_cast<int>(mark.integer(0));
  c.sha256 = mark.text(1);
  mark.step();
  // If the commit fails the lease rolls back too, and the submission stays available to other
  // claims.
  if (t.commit() != SQLITE_OK) return std::nullopt;
  return c;
}

// Writes a verdict without asking for a lease, as rejudge needs for submissions that have left the
// queue. False means that nothing was written.
bool SqliteStore::commit_verdict(const Verdict& v, const std::string& json, const std::string& html) {
  std::lock_guard lock(mutex_);
  Transaction t(db_);
  return t.open() && write_verdict(v, json, html) && t.commit() == SQLITE_OK;
}

// Writes the verdict only while owner holds the submission's lease. The check and the write share
// one transaction, so the lease cannot pass to another worker in between.
LeaseResult SqliteStore::commit_claimed(const std::string& owner, const Verdict& v, const std::string& json,
                                        const std::string& html) {
  std::lock_guard lock(mutex_);
  Transaction t(db_);
  if (!t.open()) return LeaseResult::kFailed;
  // Only the owner is compared, not the expiry: a late worker may still commit as long as nobody
  // else has taken the row.
  Statement held(db_, "SELECT 1 FROM queue WHERE submission_id = ? AND lease_owner = ?");
  held.bind(1, v.submission).bind(2, owner);
  const int rc = held.step();
  // No row means that the lease went to another owner or the submission left the queue. Any other
  // code is a store failure, not a lost lease.
  if (rc == SQLITE_DONE) return LeaseResult::kLost;
  if (rc != SQLITE_ROW) return LeaseResult::kFailed;
  // submission_id is the primary key, so there is no second row; this step ends the query before
  // the writes.
  held.step();
  return write_verdict(v, json, html) && t.commit() == SQLITE_OK ? LeaseResult::kDone : LeaseResult::kFailed;
}

LeaseResult SqliteStore::renew(const std::string& owner, std::int64_t submission, Millis now) {
  std::lock_guard lock(mutex_);
  // Matches by owner, so a lease that has run out but was not taken is extended again. leased_at
  // keeps the time of the claim.
  Statement s(db_, "UPDATE queue SET lease_expires = ? WHERE submission_id = ? AND lease_owner = ?");
  if (!s.bind(1, now + lease_.lease_ms).bind(2, submission).bind(3, owner).run()) return LeaseResult::kFailed;
  // No changed row means that the owner no longer holds this submission.
  return sqlite3_changes(db_) == 1 ? LeaseResult::kDone : LeaseResult::kLost;
}

// Appends the verdict with its documents and closes the submission. The caller must hold the mutex
// and an open transaction, and must not commit when this returns false. If the submission already
// has a verdict for the same version and catalogue, the insert adds no row and the documents are
// skipped, but the submission is still closed.
bool SqliteStore::write_verdict(const Verdict& v, const std::string& json, const std::string& html) {
  Statement ins(db_,
                "INSERT INTO verdicts (submission_id, created_at, valid, code, line, message, exit_status, mass_kg, "
                "ships, asteroids, solution_sha256, catalogue_sha256, vestra_version, source_revision, kernel, "
                "elapsed_seconds, worker) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT DO NOTHING RETURNING id");
  ins.bind(1, v.submission).bind(2, v.created).bind(3, std::int64_t{v.valid ? 1 : 0}).bind(4, v.code);
  if (v.line) {
    ins.bind(5, static_cast<std::int64_t>(*v.line));
  } else {
    // An absent line is stored as NULL, which verdict_of reads back as unset.
    ins.bind_null(5);
  }
  ins.bind(6, v.message).bind(7, std::int64_t{v.exit_status}).bind(8, v.mass_kg).bind(9, std::int64_t{v.ships});
  ins.bind(10, std::int64_t{v.asteroids}).bind(11, v.solution_sha256).bind(12, v.catalogue_sha256);
  ins.bind(13, v.vestra_version).bind(14, v.source_revision).bind(15, v.kernel).bind(16, v.elapsed_seconds).bind(17, v.worker);
  if (ins.step() == SQLITE_ROW) {
    const std::int64_t id = ins.integer(0);
    // Ends the RETURNING statement, which would otherwise block the caller's COMMIT.
    ins.step();
    if (!Statement(db_, "INSERT INTO documents (verdict_id, json, html) VALUES (?, ?, ?)")
             .bind(1, id)
             .bind(2, json)
             .bind(3, html)
             .run())
      return false;
  }
  // Taking the submission out of the queue also ends its lease. The error text of earlier attempts
  // is cleared.
  return Statement(db_, "DELETE FROM queue WHERE submission_id = ?").bind(1, v.submission).run() &&
         Statement(db_, "UPDATE submissions SET status = 'done', error = '' WHERE id = ?").bind(1, v.submission).run();
}

// Gives up every lease of owner, for a worker that stopped. Each submission is queued again or,
// when its attempts are used up, ended with an error; the result tells which.
std::vector<Released> SqliteStore::release(const std::string& owner, const std::string& reason, int max_attempts) {
  std::lock_guard lock(mutex_);
  std::vector<Released> out;
  Transaction t(db_);
  if (!t.open()) return out;
  Statement held(db_,
                 "SELECT q.submission_id, s.attempts FROM queue q JOIN submissions s ON s.id = q.submission_id "
                 "WHERE q.lease_owner = ?");
  held.bind(1, owner);
  // Runs parallel to out, by index, because the count is needed again for the error text.
  std::vector<std::int64_t> attempts;
  while (held.step() == SQLITE_ROW) {
    // With max_attempts 3, a submission on attempt 2 goes back to the queue and one on attempt 3
    // is ended.
    out.push_back({held.integer(0), held.integer(1) >= max_attempts});
    attempts.push_back(held.integer(1));
  }
  for (std::size_t k = 0; k < out.size(); ++k) {
    const Released& r = out[k];
    if (r.ended) {
      Statement(db_, "DELETE FROM queue WHERE submission_id = ?").bind(1, r.submission).run();
      Statement(db_, "UPDATE submissions SET status = 'error', error = ? WHERE id = ?")
          .bind(1, reason + " (given up after " + std::to_string(attempts[k]) + " attempts)")
          .bind(2, r.submission)
          .run();
    } else {
      // The row keeps its place and the attempt count stays, so repeated failures reach the limit
      // in the end.
      Statement(db_, "UPDATE queue SET lease_owner = NULL, leased_at = NULL, lease_expires = NULL WHERE submission_id = ?")
          .bind(1, r.submission)
          .run();
      // The reason stays visible while the submission waits; a later verdict clears it.
      Statement(db_, "UPDATE submissions SET status = 'queued', error = ? WHERE id = ?")
          .bind(1, reason)
          .bind(2, r.submission)
          .run();
    }
  }
  // After a failed commit nothing was released, so the caller must not be told otherwise.
  if (t.commit() != SQLITE_OK) out.clear();
  return out;
}

std::vector<std::pair<std::string, std::int64_t>> SqliteStore::claims_before(Millis since) {
  std::lock_guard lock(mutex_);
  // Goes by the time of the claim, which renew does not move, so it also finds long claims whose
  // lease is still being renewed.
  Statement s(db_, "SELECT lease_owner, submission_id FROM queue WHERE lease_owner IS NOT NULL AND leased_at < ?");
  s.bind(1, since);
  std::vector<std::pair<std::string, std::int64_t>> out;
  while (s.step() == SQLITE_ROW) out.emplace_back(s.text(0), s.integer(1));
  return out;
}

// Puts the store back in order after a stop: running submissions are queued again and leftover
// files removed. It clears leases whoever holds them and empties incoming, so it belongs before
// uploads and claims begin; a worker still busy would find its lease lost.
int SqliteStore::recover() {
  std::lock_guard lock(mutex_);
  int requeued = 0;
  {
    Transaction t(db_);
    if (!t.open()) return 0;
    // A submission that lost its queue row without a verdict (never: the two
    // change together) would be queued again here too.
    exec(db_,
         "INSERT INTO queue (submission_id, enqueued_at) SELECT id, received_at FROM submissions "
         "WHERE status IN ('queued', 'running') AND id NOT IN (SELECT submission_id FROM queue)");
    exec(db_, "UPDATE queue SET lease_owner = NULL, leased_at = NULL, lease_expires = NULL WHERE lease_owner IS NOT NULL");
    exec(db_, "UPDATE submissions SET status = 'queued' WHERE status = 'running'");
    // Counts the last statement only, that is, the submissions turned from running to queued.
    // Their attempts are kept.
    requeued = sqlite3_changes(db_);
    if (t.commit() != SQLITE_OK) return 0;
  }
  // Files of uploads that never committed.
  std::set<std::string> known;
  {
    // Read after the transaction has ended. Stored files are named by submission id, so the ids
    // are kept as text to compare with the file names.
    Statement s(db_, "SELECT id FROM submissions");
    while (s.step() == SQLITE_ROW) known.insert(std::to_string(s.integer(0)));
  }
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fs::path(dir_) / "files", ec))
    if (!known.count(e.path().filename().string())) fs::remove(e.path(), ec);
  // Everything here goes: an upload that was committed has already been moved to files.
  for (const auto& e : fs::directory_iterator(fs::path(dir_) / "incoming", ec)) fs::remove(e.path(), ec);
  return requeued;
}

std::vector<std::pair<std::string, std::int64_t>> SqliteStore::status_counts() {
  std::lock_guard lock(mutex_);
  // A status that no submission has is absent from the result, not listed with 0.
  Statement s(db_, "SELECT status, count(*) FROM submissions GROUP BY status");
  std::vector<std::pair<std::string, std::int64_t>> out;
  while (s.step() == SQLITE_ROW) out.emplace_back(s.text(0), s.integer(1));
  return out;
}

std::vector<double> SqliteStore::elapsed_seconds() {
  std::lock_guard lock(mutex_);
  // The inner join leaves out submissions without a verdict, and only the current verdict of each
  // counts. The order of the values is not fixed.
  Statement s(db_,
              "SELECT v.elapsed_seconds FROM submissions s JOIN verdicts v ON v.id = "
              "(SELECT max(id) FROM verdicts WHERE submission_id = s.id)");
  std::vector<double> out;
  while (s.step() == SQLITE_ROW) out.push_back(s.real(0));
  return out;
}

}  // namespace vestra::serve
