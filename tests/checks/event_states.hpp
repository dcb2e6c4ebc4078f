#pragma once
// Event lines built from the ephemeris for the event-check suites: states at a
// body, offsets whose differences are exact, the largest difference within a
// limit, and the test catalogue with one asteroid in the reference plane.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "astro/ephemeris.hpp"
#include "legacy/asteroid_table.hpp"
#include "support/support.hpp"

namespace vestra::testing::events {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// An asteroid whose orbit lies in the reference plane (z and vz exactly 0), so
// that a velocity offset of 0.001 km/s along z is exact.
inline constexpr int kFlatAsteroid = 77;
// A catalogue asteroid as it comes.
inline constexpr int kAsteroid = 4242;

// The default test catalogue, with kFlatAsteroid's inclination, node and
// argument of periapsis set to 0.
inline void load_test_catalogue() {
  std::vector<CatalogueRecord> records = default_catalogue();
  CatalogueRecord& flat = records[kFlatAsteroid - 1];
  flat[4] = 0.0;
  flat[5] = 0.0;
  flat[6] = 0.0;
  load_catalogue_table(records);
}

inline void body_rv(int body, double epoch, double* rv) {
  int flag = 0;
  getrv_stats_asteroids(flag, rv, body, epoch);
}

// The state of body at epoch, as an event line with the given index and mass.
inline StateStruct at_body(int body, double epoch, double mass, int line) {
  StateStruct s = body_state(body, epoch, mass);
  s.line = line;
  return s;
}

// Index of the component of largest magnitude.
inline int largest(const double* x) {
  int k = 0;
  for (int j = 1; j < 3; ++j) {
    if (std::fabs(x[j]) > std::fabs(x[k])) k = j;
  }
  return k;
}

// base + d where (base + d) - base is exactly d (checked).
inline double exact_offset(double base, double d) {
  const double s = base + d;
  EXPECT_EQ(s - base, d) << "offset is not exact on base " << base;
  return s;
}

// The largest s above base with s - base <= limit; the next double above s
// exceeds the limit.
inline double largest_within(double base, double limit) {
  double s = base + limit;
  while (s - base > limit) s = std::nextafter(s, -kInf);
  while (std::nextafter(s, kInf) - base <= limit) s = std::nextafter(s, kInf);
  return s;
}

inline double above(double x) { return std::nextafter(x, kInf); }
inline double below(double x) { return std::nextafter(x, -kInf); }

// What a failing check prints: head, number, tail, line break.
inline std::string said(const std::string& head, long long number, const std::string& tail) {
  return head + std::to_string(number) + tail + "\n";
}

}  // namespace vestra::testing::events
