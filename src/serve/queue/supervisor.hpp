#pragma once
// The pool of worker processes and its supervision. Each worker is this
// program run again as "vestra-serve worker" (a fork followed at once by an
// exec, so that no thread of the server is carried into it); it ends with the
// server (a parent-death signal) and when its pipe closes.
//
// Every 100 ms the supervisor reaps the workers that ended and starts others
// in their place, releasing what each held: the submission is queued again,
// or ended as error with the reason after max_attempts attempts. A worker that
// holds one submission past the time limit is killed, which counts the same.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "serve/store/store.hpp"

namespace vestra::serve {

// The owner a worker's claims carry: its process and host, so that workers on
// several hosts sharing one database never take each other's claims.
std::string worker_owner(pid_t pid);

struct SupervisorOptions {
  std::string executable;  // this program
  std::string db;  // the store's location, given to each worker in its environment
  int workers = 2;
  Millis lease_ms = 30000;
  int max_attempts = 3;
  Millis time_limit_ms = 300000;  // per verification
};

class Supervisor {
 public:
  Supervisor(SupervisorOptions options, Store& store);
  ~Supervisor();

  // Starts the workers and the supervision thread.
  bool start();
  // Tells the workers that work is waiting.
  void notify();
  // Closes the workers' pipes, lets each finish what it verifies for up to
  // grace_ms, then kills the rest and hands their submissions back to the queue.
  void stop(Millis grace_ms);
  // Workers started since start(), the first ones included.
  int started() const { return started_.load(); }

 private:
  struct Worker {
    int pipe = -1;
    std::string reason;  // why the supervisor killed it
    std::chrono::steady_clock::time_point started;
  };
  bool spawn();
  void supervise();
  void reap(bool respawn);

  SupervisorOptions options_;
  Store& store_;
  std::mutex mutex_;
  std::map<pid_t, Worker> workers_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> started_{0};
  // A worker that ends within a second of its start (a store or catalogue it
  // cannot open) is not started again before this time.
  std::chrono::steady_clock::time_point next_spawn_{};
  std::thread thread_;
};

}  // namespace vestra::serve
