#pragma once
// Shared by the fuzz targets: messages are collected per input, a fatal end
// unwinds to the target, an input reaches the readers as a stream in memory or
// as a real file, and a broken invariant stops the fuzzer with its reason.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "astro/asteroid_table.hpp"
#include "legacy/sink.hpp"

namespace vestra::fuzz {

struct Ended {
  int status;
};

// The lines printed while the current input runs.
inline std::vector<std::string>& messages() {
  static std::vector<std::string> lines;
  return lines;
}

inline void collect_line(std::string_view text) { messages().emplace_back(text); }
[[noreturn]] inline void unwind(int status) { throw Ended{status}; }

inline void install() {
  legacy::set_sink(&collect_line);
  legacy::set_exit_handler(&unwind);
}

// A broken invariant: print it and abort, which libFuzzer reports as a crash
// and saves the input.
[[noreturn]] inline void fault(const char* what) {
  std::fprintf(stderr, "vestra fuzz invariant broken: %s\n", what);
  for (const std::string& m : messages()) std::fprintf(stderr, "  printed: %s\n", m.c_str());
  std::abort();
}

inline void require(bool condition, const char* what) {
  if (!condition) fault(what);
}

// The bytes as a stream opened for reading; the caller closes it.
inline std::FILE* open_bytes(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return std::fopen("/dev/null", "rb");
  return fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
}

inline void remove_input();

// The file write_input uses: one per process, in the folder VESTRA_FUZZ_SCRATCH
// names (fuzz/run makes one and removes it afterwards), else in memory when the
// machine has a memory file system; removed when the fuzzer ends normally.
inline const std::string& input_path() {
  static const std::string path = [] {
    const char* scratch = std::getenv("VESTRA_FUZZ_SCRATCH");
    const std::string folder = scratch && *scratch ? scratch : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return folder + "/vestra-fuzz-" + std::to_string(getpid()) + ".txt";
  }();
  // Registered after the path exists, so it runs before the path is destroyed.
  static const bool registered = std::atexit(&remove_input) == 0;
  (void)registered;
  return path;
}

inline void remove_input() { std::remove(input_path().c_str()); }

// A file holding the bytes (the solution reader opens by name).
inline const std::string& write_input(const std::uint8_t* data, std::size_t size) {
  const std::string& path = input_path();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  require(f != nullptr, "the input file can be written");
  if (size) require(std::fwrite(data, 1, size, f) == size, "the input file is written whole");
  require(std::fclose(f) == 0, "the input file is closed");
  return path;
}

// The catalogue rows of the fuzz targets: the one the end-to-end tests write
// (deterministic from seed 1) with asteroids 12 to 15 on the Earth's orbit, so
// that the seed files taken from those tests pass their event checks and reach
// the later phases.
inline std::vector<AsteroidRow> synthetic_catalogue_rows() {
  std::mt19937_64 rng(1);
  auto uniform = [&rng](double lo, double hi) {
    const double u = static_cast<double>(rng() >> 11) * 0x1.0p-53;
    return lo + (hi - lo) * u;
  };
  std::vector<AsteroidRow> rows(kAsteroidTableRows);
  for (AsteroidRow& row : rows) {
    row = {uniform(10.0, 20.0), uniform(0.9, 3.5),   uniform(0.0, 0.3),  uniform(0.0, 25.0),
           uniform(0.0, 360.0), uniform(0.0, 360.0), uniform(0.0, 360.0)};
  }
  for (int id : {12, 13, 14, 15}) {
    rows[static_cast<std::size_t>(id - 1)] = {15.0,          149579151.285 / 149597870.691, 0.0165519129162,
                                              0.004643891555, 198.956406477, 262.9603647, 358.03989947};
  }
  return rows;
}

// Appends the bytes of a value (doubles compared bit for bit, NaN included).
template <class T>
void append_bytes(std::string& out, const T& value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

}  // namespace vestra::fuzz
