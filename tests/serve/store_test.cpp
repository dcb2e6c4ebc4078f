// The store's queue and verdicts, the contract every back end keeps: a claim
// counts an attempt, a released claim is queued again until its last attempt,
// a verdict of the same version and catalogue is never added twice, verdict
// rows are never changed, and what the supervisor does not know is recovered.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <string>

#include "serve/auth/tokens.hpp"
#include "serve/store/sqlite_store.hpp"
#include "support/support.hpp"

namespace {

using namespace vestra::serve;
using vestra::testing::TempDir;
using vestra::testing::write_file;

struct StoreFixture : ::testing::Test {
  TempDir dir;
  std::unique_ptr<SqliteStore> store;
  Team team;

  void SetUp() override {
    std::string error;
    store = SqliteStore::create((dir / "data").string(), "test", auth::sha256_hex("admin"), error);
    ASSERT_TRUE(store) << error;
    write_file(dir / "catalogue", "not read by the store");
    ASSERT_TRUE(store->record_catalogue((dir / "catalogue").string(), error)) << error;
    team = *store->add_team("alpha", auth::sha256_hex("token"));
  }

  std::int64_t submit(const std::string& text) {
    const Accepted a = store->accept(team, text, Quota{}, 1000);
    EXPECT_EQ(a.kind, Accepted::Kind::kStored);
    return a.submission.id;
  }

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
  EXPECT_FALSE(store->claim("w", 1000));
}

TEST_F(StoreFixture, OneVerdictPerVersionAndCatalogueAndNoneIsEverChanged) {
  const std::int64_t id = submit("a");
  ASSERT_TRUE(store->claim("w", 1000));
  EXPECT_TRUE(store->commit_verdict(verdict_for(id), "{}", "<html>"));
  EXPECT_TRUE(store->commit_verdict(verdict_for(id), "{}", "<html>"));  // a late second worker
  EXPECT_EQ(store->verdicts(id).size(), 1u);
  EXPECT_TRUE(store->commit_verdict(verdict_for(id, "1.1"), "{}", "<html>"));  // a rejudge
  ASSERT_EQ(store->verdicts(id).size(), 2u);
  EXPECT_EQ(store->submission(id)->verdict->vestra_version, "1.1");
  EXPECT_EQ(store->submission(id)->status, kDone);
  EXPECT_FALSE(store->claim("w", 1000));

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
  ASSERT_EQ(store->claim("gone", 1000)->submission, running);
  write_file(dir / "data" / "files" / "999", "never committed");
  write_file(dir / "data" / "incoming" / "x.part", "half written");
  EXPECT_EQ(store->recover(), 1);
  EXPECT_EQ(store->submission(running)->status, kQueued);
  EXPECT_EQ(store->claim("w", 1000)->submission, running);
  EXPECT_EQ(store->claim("w", 1000)->submission, queued);
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "files" / "999"));
  EXPECT_FALSE(std::filesystem::exists(dir / "data" / "incoming" / "x.part"));
  EXPECT_EQ(*store->file(queued), "b");
}

TEST_F(StoreFixture, TokensAreFoundByTheirDigestAlone) {
  EXPECT_EQ(store->team_by_token("token")->name, "alpha");
  EXPECT_FALSE(store->team_by_token("token "));
  EXPECT_FALSE(store->team_by_token(""));
  EXPECT_TRUE(store->admin_token_matches("admin"));
  EXPECT_FALSE(store->admin_token_matches("token"));
  EXPECT_FALSE(store->add_team("alpha", auth::sha256_hex("other"))) << "names are unique";
}

}  // namespace
