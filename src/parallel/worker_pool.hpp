#pragma once
// Threads kept for the parts of a verification that split into independent
// pieces (reading a text in memory, the side-by-side integration), so that a
// verification does not pay for starting threads (about 40 to 50 us each): a
// verification of one ship is about a millisecond.
//
// A pool runs one piece of work at a time on each of its threads. Handing work
// to a sleeping thread and being told it is done costs tens of microseconds on
// a virtual machine, so a thread that ends its work keeps looking for the next
// for a while (kSpinMicroseconds) before it sleeps, and so does a caller that
// waits: the phases of one verification follow each other within that time.
//
// Its threads are told of work through the lock's condition as well, so a
// thread that sleeps is woken. The library's code is handed a pool (nullptr:
// the calling thread alone) and never fetches one: a part of a verification
// that finds its pool busy with another verification's work runs on the
// calling thread alone, with the same findings, and the pool counts it
// (declined()). The front ends use the process's pool (process_pool()).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vestra::parallel {

// How long a thread that is out of work looks for more before it sleeps, and
// how long a caller of wait() looks before it sleeps.
inline constexpr int kSpinMicroseconds = 200;

// Most threads a verification uses at once (its own included).
inline constexpr int kMaxThreads = 8;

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
  // How many starts found the pool busy with other work (their callers did
  // the work alone).
  std::uint64_t declined() const { return declined_.load(std::memory_order_relaxed); }
  // Waits until every thread of the last start has returned from the work,
  // then rethrows the first exception one of them threw. Only the caller of
  // that start may wait.
  void wait();

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<std::thread> threads_;
  std::function<void()> work_;
  int wanted_ = 0;    // threads of this generation that still have to begin
  int running_ = 0;   // threads that began and have not returned
  bool busy_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  // Changed under the lock, read without it by threads that look for work or
  // for its end: the number of the work last started (also moved on when the
  // pool stops), and the threads that have not returned from it.
  std::atomic<std::uint64_t> started_{0};
  std::atomic<int> unfinished_{0};
  std::atomic<std::uint64_t> declined_{0};
};

// A hint to the processor that the thread is waiting in a loop.
inline void pause_processor() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// The processors this process may run on (at least 1).
int available_processors();

// The threads a task of `pieces` independent pieces uses when it may use
// `limit` (0: one per processor the process may run on), at most kMaxThreads,
// none beyond one per `per_thread` pieces, and at least 1.
int threads_for(std::size_t pieces, std::size_t per_thread, int limit);

// The process's pool of threads_for(kMaxThreads, 1, 0) threads, made on the
// first call and kept (its threads wait, and end with the process; a process
// started by fork makes a pool of its own); nullptr when no thread can start
// or the process may run on one processor only. For the front ends
// (vestra-verify, vestra-report, vestra-serve, the Python module), which hand
// it to what they call.
WorkerPool* process_pool();

// Calls ready() until it is true or about kSpinMicroseconds have passed,
// pausing the processor between calls; returns its last answer. For a wait
// that is likely to end soon: sleeping and being woken costs more.
template <class Ready>
bool spin_until(Ready ready) {
  if (ready()) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(kSpinMicroseconds);
  for (;;) {
    for (int k = 0; k < 32; ++k) {
      pause_processor();
      if (ready()) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

}  // namespace vestra::parallel
