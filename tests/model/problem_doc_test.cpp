// docs/problem.md against the code: every constant the page lists is the
// code's own double, to the bit, and the page lists every constant below once.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "astro/constants.hpp"
#include "astro/ephemeris.hpp"
#include "checks/constants.hpp"
#include "input/input_constants.hpp"
#include "model/constants.hpp"
#include "trajectory/constants.hpp"

namespace {

namespace astro = vestra::astro;
namespace checks = vestra::checks;
namespace input = vestra::input;
namespace mission = vestra::mission;
namespace trajectory = vestra::trajectory;

// Maps each name, spelled as in the page's C++ column, to the value compiled into the code.
// Integer constants are stored as doubles too, so that one comparison serves them all. A constant
// added to the page must be added here as well, or the page test fails on an unknown name.
const std::map<std::string, double>& code_constants() {
  // Built once on first use and then shared, so iterators from separate calls belong to the same
  // map and can be compared with each other.
  static const std::map<std::string, double> m = [] {
    std::map<std::string, double> c{
        {"astro::kMuSun", astro::kMuSun},
        {"astro::kAU", astro::kAU},
        {"astro::kDeg2Rad", astro::kDeg2Rad},
        {"astro::kSecondsPerDay", astro::kSecondsPerDay},
        {"astro::kElementEpochMjd", astro::kElementEpochMjd},
        {"astro::kEphemerisMaxIter", astro::kEphemerisMaxIter},
        {"astro::kEphemerisTol", astro::kEphemerisTol},
        {"checks::kMuVenus", checks::kMuVenus},
        {"checks::kRminVenus", checks::kRminVenus},
        {"checks::kMuEarth", checks::kMuEarth},
        {"checks::kRminEarth", checks::kRminEarth},
        {"checks::kMuMars", checks::kMuMars},
        {"checks::kRminMars", checks::kRminMars},
        {"mission::kStartMjd", mission::kStartMjd},
        {"mission::kEndMjd", mission::kEndMjd},
        {"mission::kNumAsteroids", mission::kNumAsteroids},
        {"mission::kMaxVinf", mission::kMaxVinf},
        {"checks::kMaxEventDt", checks::kMaxEventDt},
        {"checks::kMaxEventDr", checks::kMaxEventDr},
        {"checks::kMaxEventDm", checks::kMaxEventDm},
        {"checks::kMaxEventDv", checks::kMaxEventDv},
        {"checks::kMaxBodyDr", checks::kMaxBodyDr},
        {"checks::kMaxBodyDv", checks::kMaxBodyDv},
        {"checks::kMaxInitialMass", checks::kMaxInitialMass},
        {"checks::kMaxVinfMismatch", checks::kMaxVinfMismatch},
        {"checks::kMinTurnVinf", checks::kMinTurnVinf},
        {"checks::kTurnSlack", checks::kTurnSlack},
        {"input::kFlybyMassTolerance", input::kFlybyMassTolerance},
        {"input::kMinThrustLines", input::kMinThrustLines},
        {"checks::kMaxBalance", checks::kMaxBalance},
        {"checks::kMaxMiners", checks::kMaxMiners},
        {"checks::kMinDryMass", checks::kMinDryMass},
        {"checks::kMinerMass", checks::kMinerMass},
        {"checks::kMinerTolerance", checks::kMinerTolerance},
        {"checks::kMinRendezvousGap", checks::kMinRendezvousGap},
        {"checks::kProductionPerYear", checks::kProductionPerYear},
        {"checks::kDaysPerYear", checks::kDaysPerYear},
        {"checks::kFleetFactor", checks::kFleetFactor},
        {"checks::kFleetExponent", checks::kFleetExponent},
        {"checks::kFleetCapFrom", checks::kFleetCapFrom},
        {"checks::kFleetCap", checks::kFleetCap},
        {"trajectory::kTU", trajectory::kTU},
        {"trajectory::kVU", trajectory::kVU},
        {"trajectory::kAccelUnit", trajectory::kAccelUnit},
        {"trajectory::kMaxThrust", trajectory::kMaxThrust},
        {"trajectory::kIsp", trajectory::kIsp},
        {"trajectory::kG0", trajectory::kG0},
        {"trajectory::kNewtonToKilonewton", trajectory::kNewtonToKilonewton},
        {"trajectory::kThrustOrder", trajectory::kThrustOrder},
        {"trajectory::kMinSunDistance", trajectory::kMinSunDistance},
        {"trajectory::kRelErr", trajectory::kRelErr},
        {"trajectory::kMaxEvaluations", trajectory::kMaxEvaluations},
        {"trajectory::kCoastThreshold", trajectory::kCoastThreshold},
        {"trajectory::kEpochTolerance", trajectory::kEpochTolerance},
    };
    // Array constants get one entry per element, with the index in the name, such as
    // trajectory::kAbsErr[0].
    for (int k = 0; k < trajectory::kDimension; ++k) {
      c["trajectory::kAbsErr[" + std::to_string(k) + "]"] = trajectory::kAbsErr[k];
    }
    const std::pair<const char*, const astro::PlanetElements*> planets[] = {
        {"astro::kMarsElements", &astro::kMarsElements},
        {"astro::kEarthElements", &astro::kEarthElements},
        {"astro::kVenusElements", &astro::kVenusElements}};
    for (const auto& [name, elements] : planets) {
      // Six elements per planet, named in the same indexed form, for example
      // astro::kMarsElements[5].
      for (int k = 0; k < 6; ++k) c[std::string(name) + "[" + std::to_string(k) + "]"] = (*elements)[k];
    }
    return c;
  }();
  return m;
}

// One constant as the page shows it; the line number serves only to point at the row in a failure.
struct DocRow {
  int line = 0;
  std::string quantity;
  std::string value;
  std::string code;  // the C++ column, without its backticks
};

// Strips blanks at both ends, but not tabs. Text made only of blanks gives an empty string, since
// neither search finds a position.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  const auto e = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The rows of the page's constant tables: | quantity | value | unit | `C++` | `Python` |.
std::vector<DocRow> doc_rows(const std::string& text) {
  std::vector<DocRow> rows;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before any row is skipped, so that it stays the line number in the page, starting at
    // 1.
    ++number;
    if (line.empty() || line.front() != '|') continue;
    std::vector<std::string> cells;
    // Starts after the leading bar, which would otherwise produce an empty first cell.
    std::size_t at = 1;
    // A cell ends at the next bar, so text after the last bar is dropped, including a carriage
    // return. The row "| a | b |" gives the cells a and b.
    for (std::size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1) {
      cells.push_back(trim(line.substr(at, bar - at)));
    }
    // Tables with another number of columns are not constant tables and are passed over.
    if (cells.size() != 5) continue;
    const std::string& code = cells[3];
    // The separator row of dashes fails here, having no backticks. A length of at least 3 leaves
    // one character or more between them.
    if (code.size() < 3 || code.front() != '`' || code.back() != '`') continue;
    rows.push_back({number, cells[0], cells[1], code.substr(1, code.size() - 2)});
  }
  return rows;
}

// A page that cannot be opened gives an empty string; both tests then fail, one on having no rows
// and the other on its count of angles.
std::string read_page() {
  std::ifstream f(std::string(VESTRA_SOURCE_DIR) + "/docs/problem.md", std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The whole text as one double, or false.
bool parse_exact(const std::string& text, double& out) {
  // Without this, empty text would pass: strtod consumes nothing and its end pointer would equal
  // the end of the text.
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // Anything left over, such as a unit after the number, makes the text invalid.
  return end == text.c_str() + text.size();
}

TEST(ProblemDoc, EveryConstantOfThePageIsTheCodesOwnDouble) {
  const std::vector<DocRow> rows = doc_rows(read_page());
  ASSERT_FALSE(rows.empty()) << "docs/problem.md has no constant tables";
  std::map<std::string, int> seen;
  for (const DocRow& r : rows) {
    SCOPED_TRACE("docs/problem.md line " + std::to_string(r.line) + ": " + r.code);
    // Counts the rows for each name; the loop at the end needs exactly 1.
    ++seen[r.code];
    const auto it = code_constants().find(r.code);
    // Ends the test at the first unknown name, because the iterator is dereferenced below.
    ASSERT_NE(it, code_constants().end()) << "the page names a constant the test does not know";
    double value = 0.0;
    ASSERT_TRUE(parse_exact(r.value, value)) << "not a number: " << r.value;
    // Comparing bits allows no tolerance and also tells 0.0 from -0.0. The page must therefore
    // show enough digits for strtod to arrive at the same double.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(it->second))
        << r.value << " is not " << it->second;
  }
  for (const auto& [name, value] : code_constants()) {
    // A name the page never lists is inserted here with a count of 0, so omissions fail just as
    // duplicates do.
    EXPECT_EQ(seen[name], 1) << name << " is listed " << seen[name] << " times";
  }
}

TEST(ProblemDoc, AnAngleIsTheProductOfTheDegreesShownAndTheFactor) {
  int angles = 0;
  for (const DocRow& r : doc_rows(read_page())) {
    const auto open = r.quantity.rfind('(');
    // The opening bracket and " deg)" take 6 characters together; checking the length first also
    // keeps the subtraction in the next condition from wrapping around.
    if (open == std::string::npos || r.quantity.size() < open + 6 ||
        r.quantity.compare(r.quantity.size() - 5, 5, " deg)") != 0) {
      continue;
    }
    SCOPED_TRACE(r.quantity);
    double degrees = 0.0;
    double radians = 0.0;
    // Takes what lies between the bracket and " deg)". For "i (1.5 deg)" the bracket is at 2 and
    // the length is 11, so 3 characters from position 3 give 1.5.
    ASSERT_TRUE(parse_exact(r.quantity.substr(open + 1, r.quantity.size() - open - 6), degrees));
    ASSERT_TRUE(parse_exact(r.value, radians));
    // The product has to round to the very double the page shows in radians, so the degrees and
    // the factor alone reproduce the value.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(degrees * astro::kDeg2Rad), std::bit_cast<std::uint64_t>(radians));
    ++angles;
  }
  // Rows that do not match the pattern are skipped silently, so without this count a changed
  // notation would leave the test passing with nothing checked.
  EXPECT_EQ(angles, 12);  // i, Omega, omega and M0 of three planets
}

}  // namespace
