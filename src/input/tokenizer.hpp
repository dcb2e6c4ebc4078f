#pragma once
// The tokenizer of the solution file: trimming and splitting.
//
// split(text, delimiters): any run of delimiter characters separates two
// tokens, no empty token is produced, delimiters at the end produce nothing,
// and a text that begins with a delimiter yields the literal token "ROOT"
// first. A line is trimmed, split at tabs, and each tab-separated piece is
// split again at spaces; so a tab followed by a space inserts a "ROOT" field.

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

namespace vestra {

// The field a piece that begins with a delimiter starts with.
inline constexpr std::string_view kRootField = "ROOT";

// Calls f(token) for each token of text split at the single delimiter d.
template <class F>
void for_each_token(std::string_view text, char d, F&& f) {
  const char* p = text.data();
  const char* e = p + text.size();
  if (p == e) return;
  if (*p == d) f(kRootField);
  for (;;) {
    while (p != e && *p == d) ++p;
    if (p == e) return;
    const char* start = p;
    while (p != e && *p != d) ++p;
    f(std::string_view(start, static_cast<std::size_t>(p - start)));
  }
}

// text without its leading and trailing whitespace.
constexpr std::string_view trim_view(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b != e && is_c_space(text[b])) ++b;
  while (e != b && is_c_space(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// True when text is empty or every character of it is whitespace.
constexpr bool is_blank(std::string_view text) { return trim_view(text).empty(); }

// Fields of a trimmed line (split at tabs, then at spaces). Stores the first
// `capacity` fields into fields and returns how many there are in all. The
// views point into line, or at kRootField.
inline int tokenize_line(std::string_view line, std::string_view* fields, int capacity) {
  int count = 0;
  auto emit = [&](std::string_view token) {
    if (count < capacity) fields[count] = token;
    ++count;
  };
  for_each_token(line, '\t', [&](std::string_view piece) { for_each_token(piece, ' ', emit); });
  return count;
}

}  // namespace vestra
