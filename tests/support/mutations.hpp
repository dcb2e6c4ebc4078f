#pragma once
// Random edits of a solution file's lines, of the kinds designers make by
// mistake, for the tests that compare two tools on broken samples.

#include <random>
#include <string>
#include <vector>

#include "support/samples.hpp"
#include "support/support.hpp"

namespace vestra::testing {

// One edit of the kinds designers make: a digit changed, a line dropped,
// doubled, swapped with the next or cut short, a field removed, a tab, a line
// break or a blank line, a sign flipped, a value not a number or out of range,
// a decimal comma, a Fortran exponent, a comment, a thrust in millinewtons.
inline std::string mutate(std::vector<std::string> lines, std::mt19937_64& rng) {
  auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const std::size_t k = pick(lines.size());
  std::string& line = lines[k];
  std::vector<std::string> f = fields_of(line);
  const std::size_t value = f.size() > 2 ? 2 + pick(f.size() - 2) : 0;
  const auto rejoin = [&] {
    line.clear();
    for (std::size_t i = 0; i < f.size(); ++i) line += (i ? " " : "") + f[i];
  };
  switch (rng() % 15) {
    case 0: {
      std::vector<std::size_t> digits;
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] >= '0' && line[i] <= '9') digits.push_back(i);
      }
      if (!digits.empty()) line[digits[pick(digits.size())]] = static_cast<char>('0' + rng() % 10);
      break;
    }
    case 1: lines.erase(lines.begin() + static_cast<long>(k)); break;
    case 2: lines.insert(lines.begin() + static_cast<long>(k), line); break;
    case 3:
      if (k + 1 < lines.size()) std::swap(lines[k], lines[k + 1]);
      break;
    case 4:
      if (!f.empty()) f.erase(f.begin() + static_cast<long>(pick(f.size())));
      rejoin();
      break;
    case 5: {
      const std::size_t blank = line.find(' ', pick(line.size()));
      if (blank != std::string::npos) line.replace(blank, 1, rng() % 2 ? "\t" : "\t ");
      break;
    }
    case 6: lines.back() += rng() % 2 ? "\n" : "\r\n"; break;
    case 7: lines.insert(lines.begin() + static_cast<long>(k), rng() % 2 ? "" : "   "); break;
    case 8:
      if (value) f[value] = f[value][0] == '-' ? f[value].substr(1) : "-" + f[value];
      rejoin();
      break;
    case 9:
      if (value) f[value] = rng() % 2 ? "nan" : "1e400";
      rejoin();
      break;
    case 10: {
      const std::size_t dot = line.find('.', pick(line.size()));
      if (dot != std::string::npos) line[dot] = ',';
      break;
    }
    case 11:
      if (value) f[value] = printf_real("%.15fD+01", real(f[value]) / 10.0);
      rejoin();
      break;
    case 12: lines.insert(lines.begin() + static_cast<long>(k), "# " + line); break;
    case 13:
      if (f.size() == 6) {
        for (std::size_t i = 3; i < 6; ++i) f[i] = printf_real("%.17g", real(f[i]) * 1000.0);
      }
      rejoin();
      break;
    default: line.resize(pick(line.size() + 1)); break;
  }
  return join_lines(lines);
}

}  // namespace vestra::testing
