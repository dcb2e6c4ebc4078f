#pragma once
// The synthetic catalogue vestra-sample writes: its header line and the ranges
// it draws every record from (it then fits the orbits of the few asteroids its
// ships meet). The generator and the report's sample-catalogue hint both read
// them, so that the hint knows the catalogue the generator writes.

#include <array>

namespace vestra::report::sample_catalogue {

inline constexpr char kHeader[] = "ID H a(AU) e i(deg) Omega(deg) omega(deg) M(deg)";

struct Range {
  double lo;
  double hi;
};

// Per row value: the unused value, a [AU], e, i, Omega, omega, M0 [deg].
inline constexpr std::array<Range, 7> kRanges = {
    Range{12.0, 19.0}, Range{2.1, 3.3}, Range{0.0, 0.25}, Range{0.0, 20.0},
    Range{0.0, 360.0}, Range{0.0, 360.0}, Range{0.0, 360.0}};

// A catalogue with this header and this share of its records inside the
// ranges is taken for the generator's: no catalogue of real asteroids is.
inline constexpr double kShareInside = 0.99;

}  // namespace vestra::report::sample_catalogue
