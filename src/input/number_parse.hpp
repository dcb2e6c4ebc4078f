#pragma once
// Conversions of the fields of the solution file and of the catalogue's values.
//
// parse_int and parse_real give what atoi and atof give for the same text
// (leading whitespace skipped, the longest numeric prefix taken, the rest
// ignored, 0 when there is no numeric prefix), with two differences: the text
// need not be terminated, and an integer outside the 32-bit range saturates at
// INT_MIN or INT_MAX instead of being undefined.

#include <charconv>
#include <climits>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace vestra::input {

// The six whitespace characters of the C locale.
constexpr bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi semantics, saturating at the 32-bit limits.
inline int parse_int(std::string_view text);

// atof semantics: decimal and hexadecimal forms, "inf", "infinity", "nan",
// "nan(...)" in any case; an overflow gives an infinity.
inline double parse_real(std::string_view text);

// One whitespace-free catalogue token as a whole decimal number (an optional
// sign, digits with an optional point, an optional exponent). Returns false when
// the token holds anything else; a value that overflows gives an infinity,
// one that underflows gives what atof gives.
bool parse_decimal_token(std::string_view token, double& value);

// ---- the conversions, inline where every field of the file meets them ----

namespace detail {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text starts with what std::from_chars reads the same way as strtod: an
// optional minus, then a digit or a point, and no hexadecimal prefix.
constexpr bool plain_decimal_start(const char* p, const char* e) {
  if (p != e && *p == '-') ++p;
  if (p == e) return false;
  if (*p == '.') return true;
  if (!is_digit(*p)) return false;
  return !(*p == '0' && p + 1 != e && (p[1] == 'x' || p[1] == 'X'));
}

// strtod of the text (on a terminated copy): every form from_chars does not take.
double strtod_of(std::string_view text);

}  // namespace detail

inline int parse_int(std::string_view text) {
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
  for (; p != e && detail::is_digit(*p); ++p) {
    if (magnitude < kPastLimit) magnitude = magnitude * 10 + (*p - '0');
  }
  if (negative) {
    std::int64_t v = -magnitude;
    return v < INT_MIN ? INT_MIN : static_cast<int>(v);
  }
  return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

inline double parse_real(std::string_view text) {
  const char* p = text.data();
  const char* e = p + text.size();
  if (detail::plain_decimal_start(p, e)) {
    double v = 0.0;
    auto r = std::from_chars(p, e, v, std::chars_format::general);
    if (r.ec == std::errc()) return v;
  }
  return detail::strtod_of(text);
}

}  // namespace vestra::input
