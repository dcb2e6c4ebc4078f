#pragma once
// Threads kept for the side-by-side integration, so that a verification does
// not pay for starting threads (about 40 to 50 us each): a verification of one
// ship is about a millisecond.
//
// A pool runs one piece of work at a time on each of its threads. The pool of
// the process is started on first use and kept (its threads wait, and end with
// the process); a process started by fork makes a pool of its own. A
// verification that finds the pool busy with another verification's work runs
// without it.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vestra::trajectory {

class WorkerPool {
 public:
  // Up to `threads` threads; fewer when no more can start.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int size() const { return static_cast<int>(threads_.size()); }

  // Hands work to `count` of the threads (at most size()), each calling it
  // once, and returns at once; false, with nothing started, when the pool is
  // running other work.
  bool start(int count, std::function<void()> work);
  // Waits until every thread of the last start has returned from the work,
  // then rethrows the first exception one of them threw. Only the caller of
  // that start may wait.
  void wait();

 private:
  void serve(int index);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<std::thread> threads_;
  std::function<void()> work_;
  std::uint64_t generation_ = 0;
  int wanted_ = 0;    // threads of this generation that still have to begin
  int running_ = 0;   // threads that began and have not returned
  bool busy_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

// The process's pool of `threads` threads (made on the first call; later calls
// return the same pool whatever they ask), or nullptr when no thread can start.
WorkerPool* process_pool(int threads);

}  // namespace vestra::trajectory
