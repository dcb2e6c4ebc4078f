/*
 * Wraps a WorkerPool that exists only when more than one thread results from the request, so
 * size() and declined() answer 0 without one.
 */
#include <vestra/thread_pool.hpp>

#include "parallel/worker_pool.hpp"

namespace vestra {

ThreadPool::ThreadPool(int threads) {
  // As the process's pool is sized (process_pool()).
  const int count = parallel::threads_for(parallel::kMaxThreads, 1, threads);
  if (count > 1) workers_ = std::make_unique<parallel::WorkerPool>(count);
}

ThreadPool::~ThreadPool() = default;

int ThreadPool::size() const { return workers_ == nullptr ? 0 : workers_->size(); }

std::uint64_t ThreadPool::declined() const { return workers_ == nullptr ? 0 : workers_->declined(); }

parallel::WorkerPool* ThreadPool::workers() const {
  // A pool in which no thread could start counts as none.
  return workers_ != nullptr && workers_->size() > 0 ? workers_.get() : nullptr;
}

}  // namespace vestra
