// The paths a plot draws are the verification's own integration: they end
// where the integration compared with the file ends, to the bit, and looking
// at the steps changes none of them.

#include "trajectory/paths.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "trajectory/arc_fixtures.hpp"
#include "trajectory/reintegration.hpp"
#include "trajectory/thrust_arc.hpp"

namespace {

using namespace vestra::testing::arcs;
using vestra::trajectory::ArcPath;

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

}  // namespace
