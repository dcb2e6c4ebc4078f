/*
 * Checks getrv_stats_asteroids, which turns a body id and an epoch into a six-value state and a
 * success flag, against a separately written two-body solution. The tests fill or clear the global
 * table t_eles_asteroids, call mostly through ephemeris() and compare the result with
 * textbook_state(); planets are answered even with an empty table, while asteroids need a loaded
 * row. Because the table outlives a test, the tests that change it use the fixture, which copies
 * it before and puts it back after. The last tests call three helper functions directly.
 */
#include "astro/ephemeris.hpp"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "astro/asteroid_table.hpp"
#include "legacy/asteroid_table.hpp"
#include "support/support.hpp"

namespace {

using State = std::array<double, 6>;

constexpr double kMu = 132712440018.0;   // km^3/s^2
constexpr double kAuKm = 149597870.691;  // km

// ---- an independent two-body ephemeris: Newton's method on Kepler's equation,
// position and velocity from the eccentric anomaly, rotated by Omega, i, omega ----

struct TextbookElements {
  // Lengths are in km and angles in degrees; M0_deg is the mean anomaly at MJD 64328.0, the epoch
  // from which textbook_state() counts time.
  double a_km, e, i_deg, node_deg, peri_deg, M0_deg;
};

State textbook_state(const TextbookElements& el, double mjd) {
  const double pi = std::acos(-1.0);
  const double rad = pi / 180.0;
  const double a = el.a_km, e = el.e;
  const double n = std::sqrt(kMu / (a * a * a));
  // Elapsed days become seconds, so MJD 64328.5 gives 43200 s. Reducing M to within half a turn
  // loses nothing, as E enters the state only through its sine and cosine, and it keeps the Newton
  // start close to the root.
  const double M = std::remainder(el.M0_deg * rad + n * (mjd - 64328.0) * 86400.0, 2.0 * pi);
  double E = M + e * std::sin(M);
  // The step is applied before it is tested, so the final correction counts. The limit of 50 ends
  // the loop if rounding keeps the step above 1e-15.
  for (int k = 0; k < 50; ++k) {
    const double step = (E - e * std::sin(E) - M) / (1.0 - e * std::cos(E));
    E -= step;
    if (std::fabs(step) < 1e-15) break;
  }
  const double b = std::sqrt(1.0 - e * e);
  const double r = a * (1.0 - e * std::cos(E));
  const double xp = a * (std::cos(E) - e), yp = a * b * std::sin(E);
  // E changes at the rate sqrt(mu/a)/r, and a times that rate is sqrt(mu*a)/r, the common factor
  // of both velocity components.
  const double vs = std::sqrt(kMu * a) / r;
  const double vxp = -vs * std::sin(E), vyp = vs * b * std::cos(E);
  const double O = el.node_deg * rad, w = el.peri_deg * rad, i = el.i_deg * rad;
  // Columns of the perifocal-to-reference rotation Rz(O) Rx(i) Rz(w).
  const double Px = std::cos(O) * std::cos(w) - std::sin(O) * std::sin(w) * std::cos(i);
  const double Py = std::sin(O) * std::cos(w) + std::cos(O) * std::sin(w) * std::cos(i);
  const double Pz = std::sin(w) * std::sin(i);
  const double Qx = -std::cos(O) * std::sin(w) - std::sin(O) * std::cos(w) * std::cos(i);
  const double Qy = -std::sin(O) * std::sin(w) + std::cos(O) * std::cos(w) * std::cos(i);
  const double Qz = std::cos(w) * std::sin(i);
  return {xp * Px + yp * Qx, xp * Py + yp * Qy, xp * Pz + yp * Qz,
          vxp * Px + vyp * Qx, vxp * Py + vyp * Qy, vxp * Pz + vyp * Qz};
}

const TextbookElements kMars = {227951663.551, 0.0933662184095, 1.84693231241, 49.4553142513, 286.731029267,
                                238.232037154};
const TextbookElements kEarth = {149579151.285, 0.0165519129162, 0.004643891555, 198.956406477, 262.9603647,
                                 358.03989947};
const TextbookElements kVenus = {108208010.521, 0.00672988099539, 3.39439096544, 76.5796397775, 55.1107191497,
                                 11.1218416921};

// The list has the reference epoch itself, an epoch 328 days before it, where elapsed time is
// negative, and others up to 5479 days after it.
const std::vector<double> kEpochs = {64328.0, 64328.5, 64000.0, 65000.25, 66123.75, 67500.0, 68888.8, 69807.0};

State ephemeris(int id, double mjd, int& flag) {
  State rv{};
  // -1 is neither outcome, so a flag of 0 or 1 must have come from the call.
  flag = -1;
  getrv_stats_asteroids(flag, rv.data(), id, mjd);
  return rv;
}

void expect_close_to_textbook(const State& rv, const State& want) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(rv[k], want[k], 1e-4) << "position " << k;
  for (int k = 3; k < 6; ++k) EXPECT_NEAR(rv[k], want[k], 1e-10) << "velocity " << k - 3;
}

void expect_all_nan(const State& rv) {
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(std::isnan(rv[k])) << k;
}

// Keeps the process-wide catalogue table as it was around each test.
class Ephemeris : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = t_eles_asteroids; }
  void TearDown() override { t_eles_asteroids = saved_; }

 private:
  std::vector<AsteroidRow> saved_;
};

// ---- the planet table ----

TEST(PlanetTable, StoredAnglesAreTheDegreeProducts) {
  using namespace vestra::astro;
  struct Row {
    const char* name;
    const PlanetElements& stored;
    PlanetElements want;
  };
  const Row rows[] = {
      {"Mars",
       kMarsElements,
       {227951663.551, 0.0933662184095, 0.03223504991302703, 0.8631580662936594, 5.004400528341373,
        4.157933432070761}},
      {"Earth",
       kEarthElements,
       {149579151.285, 0.0165519129162, 8.105119774030934e-05, 3.472444360959822, 4.589524166260071,
        6.248975099261001}},
      {"Venus",
       kVenusElements,
       {108208010.521, 0.00672988099539, 0.059243298446877056, 1.3365668541085929, 0.9618635023041548,
        0.1941127564127224}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(r.stored[k], r.want[k]) << k;
  }
}

// ---- planets against the textbook ephemeris ----

TEST_F(Ephemeris, PlanetsAgreeWithTheTextbookSolution) {
  struct Body {
    int id;
    const TextbookElements* el;
  };
  const Body bodies[] = {{-4, &kMars}, {-3, &kEarth}, {0, &kEarth}, {-2, &kVenus}};
  t_eles_asteroids.clear();  // planets need no catalogue
  for (const Body& b : bodies) {
    for (double mjd : kEpochs) {
      SCOPED_TRACE("id " + std::to_string(b.id) + " at " + std::to_string(mjd));
      int flag;
      const State rv = ephemeris(b.id, mjd, flag);
      EXPECT_EQ(flag, 1);
      expect_close_to_textbook(rv, textbook_state(*b.el, mjd));
    }
  }
}

TEST_F(Ephemeris, BothEarthIdsGiveTheSameState) {
  for (double mjd : kEpochs) {
    int f1, f2;
    const State a = ephemeris(-3, mjd, f1);
    const State b = ephemeris(0, mjd, f2);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(a[k], b[k]) << mjd << " " << k;
  }
}

TEST_F(Ephemeris, RevolutionsDoNotChangeTheState) {
  // One Mars period later the state is the same to rounding.
  const double a = kMars.a_km;
  const double period_days = 2.0 * std::acos(-1.0) * std::sqrt(a * a * a / kMu) / 86400.0;
  int flag;
  const State s0 = ephemeris(-4, 64500.0, flag);
  // Four periods of about 687 days lead to MJD 67248. Doubles of that size are 1.5e-11 days apart,
  // about 1.3 microseconds, in which Mars moves some 3e-5 km, so the states can agree only within
  // a tolerance.
  const State s1 = ephemeris(-4, 64500.0 + 4.0 * period_days, flag);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(s1[k], s0[k], 1e-5 * 1e3);
  for (int k = 3; k < 6; ++k) EXPECT_NEAR(s1[k], s0[k], 1e-8);
}

// ---- asteroids ----

TEST_F(Ephemeris, CatalogueAsteroidsAgreeWithTheTextbookSolution) {
  const auto& records = vestra::testing::default_catalogue();
  vestra::testing::load_catalogue_table(records);
  for (int id : {1, 2, 777, 30000, 59999, 60000}) {
    // Ids start at 1, so asteroid 1 is record 0. Column 2 holds the semi-major axis in
    // astronomical units and must be scaled to km; the angles are already in degrees.
    const auto& rec = records[static_cast<std::size_t>(id - 1)];
    const TextbookElements el = {rec[2] * kAuKm, rec[3], rec[4], rec[5], rec[6], rec[7]};
    for (double mjd : {64328.0, 66000.5, 69807.0}) {
      SCOPED_TRACE("asteroid " + std::to_string(id) + " at " + std::to_string(mjd));
      int flag;
      const State rv = ephemeris(id, mjd, flag);
      EXPECT_EQ(flag, 1);
      expect_close_to_textbook(rv, textbook_state(el, mjd));
    }
  }
}

TEST_F(Ephemeris, CircularRowGivesTheCircularRadiusAndSpeed) {
  // The other rows have a = 2.0 and e = 0.1, so reading a neighbour of index 4 would miss the
  // expected radius.
  t_eles_asteroids.assign(kAsteroidTableRows, AsteroidRow{0.0, 2.0, 0.1, 5.0, 10.0, 20.0, 30.0});
  t_eles_asteroids[4] = {0.0, 2.5, 0.0, 12.0, 80.0, 33.0, 45.0};  // asteroid 5, e = 0
  const double a_km = 2.5 * kAuKm;
  for (double mjd : {64328.0, 65432.1, 69807.0}) {
    int flag;
    const State rv = ephemeris(5, mjd, flag);
    EXPECT_EQ(flag, 1);
    const double r = std::sqrt(rv[0] * rv[0] + rv[1] * rv[1] + rv[2] * rv[2]);
    const double v = std::sqrt(rv[3] * rv[3] + rv[4] * rv[4] + rv[5] * rv[5]);
    EXPECT_NEAR(r, a_km, 1e-15 * 4 * a_km);
    EXPECT_NEAR(v, std::sqrt(kMu / a_km), 1e-15 * 4 * v);
    EXPECT_NEAR((rv[0] * rv[3] + rv[1] * rv[4] + rv[2] * rv[5]) / (r * v), 0.0, 1e-15);
  }
}

TEST_F(Ephemeris, TheUnusedRowValueDoesNotMatter) {
  t_eles_asteroids.assign(3, AsteroidRow{0.0, 1.7, 0.2, 7.0, 40.0, 100.0, 200.0});
  t_eles_asteroids[1][0] = -12345.0;
  int f1, f2;
  const State a = ephemeris(1, 66000.0, f1);
  const State b = ephemeris(2, 66000.0, f2);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(a[k], b[k]);
}

TEST_F(Ephemeris, IdsOutsideTheDomainGiveNaNAndFlagZero) {
  vestra::testing::load_catalogue_table(vestra::testing::default_catalogue());
  // -1 sits in the gap between the planet ids -2 and 0, -5 and 60001 lie just past the two ends of
  // the domain, and negating INT_MIN or adding 1 to INT_MAX would overflow.
  for (int id : {-1, -5, -100, 60001, 70000, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(id);
    int flag;
    const State rv = ephemeris(id, 66000.0, flag);
    EXPECT_EQ(flag, 0);
    expect_all_nan(rv);
  }
}

TEST_F(Ephemeris, RowsThatAreNotLoadedGiveNaNAndFlagZero) {
  t_eles_asteroids.clear();
  for (int id : {1, 60000}) {
    int flag;
    const State rv = ephemeris(id, 66000.0, flag);
    EXPECT_EQ(flag, 0);
    expect_all_nan(rv);
  }
  // With ten rows, id 10 reads the last one at index 9, while id 11 is within the domain but has
  // no row; the table's size decides, not the id range alone.
  t_eles_asteroids.assign(10, AsteroidRow{0.0, 2.0, 0.1, 5.0, 10.0, 20.0, 30.0});
  int flag;
  ephemeris(10, 66000.0, flag);
  EXPECT_EQ(flag, 1);
  const State rv = ephemeris(11, 66000.0, flag);
  EXPECT_EQ(flag, 0);
  expect_all_nan(rv);
}

TEST_F(Ephemeris, FailedKeplerSolutionGivesNaNAndFlagZero) {
  // A negative eccentricity is rejected by the solver.
  t_eles_asteroids.assign(1, AsteroidRow{0.0, 2.0, -0.1, 5.0, 10.0, 20.0, 30.0});
  State rv;
  rv.fill(1.0);
  int flag = -1;
  getrv_stats_asteroids(flag, rv.data(), 1, 66000.0);
  EXPECT_EQ(flag, 0);
  expect_all_nan(rv);
}

// ---- companions ----

TEST(Ele0dt2rvt, PropagatesAMeanAnomalyElementSet) {
  const auto& el = vestra::astro::kEarthElements;
  const double ele0[6] = {el[0], el[1], el[2], el[3], el[4], el[5]};
  for (double mjd : {64328.0, 67000.0}) {
    State rv{};
    int flag = -1;
    Ele0dt2rvt(flag, rv.data(), ele0, kMu, (mjd - 64328.0) * 86400.0, 100, 1e-14);
    EXPECT_EQ(flag, 1);
    int f2;
    const State want = ephemeris(-3, mjd, f2);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(rv[k], want[k]);
  }
  State rv;
  rv.fill(7.0);
  int flag = -1;
  // An iteration limit of 0 makes the solution fail. Here the output stays untouched at 7.0,
  // unlike getrv_stats_asteroids, which fills it with NaN.
  Ele0dt2rvt(flag, rv.data(), ele0, kMu, 1e6, 0, 1e-14);
  EXPECT_EQ(flag, 0);
  for (double x : rv) EXPECT_EQ(x, 7.0);
}

TEST(M0dt2Mt, AdvancesByTheMeanMotionWithoutReduction) {
  // sqrt(4/1) * 3 + 0.5 = 6.5 lies above 2 pi, so a reduction to one turn would show.
  EXPECT_EQ(M0dt2Mt(0.5, 4.0, 1.0, 3.0), 6.5);
  EXPECT_EQ(M0dt2Mt(-1.0, 8.0, 2.0, 0.0), -1.0);
}

TEST(ShipAndStar, DifferencesAreEuclideanNorms) {
  const double rv1[6] = {4.0, 6.0, -1.0, 1.0, 2.0, 3.0};
  const double rv2[6] = {1.0, 2.0, -1.0, 1.0, -3.0, -9.0};
  double dr = -1, dv = -1;
  // Differences of (3, 4, 0) and (0, 5, 12) give the whole-number norms 5 and 13, so exact
  // comparison works.
  get_error_shipandstar(rv1, rv2, dr, dv);
  EXPECT_EQ(dr, 5.0);
  EXPECT_EQ(dv, 13.0);
}

}  // namespace
