// The store's queue and verdicts, the contract every back end keeps: a claim
// counts an attempt, a released claim is queued again until its last attempt,
// a verdict of the same version and catalogue is never added twice, verdict
// rows are never changed, and what the supervisor does not know is recovered.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "serve/auth/tokens.hpp"
#include "serve/clock.hpp"
#include "serve/store/open.hpp"
#include "serve/store/sqlite_store.hpp"
#include "support/support.hpp"

#ifdef VESTRA_SERVE_POSTGRES
#include <libpq-fe.h>
#endif

namespace {

using namespace vestra::serve;
using vestra::testing::TempDir;
using vestra::testing::write_file;

// Every test gets its own directory and a fresh store in it. Members are destroyed in reverse
// order, so the store goes before the directory its files are in; keep dir declared first.
struct StoreFixture : ::testing::Test {
  TempDir dir;
  std::unique_ptr<SqliteStore> store;
  Team team;

  void SetUp() override {
    std::string error;
    // The store is given the digest of the admin token, not the token. A failed ASSERT in SetUp
    // keeps the test body from running, so the tests can use store without checking it.
    store = SqliteStore::create((dir / "data").string(), "test", auth::sha256_hex("admin"), error);
    ASSERT_TRUE(store) << error;
    write_file(dir / "catalogue", "not read by the store");
    ASSERT_TRUE(store->record_catalogue((dir / "catalogue").string(), error)) << error;
    team = *store->add_team("alpha", auth::sha256_hex("token"));
  }

  std::int64_t submit(const std::string& text) {
    const Accepted a = store->accept(team, text, Quota{}, 1000);
    // An EXPECT, since the ASSERT macros return without a value and do not compile in a function
    // that returns one.
    EXPECT_EQ(a.kind, Accepted::Kind::kStored);
    return a.submission.id;
  }

  // The catalogue digest is the same in every verdict made here, so for one submission the version
  // alone decides whether a verdict counts as new.
  Verdict verdict_for(std::int64_t id, const std::string& version = "1.0") {
    Verdict v;
    v.submission = id;
    v.created = 2000;
    v.valid = true;
    v.vestra_version = version;
    v.catalogue_sha256 = "c";
    return v;
  }
};

TEST_F(StoreFixture, AReleasedClaimIsQueuedAgainUntilItsLastAttempt) {
  const std::int64_t id = submit("a");
  // With a limit of 3, the releases after attempts 1 and 2 put the submission back in the queue,
  // and the one after attempt 3 ends it. The count is raised by the claim, not by the release, so
  // it already reads 1 during the first attempt.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const std::optional<Claim> c = store->claim("w", 1000);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->submission, id);
    EXPECT_EQ(c->attempts, attempt);
    EXPECT_EQ(store->submission(id)->status, kRunning);
    EXPECT_FALSE(store->claim("other", 1000)) << "a claimed submission is claimed once";
    const std::vector<Released> r = store->release("w", "crashed", 3);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].ended, attempt == 3);
  }
  const Submission s = *store->submission(id);
  EXPECT_EQ(s.status, kError);
  EXPECT_EQ(s.attempts, 3);
  EXPECT_EQ(s.error, "crashed (given up after 3 attempts)");
  // An ended submission does not return to the queue, even for the worker that held it.
  EXPECT_FALSE(store->claim("w", 1000));
}

TEST_F(StoreFixture, OneVerdictPerVersionAndCatalogueAndNoneIsEverChanged) {
  const std::int64_t id = submit("a");
  ASSERT_TRUE(store->claim("w", 1000));
  EXPECT_TRUE(store->commit_verdict(verdict_for(id), "{}", "<html>"));
  // The repeat reports success although it adds no row, so a late worker does not take it for a
  // failure.
  EXPECT_TRUE(store->commit_verdict(verdict_for(id), "{}", "<html>"));  // a late second worker
  EXPECT_EQ(store->verdicts(id).size(), 1u);
  EXPECT_TRUE(store->commit_verdict(verdict_for(id, "1.1"), "{}", "<html>"));  // a rejudge
  ASSERT_EQ(store->verdicts(id).size(), 2u);
  // With several verdicts the submission shows the one added last, and it stays done: the rejudge
  // above needed no new claim.
  EXPECT_EQ(store->submission(id)->verdict->vestra_version, "1.1");
  EXPECT_EQ(store->submission(id)->status, kDone);
  EXPECT_FALSE(store->claim("w", 1000));

  // A second connection goes around the store's own methods, so the refusal has to come from the
  // database itself. Neither statement has a WHERE clause, so both aim at the two rows committed
  // above.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store->database_path().c_str(), &db), SQLITE_OK);
  EXPECT_NE(sqlite3_exec(db, "UPDATE verdicts SET valid = 0", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_NE(sqlite3_exec(db, "DELETE FROM verdicts", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(store->verdicts(id).size(), 2u);
}

TEST_F(StoreFixture, RecoveryQueuesWhatRanAndRemovesFilesNoRowNames) {
  const std::int64_t running = submit("a");
  const std::int64_t queued = submit("b");
  // Both submissions were received at 1000, and the one accepted first is claimed first.
  ASSERT_EQ(store->claim("gone", 1000)->submission, running);
  // Two kinds of leftover: a file under a number that no submission has, and a partial upload.
  // Recovery must remove both and still keep the file of the queued submission, which is read back
  // at the end.
  write_file(dir / "data" / "files" / "999", "never committed");
  write_file(dir / "data" / "incoming" / "x.part", "half written");
  // The result counts the submissions put back in the queue. The one already waiting is not
  // counted.
  EXPECT_EQ(store->recover(), 1);
  EXPECT_EQ(store->submission(running)->status, kQueued);
  // The recovered submission comes out ahead of the one that was waiting, so it keeps its place in
  // the queue.
  EXPECT_EQ(store->claim("w", 1000)->submission, running);
  EXPECT_EQ(store->claim("w", 1000)->submission, queued);
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "files" / "999"));
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "incoming" / "x.part"));
  EXPECT_EQ(*store->file(queued), "b");
}

TEST_F(StoreFixture, TokensAreFoundByTheirDigestAlone) {
  EXPECT_EQ(store->team_by_token("token")->name, "alpha");
  // One trailing blank gives another digest, so the token must match exactly; nothing is trimmed.
  EXPECT_FALSE(store->team_by_token("token "));
  EXPECT_FALSE(store->team_by_token(""));
  EXPECT_TRUE(store->admin_token_matches("admin"));
  EXPECT_FALSE(store->admin_token_matches("token"));
  EXPECT_FALSE(store->add_team("alpha", auth::sha256_hex("other"))) << "names are unique";
}

// Leases, on every back end: sqlite, and PostgreSQL when VESTRA_TEST_PG_URL
// names a server's maintenance database (tests/serve/with_postgres.py). Time
// is the real clock, as the shared store times leases by the database's.
class LeaseContract : public ::testing::TestWithParam<std::string> {
 protected:
  TempDir dir;
  std::unique_ptr<Store> store;
  Team team;
  // In milliseconds. The tests sleep for multiples of it, so a longer lease slows them, while a
  // shorter one leaves less room for a delayed thread to renew in time.
  static constexpr Millis kLease = 300;

  void SetUp() override {
    std::string location = "sqlite:" + (dir / "data").string();
    if (GetParam() == "postgresql") {
      const char* server = std::getenv("VESTRA_TEST_PG_URL");
      if (!server) GTEST_SKIP() << "VESTRA_TEST_PG_URL is not set";
#ifdef VESTRA_SERVE_POSTGRES
      // The process ID keeps apart test processes running at once, and the counter keeps apart the
      // tests within one process, so no test sees another's rows.
      static int databases = 0;
      const std::string name = "vestra_store_" + std::to_string(::getpid()) + "_" + std::to_string(++databases);
      PGconn* db = PQconnectdb(server);
      ASSERT_EQ(PQstatus(db), CONNECTION_OK) << PQerrorMessage(db);
      PQclear(PQexec(db, ("CREATE DATABASE " + name).c_str()));
      PQfinish(db);
      const std::string url(server);
      // Replaces everything after the last slash: a URL ending in "/postgres" ends in
      // "/vestra_store_71_1" for process 71. Options after the database name are cut off with it.
      location = url.substr(0, url.rfind('/') + 1) + name;
#else
      GTEST_SKIP() << "built without PostgreSQL";
#endif
    }
    std::string error;
    store = create_store(location, "test", auth::sha256_hex("admin"), error);
    ASSERT_TRUE(store) << error;
    write_file(dir / "catalogue", "not read by the store");
    ASSERT_TRUE(store->record_catalogue((dir / "catalogue").string(), error)) << error;
    team = *store->add_team("alpha", auth::sha256_hex("token"));
    // A lease of 300 ms and at most 2 attempts; the second test below counts on that limit.
    store->set_lease({kLease, 2});
  }

  std::int64_t submit(const std::string& text) {
    const Accepted a = store->accept(team, text, Quota{}, now_ms());
    EXPECT_EQ(a.kind, Accepted::Kind::kStored) << a.reason;
    return a.submission.id;
  }

  static Verdict verdict_for(std::int64_t id, const std::string& worker) {
    Verdict v;
    v.submission = id;
    v.created = now_ms();
    v.valid = true;
    v.vestra_version = "1.0";
    v.catalogue_sha256 = "c";
    v.worker = worker;
    return v;
  }
  // Twice the lease, 600 ms, so the claim has clearly expired whichever clock the store measures
  // by.
  static void outlive_the_lease() { std::this_thread::sleep_for(std::chrono::milliseconds(kLease * 2)); }
};

TEST_P(LeaseContract, AnExpiredClaimGoesToAnotherAndTheFirstOwnersResultIsDiscarded) {
  const std::int64_t id = submit("a");
  ASSERT_EQ(store->claim("w1", now_ms())->attempts, 1);
  EXPECT_EQ(store->renew("w1", id, now_ms()), LeaseResult::kDone);
  EXPECT_EQ(store->renew("w2", id, now_ms()), LeaseResult::kLost) << "only the owner renews";
  EXPECT_FALSE(store->claim("w2", now_ms())) << "a live lease is not claimed again";
  outlive_the_lease();
  const std::optional<Claim> again = store->claim("w2", now_ms());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->submission, id);
  EXPECT_EQ(again->attempts, 2);
  // Once w2 has claimed it, w1 can neither renew nor commit. Ownership is checked again at the
  // commit, which is what stops a slow worker from adding a second verdict.
  EXPECT_EQ(store->renew("w1", id, now_ms()), LeaseResult::kLost);
  EXPECT_EQ(store->commit_claimed("w1", verdict_for(id, "w1"), "{}", "<html>"), LeaseResult::kLost);
  EXPECT_TRUE(store->verdicts(id).empty()) << "a lost claim writes nothing";
  EXPECT_EQ(store->commit_claimed("w2", verdict_for(id, "w2"), "{}", "<html>"), LeaseResult::kDone);
  // The first commit ended the claim, so even its owner has lost it now. This differs from
  // commit_verdict(), which reports success for a repeat.
  EXPECT_EQ(store->commit_claimed("w2", verdict_for(id, "w2"), "{}", "<html>"), LeaseResult::kLost);
  ASSERT_EQ(store->verdicts(id).size(), 1u);
  EXPECT_EQ(store->verdicts(id)[0].worker, "w2");
  EXPECT_EQ(store->submission(id)->status, kDone);
}

TEST_P(LeaseContract, ARenewedClaimOutlivesItsLeaseAndAnExpiredLastAttemptEndsAsError) {
  const std::int64_t kept = submit("a");
  ASSERT_EQ(store->claim("w1", now_ms())->submission, kept);
  // Four renewals 150 ms apart cover 600 ms, twice the lease, so the claim survives only if each
  // renewal starts the lease anew. Each one comes with about half the lease left.
  for (int k = 0; k < 4; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kLease / 2));
    ASSERT_EQ(store->renew("w1", kept, now_ms()), LeaseResult::kDone);
  }
  EXPECT_FALSE(store->claim("w2", now_ms()));
  EXPECT_EQ(store->commit_claimed("w1", verdict_for(kept, "w1"), "{}", "<html>"), LeaseResult::kDone);

  // The first submission is done by now, so the claims below can only get this one.
  const std::int64_t lost = submit("b");
  ASSERT_TRUE(store->claim("w1", now_ms()));
  outlive_the_lease();
  ASSERT_EQ(store->claim("w2", now_ms())->attempts, 2);
  outlive_the_lease();
  // No release or recovery is called here: the claim itself finds the expired second attempt, ends
  // the submission as an error and returns nothing.
  EXPECT_FALSE(store->claim("w3", now_ms())) << "two attempts were allowed";
  const Submission s = *store->submission(lost);
  EXPECT_EQ(s.status, kError);
  EXPECT_EQ(s.error, "the worker verifying it stopped renewing its lease (given up after 2 attempts)");
}

// The value is both what SetUp compares and the suffix of the test's name, so it may hold only
// letters, digits and underscores. Any value other than "postgresql" runs on sqlite.
INSTANTIATE_TEST_SUITE_P(Stores, LeaseContract, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
