#pragma once
// Samples of the report and vestra-report tests: generated once per test
// process by vestra-sample, with helpers that edit their lines.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/document.hpp"
#include "support/support.hpp"

namespace vestra::testing::reports {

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

// The sample of the arguments (vestra-sample's, without --out), made once.
inline const GeneratedSample& sample(const std::vector<std::string>& args) {
  static std::map<std::vector<std::string>, std::unique_ptr<GeneratedSample>> samples;
  std::unique_ptr<GeneratedSample>& s = samples[args];
  if (!s) {
    s = std::make_unique<GeneratedSample>();
    std::vector<std::string> a = args;
    a.push_back("--out");
    a.push_back(s->dir.path().string());
    const RunResult gen = run_program_in(VESTRA_SAMPLE_EXE, s->dir.path(), a);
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

// The mining sample's catalogue, loaded once.
inline const report::LoadedCatalogue& sample_catalogue() {
  static const report::LoadedCatalogue c = report::load_catalogue(mining_sample().catalogue().string());
  return c;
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

// The line with each field k replaced by edit(k, field), joined with blanks.
inline std::string edit_fields(const std::string& line,
                               const std::function<std::string(std::size_t, const std::string&)>& edit) {
  const std::vector<std::string> f = fields_of(line);
  std::string s;
  for (std::size_t k = 0; k < f.size(); ++k) s += (k ? " " : "") + edit(k, f[k]);
  return s;
}

inline double real(const std::string& field) { return std::strtod(field.c_str(), nullptr); }

inline std::string printf_real(const char* format, double x) {
  char buf[128];
  std::snprintf(buf, sizeof buf, format, x);
  return buf;
}

// The 0-based index of the first line of the mining sample with this event ID.
inline std::size_t first_line_with_event(const std::vector<std::string>& lines, const std::string& id) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::vector<std::string> f = fields_of(lines[k]);
    if (f.size() == 10 && f[1] == id) return k;
  }
  ADD_FAILURE() << "no line with event ID " << id;
  return 0;
}

// The 0-based index of the first rendezvous line (an asteroid ID).
inline std::size_t first_rendezvous_line(const std::vector<std::string>& lines) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::vector<std::string> f = fields_of(lines[k]);
    if (f.size() == 10 && std::atoi(f[1].c_str()) > 0) return k;
  }
  ADD_FAILURE() << "no rendezvous line";
  return 0;
}

}  // namespace vestra::testing::reports
