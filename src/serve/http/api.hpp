#pragma once
// The HTTP side of the service: the JSON API under /api/v1, the health and
// metrics endpoints and the pages, on one httplib server.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "serve/store/store.hpp"

namespace httplib {
class Server;
}

namespace vestra::serve {

struct HttpOptions {
  std::size_t max_body = 64u << 20;  // bytes
  Quota quota;
  std::optional<Millis> freeze;
  int request_timeout_s = 30;        // to read a request, and to write an answer
  int threads = 16;                  // connections served at once
  std::size_t max_header = 8192;     // bytes of one header line (the library's limit)
};

// Installs the routes on server; notify tells the workers that a submission waits.
void install_routes(httplib::Server& server, Store& store, const HttpOptions& options,
                    std::function<void()> notify);

}  // namespace vestra::serve
