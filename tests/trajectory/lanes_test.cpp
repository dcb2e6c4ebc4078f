// The side-by-side re-integration: four arcs per kernel call must end in the
// bits the one-at-a-time integration gives, with the portable and the AVX
// kernel alike; arcs that leave the plain course are handed back; and the
// verification prints what the one-at-a-time verification prints, in order.

#include "legacy/trajectory_entry_points.hpp"
#include "trajectory/lanes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/support.hpp"
#include "trajectory/arc_fixtures.hpp"
#include "trajectory/lane_block.hpp"
#include "trajectory/reintegration.hpp"
#include "trajectory/thrust_arc.hpp"

namespace {

using namespace vestra::testing::arcs;
using vestra::trajectory::lanes::LaneBlock;
using vestra::trajectory::lanes::LaneKernel;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

struct NamedKernel {
  const char* name;
  const LaneKernel* kernel;
};

std::vector<NamedKernel> kernels() {
  std::vector<NamedKernel> k{{"portable", &vestra::trajectory::lanes::portable_kernel()}};
  if (vestra::trajectory::lanes::avx_kernel() != nullptr) k.push_back({"avx", vestra::trajectory::lanes::avx_kernel()});
  return k;
}

vestra::trajectory::ArcJob job_of(const BurningArc& arc) {
  vestra::trajectory::ArcJob job;
  job.arc = &arc;
  EXPECT_FALSE(vestra::trajectory::thrust_line_failure(arc, job.num_burns, job.first_lines, job.last_lines).has_value());
  return job;
}

// The one-at-a-time integration of a job, and whether it ran without a message.
struct Single {
  vestra::trajectory::ArcIntegration integration;
  bool quiet = false;
};

Single integrate_alone(const vestra::trajectory::ArcJob& job) {
  Single s;
  const auto o = vestra::testing::capture([&] {
    s.integration = vestra::trajectory::integrate_burns(*job.arc, job.num_burns, job.first_lines, job.last_lines,
                                            vestra::trajectory::kFastDynamics);
    return true;
  });
  s.quiet = !o.exit_status.has_value() && o.out.empty();
  return s;
}

// Arcs of every shape the lanes meet: coasts alone, burns of 1 to 40 profile
// points (the short ones take their thrust from the one-state code, the others
// from the kernel's windows), a short last step, two burns, a burn opening at
// the preceding event, a burn closing at the following one, thrust whose
// interpolation exceeds 0.6 N and is clipped, and a coast too short to integrate.
std::vector<BurningArc> plain_arcs() {
  std::vector<BurningArc> arcs;
  int line = 0;
  auto record = [&](const std::vector<Line>& lines, double start_epoch, double end_epoch, double mass = 1800.0) {
    arcs.push_back(make_record(start_state(line, start_epoch, mass), lines, end_epoch));
    line += static_cast<int>(lines.size()) + 2;
  };
  record({}, E, E + 30.0);
  record({}, E + 1.0, E + 1.0 + 2e-14);
  for (const int points : {1, 2, 3, 4, 5, 6, 40}) {
    std::vector<Line> lines;
    add_burn(lines, E + 2.0, points, 0.5, [&](int k) { return turning(E + k, 0.3, 17.0); });
    record(lines, E, E + 2.0 + points + 3.0);
  }
  {
    std::vector<Line> lines;
    add_burn(lines, E + 1.0, 12, 1.0, [](int k) { return Thrust{0.2, -0.1 * (k % 3), 0.05}; });
    add_burn(lines, E + 20.0, 9, 0.75, [&](int k) { return turning(E + k, 0.55, 9.0); });
    record(lines, E, E + 40.0, 2600.0);
  }
  {
    std::vector<Line> lines;
    add_burn(lines, E, 25, 1.0, [&](int k) { return turning(E + k, 0.45, 30.0); });
    record(lines, E, E + 24.0);
  }
  {
    // Alternating full thrust: the cubic through the points overshoots 0.6 N.
    std::vector<Line> lines;
    add_burn(lines, E + 3.0, 30, 1.0, [](int k) {
      return k % 2 == 0 ? Thrust{0.6, 0.0, 0.0} : Thrust{-0.6, 0.0, 0.0};
    });
    record(lines, E, E + 40.0);
  }
  return arcs;
}

TEST(SideBySide, EveryPlainArcEndsInTheBitsOfTheOneAtATimePath) {
  const std::vector<BurningArc> arcs = plain_arcs();
  std::vector<vestra::trajectory::ArcJob> jobs;
  for (const BurningArc& arc : arcs) jobs.push_back(job_of(arc));
  // More jobs than lanes, not a multiple of four, in two orders.
  std::vector<vestra::trajectory::ArcJob> reversed(jobs.rbegin(), jobs.rend());
  for (const NamedKernel& k : kernels()) {
    SCOPED_TRACE(k.name);
    for (const auto* list : {&jobs, &reversed}) {
      for (const int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const auto outcomes = vestra::trajectory::integrate_side_by_side(*list, *k.kernel, threads,
                                                                         vestra::parallel::process_pool());
        ASSERT_EQ(outcomes.size(), list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
          SCOPED_TRACE("arc ending on line " + std::to_string((*list)[i].arc->state_end.line + 1));
          const Single alone = integrate_alone((*list)[i]);
          ASSERT_TRUE(alone.quiet);
          ASSERT_TRUE(outcomes[i].plain);
          EXPECT_TRUE(outcomes[i].integration.reached);
          for (int c = 0; c < 7; ++c) {
            EXPECT_EQ(bits(outcomes[i].integration.state[c]), bits(alone.integration.state[c]))
                << "component " << c << ": " << outcomes[i].integration.state[c] << " vs "
                << alone.integration.state[c];
          }
        }
      }
    }
  }
}

TEST(SideBySide, ArcsThatLeaveThePlainCourseAreHandedBackAndTheOthersStayExact) {
  std::vector<BurningArc> arcs = plain_arcs();
  const std::size_t plain = arcs.size();
  // Closer than 0.3 AU to the Sun, in a coast and in a burn.
  arcs.push_back(make_record(falling(200, E, 0.29), {}, E + 1.0));
  {
    std::vector<Line> lines;
    add_burn(lines, E, 3, 1.0, [](int) { return Thrust{0.1, 0.0, 0.0}; });
    arcs.push_back(make_record(falling(210, E, 0.29), lines, E + 5.0));
  }
  // A burn opening before the preceding event (Error003), one closing after the
  // following event (Error004).
  {
    std::vector<Line> lines;
    add_burn(lines, E - 0.5, 3, 1.0, [](int) { return Thrust{0.1, 0.1, 0.0}; });
    arcs.push_back(make_record(start_state(220, E), lines, E + 5.0));
  }
  {
    std::vector<Line> lines;
    add_burn(lines, E + 1.0, 3, 1.0, [](int) { return Thrust{0.1, 0.1, 0.0}; });
    arcs.push_back(make_record(start_state(230, E), lines, E + 2.5));
  }
  // A mass that is not a number, and two profile points at one epoch (the
  // interpolation divides by zero).
  arcs.push_back(make_record(start_state(240, E, std::numeric_limits<double>::quiet_NaN()),
                             {{E + 1.0, kZero}, {E + 1.0, {0.2, 0.0, 0.0}}, {E + 1.0, kZero}}, E + 3.0));
  arcs.push_back(make_record(start_state(250, E),
                             {{E + 1.0, kZero}, {E + 1.0, {0.2, 0.0, 0.0}}, {E + 2.0, {0.2, 0.1, 0.0}},
                              {E + 2.0, {0.0, 0.3, 0.0}}, {E + 2.0, kZero}},
                             E + 4.0));
  // Interleaved with the plain arcs, so that lanes hand back while others run.
  std::vector<vestra::trajectory::ArcJob> jobs;
  std::vector<bool> expect_plain;
  for (std::size_t i = 0; i < plain; ++i) {
    jobs.push_back(job_of(arcs[i]));
    expect_plain.push_back(true);
    if (plain + i < arcs.size()) {
      jobs.push_back(job_of(arcs[plain + i]));
      expect_plain.push_back(false);
    }
  }
  for (const NamedKernel& k : kernels()) {
    SCOPED_TRACE(k.name);
    const auto outcomes = vestra::trajectory::integrate_side_by_side(jobs, *k.kernel);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      SCOPED_TRACE("arc ending on line " + std::to_string(jobs[i].arc->state_end.line + 1));
      EXPECT_EQ(outcomes[i].plain, expect_plain[i]);
      if (!outcomes[i].plain) continue;
      const Single alone = integrate_alone(jobs[i]);
      for (int c = 0; c < 7; ++c) EXPECT_EQ(bits(outcomes[i].integration.state[c]), bits(alone.integration.state[c]));
    }
  }
}

// ---- the verification: the same lines in the same order ----

ShipClass ship_of(int id, std::vector<BurningArc> arcs) {
  ShipClass ship;
  ship.id = id;
  ship.arcs = std::move(arcs);
  return ship;
}

// An arc whose following event is where it integrates to, optionally moved.
BurningArc verified_arc(BurningArc arc, double mass_offset = 0.0) {
  const Single alone = integrate_alone(job_of(arc));
  State7 s;
  for (int c = 0; c < 7; ++c) s[static_cast<std::size_t>(c)] = alone.integration.state[c];
  s[6] += mass_offset;
  set_end(arc, s);
  return arc;
}

TEST(SideBySide, VerificationPrintsWhatTheOneAtATimeVerificationPrints) {
  std::vector<BurningArc> good;
  for (const BurningArc& arc : plain_arcs()) good.push_back(verified_arc(arc));
  std::vector<Line> bad_lines{{E + 1.0, kZero}, {E + 2.0, kZero}};  // ErrorA03: no opening pair
  struct Case {
    const char* name;
    std::vector<ShipClass> ships;
  };
  std::vector<Case> cases;
  cases.push_back({"AllPass", {ship_of(1, good), ship_of(2, good)}});
  {
    // A mass difference in the middle of the first ship, a Sun approach later.
    std::vector<BurningArc> arcs = good;
    arcs[5] = verified_arc(arcs[5], 0.5);
    cases.push_back({"MassThenSun", {ship_of(1, arcs), ship_of(2, {make_record(falling(900, E, 0.29), {}, E + 1.0)})}});
  }
  {
    // The Sun approach first, with a mass difference after it.
    std::vector<BurningArc> arcs = good;
    arcs.insert(arcs.begin() + 3, make_record(falling(900, E, 0.29), {}, E + 1.0));
    arcs[7] = verified_arc(arcs[7], 0.5);
    cases.push_back({"SunThenMass", {ship_of(1, arcs)}});
  }
  {
    // Thrust lines that fail after arcs that pass, and after one that fails.
    std::vector<BurningArc> arcs = good;
    arcs.push_back(make_record(start_state(950, E + 10.0), bad_lines, E + 20.0));
    cases.push_back({"ThrustLinesAfterPassingArcs", {ship_of(1, good), ship_of(2, arcs)}});
    std::vector<BurningArc> failing = good;
    failing[9] = verified_arc(failing[9], -0.25);
    failing.push_back(make_record(start_state(950, E + 10.0), bad_lines, E + 20.0));
    cases.push_back({"MassBeforeThrustLines", {ship_of(1, failing)}});
  }
  {
    // An early burn (Error003) between passing arcs.
    std::vector<BurningArc> arcs = good;
    std::vector<Line> lines;
    add_burn(lines, E - 0.5, 3, 1.0, [](int) { return Thrust{0.1, 0.1, 0.0}; });
    arcs.insert(arcs.begin() + 6, make_record(start_state(960, E), lines, E + 5.0));
    cases.push_back({"EarlyBurn", {ship_of(1, arcs)}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto alone = vestra::testing::capture([&] {
      for (const ShipClass& ship : c.ships) vestra::legacy::verify_ship_arcs(ship, vestra::trajectory::kFastDynamics);
      return true;
    });
    const auto whole = vestra::testing::capture([&] { return CheckBuringArc(c.ships); });
    EXPECT_EQ(whole.out, alone.out);
    EXPECT_EQ(whole.exit_status, alone.exit_status);
    EXPECT_EQ(alone.exit_status.has_value(), std::string(c.name) != "AllPass");

    // Every arc's every measurement, not only the first failure, is the same
    // side by side as one at a time, on any number of threads (the arcs then
    // integrated by threads of their own and judged in order as they come),
    // and so is the first failure.
    auto measured = [&](bool side_by_side, int threads, vestra::Mode mode) {
      vestra::Recorder recorder(mode, true);
      vestra::trajectory::ReintegrationOptions options;
      options.side_by_side = side_by_side;
      options.threads = threads;
      options.pool = vestra::parallel::process_pool();
      vestra::trajectory::reintegrate(c.ships, options, recorder);
      std::string out;
      for (const vestra::Finding& f : recorder.checks()) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s %lld %lld %a %d\n", std::string(f.code()).c_str(), f.line, f.line2,
                      f.measured, f.passed ? 1 : 0);
        out += buf;
      }
      return out;
    };
    for (const vestra::Mode mode : {vestra::Mode::kAll, vestra::Mode::kFirst}) {
      const std::string one_at_a_time = measured(false, 1, mode);
      for (const int threads : {0, 1, 2, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        EXPECT_EQ(measured(true, threads, mode), one_at_a_time);
      }
      EXPECT_NE(one_at_a_time.find("Error201"), std::string::npos);
    }
  }
}

// ---- the two kernels ----

// A block of random but ordinary states and steps, profiles and thrust; the
// profiles (12 points per lane) are kept in `profiles`.
LaneBlock random_block(std::mt19937_64& rng, std::vector<double>& profiles) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  constexpr int kPoints = 12;
  profiles.assign(static_cast<std::size_t>(vestra::trajectory::lanes::kLanes * 4 * kPoints), 0.0);
  LaneBlock b{};
  for (int l = 0; l < vestra::trajectory::lanes::kLanes; ++l) {
    const double r[3] = {1.0 + 0.5 * u(rng), 0.5 * u(rng), 0.1 * u(rng)};
    for (int c = 0; c < 3; ++c) {
      b.y0[c][l] = r[c];
      b.y0[3 + c][l] = 0.2 * u(rng) + (c == 1 ? 1.0 : 0.0);
    }
    b.y0[6][l] = 1500.0 + 500.0 * u(rng);
    b.h[l] = 0.05 * (1.5 + u(rng));
    b.burn[l] = l % 4 == 3 ? 0 : ~std::uint64_t{0};
    b.interpolate[l] = l % 2 == 0 ? ~std::uint64_t{0} : 0;
    b.repeat[l] = b.interpolate[l];
    b.write_k0[l] = l == 1 ? 0 : ~std::uint64_t{0};
    const double t0 = 10.0 + u(rng);
    double* profile = profiles.data() + l * 4 * kPoints;
    for (int j = 0; j < kPoints; ++j) {
      profile[j] = t0 - 0.03 + 0.017 * (j - 4);
      for (int i = 1; i < 4; ++i) profile[i * kPoints + j] = 0.65 * u(rng);  // some interpolations clip
    }
    b.profile[l] = profile;
    b.points[l] = kPoints;
    for (int s = 0; s < vestra::trajectory::lanes::kStages; ++s) {
      b.epoch[s][l] = t0 + RK::RKF78Coefficients::RKFa[s] * b.h[l];
      b.window_start[s][l] = static_cast<int>(rng() % (kPoints - 3));
      for (int i = 0; i < 3; ++i) b.thrust[s][i][l] = 0.6 * u(rng);
      b.mass_flow[s][l] = -1e-3 * (1.0 + u(rng));
    }
    for (int c = 0; c < 7; ++c) b.K[0][c][l] = 0.01 * u(rng);
  }
  b.all_repeat = 0;
  return b;
}

TEST(SideBySide, TheAvxKernelGivesThePortableKernelsBits) {
  if (vestra::trajectory::lanes::avx_kernel() == nullptr) GTEST_SKIP() << "the processor has no AVX";
  std::mt19937_64 rng(20261218);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<double> profiles;
    LaneBlock a = random_block(rng, profiles);
    a.all_repeat = trial % 2;
    LaneBlock b = a;
    vestra::trajectory::lanes::portable_kernel().evaluate(a);
    vestra::trajectory::lanes::avx_kernel()->evaluate(b);
    vestra::trajectory::lanes::portable_kernel().step(a, 2.0);
    vestra::trajectory::lanes::avx_kernel()->step(b, 2.0);
    EXPECT_EQ(std::memcmp(a.K, b.K, sizeof a.K), 0);
    EXPECT_EQ(std::memcmp(a.ynew, b.ynew, sizeof a.ynew), 0);
    EXPECT_EQ(std::memcmp(a.quotient, b.quotient, sizeof a.quotient), 0);
    EXPECT_EQ(std::memcmp(a.thrust, b.thrust, sizeof a.thrust), 0);
    EXPECT_EQ(std::memcmp(a.mass_flow, b.mass_flow, sizeof a.mass_flow), 0);
    EXPECT_EQ(std::memcmp(a.not_finite, b.not_finite, sizeof a.not_finite), 0);
    EXPECT_EQ(std::memcmp(a.near_sun, b.near_sun, sizeof a.near_sun), 0);
  }
}

// A lane's results do not depend on what the other lanes of its block do: in
// a block whose lanes all burn, all coast, all interpolate or none does, each
// lane gets the bits it gets among neighbours of other kinds.
TEST(SideBySide, ALanesBitsDoNotDependOnItsNeighbours) {
  using vestra::trajectory::lanes::kLanes;
  constexpr std::uint64_t kSet = ~std::uint64_t{0};
  struct Kind {
    const char* name;
    std::uint64_t burn;
    std::uint64_t interpolate;
  };
  const Kind kinds[] = {{"burning, interpolated", kSet, kSet}, {"burning, thrust given", kSet, 0}, {"coasting", 0, 0}};
  std::mt19937_64 rng(20270102);
  for (const NamedKernel& k : kernels()) {
    SCOPED_TRACE(k.name);
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<double> profiles;
      const LaneBlock base = random_block(rng, profiles);
      for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Every lane of one kind, and each lane of that kind among lanes of
        // the other kinds.
        LaneBlock same = base;
        for (int l = 0; l < kLanes; ++l) {
          same.burn[l] = kind.burn;
          same.interpolate[l] = kind.interpolate;
          same.repeat[l] = kind.interpolate;
          same.write_k0[l] = kSet;
        }
        same.all_repeat = trial % 2;
        LaneBlock mixed = same;
        for (int l = 0; l < kLanes; ++l) {
          if (l % 2 == 0) continue;
          const Kind& other = kinds[(&kind - kinds + 1 + l / 2) % 3];
          mixed.burn[l] = other.burn;
          mixed.interpolate[l] = other.interpolate;
          mixed.repeat[l] = other.interpolate;
        }
        mixed.all_repeat = 0;
        k.kernel->evaluate(same);
        k.kernel->evaluate(mixed);
        k.kernel->step(same, 2.0);
        k.kernel->step(mixed, 2.0);
        for (int l = 0; l < kLanes; l += 2) {
          SCOPED_TRACE("lane " + std::to_string(l));
          for (int c = 0; c < 7; ++c) {
            for (int s = 0; s < vestra::trajectory::lanes::kStages; ++s) {
              EXPECT_EQ(bits(same.K[s][c][l]), bits(mixed.K[s][c][l])) << "K[" << s << "][" << c << "]";
            }
            EXPECT_EQ(bits(same.ynew[c][l]), bits(mixed.ynew[c][l]));
            EXPECT_EQ(bits(same.quotient[c][l]), bits(mixed.quotient[c][l]));
            EXPECT_EQ(bits(same.next_row0[c][l]), bits(mixed.next_row0[c][l]));
          }
          EXPECT_EQ(bits(same.not_finite[l]), bits(mixed.not_finite[l]));
          EXPECT_EQ(same.near_sun[l], mixed.near_sun[l]);
        }
      }
    }
  }
}

}  // namespace
