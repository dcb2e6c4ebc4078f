#pragma once
// A worker process: loads the store's catalogue once, then claims queued
// submissions one at a time, verifies each in-process and commits its verdict,
// until its standard input (the supervisor's pipe) closes. A byte on that pipe
// means work may be waiting.

#include <string>

namespace vestra::serve {

// The worker's loop; its exit status.
int run_worker(const std::string& data_dir);

}  // namespace vestra::serve
