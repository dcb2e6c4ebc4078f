/*
 * Writes reproducible random catalogue and solution files for benchmarks to read, all inside one
 * temporary folder created on first use. Each generator seeds its own engine with a fixed number
 * and returns the path of a finished file, so callers can build their input before timing starts.
 * The folder and everything in it is removed when the shared directory object is destroyed at
 * program exit.
 */
#pragma once
// Deterministic input files for the reader benchmarks, written once per run
// into a temporary folder.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace vestra::bench {

class BenchDir {
 public:
  BenchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vestra-bench-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's writable buffer, and
    // tmpl then holds the real folder name.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~BenchDir() {
    // The error_code overload reports a failed removal through ec instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline BenchDir& bench_dir() {
  static BenchDir dir;
  return dir;
}

inline std::uintmax_t file_size(const std::filesystem::path& p) { return std::filesystem::file_size(p); }

// 60000 records with 17 significant digits, as the catalogue is written.
inline std::filesystem::path catalogue_file() {
  // The static initialiser writes the file once; later calls only return the path.
  static const std::filesystem::path file = [] {
    const auto p = bench_dir().path() / "VESTRA_Asteroids_Data.txt";
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::mt19937_64 rng(7);
    // The top 53 bits scaled by 2^-53 give a fraction in [0, 1), which is then stretched from lo
    // towards hi.
    auto u = [&rng](double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(rng() >> 11) * 0x1.0p-53); };
    std::fputs("ID H a(AU) e i(deg) Omega(deg) omega(deg) M(deg)\n", f);
    for (int k = 1; k <= 60000; ++k) {
      std::fprintf(f, "%d %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", k, u(10, 20), u(0.9, 3.5), u(0, 0.3), u(0, 25),
                   u(0, 360), u(0, 360), u(0, 360));
    }
    std::fclose(f);
    return p;
  }();
  return file;
}

// ships ships, each a launch then `events` rendezvous pairs with `thrust`
// thrust lines before each; numbers with 17 significant digits.
inline std::filesystem::path solution_file(int ships, int events, int thrust) {
  const auto p = bench_dir().path() /
                 ("Result-" + std::to_string(ships) + "-" + std::to_string(events) + "-" + std::to_string(thrust) + ".txt");
  // The name holds all three counts, so a file of the same shape is reused.
  if (std::filesystem::exists(p)) return p;
  std::FILE* f = std::fopen(p.c_str(), "wb");
  std::mt19937_64 rng(11);
  auto u = [&rng](double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(rng() >> 11) * 0x1.0p-53); };
  bool first = true;
  // The line feed goes before each line except the first, so the file ends without one. For 600
  // ships, 10 events and 30 thrust lines that makes 600 * (2 + 10 * 32) = 193200 lines.
  auto event = [&](int ship, int id, double t, double m) {
    std::fprintf(f, "%s%d %d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g", first ? "" : "\n", ship, id, t,
                 u(-3e8, 3e8), u(-3e8, 3e8), u(-1e7, 1e7), u(-30, 30), u(-30, 30), u(-1, 1), m);
    first = false;
  };
  for (int s = 1; s <= ships; ++s) {
    double t = 64400.0 + u(0, 100);
    double m = 1000.0;
    event(s, 0, t, m);
    event(s, 0, t, m);
    for (int e = 0; e < events; ++e) {
      for (int k = 0; k < thrust; ++k) {
        t += u(0.1, 0.9);
        std::fprintf(f, "\n%d -1 %.17g %.17g %.17g %.17g", s, t, u(-0.4, 0.4), u(-0.4, 0.4), u(-0.1, 0.1));
      }
      t += 1.0;
      const int asteroid = 1 + static_cast<int>(rng() % 60000);
      event(s, asteroid, t, m);
      // Only odd events lower the mass between the two lines of a pair, so ten events take it from
      // 1000 to 800.
      m -= 40.0 * (e % 2);
      event(s, asteroid, t, m);
    }
  }
  std::fclose(f);
  return p;
}

}  // namespace vestra::bench
