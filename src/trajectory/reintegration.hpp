#pragma once
// Re-integration of every stretch of flight and the comparison with the file.
//
// Each arc starts again from the state on the last line of the preceding event,
// coasts (two-body) to each burn, integrates the burn with the thrust of its
// lines, coasts to the following event and compares the result with the state on
// the event's first line: 1000 km, 1 m/s and 0.001 kg at most.

#include <span>
#include <vector>

#include "model/finding.hpp"
#include "model/records.hpp"
#include "trajectory/arc.hpp"

namespace vestra::trajectory {

// The integration of one arc exactly as the verification makes it (burn split of
// thrust_line_failure, coasts and burns with RK::RKF78 at the verifier's settings),
// without the comparison: writes the integrated state at the following event's
// epoch in file units (km, km/s, kg) to out and returns true when every
// integration of the record reached its end and no check stopped it. Used by
// tools that build solutions the verifier must accept.
bool integrate_arc(const BurningArc& arc, double out[7]);

// The integration of one arc with the given right-hand sides, without the
// comparison; it stops at the first integration that does not reach its end,
// and at Error003, Error004 or Error101, which it returns as its failure.
ArcIntegration integrate_burns(const BurningArc& arc, int num_burns, const std::vector<int>& burn_first_lines,
                               const std::vector<int>& burn_last_lines, const ArcDynamics& dynamics);
// An observer, when given, sees every accepted step of every stretch, in
// canonical units (TU; AU, VU, kg).
ArcIntegration integrate_job(const ArcJob& job, const ArcDynamics& dynamics, const StepObserver* observer = nullptr);

// The comparison of an integrated state with the file's (7 values each: km,
// km/s, kg): Error201 to Error203 for the file line numbered line (as printed),
// each with the values of a (integrated) and b (written) it compares.
bool judge_state(const double* a, const double* b, long long line, Recorder& recorder);

// The outcome of an arc integrated: its failure if one stopped it, else
// Error204 when an integration did not reach its end, else the comparison with
// the following event's first line.
bool compare_arc(const BurningArc& arc, const ArcIntegration& integrated, Recorder& recorder);

// How the re-integration runs.
struct ReintegrationOptions {
  const ArcDynamics* dynamics = &kFastDynamics;
  bool side_by_side = true;  // four arcs at a time (kFastDynamics only)
  // Side by side: blocks of four arcs on this many threads at the same time
  // (1: the calling thread alone; 0: one per processor the process may run
  // on, at most kMaxThreads; see side_by_side_threads). The findings are the
  // same with any number.
  int threads = 1;
};

// Every arc of the ships in order: its thrust lines (ErrorA03 to ErrorA08,
// Error401; an arc that fails them is not integrated), then its integration and
// comparison. False when the recorder stopped.
bool reintegrate(std::span<const ShipClass> ships, const ReintegrationOptions& options, Recorder& recorder);

}  // namespace vestra::trajectory
