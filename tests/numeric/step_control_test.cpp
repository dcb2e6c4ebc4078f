// The step-size control of the RKF7(8) driver: its step sequence, rejections
// included, against a plain transcription of the driver written here from its
// description, and the rules at their edges.

#include "numeric/step_control.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "numeric/rkf78.hpp"

namespace {

using C = RK::RKF78Coefficients;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

long long g_calls = 0;

// y' = 20 sin(20 t) y, y = exp(1 - cos(20 t)) from y(0) = 1: f is 0 at t = 0,
// so the first step is the whole interval and is rejected over and over before
// one passes.
void quiet_start(double t, const double* y, double* dy, const double*) {
  ++g_calls;
  dy[0] = 20.0 * std::sin(20.0 * t) * y[0];
}

// quiet_start's y and a clock z' = 1.
void quiet_start_and_clock(double t, const double* y, double* dy, const double* par) {
  quiet_start(t, y, dy, par);
  dy[1] = 1.0;
}

// Two-body motion with mu = 1 (x, y, z, vx, vy, vz), and with a seventh
// component that falls at a rate growing near the periapsis.
void kepler(double, const double* y, double* dy, const double*) {
  ++g_calls;
  const double r = std::sqrt((y[0] * y[0] + y[1] * y[1]) + y[2] * y[2]);
  const double r3 = r * r * r;
  for (int i = 0; i < 3; ++i) {
    dy[i] = y[3 + i];
    dy[3 + i] = -y[i] / r3;
  }
}
void kepler_mass(double t, const double* y, double* dy, const double* par) {
  kepler(t, y, dy, par);
  const double r = std::sqrt((y[0] * y[0] + y[1] * y[1]) + y[2] * y[2]);
  dy[6] = -0.01 / (r * r);
}

// ---- the transcription ----

struct Outcome {
  std::vector<double> y;
  double t = 0.0;
  int iflag = 0;
  long long calls = 0;
  int rejections = -1;  // -1: not counted
  std::string lines;    // one line per accepted step, as the driver's stream
};

void append_line(std::string& out, double t, const std::vector<double>& y) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%22.14e", t);
  out += buf;
  for (double v : y) {
    std::snprintf(buf, sizeof buf, "%24.14e", v);
    out += buf;
  }
  out += '\n';
}

// The driver in interval mode from a start (iflag 1), step by step as it is
// described, with plain loops over every stage term. It counts its rejected
// attempts.
Outcome transcription(RK::DerivFn f, std::vector<double> y, double t, double tout, double relerr,
                  const std::vector<double>& abserr, long long maxnfe) {
  const int n = static_cast<int>(y.size());
  const double u26 = 5.773159728050814e-15;
  std::vector<std::vector<double>> K(13, std::vector<double>(n, 0.0));
  std::vector<double> ynew(n, 0.0);
  Outcome r;
  r.rejections = 0;
  g_calls = 0;

  f(t, y.data(), K[0].data(), nullptr);
  long long nfe = 1;

  // The first step.
  double dt = tout - t;
  double h = std::fabs(dt);
  double tol = 0.0;
  for (int k = 0; k < n; ++k) {
    const double rel = std::fabs(y[k]) * relerr;
    tol = rel > abserr[k] ? rel : abserr[k];
    if (tol > 0.0 && std::pow(h, 8.0) * std::fabs(K[0][k]) > tol) {
      h = std::pow(tol / std::fabs(K[0][k]), 0.125);
    }
  }
  if (!(tol > 0.0)) h = 0.0;
  const double far = std::fabs(dt) > std::fabs(t) ? std::fabs(dt) : std::fabs(t);
  if (!(h > u26 * far)) h = u26 * far;
  if (dt < 0.0) h = -h;
  EXPECT_GT(std::fabs(dt), u26 * std::fabs(t)) << "the transcription leaves out the Euler step";

  const double scale = 2.0 / relerr;
  double smallest = abserr[0];
  for (int k = 1; k < n; ++k) smallest = abserr[k] < smallest ? abserr[k] : smallest;
  const double ae = scale * smallest;

  for (;;) {
    dt = tout - t;
    bool output = false;
    if (2.0 * std::fabs(h) > std::fabs(dt)) {
      if (std::fabs(h) >= std::fabs(dt)) {
        h = dt;
        output = true;
      } else {
        h = 0.5 * dt;
      }
    }
    if (nfe > maxnfe) {
      r.iflag = 4;
      break;
    }
    const double hmin = u26 * std::fabs(t);
    bool hfailed = false;
    double esttol = 0.0;
    for (;;) {
      // One step: twelve stages, then the order-8 solution.
      for (int s = 1; s <= 12; ++s) {
        for (int i = 0; i < n; ++i) {
          double sum = 0.0;
          for (int j = 0; j < s; ++j) sum = sum + C::RKFb[s][j] * K[j][i];
          ynew[i] = sum * h + y[i];
        }
        f(t + C::RKFa[s] * h, ynew.data(), K[s].data(), nullptr);
      }
      for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < 13; ++j) sum = sum + C::RKFw[j] * K[j][i];
        ynew[i] = sum * h + y[i];
      }
      nfe += 8;
      double largest = 0.0;
      for (int k = 0; k < n; ++k) {
        const double et = (std::fabs(ynew[k]) + std::fabs(y[k])) + ae;
        double e = 0.0;
        e = e + K[0][k];
        e = e + K[10][k];
        e = e - K[11][k];
        e = e - K[12][k];
        const double q = std::fabs(C::RKFerr * e) / et;
        if (q > largest) largest = q;
      }
      esttol = largest * std::fabs(h) * scale;
      if (esttol <= 1.0) break;
      ++r.rejections;
      const double shrink = esttol >= 43046721.0 ? 0.1 : 0.9 / std::pow(esttol, 0.125);
      h = shrink * h;
      if (std::fabs(h) <= hmin) {
        r.iflag = 6;
        r.y = y;
        r.t = t;
        r.calls = g_calls;
        return r;
      }
      hfailed = true;
      output = false;
    }
    t = t + h;
    y = ynew;
    f(t, y.data(), K[0].data(), nullptr);
    double grow = esttol <= 2.5657845139503485e-08 ? 5.0 : 0.9 / std::pow(esttol, 0.125);
    if (hfailed && grow > 1.0) grow = 1.0;
    double m = std::fabs(h) * grow;
    if (hmin > m) m = hmin;
    h = h < 0.0 ? -m : m;
    append_line(r.lines, t, y);
    if (output) {
      t = tout;
      r.iflag = 2;
      break;
    }
    nfe += 1;
  }
  r.y = y;
  r.t = t;
  r.calls = g_calls;
  return r;
}

// The library's driver on the same problem, with its stream read back.
enum class Driver { kDefault, kFastSums, kLiteralSums };

Outcome library(Driver driver, RK::DerivFn f, std::vector<double> y, double t, double tout,
            double relerr, std::vector<double> abserr, int maxnfe) {
  const int n = static_cast<int>(y.size());
  std::vector<double> work(14 * static_cast<std::size_t>(n), 0.0);
  FILE* fp = std::tmpfile();
  int iflag = 1;
  g_calls = 0;
  Outcome r;
  int lines = 0;
  switch (driver) {
    case Driver::kDefault:
      lines = RK::RKF78(f, y.data(), nullptr, t, tout, n, relerr, abserr.data(), iflag,
                        work.data(), maxnfe, fp);
      break;
    case Driver::kFastSums:
    case Driver::kLiteralSums:
      lines = vestra::rkf78(driver == Driver::kFastSums ? vestra::StageSums::kFast
                                                        : vestra::StageSums::kLiteral,
                            f, y.data(), nullptr, t, tout, n, relerr, abserr.data(), iflag,
                            work.data(), maxnfe, fp);
      break;
  }
  r.y = y;
  r.t = t;
  r.iflag = iflag;
  r.calls = g_calls;
  std::rewind(fp);
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, fp)) > 0) r.lines.append(buf, got);
  std::fclose(fp);
  int written = 0;
  for (char c : r.lines) written += c == '\n';
  EXPECT_EQ(lines, written);
  // From a start in interval mode f is called once at the start, 12 times per
  // attempt and once per accepted step (one line each): the rest of the calls
  // are the rejected attempts.
  const long long rejected = r.calls - 1 - 13LL * written;
  if (rejected % 12 == 0) r.rejections = static_cast<int>(rejected / 12);
  return r;
}

struct Problem {
  const char* name;
  RK::DerivFn f;
  std::vector<double> y;
  double t, tout;
  double relerr;
  std::vector<double> abserr;
  int maxnfe;
  int iflag;  // how the integration ends
};

std::vector<Problem> problems() {
  const double e = 0.9;  // eccentricity: periapsis 0.1, apoapsis 1.9
  const std::vector<double> periapsis = {0.1, 0.0, 0.0, 0.0, std::sqrt((1.0 + e) / 0.1), 0.0};
  std::vector<double> with_mass = periapsis;
  with_mass.push_back(1000.0);
  const double period = 6.283185307179586;  // semi-major axis 1
  return {
      {"a first step of the whole interval", &quiet_start, {1.0}, 0.0, 3.0, 1e-12, {1e-12}, 100000, 2},
      {"the same, backwards", &quiet_start, {1.0}, 3.0, -0.5, 1e-12, {1e-12}, 100000, 2},
      {"the same, to the evaluation limit", &quiet_start, {1.0}, 0.0, 3.0, 1e-12, {1e-12}, 400, 4},
      // The clock starts at 0 with no absolute tolerance: the last component's
      // tolerance is 0, and the first step is the smallest one.
      {"a last tolerance of zero", &quiet_start_and_clock, {1.0, 0.0}, 0.0, 3.0, 1e-12, {1e-12, 0.0},
       100000, 2},
      {"an eccentric orbit, 6 components", &kepler, periapsis, 0.0, 1.3 * period, 1e-12,
       std::vector<double>(6, 1e-12), 100000, 2},
      {"an eccentric orbit, 7 components", &kepler_mass, with_mass, 0.25, 0.25 + 1.3 * period,
       1e-12, {1e-10, 1e-10, 1e-10, 1e-12, 1e-12, 1e-12, 1e-8}, 100000, 2},
      {"the same, looser", &kepler_mass, with_mass, 0.0, 2.0 * period, 1e-9,
       {1e-9, 1e-9, 1e-9, 1e-9, 1e-9, 1e-9, 1e-6}, 100000, 2},
  };
}

TEST(StepControl, TheDriversStepSequenceIsThePlainTranscriptions) {
  for (const Problem& p : problems()) {
    SCOPED_TRACE(p.name);
    const Outcome expected = transcription(p.f, p.y, p.t, p.tout, p.relerr, p.abserr, p.maxnfe);
    ASSERT_EQ(expected.iflag, p.iflag);
    EXPECT_GT(expected.rejections, 0) << "the problem must force rejections";
    for (const Driver d : {Driver::kDefault, Driver::kFastSums, Driver::kLiteralSums}) {
      SCOPED_TRACE(d == Driver::kDefault ? "RK::RKF78" : d == Driver::kFastSums ? "fast sums" : "literal sums");
      const Outcome got = library(d, p.f, p.y, p.t, p.tout, p.relerr, p.abserr, p.maxnfe);
      EXPECT_EQ(got.iflag, expected.iflag);
      EXPECT_EQ(got.calls, expected.calls);
      EXPECT_EQ(got.rejections, expected.rejections);
      EXPECT_EQ(got.lines, expected.lines);
      EXPECT_EQ(bits(got.t), bits(expected.t));
      ASSERT_EQ(got.y.size(), expected.y.size());
      for (std::size_t k = 0; k < got.y.size(); ++k) {
        EXPECT_EQ(bits(got.y[k]), bits(expected.y[k])) << "component " << k;
      }
    }
  }
}

// ---- the rules at their edges ----

TEST(StepControl, AQuotientThatIsNotANumberEndsOrSpoilsTheScan) {
  struct Case {
    const char* name;
    std::vector<double> q;
    double largest;  // of largest_quotient; NaN: not a number
    bool numbers;    // what largest_quotient_of_numbers returns
  };
  const Case cases[] = {
      {"ordinary", {0.25, 3.0, 2.0}, 3.0, true},
      {"all zero", {0.0, 0.0}, 0.0, true},
      {"not a number in the middle", {0.25, kNaN, 9.0}, kNaN, false},
      {"not a number last", {0.25, 9.0, kNaN}, kNaN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto q = [&](int k) { return c.q[static_cast<std::size_t>(k)]; };
    const int n = static_cast<int>(c.q.size());
    const double largest = RK::step_control::largest_quotient(n, q);
    if (std::isnan(c.largest)) {
      EXPECT_TRUE(std::isnan(largest));
      // Such an estimate is rejected, and the shrunk step is no step.
      const double esttol = RK::step_control::error_estimate(largest, 0.5, 2e12);
      EXPECT_FALSE(RK::step_control::accepted(esttol));
      double h = 0.5;
      EXPECT_FALSE(RK::step_control::shrink(h, esttol, 0.0));
    } else {
      EXPECT_EQ(largest, c.largest);
    }
    double of_numbers = -1.0;
    EXPECT_EQ(RK::step_control::largest_quotient_of_numbers(n, q, of_numbers), c.numbers);
    EXPECT_EQ(of_numbers, c.numbers ? c.largest : -1.0);
  }
}

TEST(StepControl, TheGrowthFactorJumpsAboveItsThreshold) {
  using namespace RK::step_control;
  const double above = std::nextafter(kGrowthThreshold, 1.0);
  EXPECT_EQ(growth_factor(kGrowthThreshold, false), 5.0);
  EXPECT_GT(growth_factor(above, false), 7.99);
  EXPECT_LE(growth_factor(above, false), 8.0);
  EXPECT_EQ(growth_factor(above, true), 1.0);
  EXPECT_EQ(growth_factor(1.0, false), 0.9);
  // The next step keeps the sign of the last and is at least hmin.
  EXPECT_EQ(next_step(-2.0, 1.0, 0.0, false), -1.8);
  EXPECT_EQ(next_step(-1e-20, 1.0, 1e-15, false), -1e-15);
  // The shrink factor is 0.1 from the shrink limit on, also where a power of
  // the estimate would not be.
  EXPECT_EQ(shrink_factor(kShrinkLimit), 0.1);
  EXPECT_EQ(shrink_factor(std::numeric_limits<double>::infinity()), 0.1);
}

// The initial step's test without pow takes the branch the test with pow
// takes: on random magnitudes over the whole range of doubles, on thresholds
// met exactly (tol = pow(h, 8) * a) and a few ulps to either side of them, and
// on zeros, subnormals, overflows, infinities and NaN.
TEST(StepControl, TheInitialStepsTestWithoutPowTakesPowsBranch) {
  using RK::step_control::estimate_exceeds;
  const auto literal = [](double h, double a, double tol) { return std::pow(h, 8.0) * a > tol; };
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // A positive double of any exponent from 2^-1074 to 2^1023.
  const auto any_magnitude = [&next] { return std::bit_cast<double>(next() % 0x7ff0000000000000u); };
  // A magnitude the verifier meets: 2^-60 to 2^60.
  const auto near_one = [&next] {
    return std::ldexp(1.0 + static_cast<double>(next() >> 12) * 0x1p-52, static_cast<int>(next() % 121) - 60);
  };
  long long cases = 0;
  long long exceeded = 0;
  const auto expect_same = [&](double h, double a, double tol) {
    const bool fast = estimate_exceeds(h, a, tol);
    ASSERT_EQ(fast, literal(h, a, tol)) << std::hexfloat << h << " " << a << " " << tol;
    ++cases;
    exceeded += fast;
  };
  for (int i = 0; i < 200000; ++i) {
    expect_same(any_magnitude(), any_magnitude(), any_magnitude());
    const double h = near_one();
    const double a = near_one();
    expect_same(h, a, near_one());
    // The threshold itself and its neighbours.
    double tol = std::pow(h, 8.0) * a;
    double below = tol;
    double above = tol;
    for (int k = 0; k < 4; ++k) {
      expect_same(h, a, below);
      expect_same(h, a, above);
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, HUGE_VAL);
    }
    // Where the squarings round differently from pow.
    const double h2 = h * h;
    const double h4 = h2 * h2;
    tol = (h4 * h4) * a;
    expect_same(h, a, tol);
    expect_same(h, a, std::nextafter(tol, 0.0));
    expect_same(h, a, std::nextafter(tol, HUGE_VAL));
  }
  const double kInf = std::numeric_limits<double>::infinity();
  const double edges[] = {0.0,      -0.0,     4.9406564584124654e-324, 2.2250738585072014e-308, 1e-300, 1e-40,
                          1e-39,    1e-38,    1e-10,                    0.5,                     1.0,    2.0,
                          1e38,     1e39,     1e300,                    1.7976931348623157e308,  kInf,   kNaN,
                          -1.0,     -1e-39};
  for (const double h : edges) {
    for (const double a : edges) {
      for (const double tol : edges) expect_same(h, a, tol);
    }
  }
  // Both outcomes occur often.
  EXPECT_GT(exceeded, cases / 10);
  EXPECT_LT(exceeded, cases - cases / 10);
}

}  // namespace
