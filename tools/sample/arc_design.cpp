#include "arc_design.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vestra::sample {

namespace {

inline constexpr double kThrustLimit = 0.58;       // N, largest thrust written (0.6 N allowed)
inline constexpr double kMinTargetedArc = 30.0;    // days
inline constexpr double kPieceLength = 110.0;      // days, longest free burn

// The free thrust of one burn: magnitude, turn period (days), phase (rad).
struct Spin {
  double magnitude = 0.0;
  double period = 40.0;
  double phase = 0.0;
};

struct Piece {
  double start = 0.0;
  double duration = 0.0;
  Spin spin;
};

struct Layout {
  std::vector<Piece> pieces;  // the last one is the correction burn of a targeted arc
};

// A duration whose last step is clearly shorter than a day (or none at all).
double tidy_duration(double d, Rng& rng) {
  const double whole = std::floor(d);
  const double frac = d - whole;
  if (frac < 0.1 || frac > 0.9) return whole + rng.uniform(0.2, 0.8);
  return d;
}

// The thrust turns a whole number of times during the burn, so that it nearly
// cancels out and the ship stays close to its orbit.
Spin make_spin(double duration, const ArcStyle& style, Rng& rng) {
  Spin s;
  s.magnitude = rng.uniform(style.min_thrust, style.max_thrust);
  const double wanted = rng.uniform(25.0, 40.0);
  const double turns = std::max(duration >= 75.0 ? 3.0 : 2.0, std::round(duration / wanted));
  s.period = duration / turns;
  s.phase = rng.uniform(0.0, 6.283185307179586);
  return s;
}

Layout lay_out(double t0, double t1, bool targeted, const ArcStyle& style, Rng& rng) {
  Layout layout;
  const double length = t1 - t0;
  double total = style.share * length;
  if (targeted) total = std::max(total, std::min(length - 4.0, 30.0));
  total = std::min(total, length - 2.0);
  if (total < 3.0) return layout;  // too short to burn
  const double slack = length - total;
  const double lead = slack * rng.uniform(0.35, 0.65);
  double t = t0 + lead;
  const double end = t1 - (slack - lead);
  double corr_len = 0.0;
  if (targeted) corr_len = std::min(end - t, rng.uniform(55.0, 75.0));
  double pre = end - t - corr_len;
  if (pre < 6.0) {
    corr_len += pre;
    pre = 0.0;
  }
  if (pre > 0.0) {
    const int n = static_cast<int>(std::ceil(pre / kPieceLength));
    const double each = pre / static_cast<double>(n);
    for (int k = 0; k < n; ++k) {
      double gap = (k == 0) ? 0.0 : (rng.uniform(0.0, 1.0) < 0.3 ? 0.0 : rng.uniform(1.0, 3.0));
      Piece p;
      p.start = t + gap;
      p.duration = tidy_duration(each - gap, rng);
      p.spin = make_spin(p.duration, style, rng);
      layout.pieces.push_back(p);
      t = p.start + p.duration;
    }
  }
  if (targeted) {
    Piece c;
    c.start = t;
    c.duration = std::max(3.0, end - t);
    c.duration = tidy_duration(c.duration, rng);
    c.spin = make_spin(c.duration, style, rng);
    layout.pieces.push_back(c);
  }
  // No burn may reach the following event.
  while (!layout.pieces.empty() && layout.pieces.back().start + layout.pieces.back().duration > t1 - 0.25) {
    Piece& last = layout.pieces.back();
    last.duration = std::floor(t1 - 0.25 - last.start) - 0.5;
    last.spin.period = last.duration / std::max(2.0, std::round(last.duration / last.spin.period));
    if (last.duration < 3.0) {
      layout.pieces.pop_back();
    }
  }
  return layout;
}

// The free thrust at epoch t of a piece, across the direction of flight of the
// reference orbit (the Kepler orbit of the arc's start state).
Vec3 spin_thrust(const RV& ref, const Piece& piece, double t) {
  const Vec3 n = unit(cross(ref.r, ref.v));
  const Vec3 b = unit(cross(unit(ref.v), n));
  const double u = t - piece.start;
  const double theta = piece.spin.phase + 6.283185307179586 * u / piece.spin.period;
  // The magnitude rises and falls as sin^2 over the burn (from a small start, so
  // that no profile point is zero): with two or more whole turns the velocity
  // change of the burn then cancels out.
  const double s = std::sin(3.141592653589793 * std::clamp(u / piece.duration, 0.0, 1.0));
  const double envelope = 0.03 + 0.97 * (s * s);
  return (piece.spin.magnitude * envelope) * (std::cos(theta) * n + std::sin(theta) * b);
}

struct Profile {
  std::vector<double> epochs;
  std::vector<Vec3> thrust;
};

Profile free_profile(const StateStruct& start, const Piece& piece, double scale) {
  Profile prof;
  prof.epochs = burn_epochs(piece.start, piece.duration);
  const RV s0 = rv_of(start);
  for (double t : prof.epochs) {
    const RV ref = kepler(s0, (t - start.epoch) * kDay);
    prof.thrust.push_back(scale * spin_thrust(ref, piece, t));
  }
  return prof;
}

Burn to_burn(const Profile& p) {
  Burn b(p.epochs.size());
  for (std::size_t k = 0; k < p.epochs.size(); ++k) b[k] = {p.epochs[k], p.thrust[k]};
  return b;
}

}  // namespace

FlownArc fly_free(const StateStruct& start, double end_epoch, const ArcStyle& style, Rng& rng) {
  const Layout layout = lay_out(start.epoch, end_epoch, false, style, rng);
  FlownArc arc;
  for (const Piece& p : layout.pieces) arc.burns.push_back(to_burn(free_profile(start, p, 1.0)));
  arc.arrival = integrate_from(start, arc.burns, end_epoch);
  arc.integrations = 1;
  return arc;
}

FlownArc fly_targeted(const StateStruct& start, double end_epoch, const RV& target, const ArcStyle& style,
                      Rng& rng) {
  if (end_epoch - start.epoch < kMinTargetedArc) {
    throw GenerationError{"an arc that must reach a given state is too short"};
  }
  const Layout layout = lay_out(start.epoch, end_epoch, true, style, rng);
  if (layout.pieces.empty()) throw GenerationError{"an arc that must reach a given state has no burn"};
  FlownArc arc;
  // Tries: the planned bumps; the widest bumps; the free thrust reduced; no free thrust.
  const double scales[4] = {1.0, 1.0, 0.4, 0.0};
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<Burn> pre;
    for (std::size_t k = 0; k + 1 < layout.pieces.size(); ++k) {
      pre.push_back(to_burn(free_profile(start, layout.pieces[k], scales[attempt])));
    }
    const Piece& cp = layout.pieces.back();
    const Profile prof = free_profile(start, cp, scales[attempt]);
    CorrectionBurn corr;
    corr.epochs = prof.epochs;
    corr.base = prof.thrust;
    const double len = cp.duration;
    const double widest = 0.5 * (len - 1.5);
    const double width = attempt == 0 ? std::min(std::max(0.28 * len, 5.0), std::min(20.0, widest)) : widest;
    corr.a_start = cp.start + 0.5;
    corr.a_width = width;
    corr.b_width = width;
    corr.b_start = cp.start + len - 0.5 - width;
    const TargetResult r = target_arc(start, pre, corr, end_epoch, target, kThrustLimit);
    arc.integrations += r.integrations;
    if (r.ok) {
      arc.burns = pre;
      arc.burns.push_back(corr.with(r.c));
      arc.arrival = r.arrival;
      return arc;
    }
  }
  char buf[200];
  std::snprintf(buf, sizeof buf, "no correction burn brings the ship from MJD %.3f to the required state at MJD %.3f",
                start.epoch, end_epoch);
  throw GenerationError{buf};
}

}  // namespace vestra::sample
