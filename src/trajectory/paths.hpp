#pragma once
// The re-integrated path of every arc, for those who look at it: the states
// the verification's own integration passes through (its accepted steps), in
// file units. Taken one arc at a time with the fast dynamics, whose states are
// the side-by-side integration's to the bit.
//
// A long flight takes many steps, and a small file can hold many long
// flights, so the states kept are bounded: at most PathLimits::per_ship of a
// ship's accepted steps and PathLimits::in_all of all the ships' together,
// besides every arc's first state (the state written on the line it starts
// from) and its last (where the integration ended, compared with the next
// event). Beyond the limits the steps are thinned while they are taken, evenly
// along each ship: every stride-th accepted step of the ship is kept, the
// stride a power of two doubled whenever a limit is passed, so that what is
// held never exceeds the limits by more than the latest step and the arcs'
// ends.

#include <cstddef>
#include <cstdint>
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
  // From the arc's start, one per accepted step kept: every step when the
  // paths are within their limits, else evenly thinned; the first and the
  // last state are always kept.
  std::vector<PathPoint> points;
  std::size_t states = 0;  // the arc's first state and every accepted step, kept or not
  std::size_t left_out() const { return states > points.size() ? states - points.size() : 0; }
};

// The accepted steps kept of one ship, and of all the ships of a call together.
inline constexpr std::size_t kPathStatesPerShip = 20000;
inline constexpr std::size_t kPathStatesInAll = 250000;

struct PathLimits {
  std::size_t per_ship = kPathStatesPerShip;
  std::size_t in_all = kPathStatesInAll;
};

// The states of the paths together: of the integration, and kept.
struct PathTotals {
  std::size_t states = 0;
  std::size_t kept = 0;
  std::size_t left_out() const { return states - kept; }
};
PathTotals path_totals(std::span<const ArcPath> paths);

// Takes the paths arc by arc, thinning as it goes (see above). The arcs of a
// ship come one after another, the ships one after another.
class PathCollector {
 public:
  explicit PathCollector(const PathLimits& limits = {});

  // A new arc of the ship, with its first state (kept).
  void begin_arc(int ship, int start_line, int end_line, const PathPoint& first);
  // An accepted step of the arc begun last.
  void step(const PathPoint& p);
  // The arc begun last is over: its last step is kept.
  void end_arc(bool integrated, bool complete);

  std::size_t most_held() const { return most_held_; }  // the most points held at any time
  std::vector<ArcPath> take();

 private:
  static constexpr std::uint64_t kEnd = ~std::uint64_t{0};  // an arc's end, never thinned

  struct Ship {
    std::size_t first_arc = 0;  // in paths_
    std::uint64_t stride = 1;   // of its own limit
    std::size_t kept = 0;       // accepted steps held that may be thinned
    std::uint64_t steps = 0;    // accepted steps seen
  };

  std::uint64_t stride_of(const Ship& s) const { return s.stride > stride_ ? s.stride : stride_; }
  void thin(std::size_t ship);
  void count_held(std::size_t n);

  PathLimits limits_;
  std::vector<ArcPath> paths_;
  std::vector<std::vector<std::uint64_t>> steps_;  // per point of paths_: the ship's step number, or kEnd
  std::vector<Ship> ships_;
  std::uint64_t stride_ = 1;  // of the limit on all the ships
  std::size_t kept_ = 0;      // accepted steps held that may be thinned, of all the ships
  std::size_t held_ = 0;
  std::size_t most_held_ = 0;
  bool open_ = false;
  bool has_last_ = false;     // the arc begun last has had a step
  PathPoint last_{};          // its latest step
  bool last_kept_ = false;    // held among the steps that may be thinned
};

// The paths of every arc of the ships, in order.
std::vector<ArcPath> arc_paths(std::span<const ShipClass> ships, const PathLimits& limits = {});

}  // namespace vestra::trajectory
