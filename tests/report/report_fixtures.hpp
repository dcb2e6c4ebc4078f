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
#include "support/samples.hpp"
#include "support/support.hpp"

namespace vestra::testing::reports {

using vestra::testing::fields_of;
using vestra::testing::fleet_sample;
using vestra::testing::GeneratedSample;
using vestra::testing::mining_sample;
using vestra::testing::printf_real;
using vestra::testing::real;
using vestra::testing::sample;
using vestra::testing::split_lines;

// The mining sample's catalogue, loaded once.
inline const report::LoadedCatalogue& sample_catalogue() {
  static const report::LoadedCatalogue c = report::load_catalogue(mining_sample().catalogue().string());
  return c;
}

// The line with each field k replaced by edit(k, field), joined with blanks.
inline std::string edit_fields(const std::string& line,
                               const std::function<std::string(std::size_t, const std::string&)>& edit) {
  const std::vector<std::string> f = fields_of(line);
  std::string s;
  for (std::size_t k = 0; k < f.size(); ++k) s += (k ? " " : "") + edit(k, f[k]);
  return s;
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
