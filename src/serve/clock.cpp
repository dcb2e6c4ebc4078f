/*
 * Reads the system clock as milliseconds since the epoch and converts between that count and UTC
 * text. The conversions go through gmtime_r and timegm, so the host's time zone has no effect on
 * them.
 */
#include "serve/clock.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vestra::serve {

Millis now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string iso8601(Millis t) {
  const std::time_t s = static_cast<std::time_t>(t / 1000);
  std::tm tm{};
  gmtime_r(&s, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(t % 1000));
  return buf;
}

std::optional<Millis> parse_iso8601(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, consumed = 0;
  // %n stores how many characters were read and is not counted in the result, so 5 means every
  // field was found; the text after that point holds the optional seconds.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &y, &mo, &d, &h, &mi, &consumed) != 5) return std::nullopt;
  double sec = 0.0;
  std::string rest = text.substr(static_cast<std::size_t>(consumed));
  if (!rest.empty() && rest[0] == ':') {
    int n = 0;
    if (std::sscanf(rest.c_str(), ":%lf%n", &sec, &n) != 1 || sec < 0 || sec >= 61) return std::nullopt;
    rest = rest.substr(static_cast<std::size_t>(n));
  }
  if (rest != "" && rest != "Z") return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59) return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  const std::time_t s = timegm(&tm);
  // Rounds to the nearest millisecond: 54.1234 s becomes 54123.9, cut to 54123.
  return static_cast<Millis>(s) * 1000 + static_cast<Millis>(sec * 1000.0 + 0.5);
}

}  // namespace vestra::serve
