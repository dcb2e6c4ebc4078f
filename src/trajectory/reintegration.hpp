#pragma once
// Re-integration of every stretch of flight and the comparison with the file.
//
// Each arc starts again from the state on the last line of the preceding event,
// coasts (two-body) to each burn, integrates the burn with the thrust of its
// lines, coasts to the following event and compares the result with the state on
// the event's first line: 1000 km, 1 m/s and 0.001 kg at most.

#include <vector>

#include "model/records.hpp"
#include "numeric/rkf78.hpp"

// Verifies every arc of every ship; every failure ends the run inside the call.
bool CheckBuringArc(const std::vector<ShipClass>& ships);
bool CheckBuringArc(const ShipClass& ship);

// Integrates one arc through the burns found by Test_LowThrustData and compares
// the result with state_end. Returns true when it returns; a burn that starts
// before the current time (Error003), a last burn that ends after the following
// event (Error004), an integration that does not reach its end (Error204) and a
// difference above its limit (Error201 to Error203) end the run.
bool Test_LowThrust_RKF78(const BurningArc& arc, int num_burns, const std::vector<int>& burn_first_lines,
                          const std::vector<int>& burn_last_lines);

// Compares the integrated state a with the file's state b (7 values each: km,
// km/s, kg); a failure names file line index line (printed + 1) and ends the run
// with status 1. Returns true when all three differences are within their limits.
bool Judge_rvmf(const double* a, const double* b, int line);

namespace vestra {

// The integration of one arc exactly as the verification makes it (burn split of
// Test_LowThrustData, coasts and burns with RK::RKF78 at the verifier's settings),
// without the comparison: writes the integrated state at the following event's
// epoch in file units (km, km/s, kg) to out and returns true when every
// integration of the record reached its end. Used by tools that build solutions
// the verifier must accept. Failures of the thrust-line checks or of the dynamics
// end the run as in the verification.
bool integrate_arc(const BurningArc& arc, double out[7]);

// The right-hand sides the re-integration hands to the integrator: coasts and
// burns. The verifier runs kFastDynamics; kLiteralDynamics evaluates the burn
// tables with the literal window scan and gives bit-identical results.
struct ArcDynamics {
  RK::DerivFn coast;
  RK::DerivFn burn;
};
extern const ArcDynamics kFastDynamics;
extern const ArcDynamics kLiteralDynamics;

// Makes CheckBuringArc and Test_LowThrust_RKF78 run kLiteralDynamics and
// RK::RKF78 its literal step (see vestra::set_literal_rkf78_steps) when literal
// is set, kFastDynamics and the default step otherwise. Process-wide; only a
// test-only build of the verifier sets it, to show that both give the same run.
void use_literal_paths(bool literal);

// How the integrations of one arc ended.
struct ArcIntegration {
  bool reached = true;  // every integration of the record reached its end
  double state[7] = {}; // where the last integration left the ship, km, km/s, kg
};

// The integration of Test_LowThrust_RKF78 with the given right-hand sides, without
// the comparison; it stops at the first integration that does not reach its end.
// Error003, Error004 and the messages of the dynamics end the run as there.
ArcIntegration integrate_burns(const BurningArc& arc, int num_burns, const std::vector<int>& burn_first_lines,
                               const std::vector<int>& burn_last_lines, const ArcDynamics& dynamics);

// The comparison of Test_LowThrust_RKF78 for an arc integrated: Error204 when
// an integration did not reach its end, then Judge_rvmf with the following
// event's first line. Returns true when it returns.
bool compare_arc(const BurningArc& arc, const ArcIntegration& integrated);

// Test_LowThrust_RKF78 and CheckBuringArc with the given right-hand sides.
bool verify_arc(const BurningArc& arc, int num_burns, const std::vector<int>& burn_first_lines,
                const std::vector<int>& burn_last_lines, const ArcDynamics& dynamics);
bool verify_ship_arcs(const ShipClass& ship, const ArcDynamics& dynamics);

}  // namespace vestra
