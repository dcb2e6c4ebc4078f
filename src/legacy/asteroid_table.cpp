#include "astro/asteroid_table.hpp"

std::vector<AsteroidRow> t_eles_asteroids;
