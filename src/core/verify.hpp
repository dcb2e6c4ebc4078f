#pragma once
// The verification's own ways in, beside the public ones (vestra/verify.hpp):
// a solution read from a file already open or reported unread, what was read
// of it, and the test switches of the re-integration.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <vestra/verify.hpp>

#include "input/catalogue.hpp"
#include "input/regular_file.hpp"
#include "input/solution_file.hpp"
#include "model/finding.hpp"
#include "model/records.hpp"
#include "trajectory/arc.hpp"

namespace vestra {

namespace detail {

// What a Solution holds.
struct SolutionData {
  bool opened = false;
  input::InputFailure failure = input::InputFailure::kNone;
  input::SolutionFile file;
  std::vector<Finding> reading;
  std::size_t reading_left_out = 0;

  static Solution make(std::shared_ptr<const SolutionData> data) { return Solution(std::move(data)); }
  static const SolutionData& of(const Solution& solution);
};

// The switches of the tests that compare the dynamics and the ways arcs are
// integrated, and the pool of the front ends.
struct VerifyInternals {
  // The re-integration's right-hand sides, and four arcs side by side (the
  // fast dynamics only).
  const trajectory::ArcDynamics* dynamics = &trajectory::kFastDynamics;
  bool side_by_side = true;
  // The pool when VerifyOptions::pool is not given, and the most threads of
  // the pool used (0: one per processor, see trajectory::ReintegrationOptions).
  parallel::WorkerPool* pool = nullptr;
  int threads = 0;
};

}  // namespace detail

// The solution file at path, or one that was not read (ErrorA01) when it
// cannot be opened: the reading findings of a file, whatever happened to it,
// for the front ends that report them.
Solution read_solution(const std::string& path, const input::ReaderLimits& limits = {});
// A solution read on from a file already open; a file that is not open is
// unread (its failure).
Solution read_solution(input::InputFile& file, const input::ReaderLimits& limits = {});
Solution solution_from_text(std::string_view text, const input::ReaderLimits& limits = {});
// A file that was not read, for the reason given: ErrorA01.
Solution unread_solution(input::InputFailure why);

// What was read: the values of its lines, and why it was not read (kNone
// when it was).
inline const input::SolutionFile& file_of(const Solution& solution) { return detail::SolutionData::of(solution).file; }
inline input::InputFailure failure_of(const Solution& solution) { return detail::SolutionData::of(solution).failure; }

// verify() with the internal switches (internals.dynamics must not be null).
Report verify_with(const Catalogue& catalogue, const Solution& solution, const VerifyOptions& options,
                   const detail::VerifyInternals& internals);

}  // namespace vestra
