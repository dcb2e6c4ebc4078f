#pragma once
// The asteroid catalogue reader: fills t_eles_asteroids (astro/asteroid_table.hpp).

// Loads the catalogue; a file that cannot be opened, or that is short or
// malformed, prints its ErrorA00 line and ends the run with status 1.
void ReadAsteroidsData(const char* path);

// Releases the catalogue table.
void clear_info();
