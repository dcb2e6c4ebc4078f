#pragma once
// The readers' conversion of a plain decimal number as it is scanned (with
// Debian's libfast-float-dev where the build found it, else std::from_chars;
// both round correctly). Included by the readers' sources only: every file
// that includes it is built with the same choice.

#include <charconv>
#include <cstddef>
#include <system_error>

#if VESTRA_HAVE_FAST_FLOAT
#include <fast_float/fast_float.h>
#endif

namespace vestra::input {

// The plain decimal number at the start of [p, e): an optional minus, then
// digits with an optional point (at least one digit), then an optional
// exponent, of at most kMaxScannedBytes bytes. Returns where the number ends,
// or nullptr when the text does not start with one; the caller checks that a
// separator follows. What it gives is what atof gives for the same digits:
// both round correctly. Every other form (a plus sign, hexadecimal,
// infinities and NaN, longer texts) is left to parse_real and
// parse_decimal_token.
inline constexpr std::ptrdiff_t kMaxScannedBytes = 64;

inline const char* scan_decimal(const char* p, const char* e, double& value) {
  if (p == e) return nullptr;
  const char* digits = *p == '-' ? p + 1 : p;
  // A digit or a point must follow: anything else (a letter of inf or nan) is
  // not a plain number.
  if (digits == e || !((*digits >= '0' && *digits <= '9') || *digits == '.')) return nullptr;
#if VESTRA_HAVE_FAST_FLOAT
  const auto r = fast_float::from_chars(p, e, value);
#else
  const auto r = std::from_chars(p, e, value, std::chars_format::general);
#endif
  if (r.ec != std::errc() || r.ptr - p > kMaxScannedBytes) return nullptr;
  return r.ptr;
}

}  // namespace vestra::input
