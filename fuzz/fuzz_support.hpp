#pragma once
// Shared by the fuzz targets: the input goes through a real file (the readers open
// files by name), messages are dropped, and a fatal end unwinds to the target.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "numeric/report.hpp"

namespace vestra::fuzz {

struct Ended {
  int status;
};

inline void drop_line(std::string_view) {}
[[noreturn]] inline void unwind(int status) { throw Ended{status}; }

inline void install() {
  report::set_sink(&drop_line);
  report::set_exit_handler(&unwind);
}

// A file of this process holding the bytes.
inline const std::string& write_input(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/vestra-fuzz-" + std::to_string(getpid()) + ".txt";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

}  // namespace vestra::fuzz
