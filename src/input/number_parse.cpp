/*
 * Converts text to double with std::from_chars where it can and with strtod for the rest. strtod
 * needs a terminator that a string_view lacks, so c_strtod works on a copy.
 */
#include "input/number_parse.hpp"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vestra::input {

namespace {

using detail::is_digit;
using detail::plain_decimal_start;

// strtod on a copy of the text with its terminator; *consumed receives the
// number of characters strtod took.
double c_strtod(std::string_view text, std::size_t* consumed = nullptr) {
  // Texts of up to 127 characters fit here with their terminator; longer ones use a string kept
  // per thread, which reuses its storage between calls.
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

}  // namespace

double detail::strtod_of(std::string_view text) { return c_strtod(text); }

bool parse_decimal_token(std::string_view token, double& value) {
  const char* p = token.data();
  const char* e = p + token.size();
  if (p != e && *p == '+') {
    // std::from_chars takes no leading plus, so it is skipped here, and "+-5" must then be refused
    // by hand.
    ++p;
    if (p != e && *p == '-') return false;
  }
  if (!plain_decimal_start(p, e)) return false;
  auto r = std::from_chars(p, e, value, std::chars_format::general);
  if (r.ec == std::errc()) return r.ptr == e;
  // Out of range leaves value unset, so strtod supplies it: "1e999" becomes infinity.
  if (r.ec != std::errc::result_out_of_range || r.ptr != e) return false;
  std::string_view rest(p, static_cast<std::size_t>(e - p));
  std::size_t used = 0;
  value = c_strtod(rest, &used);
  return used == rest.size();
}

}  // namespace vestra::input
