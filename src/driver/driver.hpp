#pragma once
// vestra-verify: the two fixed files of the working folder, one verification in
// first-failure mode, its first message (or the summary), the score file.

#include "core/verify.hpp"

namespace vestra {

// Runs one verification in the working directory, prints through the façade's
// sink and returns the exit status. The internals choose the re-integration's
// paths (the test-only literal build passes its own).
int run_verifier(int argc, char** argv, const detail::VerifyInternals& paths);
int run_verifier(int argc, char** argv);

}  // namespace vestra
