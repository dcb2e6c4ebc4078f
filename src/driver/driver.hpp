#pragma once
// vestra-verify: the two fixed files of the working folder, one verification in
// first-failure mode, its first message (or the summary), the score file.

#include <string_view>

#include "core/verify.hpp"

namespace vestra {

// Receives one line of the verifier's output, without its line break.
using LineWriter = void (*)(std::string_view line);

// Writes the line to standard output, ends it with '\n' and flushes.
void stdout_line(std::string_view line);

// Runs one verification in the working directory, writes its lines to out and
// returns the exit status. The options choose the re-integration's paths (the
// test-only literal build passes its own).
int run_verifier(int argc, char** argv, const VerifyOptions& options, LineWriter out = &stdout_line);
int run_verifier(int argc, char** argv);

}  // namespace vestra
