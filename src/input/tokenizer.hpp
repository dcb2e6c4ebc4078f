#pragma once
// The tokenizer of the solution file: trimming and splitting.
//
// split(text, delimiters): any run of delimiter characters separates two
// tokens, no empty token is produced, delimiters at the end produce nothing,
// and a text that begins with a delimiter yields the literal token "ROOT"
// first. A line is trimmed, split at tabs, and each tab-separated piece is
// split again at spaces; so a tab followed by a space inserts a "ROOT" field.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "input/number_parse.hpp"

// Tokens of text; every character of delimiters is a delimiter.
std::vector<std::string> split(const std::string& text, const std::string& delimiters);

// Copies source without its leading and trailing whitespace (space, tab, line
// feed, vertical tab, form feed, carriage return) into destination, which holds
// at least strlen(source) + 1 characters.
void trim(const char* source, char* destination);

namespace vestra::input {

// The field a piece that begins with a delimiter starts with.
inline constexpr std::string_view kRootField = "ROOT";

// text without its leading and trailing whitespace.
constexpr std::string_view trim_view(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b != e && is_c_space(text[b])) ++b;
  while (e != b && is_c_space(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// The first space, tab or NUL at or after p, or e. Eight bytes at a time: a
// byte equal to c makes (x ^ c) zero, and the lowest zero byte of a word v is
// the lowest byte flagged by (v - 0x01..01) & ~v & 0x80..80.
inline const char* find_field_end(const char* p, const char* e) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    while (e - p >= 8) {
      std::uint64_t x;
      std::memcpy(&x, p, sizeof x);
      const std::uint64_t s = x ^ (kOnes * ' ');
      const std::uint64_t t = x ^ (kOnes * '\t');
      const std::uint64_t z =
          ((s - kOnes) & ~s & kHigh) | ((t - kOnes) & ~t & kHigh) | ((x - kOnes) & ~x & kHigh);
      if (z) return p + (std::countr_zero(z) >> 3);
      p += 8;
    }
  }
  while (p != e && *p != ' ' && *p != '\t' && *p != '\0') ++p;
  return p;
}

// Fields of a trimmed line (split at tabs, then at spaces). Stores the first
// `capacity` fields into fields and returns how many there are in all. The
// views point into line, or at kRootField.
//
// One pass gives the same fields as the two splits: a field is a run of
// characters that are neither tab nor space, and a tab-separated piece that
// begins with a space (also one of spaces only) adds "ROOT" where it begins.
//
// A line that holds a NUL byte has no fields the file format allows: it gives
// kNulLine, which no field count equals.
inline constexpr int kNulLine = -1;

inline int tokenize_line(std::string_view line, std::string_view* fields, int capacity) {
  int count = 0;
  auto emit = [&](std::string_view token) {
    if (count < capacity) fields[count] = token;
    ++count;
  };
  const char* p = line.data();
  const char* const e = p + line.size();
  if (p != e && *p == '\t') emit(kRootField);
  bool piece_start = true;
  while (p != e) {
    const char c = *p;
    if (c == '\t') {
      piece_start = true;
      ++p;
    } else if (c == ' ') {
      if (piece_start) emit(kRootField);
      piece_start = false;
      ++p;
    } else if (c == '\0') {
      return kNulLine;
    } else {
      piece_start = false;
      const char* start = p;
      p = find_field_end(p, e);
      emit(std::string_view(start, static_cast<std::size_t>(p - start)));
    }
  }
  return count;
}

}  // namespace vestra::input
