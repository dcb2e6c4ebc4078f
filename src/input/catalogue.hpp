#pragma once
// The asteroid catalogue reader: fills t_eles_asteroids (astro/asteroid_table.hpp).
//
// The file holds a header line, read and discarded, then 60000 records of eight
// whitespace-separated numbers: the asteroid's number (discarded), a value no
// computation uses, a [AU], e, i, Omega, omega and M0 [deg]. Row k of the table
// belongs to the k-th record, that is to asteroid ID k + 1.

#include <cstddef>

#include "input/input_constants.hpp"

// Loads the catalogue; a file that cannot be opened, or that is short or
// malformed, prints its ErrorA00 line and ends the run with status 1.
void ReadAsteroidsData(const char* path);

// Releases the catalogue table.
void clear_info();

namespace vestra::input {

// ReadAsteroidsData reading blocks of the given size (tests use small blocks).
void read_asteroids_data(const char* path, std::size_t block_bytes);

}  // namespace vestra::input
