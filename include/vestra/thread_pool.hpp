#pragma once
// Threads that a caller owns and lends to verifications: the reading of a
// solution's text in pieces and the side-by-side re-integration use them.
//
// A pool runs the work of one verification at a time. A verification that
// finds it busy with another's work does not wait: that part runs on the
// verification's calling thread alone, with the same findings, and the pool
// counts it (declined()). Give each thread that verifies at the same time a
// pool of its own to keep them all parallel. The findings never depend on
// the pool or on the number of its threads.

#include <cstdint>
#include <memory>

namespace vestra {

namespace parallel {
class WorkerPool;
}  // namespace parallel

class ThreadPool {
 public:
  // threads: the threads it holds, which work beside the calling thread (0:
  // one per processor the process may run on); at most 8 (more do not make
  // one verification faster); fewer when no more can start. 1, or a process
  // that may run on one processor only: none, and the caller works alone.
  explicit ThreadPool(int threads = 0);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // The threads it holds (0: the caller works alone).
  int size() const;
  // How many times a verification found it busy and worked alone.
  std::uint64_t declined() const;

  // The pool the verification's parts are handed (nullptr when it holds no
  // thread).
  parallel::WorkerPool* workers() const;

 private:
  std::unique_ptr<parallel::WorkerPool> workers_;
};

}  // namespace vestra
