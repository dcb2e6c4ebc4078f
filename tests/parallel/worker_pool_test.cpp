// The worker pool hands each piece of work to the number of threads asked,
// says when it is busy, brings a thread's exception back to the caller, and
// keeps working when started again at once (its threads still looking for
// work) or after they went to sleep.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

#include "parallel/worker_pool.hpp"

namespace {

using vestra::parallel::WorkerPool;

TEST(WorkerPool, EachStartRunsTheWorkOnceOnAsManyThreadsAsAsked) {
  WorkerPool pool(4);
  ASSERT_EQ(pool.size(), 4);
  for (int round = 0; round < 200; ++round) {
    const int count = 1 + round % 6;  // 5 and 6 ask for more threads than there are
    std::atomic<int> calls{0};
    std::mutex mutex;
    std::set<std::thread::id> ids;
    ASSERT_TRUE(pool.start(count, [&] {
      calls.fetch_add(1);
      std::lock_guard<std::mutex> lock(mutex);
      ids.insert(std::this_thread::get_id());
    }));
    pool.wait();
    const int expected = count < 4 ? count : 4;
    ASSERT_EQ(calls.load(), expected) << round;
    ASSERT_EQ(static_cast<int>(ids.size()), expected) << round;
    EXPECT_EQ(ids.count(std::this_thread::get_id()), 0u);
    // Now and then the threads are left long enough to fall asleep.
    if (round % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

TEST(WorkerPool, ABusyPoolTakesNoOtherWork) {
  WorkerPool pool(2);
  std::atomic<bool> release{false};
  ASSERT_TRUE(pool.start(1, [&] {
    while (!release.load()) std::this_thread::yield();
  }));
  EXPECT_FALSE(pool.start(1, [] {}));
  EXPECT_FALSE(pool.start(0, [] {}));
  release = true;
  pool.wait();
  EXPECT_TRUE(pool.start(2, [] {}));
  pool.wait();
  EXPECT_FALSE(pool.start(0, [] {}));
}

TEST(WorkerPool, AThreadsExceptionReachesTheCallerOfWait) {
  WorkerPool pool(3);
  std::atomic<int> calls{0};
  ASSERT_TRUE(pool.start(3, [&] {
    if (calls.fetch_add(1) == 1) throw std::runtime_error("piece failed");
  }));
  EXPECT_THROW(pool.wait(), std::runtime_error);
  EXPECT_EQ(calls.load(), 3);
  ASSERT_TRUE(pool.start(3, [] {}));
  EXPECT_NO_THROW(pool.wait());
}

TEST(WorkerPool, APoolEndsWhetherItsThreadsLookForWorkOrSleep) {
  for (const int pause_ms : {0, 5}) {
    auto pool = std::make_unique<WorkerPool>(3);
    ASSERT_TRUE(pool->start(3, [] {}));
    pool->wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    const auto t0 = std::chrono::steady_clock::now();
    pool.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  }
}

TEST(WorkerPool, ThreadsForAPieceCount) {
  using vestra::parallel::threads_for;
  EXPECT_EQ(threads_for(100, 4, 3), 3);
  EXPECT_EQ(threads_for(100, 4, 20), vestra::parallel::kMaxThreads);
  EXPECT_EQ(threads_for(9, 4, 8), 2);   // one per 4 pieces
  EXPECT_EQ(threads_for(3, 4, 8), 1);
  EXPECT_EQ(threads_for(0, 4, 0), 1);
  EXPECT_EQ(threads_for(100, 4, 1), 1);
  const int all = vestra::parallel::available_processors();
  EXPECT_GE(all, 1);
  EXPECT_EQ(threads_for(1000, 1, 0), all < vestra::parallel::kMaxThreads ? all : vestra::parallel::kMaxThreads);
}

}  // namespace
