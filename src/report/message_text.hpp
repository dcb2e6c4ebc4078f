#pragma once
// The verifier's texts: a finding's message exactly as the verifier prints it,
// the summary lines of a valid solution, and the number formats they use.

#include <string>
#include <vector>

#include "model/finding.hpp"

namespace vestra::report {

// A double as the standard output stream writes it by default: six significant
// digits, %g rules ("1e+06", "0.6", "nan" or "-nan").
std::string g6(double value);

// A double with 17 significant digits, %g rules (the score file's masses).
std::string g17(double value);

// The message of a finding, from its row of the message table. Error000 is two
// lines joined by a line break.
std::string message_text(const Finding& finding);

// The four lines that follow a valid verification.
std::vector<std::string> summary_lines(int ships, int asteroids, double mass_kg);

}  // namespace vestra::report
