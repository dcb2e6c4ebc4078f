/*
 * Turns a finding into its printed message: the table row supplies the fixed pieces of text, its
 * form decides which fields of the finding go between them, and g6 formats the real values.
 */
#include "report/message_text.hpp"

#include <cstdio>

namespace vestra::report {

std::string g6(double value) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%g", value);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string g17(double value) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.17g", value);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string message_text(const Finding& f) {
  const msg::Row& row = msg::row(f.id);
  std::string s(row.head);
  switch (row.form) {
    case msg::Form::kFixed:
      // The head is the whole message here; returning skips the tail that the other forms end
      // with.
      return s;
    case msg::Form::kLine:
      s += std::to_string(f.line);
      break;
    case msg::Form::kRealLine:
      // The line number passes through a double, so it is shortened from a million on: 123456
      // stays as it is, 1234567 becomes 1.23457e+06.
      s += g6(static_cast<double>(f.line));
      break;
    case msg::Form::kBetween:
      s += std::to_string(f.line);
      s += msg::Between;
      s += std::to_string(f.line2);
      break;
    case msg::Form::kLineValue:
      s += std::to_string(f.line);
      s += row.middle;
      s += g6(f.printed);
      break;
    case msg::Form::kShip:
      s += std::to_string(f.ship);
      break;
    case msg::Form::kTwoCounts:
      // In this form line and line2 carry the two counts, not line numbers.
      s += std::to_string(f.line);
      s += row.middle;
      s += std::to_string(f.line2);
      break;
    case msg::Form::kTwoLines:
      s += '\n';
      break;
  }
  s += row.tail;
  return s;
}

std::vector<std::string> summary_lines(int ships, int asteroids, double mass_kg) {
  return {std::string(msg::Success), msg::at(msg::SummaryShips, ships), msg::at(msg::SummaryAsteroids, asteroids),
          std::string(msg::SummaryMass.head) + g6(mass_kg) + std::string(msg::SummaryMass.tail)};
}

}  // namespace vestra::report
