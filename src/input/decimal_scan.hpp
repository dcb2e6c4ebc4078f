#pragma once
// The readers' conversion of a plain decimal number as it is scanned (with
// Debian's libfast-float-dev where the build found it, else std::from_chars;
// both round correctly). Included by the readers' sources only: every file
// that includes it is built with the same choice. Code outside the readers'
// loops calls it through decimal_convert.hpp.

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "input/decimal_convert.hpp"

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

#if VESTRA_HAVE_FAST_FLOAT

namespace decimal {

// The numbers the writers write have up to 19 significant digits (mostly 17,
// often after zeros that follow the point), so the digits fit a 64-bit
// integer w and the number is w times a power of ten q. The integer digits
// are taken one at a time (there are few), the fraction's eight at a time;
// fast_float's compute_float then rounds w * 10^q (correctly, or it says it
// cannot), as its own from_chars does once it has found w and q. Every other
// text is left to fast_float's whole conversion (scan_decimal_in_full): more
// than 19 significant digits and the rare w and q compute_float cannot
// decide. Unlike from_chars, zeros after the point that start the number are
// skipped as they are scanned, not counted and scanned again.

constexpr std::uint64_t every_byte(std::uint8_t b) { return 0x0101010101010101ULL * b; }

// The eight bytes at c, the first in the lowest byte.
inline std::uint64_t eight_bytes(const char* c) {
  std::uint64_t v;
  std::memcpy(&v, c, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The high bit of each byte of v that is not a digit: exact for the first of
// them (a carry or borrow only reaches the bytes after it), so that all eight
// are digits when there is none.
inline std::uint64_t not_digits(std::uint64_t v) {
  return ((v + every_byte(0x46)) | (v - every_byte(0x30))) & every_byte(0x80);
}

// The value of the eight digit values (0 to 9) in the bytes of d, the first in
// the lowest byte: pairs, then fours, then all eight.
inline std::uint64_t digit_values(std::uint64_t d) {
  d = d * 10 + (d >> 8);
  return (((d & 0x000000FF000000FFULL) * 0x000F424000000064ULL) +
          (((d >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >>
         32;
}

inline constexpr std::uint64_t kPowersOfTen[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits from c on into w (w * 10 + each digit; it wraps, unseen, past 19
// digits); returns where they end. Eight at a time, then those left before a
// byte that is not a digit all at once, or (near e) one at a time.
inline const char* take_digits(const char* c, const char* e, std::uint64_t& w) {
  for (; e - c >= 8; c += 8) {
    const std::uint64_t v = eight_bytes(c);
    const std::uint64_t not_digit = not_digits(v);
    if (not_digit != 0) {
      const int n = std::countr_zero(not_digit) >> 3;
      // The n digits moved up to the last places: the places before them read as zeros.
      const std::uint64_t digits = (v - every_byte(0x30)) & ((std::uint64_t{1} << (8 * n)) - 1);
      w = w * kPowersOfTen[n] + digit_values(digits << ((64 - 8 * n) & 63));
      return c + n;
    }
    w = w * 100000000 + digit_values(v - every_byte(0x30));
  }
  for (; c != e && is_digit(*c); ++c) w = 10 * w + static_cast<unsigned char>(*c - '0');
  return c;
}

}  // namespace decimal

#endif

[[gnu::always_inline]] inline const char* scan_decimal(const char* p, const char* e, double& value) {
  if (p == e) return nullptr;
  const bool negative = *p == '-';
  const char* const digits = negative ? p + 1 : p;
  // A digit or a point must follow: anything else (a letter of inf or nan) is
  // not a plain number.
  if (digits == e || !((*digits >= '0' && *digits <= '9') || *digits == '.')) return nullptr;
#if VESTRA_HAVE_FAST_FLOAT
  using decimal::is_digit;
  std::uint64_t w = 0;
  const char* c = digits;
  for (; c != e && is_digit(*c); ++c) w = 10 * w + static_cast<unsigned char>(*c - '0');
  const std::ptrdiff_t integer_digits = c - digits;
  if (integer_digits > 19) return scan_decimal_in_full(p, e, value);
  // Zeros that start the number are not significant (those before other
  // integer digits are counted: a rare form, left to the whole conversion
  // when that makes more than 19).
  std::ptrdiff_t significant = w != 0 ? integer_digits : 0;
  std::int64_t q = 0;
  if (c != e && *c == '.') {
    const char* const fraction = ++c;
    if (w == 0) {
      while (c != e && *c == '0') ++c;
    }
    const char* const from = c;
    c = decimal::take_digits(c, e, w);
    if (integer_digits == 0 && c == fraction) return nullptr;  // a point alone
    significant += c - from;
    q = fraction - c;
  }
  if (significant > 19) return scan_decimal_in_full(p, e, value);
  if (c != e && (*c | 0x20) == 'e') {
    // An exponent needs a digit; without one, the number ends before the e.
    const char* x = c + 1;
    const bool below = x != e && *x == '-';
    if (x != e && (*x == '-' || *x == '+')) ++x;
    if (x != e && is_digit(*x)) {
      std::int64_t exponent = 0;
      for (; x != e && is_digit(*x); ++x) {
        if (exponent < 0x10000000) exponent = 10 * exponent + (*x - '0');
      }
      q += below ? -exponent : exponent;
      c = x;
    }
  }
  if (c - p > kMaxScannedBytes) return nullptr;
  const fast_float::adjusted_mantissa am = fast_float::compute_float<fast_float::binary_format<double>>(q, w);
  if (am.power2 < 0) return scan_decimal_in_full(p, e, value);
  fast_float::to_float(negative, am, value);
  return c;
#else
  return scan_decimal_in_full(p, e, value);
#endif
}

}  // namespace vestra::input
