#include "scenarios.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "arc_design.hpp"
#include "legacy/asteroid_table.hpp"
#include "report/sample_catalogue.hpp"

namespace vestra::sample {

namespace {

inline constexpr double kMinerMass = 40.0;            // kg, left on the first rendezvous
inline constexpr double kYear = 365.25;               // days, production year and shortest gap
inline constexpr double kProductionRate = 10.0;       // kg per year
inline constexpr double kCollectionShare = 0.985;     // of the largest reasonable resource mass
inline constexpr double kFirstLaunch = 64330.0;       // MJD
inline constexpr double kMinFinalMass = 500.0;        // kg

// A launch excess velocity of the given speed that keeps the Earth's heliocentric
// speed (so the ship shares the Earth's period): the Earth's velocity turned about
// an axis across it, at angle beta between the orbit normal and the radial side.
Vec3 launch_vinf(double mjd, double speed, double beta) {
  const RV e = body_state(0, mjd);
  const Vec3 vhat = unit(e.v);
  const Vec3 h = unit(cross(e.r, e.v));
  const Vec3 side = unit(cross(vhat, h));
  const Vec3 axis = std::cos(beta) * h + std::sin(beta) * side;
  const double angle = 2.0 * std::asin(speed / (2.0 * norm(e.v)));
  return rotate(e.v, axis, angle) - e.v;
}

// Distinct asteroid IDs in a seeded order.
class AsteroidPool {
 public:
  explicit AsteroidPool(Rng& rng) : ids_(kAsteroidTableRows) {
    std::iota(ids_.begin(), ids_.end(), 1);
    for (int k = kAsteroidTableRows - 1; k > 0; --k) std::swap(ids_[k], ids_[rng.below(k + 1)]);
  }
  int take() { return ids_.at(next_++); }

 private:
  std::vector<int> ids_;
  std::size_t next_ = 0;
};

// Makes asteroid id pass through the ship's state and checks it with the ephemeris.
void place_asteroid(int id, const StateStruct& s, Rng& rng) {
  t_eles_asteroids[id - 1] = fit_row(rv_of(s), s.epoch, rng.uniform(14.0, 19.0));
  const RV check = body_state(id, s.epoch);
  const RV ship = rv_of(s);
  if (!(norm(check.r - ship.r) < 2.0 && norm(check.v - ship.v) < 1e-6)) {
    throw GenerationError{"a fitted asteroid does not reproduce the ship's state"};
  }
}

// A resource mass safely below the largest reasonable one, in 1/64 kg.
double collection_mass(double gap) {
  const double limit = kProductionRate * gap / kYear;
  return std::floor(kCollectionShare * limit * 64.0) / 64.0;
}

// The epoch in [lo, hi] at which the asteroid is closest (position, and velocity
// weighted by 1e6 s) to the reference orbit through state ref.
double closest_epoch(int id, const StateStruct& ref, double lo, double hi) {
  double best = lo;
  double best_score = 1e300;
  const RV r0 = rv_of(ref);
  for (double t = lo; t <= hi; t += 0.05) {
    const RV a = body_state(id, t);
    const RV n = kepler(r0, (t - ref.epoch) * kDay);
    const double score = norm(a.r - n.r) + 1e6 * norm(a.v - n.v);
    if (score < best_score) {
      best_score = score;
      best = t;
    }
  }
  return best;
}

StateStruct with_mass(StateStruct s, double mass) {
  s.mass = mass;
  return s;
}

void count_ship(const ShipBuilder& ship, Sample& sample, double launch, double end) {
  sample.lines.insert(sample.lines.end(), ship.lines().begin(), ship.lines().end());
  sample.stats.ships += 1;
  sample.stats.thrust_lines += ship.thrust_lines();
  sample.stats.thrust_days += ship.thrust_days();
  sample.stats.flight_days += end - launch;
}

void finish(Sample& sample) { sample.stats.lines = static_cast<int>(sample.lines.size()); }

// The Earth's state at an epoch with the ship's excess velocity added.
StateStruct departure(double mjd, const Vec3& vinf, double mass) {
  const RV e = body_state(0, mjd);
  return make_state(mjd, e.r, e.v + vinf, mass);
}

// A Venus transfer from the Earth at t_dep: the arrival epoch and both velocities.
struct VenusLeg {
  double t_dep = 0.0;
  double t_arr = 0.0;
  Vec3 v_dep{};
  Vec3 v_arr{};
  Vec3 vinf_nominal{};  // a launch excess velocity of the same speed that keeps the Earth's period
  double ratio = 0.0;   // the turn at Earth from it to the transfer, over the largest turn
};

// The excess velocity of speed |w| closest in direction to w that keeps the
// Earth's heliocentric speed: v_E . x = -|x|^2 / 2.
Vec3 period_keeping(const Vec3& w, const Vec3& ve) {
  const double V = norm(w);
  const Vec3 vhat = unit(ve);
  const double along = -(V * V) / (2.0 * norm(ve));
  const double across = std::sqrt(V * V - along * along);
  Vec3 perp = w - dot(w, vhat) * vhat;
  if (!(norm(perp) > 1e-9)) perp = cross(vhat, Vec3{0.0, 0.0, 1.0});
  return along * vhat + across * unit(perp);
}

bool venus_leg_at(double t_dep, double t_arr, VenusLeg& leg) {
  const RV e = body_state(kEarthId, t_dep);
  const RV v = body_state(kVenusId, t_arr);
  Vec3 v1{};
  Vec3 v2{};
  if (!lambert(e.r, v.r, (t_arr - t_dep) * kDay, v1, v2)) return false;
  const Vec3 w = v1 - e.v;
  const double V = norm(w);
  if (!(V >= 3.5 && V <= 5.5)) return false;
  const double at_venus = norm(v2 - v.v);
  if (!(at_venus >= 2.0 && at_venus <= 9.0)) return false;
  RV transfer{e.r, v1};
  if (!(perihelion(transfer) > 0.55 * kAU)) return false;
  leg.t_dep = t_dep;
  leg.t_arr = t_arr;
  leg.v_dep = v1;
  leg.v_arr = v2;
  leg.vinf_nominal = period_keeping(w, e.v);
  leg.ratio = angle_between(leg.vinf_nominal, w) / max_turn_angle(kEarthId, V);
  return true;
}

}  // namespace

void fill_random_catalogue(std::uint64_t seed) {
  using report::sample_catalogue::kRanges;
  Rng rng(seed * 0x9E3779B97F4A7C15ull + 0x636174616c6f67ull);
  t_eles_asteroids.assign(kAsteroidTableRows, AsteroidRow{});
  for (AsteroidRow& row : t_eles_asteroids) {
    for (std::size_t k = 0; k < row.size(); ++k) row[k] = rng.uniform(kRanges[k].lo, kRanges[k].hi);
  }
}

Sample make_minimal(std::uint64_t seed) {
  fill_random_catalogue(seed);
  Rng rng(seed ^ 0x6d696e696d616cull);
  Sample sample;
  ShipBuilder ship(1);
  const double t0 = 64400.0 + std::floor(rng.uniform(0.0, 400.0)) + 0.5;
  ship.launch(t0, launch_vinf(t0, rng.uniform(2.0, 5.0), rng.uniform(0.0, kTwoPi)), 2000.0);
  count_ship(ship, sample, t0, t0);
  finish(sample);
  return sample;
}

Sample make_mining(std::uint64_t seed) {
  fill_random_catalogue(seed);
  Rng rng(seed ^ 0x6d696e696e67ull);
  AsteroidPool pool(rng);
  const double P = earth_period_days();
  const ArcStyle style{0.8, 0.15, 0.35};

  // The unloading at Earth two years after the launch turns the ship to Venus:
  // choose the unloading date and the Venus transfer first, then launch with an
  // excess velocity of the same speed that keeps the Earth's period.
  std::vector<VenusLeg> legs;
  const double first_unloading = kFirstLaunch + 20.0 + 2.0 * P;
  for (double t2 = first_unloading; t2 < first_unloading + 600.0; t2 += 3.0) {
    for (double t3 = t2 + 80.0; t3 <= t2 + 250.0; t3 += 2.0) {
      VenusLeg leg;
      if (venus_leg_at(t2, t3, leg) && leg.ratio < 0.85) legs.push_back(leg);
    }
  }
  if (legs.empty()) throw GenerationError{"no Venus transfer fits the unloading"};
  const VenusLeg leg = legs[static_cast<std::size_t>(rng.below(static_cast<int>(legs.size())))];
  const double t2 = leg.t_dep;
  const double t0 = t2 - 2.0 * P;

  Sample sample;
  ShipBuilder ship(1);
  ship.launch(t0, leg.vinf_nominal, 2600.0);
  const StateStruct nominal = ship.now();

  // A miner on the first asteroid.
  const double t_deploy = t0 + rng.uniform(70.0, 90.0);
  FlownArc a = fly_free(ship.now(), t_deploy, style, rng);
  const int first = pool.take();
  place_asteroid(first, a.arrival, rng);
  ship.add_event(a.burns, first, a.arrival, with_mass(a.arrival, a.arrival.mass - kMinerMass));
  sample.stats.deployments += 1;
  sample.stats.integrations += a.integrations;

  // Its resources a little over a year later.
  const double t_collect = closest_epoch(first, nominal, t_deploy + kYear + 0.2, t_deploy + kYear + 12.0);
  RV target = body_state(first, t_collect);
  a = fly_targeted(ship.now(), t_collect, target, style, rng);
  const double collected = 9.5;
  ship.add_event(a.burns, first, a.arrival,
                 make_state(t_collect, target.r, target.v, a.arrival.mass + collected));
  sample.stats.collections += 1;
  sample.stats.integrations += a.integrations;

  // Unloading at Earth, turning there to Venus.
  const StateStruct home = departure(t2, leg.vinf_nominal, 0.0);
  a = fly_targeted(ship.now(), t2, rv_of(home), style, rng);
  ship.add_event(a.burns, kEarthId, a.arrival,
                 make_state(t2, rv_of(home).r, leg.v_dep, a.arrival.mass - collected));
  sample.stats.earth_events += 1;
  sample.stats.unloadings += 1;
  sample.stats.resources += collected;
  sample.stats.integrations += a.integrations;

  // The coast to Venus and the flyby, turning the excess velocity about Venus's
  // velocity (which keeps the heliocentric speed).
  const StateStruct at_venus = integrate_from(ship.now(), {}, leg.t_arr);
  sample.stats.integrations += 1;
  const RV venus = body_state(kVenusId, leg.t_arr);
  if (!(norm(rv_of(at_venus).r - venus.r) < 50.0)) throw GenerationError{"the Venus transfer misses Venus"};
  const Vec3 vinf_in = rv_of(at_venus).v - venus.v;
  const double max_turn = max_turn_angle(kVenusId, norm(vinf_in));
  Vec3 vinf_out{};
  bool turned = false;
  for (double psi : {0.6, -0.6, 0.4, -0.4, 0.25, -0.25}) {
    const Vec3 w = rotate(vinf_in, unit(venus.v), psi);
    if (angle_between(vinf_in, w) < 0.7 * max_turn && perihelion(RV{venus.r, venus.v + w}) > 0.45 * kAU) {
      vinf_out = w;
      turned = true;
      break;
    }
  }
  if (!turned) throw GenerationError{"no turn at Venus keeps the ship away from the Sun"};
  ship.add_event({}, kVenusId, at_venus, make_state(leg.t_arr, rv_of(at_venus).r, venus.v + vinf_out, at_venus.mass));
  sample.stats.flybys += 1;

  // A second miner, never collected.
  const double t_last = leg.t_arr + rng.uniform(40.0, 55.0);
  a = fly_free(ship.now(), t_last, style, rng);
  const int second = pool.take();
  place_asteroid(second, a.arrival, rng);
  ship.add_event(a.burns, second, a.arrival, with_mass(a.arrival, a.arrival.mass - kMinerMass));
  sample.stats.deployments += 1;
  sample.stats.integrations += a.integrations;
  if (!(ship.now().mass >= kMinFinalMass + 50.0)) throw GenerationError{"the ship ends too light"};

  count_ship(ship, sample, t0, t_last);
  finish(sample);
  return sample;
}

Sample make_large(std::uint64_t seed, const LargeOptions& opt) {
  fill_random_catalogue(seed);
  Rng rng(seed ^ 0x6c61726765ull);
  AsteroidPool pool(rng);
  const double P = earth_period_days();
  const int K = opt.years;
  const double window = (kMissionEnd - 1.0 - static_cast<double>(K) * P) - kFirstLaunch;
  if (K < 2 || !(window >= 0.0)) throw GenerationError{"the years must be between 2 and 14"};

  // Resources needed for the fleet rule 2 exp(0.004 M / ships) >= ships, with a margin.
  const double needed =
      opt.ships > 2 ? 1.05 * 250.0 * std::log(static_cast<double>(opt.ships) / 2.0) : 1.0;
  // Rendezvous slots per year and years of deployments: asteroids deployed in the
  // first D years are collected D years before the end, at the same point of the
  // ship's orbit; each collection yields about 10 kg per year of gap.
  int slots = 0;
  int deploy_years = 0;
  for (int n : {3, 4, 2, 5, 6, 1}) {
    for (int d = 1; 2 * d <= K && n * d <= 20; ++d) {
      const double estimate = n * d * kCollectionShare * kProductionRate * (K - d) * P / kYear - n * d;
      if (estimate >= needed) {
        slots = n;
        deploy_years = d;
        break;
      }
    }
    if (slots > 0) break;
  }
  if (slots == 0) throw GenerationError{"the fleet rule cannot hold for that many ships in that many years"};
  const int gap_years = K - deploy_years;
  const double first_slot = 50.0;
  const double last_slot = P - 75.0;
  const double spacing = slots > 1 ? (last_slot - first_slot) / (slots - 1) : 0.0;
  const double search = slots > 1 ? std::clamp((spacing - 50.0) / 2.0, 0.0, 8.0) : 8.0;

  const ArcStyle style{opt.thrust_share, 0.12, 0.35};
  Sample sample;
  for (int s = 0; s < opt.ships; ++s) {
    const double t0 = kFirstLaunch + window * (static_cast<double>(s) + rng.uniform(0.0, 0.8)) / opt.ships;
    const Vec3 vinf = launch_vinf(t0, rng.uniform(3.5, 5.5), rng.uniform(0.0, kTwoPi));
    ShipBuilder ship(s + 1);
    ship.launch(t0, vinf, rng.uniform(2900.0, 3000.0));

    struct Deployed {
      int id;
      double epoch;
    };
    std::vector<Deployed> deployed;
    double on_board = 0.0;
    for (int k = 0; k < K; ++k) {
      const double tk = t0 + static_cast<double>(k) * P;
      const StateStruct nominal = departure(tk, vinf, 0.0);
      if (k < deploy_years) {
        for (int j = 0; j < slots; ++j) {
          const double jitter = rng.uniform(-0.1, 0.1) * (slots > 1 ? spacing : 50.0);
          const double t = tk + (slots > 1 ? first_slot + j * spacing : 0.5 * P) + jitter;
          FlownArc a = fly_free(ship.now(), t, style, rng);
          const int id = pool.take();
          place_asteroid(id, a.arrival, rng);
          ship.add_event(a.burns, id, a.arrival, with_mass(a.arrival, a.arrival.mass - kMinerMass));
          deployed.push_back({id, t});
          sample.stats.deployments += 1;
          sample.stats.integrations += a.integrations;
        }
      } else if (k >= K - deploy_years) {
        for (int j = 0; j < slots; ++j) {
          const Deployed& d = deployed.at(static_cast<std::size_t>((k - gap_years) * slots + j));
          const double centre = d.epoch + gap_years * P;
          const double lo = std::max(centre - search, d.epoch + kYear + 0.2);
          const double t = closest_epoch(d.id, nominal, lo, std::max(lo, centre + search));
          const RV target = body_state(d.id, t);
          FlownArc a = fly_targeted(ship.now(), t, target, style, rng);
          const double mass = collection_mass(t - d.epoch);
          ship.add_event(a.burns, d.id, a.arrival, make_state(t, target.r, target.v, a.arrival.mass + mass));
          on_board += mass;
          sample.stats.collections += 1;
          sample.stats.integrations += a.integrations;
        }
      }
      // Back at Earth a year after the last departure, unloading what is on board.
      const double t_home = tk + P;
      const StateStruct home = departure(t_home, vinf, 0.0);
      FlownArc a = fly_targeted(ship.now(), t_home, rv_of(home), style, rng);
      ship.add_event(a.burns, kEarthId, a.arrival, with_mass(home, a.arrival.mass - on_board));
      sample.stats.earth_events += 1;
      if (on_board > 0.0) sample.stats.unloadings += 1;
      sample.stats.resources += on_board;
      sample.stats.integrations += a.integrations;
      on_board = 0.0;
    }
    if (!(ship.now().mass >= kMinFinalMass + 20.0)) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "ship %d ends with %.1f kg: lower the share of days under thrust", s + 1,
                    ship.now().mass);
      throw GenerationError{buf};
    }
    count_ship(ship, sample, t0, ship.now().epoch);
  }
  const double x = 2.0 * std::exp(0.004 * sample.stats.resources / opt.ships);
  if (!(std::min(static_cast<int>(x), 100) >= opt.ships)) {
    throw GenerationError{"the resources do not carry that many ships"};
  }
  finish(sample);
  return sample;
}

}  // namespace vestra::sample
