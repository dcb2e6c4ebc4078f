/*
 * Turns raw bytes, numbers, paths and ship indices into strings that fit into an HTML or SVG page.
 * Escaping walks its input one UTF-8 sequence at a time, relying on a validator that gives a
 * length or 0. The ship colours are picked from HSL candidates converted to sRGB and then CIELAB;
 * the resulting palette, built on first use, is the one piece of state kept between calls. Folder
 * removal may get text that is escaped already, so it searches for the folder in both its raw and
 * its escaped form.
 */
#include "emit/markup.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

namespace vestra::report::markup {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 sequence at s[k] when it is well formed and names a
// character XML allows, else 0.
std::size_t sequence_length(std::string_view s, std::size_t k) {
  // Plain char may be signed, in which case bytes from 0x80 up would compare as negative in the
  // range tests below.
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
    // A stray continuation byte, 0xC0 or 0xC1 (which could start only overlong forms), or 0xF5 and
    // above.
    return 0;
  }
  // Has to come before the loop, which reads n - 1 bytes past k; a sequence cut off by the end of
  // the text counts as malformed.
  if (k + n > s.size()) return 0;
  for (std::size_t j = 1; j < n; ++j) {
    if ((byte(k + j) & 0xC0u) != 0x80u) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts at 0x02, becomes 0x82, then 0x20AC.
    c = (c << 6) | (byte(k + j) & 0x3Fu);
  }
  // Indexed by n: the smallest code point that needs n bytes. E0 80 80 decodes to 0, below 0x800,
  // and is refused.
  static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || c > 0x10FFFF) return 0;                    // overlong, or beyond Unicode
  if (c >= 0xD800 && c <= 0xDFFF) return 0;                       // a surrogate
  if (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) return 0;  // a control character
  if (c == 0x7F || c == 0xFFFE || c == 0xFFFF) return 0;
  return n;
}

}  // namespace

std::string escape(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 8);
  std::size_t k = 0;
  while (k < s.size()) {
    const std::size_t n = sequence_length(s, k);
    if (n == 0) {
      // Skipping a single byte lets the scan pick up again at the next good character: C3 followed
      // by "(" gives U+FFFD and then "(", not one replacement that swallows both.
      out += kReplacement;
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
        // A parser turns a literal carriage return into a line feed; the reference keeps it.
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
  // A small negative such as -0.04 prints as "-0.0", so both signs of zero are folded into one
  // form.
  if (s == "-0.0" || s == "0.0") return "0";
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

namespace {

struct Lab {
  double l, a, b;
};

// sRGB (0 to 255 per channel) to CIELAB: undo the gamma, go to XYZ, and divide X and Z by the D65
// white point so that greys land at a and b near 0.
Lab lab_of(int r8, int g8, int b8) {
  const auto linear = [](int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const double r = linear(r8), g = linear(g8), b = linear(b8);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  // The straight segment replaces the cube root near 0, where its slope grows without bound; the
  // two meet at about 0.2069.
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  return Lab{116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double lab_distance(const Lab& p, const Lab& q) {
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

struct Rgb {
  int r, g, b;
};

// The hue's 60-degree sector decides which channels get the strong part c and the middle part x; m
// then lifts all three to the lightness. Hue 120, saturation 1, light 0.5: sector 2, c = 1, x = 0,
// m = 0, giving 0, 255, 0.
Rgb rgb_of_hsl(double hue_deg, double sat, double light) {
  const double h = hue_deg / 60.0;
  const double c = (1.0 - std::fabs(2.0 * light - 1.0)) * sat;
  const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0:
      r = c;
      g = x;
      break;
    case 1:
      r = x;
      g = c;
      break;
    case 2:
      g = c;
      b = x;
      break;
    case 3:
      g = x;
      b = c;
      break;
    case 4:
      r = x;
      b = c;
      break;
    default:
      r = c;
      b = x;
      break;
  }
  const double m = light - c / 2.0;
  const auto channel = [&](double v) { return static_cast<int>(std::lround((v + m) * 255.0)); };
  return Rgb{channel(r), channel(g), channel(b)};
}

// The palette: from candidates of every hue but the reds the findings use,
// at lightnesses readable on white, each next colour the one furthest (in
// CIELAB) from every colour chosen before it, the first a plain blue. Any
// first n of them are as far apart as this greedy choice can make them.
const std::vector<std::string>& palette() {
  static const std::vector<std::string> colours = [] {
    // The reds of the findings, the failed margins and the Sun's forbidden circle.
    const Lab reds[] = {lab_of(0xee, 0x00, 0x00), lab_of(0xc6, 0x28, 0x28), lab_of(0xe5, 0x39, 0x35),
                        lab_of(0xdd, 0x33, 0x33)};
    std::vector<Rgb> rgb;
    std::vector<Lab> lab;
    for (int hue = 0; hue < 360; hue += 6) {
      for (double light : {0.28, 0.38, 0.48, 0.58}) {
        for (double sat : {0.45, 0.75, 1.0}) {
          const Rgb c = rgb_of_hsl(hue, sat, light);
          const Lab l = lab_of(c.r, c.g, c.b);
          if (l.l > 72.0) continue;  // too pale on white
          if (std::any_of(std::begin(reds), std::end(reds),
                          [&](const Lab& red) { return lab_distance(l, red) < kShipColourDistanceFromRed; })) {
            continue;
          }
          // The distance test alone lets some dull reds pass: hue 0, saturation 0.45, light 0.28
          // is about 44 from the nearest sample, but its CIELAB hue angle of about 27 degrees
          // drops it here. The chroma bound spares near-greys, whose angle says little.
          const double h = std::atan2(l.b, l.a) * 180.0 / 3.14159265358979323846;
          const double chroma = std::hypot(l.a, l.b);
          if (chroma > 25.0 && h > -15.0 && h < 50.0) continue;  // reds, crimsons and scarlets
          rgb.push_back(c);
          lab.push_back(l);
        }
      }
    }
    std::vector<std::string> out;
    // For each candidate, the distance to the closest colour chosen so far; infinite at first, so
    // the first choice sets them all.
    std::vector<double> nearest(lab.size(), HUGE_VAL);
    std::size_t next = 0;
    const Lab blue = lab_of(0x1f, 0x5f, 0xbf);
    for (std::size_t k = 1; k < lab.size(); ++k) {
      if (lab_distance(lab[k], blue) < lab_distance(lab[next], blue)) next = k;
    }
    while (out.size() < kShipColours) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "#%02x%02x%02x", rgb[next].r, rgb[next].g, rgb[next].b);
      out.push_back(buf);
      const Lab chosen = lab[next];
      std::size_t far = 0;
      for (std::size_t k = 0; k < lab.size(); ++k) {
        // The chosen candidate's own entry falls to 0, so it is not picked again while another
        // candidate is still apart from every choice. Ties go to the lower index, which keeps the
        // order repeatable.
        nearest[k] = std::min(nearest[k], lab_distance(lab[k], chosen));
        if (nearest[k] > nearest[far]) far = k;
      }
      next = far;
    }
    return out;
  }();
  return colours;
}

}  // namespace

std::string ship_colour(std::size_t k) { return palette()[k % kShipColours]; }

double colour_distance(const std::string& a, const std::string& b) {
  const auto parse = [](const std::string& c) {
    unsigned r = 0, g = 0, bl = 0;
    // The NaNs carry through lab_distance(), so one malformed colour makes the whole result nan.
    if (c.size() != 7 || std::sscanf(c.c_str(), "#%2x%2x%2x", &r, &g, &bl) != 3) return Lab{NAN, NAN, NAN};
    return lab_of(static_cast<int>(r), static_cast<int>(g), static_cast<int>(bl));
  };
  return lab_distance(parse(a), parse(b));
}

std::string shown_path(std::string_view path, std::string_view folder, bool name_only) {
  namespace fs = std::filesystem;
  const fs::path p{std::string(path)};
  if (name_only) {
    fs::path name = p.lexically_normal().filename();
    // A trailing slash leaves an empty file name: "a/b/" is shown as "b". For "/" this is empty
    // too, and the path is returned as given.
    if (name.empty()) name = p.lexically_normal().parent_path().filename();
    return name.empty() ? std::string(path) : name.string();
  }
  if (!p.is_absolute() || folder.empty()) return std::string(path);
  // Both sides are normalised first because the comparison goes element by element. A path outside
  // the folder gets "..": /a/c/x against /a/b becomes ../c/x.
  const fs::path rel = p.lexically_normal().lexically_relative(fs::path(std::string(folder)).lexically_normal());
  return rel.empty() ? std::string(path) : rel.string();
}

std::string without_folder(std::string text, std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  if (folder.size() <= 1 || folder.front() != '/') return text;
  // Tells a mention of the folder from a longer name that merely begins like it.
  const auto name_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  };
  // A folder /a&b stands in escaped text as /a&amp;b, which the raw needle would miss.
  for (const std::string& needle : {std::string(folder), escape(folder)}) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, from)) {
      const std::size_t end = at + needle.size();
      if (end < text.size() && text[end] == '/') {
        out.append(text, from, at - from);
        from = end + 1;
      } else if (end >= text.size() || !name_char(text[end])) {
        out.append(text, from, at - from);
        out += '.';
        from = end;
      } else {
        // With folder /data/run, the text /data/run2 is copied unchanged, as '2' continues the
        // name.
        out.append(text, from, end - from);
        from = end;
      }
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
  }
  return text;
}

std::string working_folder() {
  // The error_code overload reports failure without throwing; the empty result makes shown_path()
  // and without_folder() leave folders alone.
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string();
}

}  // namespace vestra::report::markup
