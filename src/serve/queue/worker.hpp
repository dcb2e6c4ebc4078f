#pragma once
// A worker process: loads the store's catalogue once, then claims queued
// submissions one at a time, verifies each in-process and commits its verdict,
// until its standard input (its supervisor's pipe) closes. A byte on that pipe,
// or the store's notification, means work may be waiting; it polls as well.
//
// While it verifies, a thread renews the claim's lease; a verdict is committed
// only while the worker still holds the claim, and discarded otherwise (the
// lease expired during a stall and another worker took the submission). A
// store that cannot be reached is tried again with a growing pause, logged,
// for at most retry_for_ms before the worker gives up.

#include <memory>
#include <string>

#include "serve/store/store.hpp"

namespace vestra::serve {

struct WorkerOptions {
  std::string db;  // the store's location
  LeaseOptions lease;
  Millis retry_for_ms = 300000;
};

// Opens the store, trying again after a growing pause (logged) for at most
// retry_for_ms; nullptr once it gives up.
std::unique_ptr<Store> open_with_retry(const std::string& location, Millis retry_for_ms);

// The worker's loop; its exit status.
int run_worker(const WorkerOptions& options);

}  // namespace vestra::serve
