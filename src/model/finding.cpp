/*
 * Turns a Unit into report text; the views refer to string literals, so they never dangle.
 */
#include "model/finding.hpp"

namespace vestra {

std::string_view unit_symbol(Unit unit) {
  switch (unit) {
    case Unit::kNone: return "";
    case Unit::kDay: return "day";
    case Unit::kMjd: return "MJD";
    case Unit::kKm: return "km";
    case Unit::kKmPerS: return "km/s";
    case Unit::kMPerS: return "m/s";
    case Unit::kKg: return "kg";
    case Unit::kRad: return "rad";
    case Unit::kAU: return "AU";
    case Unit::kTU: return "TU";
    case Unit::kNewton: return "N";
    case Unit::kCount: return "";
  }
  // Reached only by a cast value that matches no enumerator.
  return "";
}

}  // namespace vestra
