#include "trajectory/arc.hpp"

#include "trajectory/constants.hpp"
#include "trajectory/epoch.hpp"
#include "trajectory/dynamics.hpp"

namespace vestra::trajectory {

namespace {

// A measurement in TU, again in days for the reports.
void in_days(Finding& f) {
  constexpr double kDaysPerTU = trajectory::kTU / trajectory::kSecondsPerDay;
  f.measured_days = f.measured * kDaysPerTU;
  f.limit_days = f.limit * kDaysPerTU;
}

}  // namespace

// For n = 4 the epochs fill p[2..5], the x, y and z thrust p[6..9], p[10..13] and p[14..17], and
// the ascending mark p[18], 19 values in all. The table only grows, so values of a longer burn may
// remain past the mark.
void fill_burn_table(const BurningArc& arc, int s, int n, std::vector<double>& table) {
  const std::size_t size = burn_parameter_size(n);
  if (table.size() < size) table.resize(size);
  double* p = table.data();
  p[1] = static_cast<double>(n);
  for (int k = 0; k < n; ++k) {
    const std::size_t line = static_cast<std::size_t>(s + 1 + k);
    const auto thrust = arc.thrust_lines.thrust(line);
    p[2 + k] = mjd_to_tu(arc.thrust_lines.epoch(line));
    p[n + 2 + k] = thrust[0];
    p[2 * n + 2 + k] = thrust[1];
    p[3 * n + 2 + k] = thrust[2];
  }
  // Must come last: it reads the count and epochs just written. It also drops the thrusts
  // remembered for this array, which are keyed by its address and would otherwise be reused from
  // the previous burn.
  mark_burn_table(p);
}

// The job and the table are held by reference and must outlive the walk.
ArcWalk::ArcWalk(const ArcJob& job, std::vector<double>& table)
    : job_(job),
      table_(table),
      leg_(job.num_burns == 0 ? Leg::kPureCoast : Leg::kBeginBurn),
      t_end_(mjd_to_tu(job.arc->state_end.epoch)) {}

double ArcWalk::start_time() const { return mjd_to_tu(job_.arc->state_start.epoch); }

ArcWalk::Stretch ArcWalk::next(double t) {
  using trajectory::kCoastThreshold;
  using trajectory::kEpochTolerance;
  const BurningArc& arc = *job_.arc;
  for (;;) {
    switch (leg_) {
      case Leg::kPureCoast:
        // A pure coast from the preceding event to the following one.
        leg_ = Leg::kDone;
        marker_[0] = static_cast<double>(arc.state_start.line);
        return Stretch{Kind::kCoast, t_end_, marker_, false, std::nullopt};
      case Leg::kBeginBurn: {
        // Thrust lines s+1 .. e are the burn's profile; the zero-thrust opening
        // and closing lines are not part of it.
        const int first = arc.first_thrust_line;
        const int opening = job_.first_lines[static_cast<std::size_t>(burn_)];
        const int s = opening - first;
        const int e = job_.last_lines[static_cast<std::size_t>(burn_)] - first - 1;
        const int n = e - s;
        const double tb = mjd_to_tu(arc.thrust_lines.epoch(static_cast<std::size_t>(s + 1)));
        te_ = mjd_to_tu(arc.thrust_lines.epoch(static_cast<std::size_t>(e)));
        last_profile_ = e;
        fill_burn_table(arc, s, n, table_);
        new_table_ = true;
        leg_ = Leg::kBurn;
        // Coast to the burn; a burn may start up to 1e-8 TU before the current time.
        const double d = tb - t;
        if (d > kCoastThreshold) {
          table_[0] = static_cast<double>(opening - 1);
          new_table_ = false;
          return Stretch{Kind::kCoast, tb, table_.data(), true, std::nullopt};
        }
        if (!(d >= -kEpochTolerance)) {
          leg_ = Leg::kDone;
          Finding f = Recorder::bounded(msg::Id::Error003, opening + 1, d, -kEpochTolerance, Unit::kTU,
                                        Bound::kAtLeast, false);
          f.printed = arc.thrust_lines.epoch(static_cast<std::size_t>(s + 1));
          in_days(f);
          return Stretch{Kind::kFailed, t, nullptr, false, f};
        }
        break;
      }
      case Leg::kBurn: {
        // The burn, its Error101 lines counted from the first profile point.
        leg_ = Leg::kAfterBurn;
        table_[0] = static_cast<double>(job_.first_lines[static_cast<std::size_t>(burn_)] + 1);
        const bool fresh = new_table_;
        new_table_ = false;
        return Stretch{Kind::kBurn, te_, table_.data(), fresh, std::nullopt};
      }
      case Leg::kAfterBurn:
        burn_ += 1;
        leg_ = burn_ < job_.num_burns ? Leg::kBeginBurn : Leg::kLastCoast;
        break;
      case Leg::kLastCoast: {
        // Coast to the following event; the last burn may end up to 1e-8 TU after it.
        leg_ = Leg::kDone;
        const double d = t_end_ - te_;
        if (d > kCoastThreshold) {
          marker_[0] = static_cast<double>(arc.last_thrust_line);
          return Stretch{Kind::kCoast, t_end_, marker_, false, std::nullopt};
        }
        if (!(d >= -kEpochTolerance)) {
          Finding f = Recorder::bounded(msg::Id::Error004, arc.last_thrust_line + 1, d, -kEpochTolerance, Unit::kTU,
                                        Bound::kAtLeast, false);
          f.printed = arc.thrust_lines.epoch(static_cast<std::size_t>(last_profile_));
          in_days(f);
          return Stretch{Kind::kFailed, t, nullptr, false, f};
        }
        break;
      }
      case Leg::kDone:
        return Stretch{};
    }
  }
}

}  // namespace vestra::trajectory
