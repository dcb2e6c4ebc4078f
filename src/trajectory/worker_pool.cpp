/*
 * Runs one piece of work on several long-lived threads at once. start() publishes the work under
 * the mutex, serve() lets each woken thread claim one share, and wait() blocks until the shares
 * are done and passes on the first exception. Every successful start() needs a wait(), since busy_
 * is cleared only there.
 */
#include "trajectory/worker_pool.hpp"

#include <system_error>

#include <unistd.h>

namespace vestra::trajectory {

WorkerPool::WorkerPool(int threads) {
  threads_.reserve(static_cast<std::size_t>(threads > 0 ? threads : 0));
  for (int i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this, i] { serve(i); });
    } catch (const std::system_error&) {
      break;  // no more threads: the pool is smaller
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool WorkerPool::start(int count, std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (busy_ || count <= 0) return false;
  busy_ = true;
  work_ = std::move(work);
  wanted_ = count < size() ? count : size();
  failure_ = nullptr;
  ++generation_;
  wake_.notify_all();
  return true;
}

void WorkerPool::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return wanted_ == 0 && running_ == 0; });
  busy_ = false;
  work_ = nullptr;
  std::exception_ptr failure = failure_;
  failure_ = nullptr;
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
}

void WorkerPool::serve(int) {
  std::uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || (generation_ != seen && wanted_ > 0); });
    if (stopping_) return;
    // Recording the generation stops a thread from claiming two shares of one start: with count 2
    // on four threads, two different threads run.
    seen = generation_;
    --wanted_;
    ++running_;
    // A reference is enough after unlocking: start() refuses a busy pool, and wait() clears work_
    // only once running_ is back to zero.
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
    if (wanted_ == 0 && running_ == 0) idle_.notify_all();
  }
}

WorkerPool* process_pool(int threads) {
  static std::mutex made;
  static WorkerPool* pool = nullptr;  // kept to the end of the process: its threads wait there
  static pid_t owner = 0;
  std::lock_guard<std::mutex> lock(made);
  // fork copies the static pointer as well, so the process id tells an inherited pool from an own
  // one.
  if (pool == nullptr || owner != getpid()) {
    // In a child of fork the parent's pool has no threads: it is left as it is.
    pool = new WorkerPool(threads);
    owner = getpid();
  }
  return pool->size() > 0 ? pool : nullptr;
}

}  // namespace vestra::trajectory
