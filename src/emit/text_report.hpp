#pragma once
// The text report of a Document: the verifier's verdict, every finding grouped
// by ship and event with what it measured, the hints, the closest calls among
// the checks that passed, and the score with its breakdown per ship, per
// asteroid and for the fleet rule.

#include <cstddef>
#include <string>

#include "report/document.hpp"

namespace vestra::report {

// How many closest calls the text report lists.
inline constexpr std::size_t kClosestCalls = 10;

// The whole report, each line ended with a line break. condensed: a run of
// identical findings (report/condense.hpp) is one line, its first finding and
// what the run covers.
std::string text_report(const Document& document, bool condensed = false);

// One line (without its line break) for a run over several solutions:
// "PATH: valid: 12 ships, 30 mined asteroids, 12.5 kg" or "PATH: invalid: MESSAGE".
std::string summary_line(const Document& document);

// One finding as the report lists it: "Error704 on line 17: position error
// against the asteroid 1532.4 km, limit 1000 km (over by 532.4 km)".
// Values beside the measurement follow it in brackets: "[7 fields; 6 or 10 expected]".
std::string finding_line(const Finding& finding, const std::vector<long long>& lines);

// The values a finding holds beside its measurement (what a line held and what
// would have passed, the epochs compared, a TU measurement in days, the state
// integrated and written), joined with "; "; empty when it holds none.
std::string finding_details(const Finding& finding);

// "(follows Error806 on line 614)": the finding an every-violation finding
// follows from.
std::string follows_phrase(const Finding& cause, const std::vector<long long>& cause_lines);

// The fleet rule on what was delivered: "36 ships, 40 allowed for the 3907.5 kg
// delivered (room for 4 more ships)", or the mass the next ship would need.
std::string fleet_rule_text(const Score& score);

}  // namespace vestra::report
