#include "core/verify.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "checks/constants.hpp"
#include "checks/events.hpp"
#include "checks/fleet.hpp"
#include "checks/mining.hpp"
#include "core/file_lines.hpp"
#include "model/constants.hpp"
#include "trajectory/reintegration.hpp"

namespace vestra {

namespace {

// The ship a 0-based line belongs to.
int ship_of_line(const input::SolutionFile& file, int line) {
  const auto& starts = file.ship_starts;
  const auto it = std::upper_bound(starts.begin(), starts.end(), line);
  return static_cast<int>(it - starts.begin());
}

// Per asteroid met, in asteroid-ID order.
void gather_mining(const input::SolutionFile& file, const checks::VisitedAsteroids& visited,
                   const std::vector<StoreDmStruct>& store, std::vector<AsteroidMining>& out) {
  std::vector<char> counted(visited.ids.size(), 0);
  for (const StoreDmStruct& entry : store) {
    const auto it = std::lower_bound(visited.ids.begin(), visited.ids.end(), entry.asteroid_id);
    counted[static_cast<std::size_t>(it - visited.ids.begin())] = 1;
  }
  out.reserve(out.size() + visited.ids.size());
  for (std::size_t k = 0; k < visited.ids.size(); ++k) {
    const DmStructAsteroid& rec = visited.records[k];
    if (rec.num_rendezvous == 0) continue;
    AsteroidMining m;
    m.asteroid = visited.ids[k];
    m.rendezvous = rec.num_rendezvous;
    m.deploy_ship = ship_of_line(file, rec.line_1);
    m.deploy_line = rec.line_1 + 1;
    m.deploy_epoch = rec.epoch_1;
    m.deploy_dm = rec.dm_1;
    if (rec.num_rendezvous >= 2) {
      m.collect_ship = ship_of_line(file, rec.line_2);
      m.collect_line = rec.line_2 + 1;
      m.collect_epoch = rec.epoch_2;
      m.collected_kg = rec.dm_2;
      m.mining_days = rec.epoch_2 - rec.epoch_1;
      m.produced_kg = (m.mining_days * checks::kProductionPerYear) / checks::kDaysPerYear;
      m.unloaded_after = rec.epoch_2 <= rec.time_of_LRE_2;
      m.counted = counted[k] != 0;
    }
    out.push_back(m);
  }
}

// Whether the ship's Earth event whose first line is printed_line takes mass off.
bool drops_mass_at(const ShipClass& ship, long long printed_line) {
  for (const FlybyClass& flyby : ship.flybys) {
    if (flyby.body_id == mission::kEarth && static_cast<long long>(flyby.state_1.line) + 1 == printed_line) {
      return flyby.state_2.mass < flyby.state_1.mass;
    }
  }
  return false;
}

// Where the checks after reading begin: what they recorded indexes the lines
// as if the blank lines were not there.
struct AfterReading {
  const input::SolutionFile& file;
  std::size_t findings = 0;
  std::size_t checks = 0;
};

// Every violation: an arc with too few thrust lines (ErrorA03) is left out of
// its ship, so it is never integrated nor compared with the following event.
void skip_arcs_not_built(Recorder& recorder, std::size_t kept_before) {
  if (!recorder.every_violation()) return;
  const std::vector<Finding>& found = recorder.findings();
  for (std::size_t k = kept_before; k < found.size(); ++k) {
    const Finding& f = found[k];
    if (f.id != msg::Id::ErrorA03_count) continue;
    // Its number is the 0-based index of the preceding event's second line,
    // its value the number of thrust lines after it.
    const long long from = f.line + 1;
    const long long to = from + static_cast<long long>(f.measured) + 1;
    recorder.skip(f.ship, {from, to},
                  "ship " + skipped_ship() + ", arc from line " + skipped_line(0) + " to line " + skipped_line(1) +
                      ": its re-integration and its comparison with line " + skipped_line(1) +
                      " (Error101, Error003, Error004, Error204, Error201 to Error203)",
                  "it has too few thrust lines (ErrorA03)");
  }
}

void finish(Recorder& recorder, Report& report, const AfterReading& after) {
  report.valid = recorder.failures() == 0 && recorder.skipped().empty();
  report.findings_left_out = recorder.findings_left_out();
  report.checks_left_out = recorder.checks_left_out();
  report.findings = recorder.take_findings();
  report.checks = recorder.take_checks();
  report.skipped = recorder.take_skipped();
  const auto later = [](std::vector<Finding>& all, std::size_t from) {
    return std::span<Finding>(all).subspan(std::min(from, all.size()));
  };
  to_file_lines(after.file, later(report.findings, after.findings));
  to_file_lines(after.file, later(report.checks, after.checks));
  to_file_lines(after.file, report.ships);
  to_file_lines(after.file, report.mining);
  to_file_lines(after.file, std::span<Skipped>(report.skipped));
}

Report run(const Catalogue& catalogue, const Solution& solution, const VerifyOptions& options,
           const detail::VerifyInternals& internals) {
  Report report;
  report.mode = options.mode;
  Recorder recorder(options.mode, options.keep_passing);

  // The solution file: its lines, its structure, its ships.
  for (const Finding& f : solution.reading()) {
    if (!recorder.record(f)) break;
  }
  if (!recorder.stopped()) recorder.add_left_out(solution.reading_left_out());
  const input::SolutionFile& file = file_of(solution);
  const AfterReading after{file, recorder.findings().size(), recorder.checks().size()};
  if (recorder.stopped()) {
    finish(recorder, report, after);
    return report;
  }
  // Every violation: blank lines (a final line break, most often) hold
  // nothing, so the checks after reading go on as if they were not there and
  // their findings are given the file's lines at the end; any other line that
  // failed, or a reading that stopped early, leaves the file's structure
  // unknown.
  const bool only_blank_lines =
      solution.opened() && solution.reading_left_out() == 0 &&
      std::all_of(solution.reading().begin(), solution.reading().end(),
                  [&file](const Finding& f) {
                    // A line too long ends the reading (it is the one past the lines read).
                    return f.id == msg::Id::ErrorA09_empty && f.line <= file.lines_read;
                  });
  if (!solution.opened() || (!file.complete && !only_blank_lines)) {
    recorder.skip("every check after reading", "the solution file has lines that failed their checks");
    finish(recorder, report, after);
    return report;
  }
  if (!input::check_structure(file, recorder)) {
    if (!recorder.stopped()) recorder.skip("every check after the structure", "the file's structure is broken");
    finish(recorder, report, after);
    return report;
  }
  std::vector<ShipClass>& ships = report.ships;
  const std::size_t kept_before_ships = recorder.findings().size();
  input::build_ships(file, ships, recorder);
  if (recorder.stopped()) {
    finish(recorder, report, after);
    return report;
  }
  skip_arcs_not_built(recorder, kept_before_ships);

  // Every ship's events and ship-level rules, ship by ship. Every violation:
  // each ship's first Earth event too fast to unload that drops mass, which the
  // unloading balance and the dry mass after it follow from.
  std::vector<long long> too_fast;
  if (recorder.every_violation()) {
    const std::vector<Finding>& found = recorder.findings();
    for (std::size_t k = 0; k < found.size(); ++k) {
      const Finding& f = found[k];
      if (f.id != msg::Id::Error806 || f.ship < 1 || static_cast<std::size_t>(f.ship) > ships.size()) continue;
      const std::size_t s = static_cast<std::size_t>(f.ship - 1);
      if (!drops_mass_at(ships[s], f.line)) continue;
      if (too_fast.empty()) too_fast.assign(ships.size(), kNoCause);
      if (too_fast[s] == kNoCause) too_fast[s] = static_cast<long long>(k);
    }
  }
  const checks::Context context{catalogue.rows(), recorder, too_fast};
  for (ShipClass& ship : ships) {
    recorder.set_ship(ship.id);
    if (!checks::ship_checks(ship, context)) break;
  }
  recorder.set_ship(0);
  if (recorder.stopped()) {
    finish(recorder, report, after);
    return report;
  }

  // The mining rules across ships.
  checks::VisitedAsteroids visited;
  Score& score = report.score;
  const bool mined = checks::mining_bookkeeping(ships, visited, score.collections, recorder);
  gather_mining(file, visited, score.collections, report.mining);
  if (!mined) {
    finish(recorder, report, after);
    return report;
  }

  // Every stretch of flight.
  trajectory::ReintegrationOptions arcs;
  arcs.dynamics = internals.dynamics;
  arcs.side_by_side = internals.side_by_side;
  arcs.pool = options.pool != nullptr ? options.pool->workers() : internals.pool;
  arcs.threads = arcs.pool == nullptr ? 1 : internals.threads;
  if (!trajectory::reintegrate(ships, arcs, recorder)) {
    finish(recorder, report, after);
    return report;
  }

  // The fleet-size rule on what was delivered.
  score.ships = file.num_ships();
  score.asteroids = static_cast<int>(score.collections.size());
  score.mass_kg = checks::total_resource_mass(score.collections);
  score.max_ships = checks::max_mining_ships(score.mass_kg, score.ships);
  report.scored = true;
  // Every violation: a failure after a finding that left a collection out of
  // the count follows from that finding.
  const std::vector<Finding>& found = recorder.findings();
  const auto lowering = std::find_if(found.begin(), found.end(),
                                     [](const Finding& f) { return checks::lowers_counted_mass(f.id); });
  const long long cause = lowering == found.end() ? kNoCause : static_cast<long long>(lowering - found.begin());
  checks::fleet_rule(score.ships, score.mass_kg, recorder, cause);
  finish(recorder, report, after);
  return report;
}

}  // namespace

Report verify(const Catalogue& catalogue, const Solution& solution, const VerifyOptions& options) {
  return run(catalogue, solution, options, detail::VerifyInternals{});
}

Report verify_with(const Catalogue& catalogue, const Solution& solution, const VerifyOptions& options,
                   const detail::VerifyInternals& internals) {
  return run(catalogue, solution, options, internals);
}

}  // namespace vestra
