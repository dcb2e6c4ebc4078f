#pragma once
// The verifier's texts: a finding's message exactly as vestra-verify prints
// it, and the summary lines of a valid solution.

#include <string>
#include <vector>

#include <vestra/finding.hpp>

namespace vestra::report {

// The message of a finding, from its row of the message table. Error000 is two
// lines joined by a line break.
std::string message_text(const Finding& finding);

// The four lines that follow a valid verification.
std::vector<std::string> summary_lines(int ships, int asteroids, double mass_kg);

}  // namespace vestra::report

namespace vestra {

using report::message_text;
using report::summary_lines;

}  // namespace vestra
