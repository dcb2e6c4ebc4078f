#pragma once
// The re-integrated path of every arc, for those who look at it: the states
// the verification's own integration passes through (its accepted steps), in
// file units. Taken one arc at a time with the fast dynamics, whose states are
// the side-by-side integration's to the bit.

#include <span>
#include <vector>

#include "model/records.hpp"

namespace vestra::trajectory {

struct PathPoint {
  double epoch;   // MJD
  double r[3];    // km
  double v[3];    // km/s
  double mass;    // kg
};

struct ArcPath {
  int ship = 0;
  int start_line = 0;    // the preceding event's second line, 1-based
  int end_line = 0;      // the following event's first line, 1-based
  bool integrated = false;  // false when the arc's thrust lines failed, or its events are out of time order
  bool complete = false;    // every stretch reached its end and nothing stopped it
  std::vector<PathPoint> points;  // from the arc's start, one per accepted step
};

// The paths of every arc of the ships, in order.
std::vector<ArcPath> arc_paths(std::span<const ShipClass> ships);

}  // namespace vestra::trajectory
