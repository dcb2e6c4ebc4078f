#include "input/number_parse.hpp"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vestra {

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// strtod on a copy of the text with its terminator; *consumed receives the
// number of characters strtod took.
double c_strtod(std::string_view text, std::size_t* consumed = nullptr) {
  char small[128];
  const char* start;
  thread_local std::string large;
  if (text.size() < sizeof small) {
    text.copy(small, text.size());
    small[text.size()] = '\0';
    start = small;
  } else {
    large.assign(text);
    start = large.c_str();
  }
  char* end = nullptr;
  double v = std::strtod(start, &end);
  if (consumed) *consumed = static_cast<std::size_t>(end - start);
  return v;
}

// The text starts with what std::from_chars reads the same way as strtod: an
// optional minus, then a digit or a point, and no hexadecimal prefix.
bool plain_decimal_start(const char* p, const char* e) {
  if (p != e && *p == '-') ++p;
  if (p == e) return false;
  if (*p == '.') return true;
  if (!is_digit(*p)) return false;
  return !(*p == '0' && p + 1 != e && (p[1] == 'x' || p[1] == 'X'));
}

}  // namespace

int parse_int(std::string_view text) {
  const char* p = text.data();
  const char* e = p + text.size();
  while (p != e && is_c_space(*p)) ++p;
  bool negative = false;
  if (p != e && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  constexpr std::int64_t kPastLimit = std::int64_t{INT_MAX} + 2;  // beyond either limit
  std::int64_t magnitude = 0;
  for (; p != e && is_digit(*p); ++p) {
    if (magnitude < kPastLimit) magnitude = magnitude * 10 + (*p - '0');
  }
  if (negative) {
    std::int64_t v = -magnitude;
    return v < INT_MIN ? INT_MIN : static_cast<int>(v);
  }
  return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

double parse_real(std::string_view text) {
  const char* p = text.data();
  const char* e = p + text.size();
  if (plain_decimal_start(p, e)) {
    double v = 0.0;
    auto r = std::from_chars(p, e, v, std::chars_format::general);
    if (r.ec == std::errc()) return v;
  }
  return c_strtod(text);
}

bool parse_decimal_token(std::string_view token, double& value) {
  const char* p = token.data();
  const char* e = p + token.size();
  if (p != e && *p == '+') {
    ++p;
    if (p != e && *p == '-') return false;
  }
  if (!plain_decimal_start(p, e)) return false;
  auto r = std::from_chars(p, e, value, std::chars_format::general);
  if (r.ec == std::errc()) return r.ptr == e;
  if (r.ec != std::errc::result_out_of_range || r.ptr != e) return false;
  std::string_view rest(p, static_cast<std::size_t>(e - p));
  std::size_t used = 0;
  value = c_strtod(rest, &used);
  return used == rest.size();
}

}  // namespace vestra
