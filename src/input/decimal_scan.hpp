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
// integer w and the number is w times a power of ten q. The digits are taken
// eight bytes at a time; fast_float's compute_float then rounds w * 10^q
// (correctly, or it says it cannot), as its own from_chars does after it has
// found w and q. Every other text is left to fast_float's whole conversion
// (scan_decimal_in_full): more than 19 significant digits, a zero before
// other integer digits, and the rare w and q compute_float cannot decide.

constexpr std::uint64_t every_byte(std::uint8_t b) { return 0x0101010101010101ULL * b; }

// The eight bytes from c on, the first in the lowest byte. Fewer than eight
// are left before e: the bytes past e read as 0 (not a digit), and no byte
// outside [begin, e) is read.
inline std::uint64_t bytes_at(const char* c, const char* begin, const char* e) {
  std::uint64_t v = 0;
  const std::ptrdiff_t left = e - c;
  if (left >= 8) {
    std::memcpy(&v, c, 8);
  } else if (e - begin >= 8) {
    // The eight bytes that end at e, moved down to start at c (two shifts:
    // none of them is 64 bits).
    std::memcpy(&v, e - 8, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v >> (8 * (7 - left)) >> 8;
  } else {
    for (std::ptrdiff_t i = 0; i < left; ++i) v |= std::uint64_t{static_cast<unsigned char>(c[i])} << (8 * i);
    return v;
  }
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

inline constexpr std::uint64_t kPowersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The digits that start the eight bytes v: how many (0 to 8) into n, their
// value returned.
inline std::uint64_t leading_digits(std::uint64_t v, int& n) {
  // The high bit of each byte that is not a digit; a borrow or carry only
  // reaches the bytes after the first of them, so that one is found exactly.
  const std::uint64_t nondigit = ((v + every_byte(0x46)) | (v - every_byte(0x30))) & every_byte(0x80);
  n = std::countr_zero(nondigit) >> 3;
  // The digits' values in the bytes before it, moved up to the last digits'
  // places (the places below read as leading zeros).
  const std::uint64_t before = ((nondigit & (0 - nondigit)) >> 7) - 1;
  std::uint64_t d = ((v - every_byte(0x30)) & before) << ((64 - 8 * n) & 63);
  // Eight digits into one number: pairs, then fours, then all eight.
  d = d * 10 + (d >> 8);
  d = (((d & 0x000000FF000000FFULL) * 0x000F424000000064ULL) +
       (((d >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >> 32;
  return d;
}

// The run of digits from c on into w (w * 10^n + the digits' value; it
// wraps, unseen, past 19 digits); returns where the run ends.
inline const char* take_digits(const char* c, const char* begin, const char* e, std::uint64_t& w) {
  int n = 0;
  do {
    const std::uint64_t digits = leading_digits(bytes_at(c, begin, e), n);
    w = w * kPowersOfTen[n] + digits;
    c += n;
  } while (n == 8);
  return c;
}

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace decimal

#endif

inline const char* scan_decimal(const char* p, const char* e, double& value) {
  if (p == e) return nullptr;
  const bool negative = *p == '-';
  const char* const digits = negative ? p + 1 : p;
  // A digit or a point must follow: anything else (a letter of inf or nan) is
  // not a plain number.
  if (digits == e || !((*digits >= '0' && *digits <= '9') || *digits == '.')) return nullptr;
#if VESTRA_HAVE_FAST_FLOAT
  using decimal::is_digit;
  std::uint64_t w = 0;
  const char* c = decimal::take_digits(digits, p, e, w);
  const std::ptrdiff_t integer_digits = c - digits;
  if (integer_digits > 19 || (integer_digits > 1 && *digits == '0')) return scan_decimal_in_full(p, e, value);
  // Zeros that start the number are not significant.
  std::ptrdiff_t significant = w != 0 ? integer_digits : 0;
  std::int64_t q = 0;
  if (c != e && *c == '.') {
    const char* const fraction = ++c;
    if (w == 0) {
      while (c != e && *c == '0') ++c;
    }
    const char* const from = c;
    c = decimal::take_digits(c, p, e, w);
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
