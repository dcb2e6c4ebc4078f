#include "trajectory/thrust_arc.hpp"

#include <cmath>
#include <optional>
#include <string>

#include "model/messages.hpp"
#include "numeric/report.hpp"

namespace {

inline constexpr double kZeroTolerance = 1e-8;     // N for thrust, days for epoch differences
inline constexpr double kThrustLimit = 0.60000001;  // N: a magnitude above it fails Error401
inline constexpr double kNominalStep = 1.0;         // day between lines inside a burn
inline constexpr int kFormatStatus = 0;             // exit status of every thrust-line message

std::string text_at(const vestra::msg::Message& m, int line_number) { return vestra::msg::at(m, line_number); }

std::string text_between(const vestra::msg::Message& m, int line_number) {
  return vestra::msg::between(m, line_number, line_number + 1);
}

// Error401: "... on the line N: The thrust magnitude is m N, greater than the maximum 0.6N."
std::optional<std::string> magnitude_failure(double m, int line_number) {
  if (!(m <= kThrustLimit)) {
    std::string text(vestra::msg::Error401_head);
    text += std::to_string(line_number);
    text += vestra::msg::Error401_middle;
    text += vestra::text::g6(m);
    text += vestra::msg::Error401_tail;
    return text;
  }
  return std::nullopt;
}

}  // namespace

double V_norm(std::span<const double> v) {
  double sum = 0.0;
  for (const double c : v) sum += c * c;
  return std::sqrt(sum);
}

bool Test_LowThrustData(const BurningArc& arc, int& num_burns, std::vector<int>& burn_first_lines,
                        std::vector<int>& burn_last_lines) {
  const auto failure = vestra::thrust_line_failure(arc, num_burns, burn_first_lines, burn_last_lines);
  if (failure) vestra::report::fail(*failure, kFormatStatus);
  return true;
}

std::optional<std::string> vestra::thrust_line_failure(const BurningArc& arc, int& num_burns,
                                                       std::vector<int>& burn_first_lines,
                                                       std::vector<int>& burn_last_lines) {
  num_burns = 0;
  burn_first_lines.clear();
  burn_last_lines.clear();

  const std::vector<double>& t = arc.thrust_epochs;
  const auto& thrust = arc.thrust;
  if (t.empty()) return std::nullopt;
  const int first = arc.first_thrust_line;
  const int last = arc.last_thrust_line;
  if (first >= last) return std::nullopt;

  // The current line j of the record lies on file line index f = first + j.
  int j = 0;
  int f = first;
  double m = V_norm(thrust[0]);
  if (auto failure = magnitude_failure(m, first + 1)) return failure;

  bool in_burn = false;
  bool closing = false;
  for (;;) {
    const double step = t[j + 1] - t[j];
    const double m_next = V_norm(thrust[j + 1]);

    if (!in_burn) {
      // The pair must open a burn: same epoch, no thrust on the opening line.
      if (!(std::fabs(step) <= kZeroTolerance)) return text_at(vestra::msg::ErrorA03_first, f + 1);
      if (!(m <= kZeroTolerance)) return text_at(vestra::msg::ErrorA04, f + 1);
      burn_first_lines.push_back(f);
      in_burn = true;
      j += 1;
      f += 1;
      m = m_next;
    } else if (closing || (std::fabs(step) < kZeroTolerance && m_next < kZeroTolerance)) {
      // The pair closes the burn: same epoch, no thrust on the closing line.
      if (!(std::fabs(step) <= kZeroTolerance)) return text_at(vestra::msg::ErrorA05, f + 1);
      if (!(m_next <= kZeroTolerance)) return text_at(vestra::msg::ErrorA06, f + 1);
      burn_last_lines.push_back(f + 1);
      num_burns += 1;
      if (f + 1 >= last) return std::nullopt;
      in_burn = false;
      closing = false;
      // The closing line itself is never the current line.
      j += 2;
      f += 2;
      m = V_norm(thrust[j]);
    } else {
      // Inside a burn every step is one day; any shorter step marks the next
      // pair as the close.
      if (!(std::fabs(step - kNominalStep) <= kZeroTolerance)) {
        if (step < 0.0) return text_between(vestra::msg::ErrorA07, f + 1);
        closing = true;
        if (step > kNominalStep) return text_between(vestra::msg::ErrorA08, f + 1);
      }
      j += 1;
      f += 1;
      m = m_next;
    }

    if (f >= last) {
      if (in_burn) return text_at(vestra::msg::ErrorA05, last + 1);
      return std::nullopt;
    }
    if (auto failure = magnitude_failure(m, f + 1)) return failure;
  }
}
