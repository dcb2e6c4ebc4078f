#pragma once
// The turn of a flyby and the largest turn a planet allows.

// vinf_in, vinf_out: excess velocities before and after the turn [km/s].
// Returns false, writing nothing, when either is slower than 0.001 km/s;
// otherwise writes the turn angle and the planet's maximum turn angle for the
// incoming speed [rad] (-4 Mars, -3 Earth, any other id Venus). A vector that
// is not a number yields a NaN angle.
bool get_angle_2vinfs(int body, const double* vinf_in, const double* vinf_out, double& angle, double& max_angle);
