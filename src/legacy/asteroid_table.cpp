/*
 * Gives the ephemeris, state-error and excess-speed functions, which take the catalogue as a
 * parameter, the one process-wide table, so callers of these wrappers need not pass it.
 */
#include "legacy/asteroid_table.hpp"

#include "astro/ephemeris.hpp"
#include "checks/state_errors.hpp"
#include "input/mining_groups.hpp"

std::vector<AsteroidRow> t_eles_asteroids;

void getrv_stats_asteroids(int& flag, double* rv, int id, double mjd) {
  vestra::astro::body_rv(t_eles_asteroids, flag, rv, id, mjd);
}

void err_state_ship(int body, StateStruct s, double& dr, double& dv) {
  vestra::checks::state_errors(t_eles_asteroids, body, s, dr, dv);
}

double get_vinf(int body_id, StateStruct state) { return vestra::input::vinf_of(t_eles_asteroids, body_id, state); }
