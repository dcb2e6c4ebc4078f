/*
 * Turns data into strings ready for markup: escaped text, short decimal numbers, hex colours and
 * base64 digests. The functions keep no state between calls and can be called in any order.
 * escape() walks its input one UTF-8 sequence at a time and lets sequence_length() decide whether
 * bytes are kept or replaced. sha256_base64() computes the whole digest itself, from padding to
 * text, with rotr() as its bit rotation.
 */
#include "report/markup.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vestra::report::markup {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence at s[k] when it is well formed and names a
// character XML allows, else 0.
std::size_t sequence_length(std::string_view s, std::size_t k) {
  const auto byte = [&](std::size_t j) { return static_cast<unsigned char>(s[j]); };
  const unsigned char b = byte(k);
  std::size_t n = 0;
  std::uint32_t c = 0;
  if (b < 0x80) {
    n = 1;
    c = b;
  } else if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    c = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    c = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    c = b & 0x07u;
  } else {
    // Bytes 0x80 to 0xBF only continue a sequence, and 0xC0, 0xC1 and 0xF5 to 0xFF start no valid
    // one.
    return 0;
  }
  // Checked before the loop reads on, so a sequence cut off by the end of s counts as malformed.
  if (k + n > s.size()) return 0;
  for (std::size_t j = 1; j < n; ++j) {
    if ((byte(k + j) & 0xC0u) != 0x80u) return 0;
    c = (c << 6) | (byte(k + j) & 0x3Fu);
  }
  // Indexed by n: the smallest code point that needs that many bytes. The bytes E0 80 AF decode to
  // 0x2F, below 0x800, and are refused.
  static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || c > 0x10FFFF) return 0;                  // overlong, or beyond Unicode
  if (c >= 0xD800 && c <= 0xDFFF) return 0;                     // a surrogate
  if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return 0;  // a control character
  if (c == 0x7F || c == 0xFFFE || c == 0xFFFF) return 0;
  return n;
}

// n must be 1 to 31, since shifting a 32-bit value by 32 is undefined.
std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

}  // namespace

std::string escape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  std::size_t k = 0;
  while (k < s.size()) {
    const std::size_t n = sequence_length(s, k);
    if (n == 0) {
      out += kReplacement;
      // Skipping a single byte keeps a valid character that follows a broken lead byte: C3 41
      // gives U+FFFD and then A.
      ++k;
      continue;
    }
    if (n == 1) {
      switch (s[k]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        // A parser would turn a literal carriage return into a line feed; the reference keeps it.
        case '\r': out += "&#13;"; break;
        default: out += s[k];
      }
    } else {
      out.append(s.substr(k, n));
    }
    k += n;
  }
  return out;
}

std::string number(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%g", x);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string coordinate(double x) {
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%.1f", x);
  std::string s(buf, static_cast<std::size_t>(n));
  // Tested on the rounded text: -0.04 prints as -0.0 and becomes 0, while 12.0 is cut to 12 below.
  if (s == "-0.0" || s == "0.0") return "0";
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

std::string ship_colour(std::size_t k) {
  // Hue by the golden angle; three lightness steps so that ships whose hues
  // meet again after many turns still differ.
  const double h = std::fmod(static_cast<double>(k) * 137.50776405, 360.0) / 60.0;
  // Ships 0 to 6 get 0.42, 7 to 13 get 0.33, 14 to 20 get 0.52, then the cycle repeats.
  const double l = (k / 7) % 3 == 0 ? 0.42 : ((k / 7) % 3 == 1 ? 0.33 : 0.52);
  const double sat = 0.75;
  // HSL to RGB: c is the spread between the strongest and weakest channel, x places the middle
  // one, and m lifts all three to the lightness. For k = 1, h is about 2.29, c 0.63, x 0.184 and m
  // 0.105, which gives #1bbb4a.
  const double c = (1.0 - std::fabs(2.0 * l - 1.0)) * sat;
  const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
  }
  const double m = l - c / 2.0;
  const auto channel = [&](double v) { return static_cast<int>(std::lround((v + m) * 255.0)); };
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", channel(r), channel(g), channel(b));
  return buf;
}

std::string sha256_base64(std::string_view s) {
  static constexpr std::uint32_t kRound[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string m(s);
  const std::uint64_t bits = static_cast<std::uint64_t>(s.size()) * 8u;
  // Padding: a 0x80 byte, zeros up to 56 modulo 64, then the bit count in eight big-endian bytes.
  // A 3-byte text fills one block, a 56-byte text needs two.
  m += '\x80';
  while (m.size() % 64 != 56) m += '\0';
  for (int k = 7; k >= 0; --k) m += static_cast<char>((bits >> (8 * k)) & 0xFFu);
  for (std::size_t block = 0; block < m.size(); block += 64) {
    std::uint32_t w[64];
    for (int k = 0; k < 16; ++k) {
      w[k] = 0;
      for (int j = 0; j < 4; ++j) w[k] = (w[k] << 8) | static_cast<unsigned char>(m[block + 4 * k + j]);
    }
    for (int k = 16; k < 64; ++k) {
      const std::uint32_t s0 = rotr(w[k - 15], 7) ^ rotr(w[k - 15], 18) ^ (w[k - 15] >> 3);
      const std::uint32_t s1 = rotr(w[k - 2], 17) ^ rotr(w[k - 2], 19) ^ (w[k - 2] >> 10);
      w[k] = w[k - 16] + s0 + w[k - 7] + s1;
    }
    // The rounds work on a copy, as h must still hold the previous state when the result is added
    // to it.
    std::array<std::uint32_t, 8> v = h;
    for (int k = 0; k < 64; ++k) {
      const std::uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
      const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
      const std::uint32_t t1 = v[7] + s1 + ch + kRound[k] + w[k];
      const std::uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
      const std::uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
      const std::uint32_t t2 = s0 + maj;
      v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
    }
    for (int k = 0; k < 8; ++k) h[k] += v[k];
  }
  unsigned char digest[32];
  for (int k = 0; k < 8; ++k) {
    for (int j = 0; j < 4; ++j) digest[4 * k + j] = static_cast<unsigned char>((h[k] >> (24 - 8 * j)) & 0xFFu);
  }
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The 32 bytes make ten full triples and a last one of two bytes, so the result is 43 digits and
  // one padding character.
  for (int k = 0; k < 32; k += 3) {
    const std::uint32_t a = digest[k];
    const std::uint32_t b = k + 1 < 32 ? digest[k + 1] : 0u;
    const std::uint32_t c = k + 2 < 32 ? digest[k + 2] : 0u;
    const std::uint32_t triple = (a << 16) | (b << 8) | c;
    out += kAlphabet[(triple >> 18) & 63u];
    out += kAlphabet[(triple >> 12) & 63u];
    out += k + 1 < 32 ? kAlphabet[(triple >> 6) & 63u] : '=';
    out += k + 2 < 32 ? kAlphabet[triple & 63u] : '=';
  }
  return out;
}

}  // namespace vestra::report::markup
