#include "trajectory/paths.hpp"

#include <algorithm>

#include "trajectory/constants.hpp"
#include "trajectory/reintegration.hpp"
#include "trajectory/thrust_arc.hpp"

namespace vestra::trajectory {

namespace {

// Strides stop doubling here: beyond it no ship has a step to keep.
constexpr std::uint64_t kLargestStride = std::uint64_t{1} << 62;

PathPoint point_of(double t, const double* y) {
  PathPoint p;
  // Back to an epoch for plots and tables; nothing is verified from it.
  p.epoch = (t * kTU) / kSecondsPerDay + kEpochMjd;
  for (int k = 0; k < 3; ++k) {
    p.r[k] = y[k] * kAU;
    p.v[k] = y[3 + k] * kVU;
  }
  // Mass is already in kg in the integrator's state, so it alone is not scaled.
  p.mass = y[6];
  return p;
}

void keep_step(void* context, double t, const double* y, int /*n*/) {
  static_cast<PathCollector*>(context)->step(point_of(t, y));
}

}  // namespace

PathTotals path_totals(std::span<const ArcPath> paths) {
  PathTotals t;
  for (const ArcPath& p : paths) {
    t.states += p.points.size() + p.left_out();
    t.kept += p.points.size();
  }
  return t;
}

PathCollector::PathCollector(const PathLimits& limits) : limits_(limits) {}

void PathCollector::count_held(std::size_t n) {
  held_ += n;
  most_held_ = std::max(most_held_, held_);
}

void PathCollector::begin_arc(int ship, int start_line, int end_line, const PathPoint& first) {
  if (open_) end_arc(false, false);
  if (ships_.empty() || paths_.back().ship != ship) {
    Ship s;
    s.first_arc = paths_.size();
    ships_.push_back(s);
  }
  ArcPath path;
  path.ship = ship;
  path.start_line = start_line;
  path.end_line = end_line;
  path.points.push_back(first);
  path.states = 1;
  paths_.push_back(std::move(path));
  steps_.push_back({kEnd});
  count_held(1);
  open_ = true;
  has_last_ = false;
  last_kept_ = false;
}

void PathCollector::step(const PathPoint& p) {
  if (!open_) return;
  Ship& s = ships_.back();
  ArcPath& arc = paths_.back();
  ++arc.states;
  const std::uint64_t n = ++s.steps;
  last_ = p;
  has_last_ = true;
  last_kept_ = n % stride_of(s) == 0;
  if (!last_kept_) return;
  arc.points.push_back(p);
  steps_.back().push_back(n);
  ++s.kept;
  ++kept_;
  count_held(1);
  // The latest step is not counted against the limits: it may be the arc's
  // last, which is kept whatever they say.
  while (s.kept - last_kept_ > limits_.per_ship && s.stride < kLargestStride) {
    s.stride *= 2;
    thin(ships_.size() - 1);
    last_kept_ = n % stride_of(s) == 0;
  }
  while (kept_ - last_kept_ > limits_.in_all && stride_ < kLargestStride) {
    stride_ *= 2;
    for (std::size_t k = 0; k < ships_.size(); ++k) thin(k);
    last_kept_ = n % stride_of(s) == 0;
  }
}

void PathCollector::end_arc(bool integrated, bool complete) {
  if (!open_) return;
  open_ = false;
  ArcPath& arc = paths_.back();
  arc.integrated = integrated;
  arc.complete = complete;
  if (!has_last_) return;
  std::vector<std::uint64_t>& steps = steps_.back();
  if (last_kept_) {
    // Kept already: from now on it is the arc's end, never thinned.
    steps.back() = kEnd;
    --ships_.back().kept;
    --kept_;
  } else {
    arc.points.push_back(last_);
    steps.push_back(kEnd);
    count_held(1);
  }
}

void PathCollector::thin(std::size_t ship) {
  Ship& s = ships_[ship];
  const std::uint64_t stride = stride_of(s);
  const std::size_t end = ship + 1 < ships_.size() ? ships_[ship + 1].first_arc : paths_.size();
  for (std::size_t a = s.first_arc; a < end; ++a) {
    std::vector<PathPoint>& points = paths_[a].points;
    std::vector<std::uint64_t>& steps = steps_[a];
    std::size_t to = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
      if (steps[k] != kEnd && steps[k] % stride != 0) continue;
      points[to] = points[k];
      steps[to] = steps[k];
      ++to;
    }
    const std::size_t removed = points.size() - to;
    points.resize(to);
    steps.resize(to);
    if (removed > 0 && a + 1 < paths_.size()) {
      // An arc that is over does not grow again: give back what it held.
      points.shrink_to_fit();
      steps.shrink_to_fit();
    }
    s.kept -= removed;
    kept_ -= removed;
    held_ -= removed;
  }
}

std::vector<ArcPath> PathCollector::take() {
  if (open_) end_arc(false, false);
  std::vector<ArcPath> paths = std::move(paths_);
  paths_.clear();
  steps_.clear();
  ships_.clear();
  stride_ = 1;
  kept_ = 0;
  held_ = 0;
  return paths;
}

std::vector<ArcPath> arc_paths(std::span<const ShipClass> ships, const PathLimits& limits) {
  PathCollector collector(limits);
  for (const ShipClass& ship : ships) {
    for (const BurningArc& arc : ship.arcs) {
      PathPoint start;
      start.epoch = arc.state_start.epoch;
      for (int k = 0; k < 3; ++k) {
        start.r[k] = arc.state_start.r[k];
        start.v[k] = arc.state_start.v[k];
      }
      start.mass = arc.state_start.mass;
      collector.begin_arc(ship.id, arc.state_start.line + 1, arc.state_end.line + 1, start);
      ArcJob job;
      job.arc = &arc;
      bool integrated = false;
      bool complete = false;
      // An arc whose events are out of time order is not integrated (it would
      // be, backwards over the whole gap), as in the every-violation mode.
      if (!thrust_line_failure(arc, job.num_burns, job.first_lines, job.last_lines) && events_in_time_order(arc)) {
        const StepObserver observer{&keep_step, &collector};
        const ArcIntegration result = integrate_job(job, kFastDynamics, &observer);
        integrated = true;
        complete = result.reached && !result.failure;
      }
      collector.end_arc(integrated, complete);
    }
  }
  return collector.take();
}

}  // namespace vestra::trajectory
