#pragma once
// One verification as data: a catalogue and a solution in, a report out.
//
// verify() runs every check of the verifier in its order and records what each
// measured. In first-failure mode it stops where the verifier stops; in
// every-violation mode it goes on wherever the later checks stay well defined
// and says in the report which ones could not run and why. Nothing here prints,
// ends the process or keeps state between calls: verifications may run at the
// same time on different threads, and one catalogue may serve all of them.

#include <vestra/catalogue.hpp>
#include <vestra/finding.hpp>
#include <vestra/report.hpp>
#include <vestra/solution.hpp>
#include <vestra/thread_pool.hpp>

namespace vestra {

struct VerifyOptions {
  Mode mode = Mode::kFirst;
  // Keep the checks that passed too (Report::checks, up to kMaxKeptChecks);
  // the verifier does not.
  bool keep_passing = false;
  // The threads that share the re-integration with the calling thread,
  // which the caller keeps alive for the call; nullptr: the calling thread
  // alone. A pool busy with another verification's work is not waited for
  // (see ThreadPool). The findings are the same with any pool.
  ThreadPool* pool = nullptr;
};

// The report's ship records view the solution's values (their thrust lines)
// and keep them alive: the report stays whole after the solution is gone.
Report verify(const Catalogue& catalogue, const Solution& solution, const VerifyOptions& options = {});

}  // namespace vestra
