// The public API's conventions: loading throws vestra::load_error with the
// verifier's finding, a Solution that was not loaded is a value the report
// tools verify, passing checks are kept only when asked, and a pool that is
// busy leaves the work to the calling thread with the same findings and says
// so.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <vestra/vestra.hpp>

#include "parallel/worker_pool.hpp"
#include "support/samples.hpp"

namespace {

using vestra::msg::Id;

// What loading throws: its finding's message and status, or "" when it loads.
struct Thrown {
  Id id = Id::Error000;
  long long line = 0;
  bool thrown = false;
};

// Catches load_error alone. Another exception type passes through to GoogleTest and fails the
// test, so a load that throws the wrong type is not mistaken for one that succeeded.
template <class Load>
Thrown thrown_by(Load load) {
  Thrown t;
  try {
    load();
  } catch (const vestra::load_error& e) {
    t = {e.reason().id, e.reason().line, true};
    // One error type for the library, a std::runtime_error.
    const vestra::error& base = e;
    // The code is looked for through the base reference, so what() has to carry it for a caller
    // that catches vestra::error and knows nothing of load_error.
    EXPECT_NE(std::string(base.what()).find(std::string(e.reason().code())), std::string::npos) << base.what();
  }
  return t;
}

TEST(Loading, AFileThatCannotBeReadThrowsItsFinding) {
  const vestra::testing::TempDir dir;
  const std::string missing = (dir / "missing.txt").string();
  const std::string folder = dir.path().string();
  const std::string fifo = (dir / "fifo").string();
  // Nothing writes to this FIFO, so a loader that simply opened it for reading would block and
  // hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Record 1 has its eight values and record 2 stops after three, so the finding must name record
  // 2. The header is not counted.
  std::ofstream(dir / "short.txt") << "header\n1 0 1.0 0.1 1 2 3 4\n2 0 1.0\n";

  struct Case {
    const char* name;
    std::function<void()> load;
    Id id;
    // 0 where the file itself cannot be opened. For a malformed catalogue it is the record number,
    // so an empty text fails at record 1.
    long long line;
  };
  const Case cases[] = {
      {"catalogue missing", [&] { vestra::Catalogue::load(missing); }, Id::ErrorA00_catalogue, 0},
      {"catalogue a folder", [&] { vestra::Catalogue::load(folder); }, Id::ErrorA00_catalogue, 0},
      {"catalogue a FIFO", [&] { vestra::Catalogue::load(fifo); }, Id::ErrorA00_catalogue, 0},
      {"catalogue record 2 short", [&] { vestra::Catalogue::load((dir / "short.txt").string()); },
       Id::ErrorA00_malformed, 2},
      {"catalogue text empty", [] { vestra::Catalogue::from_text(""); }, Id::ErrorA00_malformed, 1},
      {"solution missing", [&] { vestra::Solution::load(missing); }, Id::ErrorA01, 0},
      {"solution a folder", [&] { vestra::Solution::load(folder); }, Id::ErrorA01, 0},
      {"solution a FIFO", [&] { vestra::Solution::load(fifo); }, Id::ErrorA01, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Thrown t = thrown_by(c.load);
    EXPECT_TRUE(t.thrown);
    EXPECT_EQ(t.id, c.id);
    EXPECT_EQ(t.line, c.line);
  }
}

TEST(Loading, ASolutionReadIsAValueWhateverItsLinesHold) {
  // A failing ASSERT returns from this lambda only, and the checks after thrown_by still run.
  const Thrown t = thrown_by([] {
    const vestra::Solution empty = vestra::Solution::from_text("");
    ASSERT_TRUE(empty.opened());
    ASSERT_EQ(empty.reading().size(), 1u);
    EXPECT_EQ(empty.reading()[0].id, Id::ErrorA02);
  });
  EXPECT_FALSE(t.thrown);
  // One not loaded verifies to ErrorA01, the verifier's message for it.
  const vestra::Solution unread;
  EXPECT_FALSE(unread.opened());
  // The catalogue is default-constructed too, so the expected ErrorA01 also shows that the unread
  // solution is what gets reported first.
  const vestra::Report report = vestra::verify(vestra::Catalogue{}, unread);
  ASSERT_NE(report.first(), nullptr);
  EXPECT_EQ(report.first()->id, Id::ErrorA01);
  EXPECT_EQ(report.first()->status(), 1);
}

// A sample's files loaded, and every-violation options.
struct Loaded {
  // Loads catalogue, then solution, in the order the members are declared. A load_error from
  // either leaves the constructor and fails the test that asked for the sample.
  explicit Loaded(const vestra::testing::GeneratedSample& s)
      : catalogue(vestra::Catalogue::load(s.catalogue().string())),
        solution(vestra::Solution::load(s.solution().string())) {
    options.mode = vestra::Mode::kAll;
  }
  vestra::Catalogue catalogue;
  vestra::Solution solution;
  vestra::VerifyOptions options;
};

TEST(VerifyOptions, PassingChecksAreKeptOnlyWhenAsked) {
  Loaded l(vestra::testing::mining_sample());
  const vestra::Catalogue& catalogue = l.catalogue;
  const vestra::Solution& solution = l.solution;
  vestra::VerifyOptions& options = l.options;
  const vestra::Report plain = vestra::verify(catalogue, solution, options);
  EXPECT_TRUE(plain.valid);
  EXPECT_TRUE(plain.checks.empty());
  options.keep_passing = true;
  const vestra::Report kept = vestra::verify(catalogue, solution, options);
  EXPECT_TRUE(kept.valid);
  EXPECT_GT(kept.checks.size(), 10u);
}

// Leaves out the measured values: two reports compare equal here when they hold the same codes and
// lines in the same order.
std::string codes(const vestra::Report& r) {
  std::string out;
  for (const vestra::Finding& f : r.checks) out += std::string(f.code()) + " " + std::to_string(f.line) + "\n";
  return out;
}

TEST(ThreadPool, ABusyPoolLeavesTheWorkToTheCallerAndCountsIt) {
  Loaded l(vestra::testing::fleet_sample());
  const vestra::Catalogue& catalogue = l.catalogue;
  const vestra::Solution& solution = l.solution;
  vestra::VerifyOptions& options = l.options;
  // The sample is valid, so without its passing checks the strings compared below would be empty
  // and would match whatever the pool did.
  options.keep_passing = true;
  const std::string alone = codes(vestra::verify(catalogue, solution, options));

  vestra::ThreadPool pool(4);
  if (pool.size() == 0) GTEST_SKIP() << "the process may run on one processor only";
  options.pool = &pool;
  EXPECT_EQ(codes(vestra::verify(catalogue, solution, options)), alone);
  // Sets the baseline: an idle pool declines nothing, so the count checked further down comes from
  // the busy one.
  EXPECT_EQ(pool.declined(), 0u);

  // Another verification's work holds the pool.
  std::atomic<bool> release{false};
  // The task spins until release is set and so keeps the pool occupied for the whole next
  // verification. It reads a local by reference, so it must have ended before this scope does.
  ASSERT_TRUE(pool.workers()->start(1, [&release] {
    while (!release.load()) vestra::parallel::pause_processor();
  }));
  // EXPECT rather than ASSERT matters here: an early return would skip the release below while the
  // task still reads the flag.
  EXPECT_EQ(codes(vestra::verify(catalogue, solution, options)), alone);
  EXPECT_GE(pool.declined(), 1u);
  // Must come before wait(), which would otherwise wait for a task that never ends.
  release.store(true);
  pool.workers()->wait();
}

}  // namespace
