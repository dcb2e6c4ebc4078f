#include "core/verify.hpp"

#include "checks/events.hpp"
#include "checks/fleet.hpp"
#include "checks/mining.hpp"
#include "model/constants.hpp"
#include "trajectory/reintegration.hpp"

namespace vestra {

namespace {

void finish(Recorder& recorder, Report& report) {
  report.findings = recorder.take_findings();
  report.checks = recorder.take_checks();
  report.skipped = recorder.take_skipped();
  report.valid = report.findings.empty() && report.skipped.empty();
}

}  // namespace

Report verify(const Catalogue& catalogue, const Solution& solution, const VerifyOptions& options) {
  Report report;
  report.mode = options.mode;
  Recorder recorder(options.mode, options.keep_passing);

  // The solution file: its lines, its structure, its ships.
  for (const Finding& f : solution.reading()) {
    if (!recorder.record(f)) break;
  }
  const input::SolutionFile& file = solution.file();
  if (recorder.stopped()) {
    finish(recorder, report);
    return report;
  }
  if (!solution.opened() || !file.complete) {
    recorder.skip("every check after reading", "the solution file has lines that failed their checks");
    finish(recorder, report);
    return report;
  }
  if (!input::check_structure(file, recorder)) {
    if (!recorder.stopped()) recorder.skip("every check after the structure", "the file's structure is broken");
    finish(recorder, report);
    return report;
  }
  std::vector<ShipClass>& ships = report.ships;
  input::build_ships(file, ships, recorder);
  if (recorder.stopped()) {
    finish(recorder, report);
    return report;
  }

  // Every ship's events and ship-level rules, ship by ship.
  const checks::Context context{catalogue.rows(), recorder};
  for (ShipClass& ship : ships) {
    recorder.set_ship(ship.id);
    if (!checks::ship_checks(ship, context)) break;
  }
  recorder.set_ship(0);
  if (recorder.stopped()) {
    finish(recorder, report);
    return report;
  }

  // The mining rules across ships.
  std::vector<DmStructAsteroid> table(mission::kNumAsteroids);
  Score& score = report.score;
  if (!checks::mining_bookkeeping(ships, table, score.collections, recorder)) {
    finish(recorder, report);
    return report;
  }

  // Every stretch of flight.
  ReintegrationOptions arcs;
  arcs.dynamics = options.dynamics;
  arcs.side_by_side = options.side_by_side;
  if (!reintegrate(ships, arcs, recorder)) {
    finish(recorder, report);
    return report;
  }

  // The fleet-size rule on what was delivered.
  score.ships = file.num_ships();
  score.asteroids = static_cast<int>(score.collections.size());
  score.mass_kg = total_resource_mass(score.collections);
  score.max_ships = max_mining_ships(score.mass_kg, score.ships);
  report.scored = true;
  fleet_rule(score.ships, score.mass_kg, recorder);
  finish(recorder, report);
  return report;
}

}  // namespace vestra
