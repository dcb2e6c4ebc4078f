#include "trajectory/paths.hpp"

#include "trajectory/constants.hpp"
#include "trajectory/reintegration.hpp"
#include "trajectory/thrust_arc.hpp"

namespace vestra::trajectory {

namespace {

PathPoint point_of(double t, const double* y) {
  PathPoint p;
  // Back to an epoch for plots and tables; nothing is verified from it.
  p.epoch = (t * kTU) / kSecondsPerDay + kEpochMjd;
  for (int k = 0; k < 3; ++k) {
    p.r[k] = y[k] * kAU;
    p.v[k] = y[3 + k] * kVU;
  }
  p.mass = y[6];
  return p;
}

void keep_step(void* context, double t, const double* y, int /*n*/) {
  static_cast<std::vector<PathPoint>*>(context)->push_back(point_of(t, y));
}

}  // namespace

std::vector<ArcPath> arc_paths(std::span<const ShipClass> ships) {
  std::vector<ArcPath> paths;
  for (const ShipClass& ship : ships) {
    for (const BurningArc& arc : ship.arcs) {
      ArcPath path;
      path.ship = ship.id;
      path.start_line = arc.state_start.line + 1;
      path.end_line = arc.state_end.line + 1;
      PathPoint start;
      start.epoch = arc.state_start.epoch;
      for (int k = 0; k < 3; ++k) {
        start.r[k] = arc.state_start.r[k];
        start.v[k] = arc.state_start.v[k];
      }
      start.mass = arc.state_start.mass;
      path.points.push_back(start);
      ArcJob job;
      job.arc = &arc;
      // An arc whose events are out of time order is not integrated (it would
      // be, backwards over the whole gap), as in the every-violation mode.
      if (!thrust_line_failure(arc, job.num_burns, job.first_lines, job.last_lines) && events_in_time_order(arc)) {
        const StepObserver observer{&keep_step, &path.points};
        const ArcIntegration integrated = integrate_job(job, kFastDynamics, &observer);
        path.integrated = true;
        path.complete = integrated.reached && !integrated.failure;
      }
      paths.push_back(std::move(path));
    }
  }
  return paths;
}

}  // namespace vestra::trajectory
