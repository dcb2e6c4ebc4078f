/*
 * Runs one piece of work at a time on a fixed set of threads. start() publishes the work and a new
 * generation number under the mutex, a serve() thread that sees the number change takes one share
 * of it, and wait() returns once the shares are done and frees the pool. Each successful start
 * needs its wait(), since busy_ stays set until then and further starts are declined.
 */
#include "parallel/worker_pool.hpp"

#include <system_error>

#if defined(__linux__)
#include <sched.h>
#endif
#include <unistd.h>

namespace vestra::parallel {

WorkerPool::WorkerPool(int threads) {
  // A negative count would become a huge size_t here.
  threads_.reserve(static_cast<std::size_t>(threads > 0 ? threads : 0));
  for (int i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      break;  // no more threads: the pool is smaller
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    started_.fetch_add(1, std::memory_order_release);  // ends the threads' looking
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool WorkerPool::start(int count, std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count <= 0) return false;
    if (busy_) {
      declined_.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    busy_ = true;
    work_ = std::move(work);
    // With 3 threads and a count of 8, wanted_ is 3: a larger number could never be taken down to
    // 0 and wait() would hang.
    wanted_ = count < size() ? count : size();
    unfinished_.store(wanted_, std::memory_order_relaxed);
    failure_ = nullptr;
    started_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  return true;
}

void WorkerPool::wait() {
  spin_until([this] { return unfinished_.load(std::memory_order_acquire) == 0; });
  std::unique_lock<std::mutex> lock(mutex_);
  // The spin may give up early, so this wait under the lock is what decides that work_ can be
  // cleared.
  idle_.wait(lock, [this] { return wanted_ == 0 && running_ == 0; });
  busy_ = false;
  work_ = nullptr;
  std::exception_ptr failure = failure_;
  failure_ = nullptr;
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
}

void WorkerPool::serve() {
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    const auto has_work = [&] {
      // seen keeps a thread from taking two shares of one generation; wanted_ > 0 keeps a late
      // thread out when the shares are gone.
      return stopping_ || (started_.load(std::memory_order_relaxed) != seen && wanted_ > 0);
    };
    if (!has_work()) {
      // Look for the next work a while before sleeping.
      lock.unlock();
      spin_until([&] { return started_.load(std::memory_order_acquire) != seen; });
      lock.lock();
      wake_.wait(lock, has_work);
    }
    if (stopping_) return;
    seen = started_.load(std::memory_order_relaxed);
    --wanted_;
    ++running_;
    // A reference is enough: wait() clears work_ only after running_ is back to 0.
    const std::function<void()>& work = work_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    if (failure && !failure_) failure_ = failure;
    --running_;
    unfinished_.fetch_sub(1, std::memory_order_release);
    if (wanted_ == 0 && running_ == 0) idle_.notify_all();
  }
}

int available_processors() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

int threads_for(std::size_t pieces, std::size_t per_thread, int limit) {
  static const int processors = available_processors();
  int threads = limit > 0 ? limit : processors;
  if (threads > kMaxThreads) threads = kMaxThreads;
  const std::size_t by_pieces = per_thread == 0 ? pieces : pieces / per_thread;
  // 10 pieces at 4 per thread give 2 threads; 3 pieces give 0, raised to 1.
  if (by_pieces < static_cast<std::size_t>(threads)) threads = by_pieces < 1 ? 1 : static_cast<int>(by_pieces);
  return threads;
}

WorkerPool* process_pool() {
  static std::mutex made;
  static WorkerPool* pool = nullptr;  // kept to the end of the process: its threads wait there
  static pid_t owner = 0;
  static const int threads = threads_for(kMaxThreads, 1, 0);
  if (threads <= 1) return nullptr;
  std::lock_guard<std::mutex> lock(made);
  if (pool == nullptr || owner != getpid()) {
    // In a child of fork the parent's pool has no threads: it is left as it is.
    pool = new WorkerPool(threads);
    owner = getpid();
  }
  return pool->size() > 0 ? pool : nullptr;
}

}  // namespace vestra::parallel
