#pragma once
// Verifying again after vestra's version or the catalogue changed, and the
// exports of the store.

#include <optional>
#include <ostream>
#include <string>

#include "serve/store/store.hpp"

namespace vestra::serve {

struct RejudgeOptions {
  bool dry_run = false;
  std::string catalogue;  // a new catalogue file to record first; empty: the store's
};

// Verifies every done submission whose current verdict was made by another
// vestra version or against another catalogue. Prints, for each whose
// verdict or score changes, the old and new verdict, score and rank; without
// dry_run, appends the new verdicts. Returns the exit status.
int rejudge(Store& store, const RejudgeOptions& options, std::ostream& out, std::ostream& err);

// Every submission with its current verdict and the team's rank, as CSV (one
// row per submission) or JSON ({"leaderboard": [...], "submissions": [...]}).
int export_store(Store& store, const std::string& format, std::ostream& out, std::ostream& err);

}  // namespace vestra::serve
