#pragma once
// Conversions of the fields of the solution file and of the catalogue's values.
//
// parse_int and parse_real give what atoi and atof give for the same text
// (leading whitespace skipped, the longest numeric prefix taken, the rest
// ignored, 0 when there is no numeric prefix), with two differences: the text
// need not be terminated, and an integer outside the 32-bit range saturates at
// INT_MIN or INT_MAX instead of being undefined.

#include <string_view>

namespace vestra {

// The six whitespace characters of the C locale.
constexpr bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi semantics, saturating at the 32-bit limits.
int parse_int(std::string_view text);

// atof semantics: decimal and hexadecimal forms, "inf", "infinity", "nan",
// "nan(...)" in any case; an overflow gives an infinity.
double parse_real(std::string_view text);

// One whitespace-free catalogue token as a whole decimal number (an optional
// sign, digits with an optional point, an optional exponent). Returns false when
// the token holds anything else; a value that overflows gives an infinity,
// one that underflows gives what atof gives.
bool parse_decimal_token(std::string_view token, double& value);

}  // namespace vestra
