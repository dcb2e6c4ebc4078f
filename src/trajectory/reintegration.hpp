#pragma once
// Re-integration of every stretch of flight and the comparison with the file.

#include <vector>

#include "model/records.hpp"

// Verifies every arc of every ship; every failure ends the run inside the call.
bool CheckBuringArc(const std::vector<ShipClass>& ships);
bool CheckBuringArc(const ShipClass& ship);
