/*
 * Supplies unit symbols for reports and writes the texts of skipped checks. Skipped::write expands
 * the marks in each form with the current ship and line numbers, so it must be called again after
 * those change.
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
  return "";
}

namespace {

std::string written(const std::string& form, const Skipped& s) {
  std::string out;
  out.reserve(form.size() + 16);
  for (std::size_t k = 0; k < form.size(); ++k) {
    // A mark that ends the form has no selector after it and is copied as it stands.
    if (form[k] != kSkippedMark || k + 1 == form.size()) {
      out += form[k];
      continue;
    }
    // Steps over the selector too; an unknown one, or an index beyond lines, adds nothing to the
    // text.
    const char c = form[++k];
    if (c == 'S') {
      out += std::to_string(s.ship);
    } else if (c >= '0' && c <= '9' && static_cast<std::size_t>(c - '0') < s.lines.size()) {
      out += std::to_string(s.lines[static_cast<std::size_t>(c - '0')]);
    }
  }
  return out;
}

}  // namespace

void Skipped::write() {
  // An empty form leaves its text alone, which preserves texts given directly to the constructor.
  if (!what_form.empty()) what = written(what_form, *this);
  if (!why_form.empty()) why = written(why_form, *this);
}

}  // namespace vestra
