#pragma once
// Samples generated once per test process by vestra-sample (the tests that
// include this define VESTRA_SAMPLE_EXE), and helpers that take their lines
// apart.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/support.hpp"

namespace vestra::testing {

struct GeneratedSample {
  TempDir dir;
  std::string text;                // Result.txt
  std::vector<std::string> lines;  // its lines
  std::filesystem::path catalogue() const { return dir / "VESTRA_Asteroids_Data.txt"; }
  std::filesystem::path solution() const { return dir / "Result.txt"; }
};

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

// The fields of a line cut at blanks.
inline std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> f;
  std::size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && line[p] == ' ') ++p;
    const std::size_t s = p;
    while (p < line.size() && line[p] != ' ') ++p;
    if (p > s) f.push_back(line.substr(s, p - s));
  }
  return f;
}

inline double real(const std::string& field) { return std::strtod(field.c_str(), nullptr); }

inline std::string printf_real(const char* format, double x) {
  char buf[128];
  std::snprintf(buf, sizeof buf, format, x);
  return buf;
}

// vestra-sample run in dir with the arguments.
inline RunResult run_sample_in(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  return run_program_in(VESTRA_SAMPLE_EXE, dir, args);
}

// The sample of the arguments (vestra-sample's, without --out), made once.
inline const GeneratedSample& sample(const std::vector<std::string>& args) {
  static std::map<std::vector<std::string>, std::unique_ptr<GeneratedSample>> samples;
  std::unique_ptr<GeneratedSample>& s = samples[args];
  if (!s) {
    s = std::make_unique<GeneratedSample>();
    std::vector<std::string> a = args;
    a.push_back("--out");
    a.push_back(s->dir.path().string());
    const RunResult gen = run_sample_in(s->dir.path(), a);
    EXPECT_EQ(gen.status, 0) << gen.out;
    s->text = read_file(s->solution());
    s->lines = split_lines(s->text);
  }
  return *s;
}

inline const GeneratedSample& mining_sample() { return sample({"--scenario", "mining", "--seed", "3"}); }
inline const GeneratedSample& fleet_sample() {
  return sample({"--scenario", "large", "--ships", "3", "--years", "3", "--seed", "5"});
}

}  // namespace vestra::testing
