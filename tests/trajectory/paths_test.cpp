// The paths a plot draws are the verification's own integration: they end
// where the integration compared with the file ends, to the bit, and looking
// at the steps changes none of them. Beyond their limits they are thinned
// evenly while they are taken, every arc keeping its first and last state, and
// what is held at any time stays within the limits.

#include "trajectory/paths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "trajectory/arc_fixtures.hpp"
#include "trajectory/reintegration.hpp"
#include "trajectory/thrust_arc.hpp"

namespace {

using namespace vestra::testing::arcs;
using vestra::trajectory::ArcPath;
using vestra::trajectory::PathCollector;
using vestra::trajectory::PathLimits;
using vestra::trajectory::PathPoint;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

ShipClass ship_with_arcs() {
  ShipClass ship;
  ship.id = 4;
  // A coast, a coast into a burn of 30 daily points and out of it, and an arc
  // whose thrust lines fail (a line of 1 N).
  ship.arcs.push_back(make_record(start_state(2, E), {}, E + 40.0));
  std::vector<Line> lines;
  add_burn(lines, E + 45.0, 30, 1.0, [](int k) { return turning(E + k, 0.2, 60.0); });
  ship.arcs.push_back(make_record(start_state(10, E + 41.0), lines, E + 90.0));
  std::vector<Line> bad;
  add_burn(bad, E + 95.0, 5, 1.0, [](int) { return Thrust{1.0, 0.0, 0.0}; });
  ship.arcs.push_back(make_record(start_state(60, E + 91.0), bad, E + 110.0));
  return ship;
}

TEST(ArcPaths, EndWhereTheVerifiedIntegrationEnds) {
  const ShipClass ship = ship_with_arcs();
  const std::vector<ArcPath> paths = vestra::trajectory::arc_paths(std::span<const ShipClass>(&ship, 1));
  ASSERT_EQ(paths.size(), 3u);
  for (std::size_t a = 0; a < 2; ++a) {
    SCOPED_TRACE(a);
    const ArcPath& path = paths[a];
    EXPECT_EQ(path.ship, 4);
    EXPECT_EQ(path.start_line, ship.arcs[a].state_start.line + 1);
    EXPECT_EQ(path.end_line, ship.arcs[a].state_end.line + 1);
    EXPECT_TRUE(path.integrated);
    EXPECT_TRUE(path.complete);
    ASSERT_GT(path.points.size(), 2u);
    EXPECT_EQ(path.points.front().epoch, ship.arcs[a].state_start.epoch);
    for (std::size_t k = 1; k < path.points.size(); ++k) EXPECT_LT(path.points[k - 1].epoch, path.points[k].epoch);
    EXPECT_NEAR(path.points.back().epoch, ship.arcs[a].state_end.epoch, 1e-9);

    vestra::trajectory::ArcJob job;
    job.arc = &ship.arcs[a];
    ASSERT_FALSE(vestra::trajectory::thrust_line_failure(ship.arcs[a], job.num_burns, job.first_lines, job.last_lines));
    const auto integrated = vestra::trajectory::integrate_job(job, vestra::trajectory::kFastDynamics);
    const auto& last = path.points.back();
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(bits(last.r[k]), bits(integrated.state[k]));
      EXPECT_EQ(bits(last.v[k]), bits(integrated.state[3 + k]));
    }
    EXPECT_EQ(bits(last.mass), bits(integrated.state[6]));
  }
  EXPECT_FALSE(paths[2].integrated);
  EXPECT_EQ(paths[2].points.size(), 1u);
}

// Arcs of synthetic steps: a step's epoch is its number among the ship's
// steps (from 1), an arc's first state has epoch 0.
struct Fleet {
  const char* what;
  PathLimits limits;
  std::vector<std::vector<std::uint64_t>> ships;  // the accepted steps of each arc of each ship
};

TEST(PathCollector, ThinsEvenlyWithinItsLimitsAndKeepsEveryArcsEnds) {
  const Fleet cases[] = {
      {"within the limits: every step", {100, 1000}, {{10, 20}, {30}}},
      {"just at the limits: every step", {30, 60}, {{11, 21}, {31}}},
      {"a ship over its own limit", {50, 100000}, {{400, 3, 0, 700}, {40}}},
      {"the ships together over the limit of all", {100000, 120}, {{200}, {150, 150}, {90}, {1}}},
      {"both limits", {300, 500}, {{1000, 1000}, {100}, {5000}}},
      {"no step to keep: the ends alone", {0, 0}, {{50, 50}, {7}}},
      {"a million steps on small limits", {1000, 3000}, {{1000000}, {400000, 10}, {2, 2, 2}}},
  };
  for (const Fleet& c : cases) {
    SCOPED_TRACE(c.what);
    PathCollector collector(c.limits);
    std::size_t arcs = 0;
    std::size_t needed = 0;  // steps that may be thinned, were there no limits
    std::size_t within = 0;  // the most the limits let one hold of them
    for (std::size_t s = 0; s < c.ships.size(); ++s) {
      std::uint64_t n = 0;
      std::size_t ship_needed = 0;
      for (std::uint64_t steps : c.ships[s]) {
        collector.begin_arc(static_cast<int>(s + 1), 1, 2, PathPoint{});
        for (std::uint64_t k = 0; k < steps; ++k) {
          PathPoint p{};
          p.epoch = static_cast<double>(++n);
          collector.step(p);
        }
        collector.end_arc(steps > 0, true);
        ship_needed += steps > 0 ? steps - 1 : 0;
        ++arcs;
      }
      needed += ship_needed;
      within += std::min(ship_needed, c.limits.per_ship);
    }
    within = std::min(within, c.limits.in_all);
    EXPECT_LE(collector.most_held(), within + 1 + 2 * arcs) << "never more held than the limits allow";
    const std::vector<ArcPath> paths = collector.take();
    ASSERT_EQ(paths.size(), arcs);

    std::size_t kept = 0;  // of the steps that may be thinned
    std::size_t a = 0;
    for (std::size_t s = 0; s < c.ships.size(); ++s) {
      SCOPED_TRACE(s + 1);
      std::set<std::uint64_t> ends;
      std::set<std::uint64_t> inner;
      std::uint64_t n = 0;
      for (std::uint64_t steps : c.ships[s]) {
        const ArcPath& path = paths[a++];
        EXPECT_EQ(path.ship, static_cast<int>(s + 1));
        EXPECT_EQ(path.integrated, steps > 0);
        EXPECT_EQ(path.states, steps + 1);
        EXPECT_EQ(path.left_out(), path.states - path.points.size());
        ASSERT_FALSE(path.points.empty());
        EXPECT_EQ(path.points.front().epoch, 0.0) << "the arc's first state";
        n += steps;
        if (steps == 0) {
          EXPECT_EQ(path.points.size(), 1u);
          continue;
        }
        EXPECT_EQ(path.points.back().epoch, static_cast<double>(n)) << "the arc's last step";
        ends.insert(n);
        for (std::size_t k = 1; k < path.points.size(); ++k) {
          ASSERT_LT(path.points[k - 1].epoch, path.points[k].epoch);
          const auto step = static_cast<std::uint64_t>(path.points[k].epoch);
          if (k + 1 < path.points.size()) inner.insert(step);
        }
      }
      EXPECT_LE(inner.size(), c.limits.per_ship);
      kept += inner.size();
      // Evenly: every stride-th step of the ship, the stride a power of two.
      if (inner.empty()) continue;
      const std::uint64_t stride = *inner.begin();
      EXPECT_TRUE(std::has_single_bit(stride)) << stride;
      for (std::uint64_t k = 1; k <= n; ++k) {
        if (ends.count(k) == 0) {
          EXPECT_EQ(inner.count(k) == 1, k % stride == 0) << k;
        }
      }
    }
    EXPECT_LE(kept, c.limits.in_all);
    if (needed <= within) {
      EXPECT_EQ(kept, needed) << "nothing thinned within the limits";
    }
    EXPECT_GE(2 * (kept + arcs), within) << "thinned no more than halving needs";
  }
}

TEST(ArcPaths, ThinnedPathsAreTheIntegrationsOwnStates) {
  const ShipClass ship = ship_with_arcs();
  const std::vector<ArcPath> all = vestra::trajectory::arc_paths(std::span<const ShipClass>(&ship, 1));
  const std::vector<ArcPath> thinned =
      vestra::trajectory::arc_paths(std::span<const ShipClass>(&ship, 1), PathLimits{8, 8});
  ASSERT_EQ(thinned.size(), all.size());
  const auto same = [](const PathPoint& a, const PathPoint& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  std::size_t left_out = 0;
  for (std::size_t a = 0; a < all.size(); ++a) {
    SCOPED_TRACE(a);
    EXPECT_EQ(all[a].left_out(), 0u);
    EXPECT_EQ(all[a].states, all[a].points.size());
    EXPECT_EQ(thinned[a].states, all[a].states);
    EXPECT_EQ(thinned[a].integrated, all[a].integrated);
    EXPECT_EQ(thinned[a].complete, all[a].complete);
    EXPECT_TRUE(same(thinned[a].points.front(), all[a].points.front()));
    EXPECT_TRUE(same(thinned[a].points.back(), all[a].points.back()));
    // In order, each one of the integration's states.
    std::size_t k = 0;
    for (const PathPoint& p : thinned[a].points) {
      while (k < all[a].points.size() && !same(all[a].points[k], p)) ++k;
      EXPECT_LT(k, all[a].points.size());
    }
    left_out += thinned[a].left_out();
  }
  EXPECT_GT(left_out, 0u);
  const auto totals = vestra::trajectory::path_totals(thinned);
  EXPECT_EQ(totals.left_out(), left_out);
  EXPECT_EQ(totals.states, vestra::trajectory::path_totals(all).states);
}

}  // namespace
