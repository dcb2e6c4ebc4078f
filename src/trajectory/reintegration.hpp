#pragma once
// Re-integration of every stretch of flight and the comparison with the file.

#include <vector>

#include "model/records.hpp"

// Verifies every arc of every ship; every failure ends the run inside the call.
bool CheckBuringArc(const std::vector<ShipClass>& ships);
bool CheckBuringArc(const ShipClass& ship);

namespace vestra {

// The integration of one arc exactly as the verification makes it (burn split of
// Test_LowThrustData, coasts and burns with RK::RKF78 at the verifier's settings),
// without the comparison: writes the integrated state at the following event's
// epoch in file units (km, km/s, kg) to out and returns true when every
// integration of the record reached its end. Used by tools that build solutions
// the verifier must accept. Failures of the thrust-line checks or of the dynamics
// end the run as in the verification.
bool integrate_arc(const BurningArc& arc, double out[7]);

}  // namespace vestra
