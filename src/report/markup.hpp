#pragma once
// What the HTML page and the SVG plot share: text made safe for markup, the
// numbers they show, the colours of the ships, and the digests of the page's
// own style and script for its Content-Security-Policy.
//
// Every text that may come from an input file (a path, a quoted line, a
// field) goes through escape(): the markup characters become references and
// bytes that are not UTF-8, or control characters that XML does not allow,
// become U+FFFD, so that the result is text, never markup, in HTML and XML.

#include <cstddef>
#include <string>
#include <string_view>

namespace vestra::report::markup {

// s as the text of an element or the value of a quoted attribute.
std::string escape(std::string_view s);

// A measured value as the page shows it: six significant digits, and "nan",
// "inf" or "-inf" for a value that is not a finite number.
std::string number(double x);

// A coordinate of the drawing: one decimal, "0" for values that round to 0.
std::string coordinate(double x);

// The colour of the k-th ship (0-based), "#rrggbb": hues spread by the golden
// angle so that neighbours differ, at a lightness readable on white.
std::string ship_colour(std::size_t k);

// The SHA-256 digest of s, base64-encoded, as CSP source expressions write it.
std::string sha256_base64(std::string_view s);

}  // namespace vestra::report::markup
