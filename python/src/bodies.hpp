#pragma once
// The bodies' states and the problem's constants seen from Python.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <span>

#include "astro/asteroid_table.hpp"

namespace vestra::python {

// The state (km, km/s) of body id at each epoch of mjd (MJD), through the
// checks' own ephemeris (checks::body_state) on the given catalogue table:
// shape (6,) for a scalar epoch, mjd.shape + (6,) for an array. An epoch the
// ephemeris gives no state for is a row of NaN, as the checks read it.
pybind11::array_t<double> body_states(std::span<const AsteroidRow> table, int id, const pybind11::object& mjd);

// The problem's constants by the names docs/problem.md gives them.
pybind11::dict problem_constants();

}  // namespace vestra::python
