/*
 * Splits text into tokens and trims C strings; trim takes its whitespace rule from trim_view,
 * which line reading uses too.
 */
#include "input/tokenizer.hpp"

#include <cstring>

std::vector<std::string> split(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> tokens;
  auto is_delimiter = [&delimiters](char c) { return delimiters.find(c) != std::string::npos; };
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (n == 0) return tokens;
  // Only the first character is tested, so a run of leading delimiters yields one ROOT, not one
  // per delimiter.
  if (is_delimiter(text[0])) tokens.emplace_back(vestra::input::kRootField);
  for (;;) {
    while (i != n && is_delimiter(text[i])) ++i;
    if (i == n) return tokens;
    std::size_t start = i;
    while (i != n && !is_delimiter(text[i])) ++i;
    tokens.emplace_back(text, start, i - start);
  }
}

void trim(const char* source, char* destination) {
  std::string_view t = vestra::input::trim_view(std::string_view(source, std::strlen(source)));
  // copy writes no terminator, so the next line adds it, at index 0 for an all-blank source.
  t.copy(destination, t.size());
  destination[t.size()] = '\0';
}
