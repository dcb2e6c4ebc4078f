// The bodies' states and the problem's constants seen from Python.
//
// A state is what the launch, flyby and rendezvous checks compare a line with:
// checks::body_state on the catalogue table the checks are handed (an empty one
// for the planets). The constants are the code's own, by reference, never
// copies of their values.

#include "bodies.hpp"

#include <cstddef>
#include <vector>

#include "astro/constants.hpp"
#include "astro/ephemeris.hpp"
#include "checks/constants.hpp"
#include "checks/state_errors.hpp"
#include "input/input_constants.hpp"
#include "model/constants.hpp"
#include "trajectory/constants.hpp"

namespace py = pybind11;

namespace vestra::python {

// The result gains one axis of six after those of mjd: an array of shape (2, 3) gives (2, 3, 6),
// and an empty one gives no rows. The table is a view, so the caller keeps its rows alive and
// unchanged for the whole call, including the stretch that runs without the GIL.
py::array_t<double> body_states(std::span<const AsteroidRow> table, int id, const py::object& mjd) {
  using Epochs = py::array_t<double, py::array::c_style | py::array::forcecast>;
  // Lists, integers and strided arrays become contiguous doubles here, which is what lets the loop
  // below walk them through one flat pointer. A failed conversion leaves a null handle and no
  // Python error set, hence the explicit type_error.
  const Epochs epochs = Epochs::ensure(mjd);
  if (!epochs) throw py::type_error("the epochs must be a number or an array of numbers (MJD)");
  // A scalar has no dimensions, so the shape starts empty and ends as (6,), while its size is
  // still 1 and the loop runs once.
  std::vector<py::ssize_t> shape(epochs.shape(), epochs.shape() + epochs.ndim());
  shape.push_back(6);
  py::array_t<double> out(shape);
  // Both raw pointers are taken while the GIL is held; epochs and out own the buffers and outlive
  // the loop.
  const double* in = epochs.data();
  double* rv = out.mutable_data();
  const auto n = static_cast<std::size_t>(epochs.size());
  {
    // Other Python threads can run during the loop, so nothing inside it may touch a Python
    // object. The block ends before the return, which needs the GIL back.
    py::gil_scoped_release unlocked;
    // Row k starts 6 * k doubles in: for epochs of shape (2, 3), k = 4 writes doubles 24 to 29,
    // which is out[1, 1].
    for (std::size_t k = 0; k < n; ++k) checks::body_state(table, id, in[k], rv + 6 * k);
  }
  return out;
}

namespace {

py::tuple elements(const astro::PlanetElements& e) { return py::make_tuple(e[0], e[1], e[2], e[3], e[4], e[5]); }

}  // namespace

// Each call builds a new dict, so a caller that changes it alters neither the checks nor a later
// call's result.
py::dict problem_constants() {
  py::dict d;
  // The Sun, the units and the ephemeris.
  d["mu_sun"] = astro::kMuSun;
  d["au"] = astro::kAU;
  d["deg_to_rad"] = astro::kDeg2Rad;
  d["seconds_per_day"] = astro::kSecondsPerDay;
  d["element_epoch_mjd"] = astro::kElementEpochMjd;
  d["kepler_max_iterations"] = astro::kEphemerisMaxIter;
  d["kepler_tolerance"] = astro::kEphemerisTol;
  d["elements_mars"] = elements(astro::kMarsElements);
  d["elements_earth"] = elements(astro::kEarthElements);
  d["elements_venus"] = elements(astro::kVenusElements);
  // The planets at a flyby.
  d["mu_mars"] = checks::kMuMars;
  d["mu_earth"] = checks::kMuEarth;
  d["mu_venus"] = checks::kMuVenus;
  d["min_flyby_radius_mars"] = checks::kRminMars;
  d["min_flyby_radius_earth"] = checks::kRminEarth;
  d["min_flyby_radius_venus"] = checks::kRminVenus;
  // The mission.
  d["start_mjd"] = mission::kStartMjd;
  d["end_mjd"] = mission::kEndMjd;
  d["asteroids"] = mission::kNumAsteroids;
  d["max_vinf"] = mission::kMaxVinf;
  // The event checks.
  d["max_event_dt"] = checks::kMaxEventDt;
  d["max_event_dr"] = checks::kMaxEventDr;
  d["max_event_dm"] = checks::kMaxEventDm;
  d["max_event_dv"] = checks::kMaxEventDv;
  d["max_body_dr"] = checks::kMaxBodyDr;
  d["max_body_dv"] = checks::kMaxBodyDv;
  d["max_initial_mass"] = checks::kMaxInitialMass;
  d["max_vinf_mismatch"] = checks::kMaxVinfMismatch;
  d["min_turn_vinf"] = checks::kMinTurnVinf;
  d["turn_slack"] = checks::kTurnSlack;
  // The key differs from the constant's name here, so a search for one does not find the other.
  d["max_fast_earth_flyby_dm"] = input::kFlybyMassTolerance;
  d["min_thrust_lines"] = input::kMinThrustLines;
  // The ship and the mining.
  d["max_balance"] = checks::kMaxBalance;
  d["max_miners"] = checks::kMaxMiners;
  d["min_dry_mass"] = checks::kMinDryMass;
  d["miner_mass"] = checks::kMinerMass;
  d["miner_tolerance"] = checks::kMinerTolerance;
  d["min_rendezvous_gap"] = checks::kMinRendezvousGap;
  d["production_per_year"] = checks::kProductionPerYear;
  d["days_per_year"] = checks::kDaysPerYear;
  d["fleet_factor"] = checks::kFleetFactor;
  d["fleet_exponent"] = checks::kFleetExponent;
  d["fleet_cap_from"] = checks::kFleetCapFrom;
  d["fleet_cap"] = checks::kFleetCap;
  // The re-integration.
  d["time_unit"] = trajectory::kTU;
  d["velocity_unit"] = trajectory::kVU;
  d["acceleration_unit"] = trajectory::kAccelUnit;
  d["max_thrust"] = trajectory::kMaxThrust;
  d["isp"] = trajectory::kIsp;
  d["g0"] = trajectory::kG0;
  d["newton_to_kilonewton"] = trajectory::kNewtonToKilonewton;
  d["thrust_order"] = trajectory::kThrustOrder;
  d["min_sun_distance"] = trajectory::kMinSunDistance;
  d["rel_err"] = trajectory::kRelErr;
  // The tuple starts with empty slots, and Python lets them be set only while nothing else refers
  // to it: fill them all before it goes into the dict.
  py::tuple abs_err(trajectory::kDimension);
  for (int k = 0; k < trajectory::kDimension; ++k) abs_err[static_cast<std::size_t>(k)] = trajectory::kAbsErr[k];
  d["abs_err"] = abs_err;
  d["max_evaluations"] = trajectory::kMaxEvaluations;
  d["coast_threshold"] = trajectory::kCoastThreshold;
  d["epoch_tolerance"] = trajectory::kEpochTolerance;
  return d;
}

}  // namespace vestra::python
