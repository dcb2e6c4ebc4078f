// Differences between two event lines and between a line and a body's ephemeris.

#include "checks/state_errors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "checks/event_states.hpp"
#include "legacy/asteroid_table.hpp"

namespace {

using namespace vestra::testing::events;

// Sets the epoch, position, velocity and mass only; any other member, such as the line number,
// keeps what StateStruct's own default gives it.
StateStruct state(double epoch, double x, double y, double z, double vx, double vy, double vz, double mass) {
  StateStruct s;
  s.epoch = epoch;
  s.r[0] = x;
  s.r[1] = y;
  s.r[2] = z;
  s.v[0] = vx;
  s.v[1] = vy;
  s.v[2] = vz;
  s.mass = mass;
  return s;
}

TEST(TwoLines, DifferencesAreMagnitudes) {
  // The offsets 3, 4, 12 and 1, 2, 2 have the whole-number lengths 13 and 3, and the epochs are
  // exact in binary, so the results can be compared with EXPECT_EQ.
  const StateStruct a = state(65000.5, 3.0, 4.0, 12.0, 1.0, 2.0, 2.0, 100.0);
  const StateStruct b = state(65000.25, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 140.0);
  double dt, dr, dv, dm;
  get_error_2structs(a, b, dt, dr, dv, dm);
  EXPECT_EQ(dt, 0.25);
  EXPECT_EQ(dr, 13.0);
  EXPECT_EQ(dv, 3.0);
  EXPECT_EQ(dm, 40.0);
  double dt2, dr2, dv2, dm2;
  // Swapping the lines flips the sign of each raw difference, for instance 100 - 140 against 140 -
  // 100, so equal results show that absolute values are returned.
  get_error_2structs(b, a, dt2, dr2, dv2, dm2);
  EXPECT_EQ(dt2, dt);
  EXPECT_EQ(dr2, dr);
  EXPECT_EQ(dv2, dv);
  EXPECT_EQ(dm2, dm);
}

// Floating-point addition is not associative: the two groupings of the same squares can round to
// different lengths, and this test pins the left-to-right one.
TEST(TwoLines, SquaresAreSummedXThenYThenZ) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-2000.0, 2000.0);
  int differing = 0;
  for (int n = 0; n < 2000; ++n) {
    const double d[3] = {u(rng), u(rng), u(rng)};
    const double left = std::sqrt((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
    const double right = std::sqrt(d[0] * d[0] + (d[1] * d[1] + d[2] * d[2]));
    // Where both groupings round alike, the triple cannot tell them apart and is skipped.
    if (left == right) continue;
    ++differing;
    const StateStruct a = state(0.0, d[0], d[1], d[2], d[0], d[1], d[2], 0.0);
    double dt, dr, dv, dm;
    get_error_2structs(a, StateStruct{}, dt, dr, dv, dm);
    ASSERT_EQ(dr, left);
    ASSERT_EQ(dv, left);
  }
  // Guards against an empty pass: if hardly any draw told the groupings apart, the assertions in
  // the loop would prove nothing.
  EXPECT_GT(differing, 10);
}

TEST(TwoLines, NaNPropagates) {
  double dt, dr, dv, dm;
  get_error_2structs(state(kNaN, 0, 0, 0, 0, 0, 0, 0), StateStruct{}, dt, dr, dv, dm);
  EXPECT_TRUE(std::isnan(dt));
  EXPECT_EQ(dr, 0.0);
  // One NaN component, here y and vz, is enough to make the whole length NaN.
  get_error_2structs(state(0, 0, kNaN, 0, 0, 0, kNaN, kNaN), StateStruct{}, dt, dr, dv, dm);
  EXPECT_TRUE(std::isnan(dr));
  EXPECT_TRUE(std::isnan(dv));
  EXPECT_TRUE(std::isnan(dm));
}

class BodyErrors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { load_test_catalogue(); }
};

TEST_F(BodyErrors, LineAgainstTheBodyAtItsEpoch) {
  for (int body : {0, -2, -3, -4, 1, kAsteroid, 60000}) {
    SCOPED_TRACE(body);
    const double epoch = 66123.375;
    StateStruct s = at_body(body, epoch, 700.0, 3);
    // A magnitude cannot be -1, so reading 0.0 afterwards proves that the call wrote both outputs.
    double dr = -1.0, dv = -1.0;
    err_state_ship(body, s, dr, dv);
    EXPECT_EQ(dr, 0.0);
    EXPECT_EQ(dv, 0.0);
    // Moving a single component makes the error's length equal to the shift itself, provided the
    // shifted value is exact in double.
    const int k = largest(s.r);
    s.r[k] = exact_offset(s.r[k], 640.0);
    const int j = largest(s.v);
    s.v[j] = exact_offset(s.v[j], -0.5);
    err_state_ship(body, s, dr, dv);
    EXPECT_EQ(dr, 640.0);
    EXPECT_EQ(dv, 0.5);
  }
}

TEST_F(BodyErrors, StatesTheEphemerisCannotProduceReadAsNaN) {
  const StateStruct s = at_body(-3, 66000.0, 700.0, 3);
  // The ids sit just outside those accepted above: -1 in the gap between 0 and -2, -5 below -4,
  // 60001 past 60000. The last is the smallest int, written as a subtraction because 2147483648
  // does not fit an int literal.
  for (int body : {-1, -5, 60001, -2147483647 - 1}) {
    SCOPED_TRACE(body);
    double dr = 0.0, dv = 0.0;
    err_state_ship(body, s, dr, dv);
    EXPECT_TRUE(std::isnan(dr));
    EXPECT_TRUE(std::isnan(dv));
  }
  StateStruct later = s;
  later.epoch = kNaN;
  double dr = 0.0, dv = 0.0;
  err_state_ship(-3, later, dr, dv);
  EXPECT_TRUE(std::isnan(dr));
  EXPECT_TRUE(std::isnan(dv));
}

// An event's two lines: the body taken at each line's epoch, once when the
// epochs are the same bits.
TEST_F(BodyErrors, BodyStatesAtBothLinesAreTheEphemerisAtEach) {
  const double epoch = 66123.375;
  for (int body : {-3, -4, kAsteroid, 60001}) {
    // The second epoch is in turn the same bits, the nearest smaller double, three days later and
    // NaN. The one-step neighbour would expose a shortcut that treats nearly equal epochs as
    // equal.
    for (const double second : {epoch, std::nextafter(epoch, 0.0), epoch + 3.0, kNaN}) {
      SCOPED_TRACE(testing::Message() << body << " " << second);
      StateStruct a = at_body(body == 60001 ? -3 : body, epoch, 700.0, 3);
      StateStruct b = a;
      b.epoch = second;
      const vestra::checks::BodyStates states = vestra::checks::body_states(t_eles_asteroids, body, a, b);
      double first[6], later[6];
      vestra::checks::body_state(t_eles_asteroids, body, a.epoch, first);
      vestra::checks::body_state(t_eles_asteroids, body, b.epoch, later);
      for (int k = 0; k < 6; ++k) {
        // Bytes are compared because NaN never equals itself, and the unservable body and the NaN
        // epoch must match too.
        EXPECT_EQ(std::memcmp(&states.first[k], &first[k], sizeof(double)), 0) << k;
        EXPECT_EQ(std::memcmp(&states.second[k], &later[k], sizeof(double)), 0) << k;
      }
    }
  }
}

}  // namespace
