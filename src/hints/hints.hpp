#pragma once
// Hints: the common traps of the solution file, each tied to the findings it
// explains.
//
// A hint never judges the solution: it names a likely cause of findings the
// verification made, from the text of the file and the values it holds, and
// says what to change. The sample-catalogue hint alone explains no finding: it
// qualifies the verdict as a whole (a verdict on the synthetic catalogue is
// not an official one), whatever the verdict is.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/verify.hpp"

namespace vestra::report {

// The hint names, as the JSON document writes them.
namespace hint {
inline constexpr std::string_view kFinalLineBreak = "final-line-break";
inline constexpr std::string_view kBlankLine = "blank-line";
inline constexpr std::string_view kCommentLine = "comment-line";
inline constexpr std::string_view kHeaderLine = "header-line";
inline constexpr std::string_view kTabSpace = "tab-then-blank";
inline constexpr std::string_view kFortranExponent = "fortran-exponent";
inline constexpr std::string_view kDecimalComma = "decimal-comma";
inline constexpr std::string_view kFewDigits = "too-few-digits";
inline constexpr std::string_view kThrustMillinewtons = "thrust-in-millinewtons";
inline constexpr std::string_view kZeroBasedLine = "zero-based-line";
inline constexpr std::string_view kJulianDate = "julian-date";
inline constexpr std::string_view kDaysFromStart = "days-from-mission-start";
inline constexpr std::string_view kUnits = "units";
inline constexpr std::string_view kSampleCatalogue = "sample-catalogue";
inline constexpr std::string_view kCatalogueBeside = "catalogue-beside-solution";
}  // namespace hint

struct Hint {
  std::string_view id;                // one of the names above
  std::string text;                   // the cause and what to change
  std::vector<std::size_t> findings;  // indices into Report::findings of the findings it explains
  std::vector<long long> lines;       // the 1-based lines of the file where the trap is
};

// What the hints read besides the report.
struct HintInputs {
  std::string_view solution_text;  // the solution file's bytes (empty when it could not be read)
  bool sample_catalogue = false;   // looks_like_sample_catalogue of the catalogue used
  std::string catalogue_beside;    // a catalogue found beside the solution when the one given cannot be opened
};

// Every hint that applies, in a fixed order of names.
std::vector<Hint> find_hints(const Report& report, const HintInputs& inputs);

// How far the value a field's writer meant may lie from the value it is read
// as, by the digits written. A field that shows every digit printf's %.17g
// writes for the value read (the same number, its last digit at the place of
// %.17g's last digit or a finer one) leaves nothing open: "64614", "64614.0"
// and "2600" are exact, as a designer's program writes them. Any other field
// may be a rounding, by half the place of its last digit: 0.05 for "64614.3"
// (%.17g writes 64614.300000000003), 500 for "1.49598e+08" (%.17g writes
// 149598000, three digits more). Nothing when the field is not a whole decimal
// number (a sign, digits with a point, an exponent).
std::optional<double> written_rounding(std::string_view field);

// True when the catalogue looks like the synthetic one vestra-sample writes:
// its header line (the first line of the file, without its line break) is the
// generator's and nearly every record lies inside the ranges the generator
// draws from (report/sample_catalogue.hpp).
bool looks_like_sample_catalogue(const Catalogue& catalogue, std::string_view header);

}  // namespace vestra::report
