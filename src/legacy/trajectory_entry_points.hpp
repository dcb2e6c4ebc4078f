#pragma once
// The re-integration entry points that print their message and end the run.

#include <vector>

#include "model/records.hpp"
#include "trajectory/arc.hpp"

// Coast: vestra::trajectory::coast_dy; closer than 0.3 AU to the Sun prints
// Error101 and ends the run with status 1.
void TwoBodyDy(double t, const double* x, double* dx, const double* p);

// Burn: vestra::trajectory::burn_dy_literal, ending the run alike.
void LowThrustDy(double t, const double* x, double* dx, const double* p);

// Splits the thrust lines of arc into burns as vestra::trajectory::
// thrust_line_failure does. Returns true whenever it returns: every failure
// prints its message and ends the run with status 0.
bool Test_LowThrustData(const BurningArc& arc, int& num_burns, std::vector<int>& burn_first_lines,
                        std::vector<int>& burn_last_lines);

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

namespace vestra::legacy {

// Every arc of one ship with the given right-hand sides, one arc at a time;
// the first failure ends the run.
void verify_ship_arcs(const ShipClass& ship, const trajectory::ArcDynamics& dynamics);

}  // namespace vestra::legacy
