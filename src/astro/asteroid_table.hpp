#pragma once
// A row of the asteroid catalogue table: row k holds the seven values of the
// asteroid with ID k + 1 (element 0 unused, then a [AU], e, i, Omega, omega, M0
// [deg]).

#include <array>

inline constexpr int kAsteroidTableRows = 60000;  // rows, asteroid IDs 1..60000

using AsteroidRow = std::array<double, 7>;
