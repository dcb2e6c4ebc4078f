#pragma once
// The process-wide asteroid catalogue table and the entry points that read it.
// ReadAsteroidsData fills it and clear_info releases it (legacy/input_entry_points.hpp).

#include <vector>

#include "astro/asteroid_table.hpp"
#include "model/records.hpp"

extern std::vector<AsteroidRow> t_eles_asteroids;

// State (km, km/s) of body id at epoch mjd [MJD] into rv[0..5]; flag 1 when
// valid: vestra::astro::body_rv on t_eles_asteroids.
void getrv_stats_asteroids(int& flag, double* rv, int id, double mjd);

// dr = |s.r - r_body| [km] and dv = |s.v - v_body| [km/s], the body taken at
// s.epoch from t_eles_asteroids. A state the ephemeris cannot produce reads as
// NaN, so every limit test on dr or dv fails.
void err_state_ship(int body, StateStruct s, double& dr, double& dv);

// Hyperbolic excess speed [km/s] of state relative to body_id at state.epoch:
// |state.v - v_body|, an asteroid taken from t_eles_asteroids.
double get_vinf(int body_id, StateStruct state);
