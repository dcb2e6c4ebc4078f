#pragma once
// The verifier's control flow: the phases in their fixed order.

namespace vestra {

// Runs one verification in the working directory and returns the exit status
// (fatal ends inside the phases go through report::fatal instead).
int run_verifier(int argc, char** argv);

}  // namespace vestra
