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
#include <vector>

namespace vestra::report::markup {

// s as the text of an element or the value of a quoted attribute.
std::string escape(std::string_view s);

// A measured value as the page shows it: six significant digits, and "nan",
// "inf" or "-inf" for a value that is not a finite number.
std::string number(double x);

// A coordinate of the drawing: one decimal, "0" for values that round to 0.
std::string coordinate(double x);

// The colours of the ships, "#rrggbb": kShipColours of them, each as far (in
// CIELAB) from those before it as can be, none of them the red of the
// findings, all readable on white. The k-th ship (0-based) gets ship_colour(k);
// past kShipColours they repeat.
inline constexpr std::size_t kShipColours = 100;
// The least CIELAB distance of a ship's colour from the reds of the findings
// (#ee0000), the failed margins (#c62828, #e53935) and the forbidden circle (#dd3333).
inline constexpr double kShipColourDistanceFromRed = 40.0;
std::string ship_colour(std::size_t k);

// The CIELAB distance (CIE76) of two "#rrggbb" colours; nan for another form.
double colour_distance(const std::string& a, const std::string& b);

// A path as a page shows it: relative to the working folder (absolute or
// not, lexically, without touching the disk), or its file name alone when
// name_only; a path that cannot be made relative is shown as given.
std::string shown_path(std::string_view path, std::string_view working_folder, bool name_only);

// Markup text with every mention of the working folder (an absolute path)
// taken out: "FOLDER/x" becomes "x", and FOLDER alone, "." . Escaped text keeps
// its escapes: the folder is looked for escaped as well. A folder of "/" or
// "" is left alone.
std::string without_folder(std::string text, std::string_view working_folder);

// The working folder of the process, absolute; empty when it cannot be known.
std::string working_folder();

}  // namespace vestra::report::markup
