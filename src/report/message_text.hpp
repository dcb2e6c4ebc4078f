#pragma once
// The verifier's texts: a finding's message exactly as the verifier prints it,
// the summary lines of a valid solution, and the number formats they use.

#include <string>
#include <vector>

#include <vestra/text.hpp>

#include "model/finding.hpp"

namespace vestra::report {

// A double as the standard output stream writes it by default: six significant
// digits, %g rules ("1e+06", "0.6", "nan" or "-nan").
std::string g6(double value);

// A double with 17 significant digits, %g rules (the score file's masses).
std::string g17(double value);

// message_text and summary_lines: vestra/text.hpp.

}  // namespace vestra::report
