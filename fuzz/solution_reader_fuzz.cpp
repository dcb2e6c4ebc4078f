// Any bytes as a solution file, through the reader and, when it reads, through
// every later phase of a run: the event checks of each ship, the mining
// bookkeeping, the thrust-line checks and re-integration of every arc and the
// fleet rule (the score file is not written). Nothing may crash, hang or read
// out of bounds, and:
// - the reader gives the same verdict, messages and records whatever the size
//   of its read blocks, and with lowered line limits when no line reaches them;
// - a text in memory read in pieces at the same time gives the same findings
//   and the same values, lines and ships as read line by line;
// - a run prints exactly one message when it fails and none when it passes,
//   and the verifier's fast paths make the same run as its literal ones;
// - records the reader hands on are well formed: finite values, epochs inside
//   the mission, events in time order, arcs of no or at least four thrust lines.
//
// The catalogue is the one the end-to-end tests write (deterministic from seed
// 1) with asteroids 12 to 15 on the Earth's orbit, so that the seed files taken
// from those tests pass their event checks and reach the later phases.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "astro/asteroid_table.hpp"
#include "checks/fleet.hpp"
#include "checks/mining.hpp"
#include "core/verify.hpp"
#include "fuzz_support.hpp"
#include "input/solution_file.hpp"
#include "legacy/asteroid_table.hpp"
#include "legacy/check_entry_points.hpp"
#include "legacy/input_entry_points.hpp"
#include "legacy/trajectory_entry_points.hpp"
#include "report/message_text.hpp"
#include "trajectory/reintegration.hpp"

namespace {

using vestra::fuzz::append_bytes;
using vestra::fuzz::require;

void load_catalogue() {
  std::mt19937_64 rng(1);
  auto uniform = [&rng](double lo, double hi) {
    const double u = static_cast<double>(rng() >> 11) * 0x1.0p-53;
    return lo + (hi - lo) * u;
  };
  t_eles_asteroids.assign(kAsteroidTableRows, AsteroidRow{});
  for (AsteroidRow& row : t_eles_asteroids) {
    row = {uniform(10.0, 20.0), uniform(0.9, 3.5),   uniform(0.0, 0.3),  uniform(0.0, 25.0),
           uniform(0.0, 360.0), uniform(0.0, 360.0), uniform(0.0, 360.0)};
  }
  for (int id : {12, 13, 14, 15}) {
    t_eles_asteroids[static_cast<std::size_t>(id - 1)] = {
        15.0, 149579151.285 / 149597870.691, 0.0165519129162, 0.004643891555, 198.956406477, 262.9603647,
        358.03989947};
  }
}

void append_state(std::string& out, const StateStruct& s) {
  append_bytes(out, s.line);
  append_bytes(out, s.epoch);
  for (double x : s.r) append_bytes(out, x);
  for (double x : s.v) append_bytes(out, x);
  append_bytes(out, s.mass);
}

// Every field the reader fills, as bytes.
std::string serialise(const std::vector<ShipClass>& ships) {
  std::string out;
  for (const ShipClass& ship : ships) {
    append_bytes(out, ship.id);
    append_bytes(out, ship.launch.body_id);
    append_state(out, ship.launch.state_1);
    append_state(out, ship.launch.state_2);
    append_bytes(out, ship.final_mass);
    append_bytes(out, ship.flybys.size());
    for (const FlybyClass& f : ship.flybys) {
      append_bytes(out, f.body_id);
      append_state(out, f.state_1);
      append_state(out, f.state_2);
    }
    append_bytes(out, ship.visits.size());
    for (const VisitClass& v : ship.visits) {
      append_bytes(out, v.body_id);
      append_state(out, v.state_1);
      append_state(out, v.state_2);
      append_bytes(out, v.dm);
    }
    append_bytes(out, ship.dm_groups.size());
    for (const auto& group : ship.dm_groups) {
      append_bytes(out, group.size());
      for (const DmStructShip& e : group) {
        append_bytes(out, e.line);
        append_bytes(out, e.dm);
        append_bytes(out, e.epoch);
      }
    }
    append_bytes(out, ship.arcs.size());
    for (const BurningArc& a : ship.arcs) {
      append_state(out, a.state_start);
      append_state(out, a.state_end);
      append_bytes(out, a.first_thrust_line);
      append_bytes(out, a.last_thrust_line);
      append_bytes(out, a.thrust_lines.size());
      for (std::size_t i = 0; i < a.thrust_lines.size(); ++i) {
        append_bytes(out, a.thrust_lines.epoch(i));
        for (double t : a.thrust_lines.thrust(i)) append_bytes(out, t);
      }
    }
  }
  return out;
}

struct Reading {
  bool ok = false;
  int num_ships = -1;
  std::vector<ShipClass> ships;
  std::vector<std::string> messages;
  bool ended = false;
};

Reading read(const std::string& path, const vestra::input::ReaderLimits& limits) {
  Reading r;
  vestra::fuzz::messages().clear();
  try {
    r.ok = vestra::legacy::read_solution_file(r.ships, r.num_ships, path.c_str(), limits);
  } catch (const vestra::fuzz::Ended&) {
    r.ended = true;
  }
  r.messages = vestra::fuzz::messages();
  return r;
}

bool same(const Reading& a, const Reading& b) {
  return a.ok == b.ok && a.ended == b.ended && a.messages == b.messages &&
         (!a.ok || (a.num_ships == b.num_ships && serialise(a.ships) == serialise(b.ships)));
}

bool finite_state(const StateStruct& s) {
  bool ok = std::isfinite(s.epoch) && std::isfinite(s.mass) && s.epoch >= 64328.0 && s.epoch <= 69807.0;
  for (int k = 0; k < 3; ++k) ok = ok && std::isfinite(s.r[k]) && std::isfinite(s.v[k]);
  return ok;
}

// What every record of a file that was read must satisfy.
void check_records(const Reading& r) {
  require(r.messages.empty(), "a file that reads prints nothing");
  require(r.num_ships >= 1 && static_cast<std::size_t>(r.num_ships) == r.ships.size(), "one record per ship");
  for (std::size_t k = 0; k < r.ships.size(); ++k) {
    const ShipClass& ship = r.ships[k];
    require(ship.id == static_cast<int>(k) + 1, "ships are numbered 1, 2, 3, ...");
    require(ship.launch.body_id == 0, "a ship begins with its launch");
    require(finite_state(ship.launch.state_1) && finite_state(ship.launch.state_2), "launch states are finite");
    require(std::isfinite(ship.final_mass), "the final mass is finite");
    for (const FlybyClass& f : ship.flybys) {
      require(f.body_id == -2 || f.body_id == -3 || f.body_id == -4, "flybys are at a planet");
      require(finite_state(f.state_1) && finite_state(f.state_2), "flyby states are finite");
    }
    for (const VisitClass& v : ship.visits) {
      require(v.body_id >= 1 && v.body_id <= 60000, "rendezvous are with an asteroid");
      require(finite_state(v.state_1) && finite_state(v.state_2), "rendezvous states are finite");
    }
    for (const auto& group : ship.dm_groups) require(!group.empty(), "mining groups are not empty");
    require(ship.arcs.size() == ship.flybys.size() + ship.visits.size(), "one arc before every event");
    for (const BurningArc& a : ship.arcs) {
      require(a.state_start.epoch < a.state_end.epoch, "events are in time order");
      require(a.state_end.line > a.state_start.line, "arcs run forward in the file");
      const std::size_t n = a.thrust_lines.size();
      if (n == 0) {
        require(a.first_thrust_line == -1 && a.last_thrust_line == -1, "a coast has no thrust lines");
        require(a.state_end.line == a.state_start.line + 1, "a coast joins adjacent lines");
      } else {
        require(n >= 4, "an arc holds no or at least four thrust lines");
        require(a.first_thrust_line == a.state_start.line + 1 && a.last_thrust_line == a.state_end.line - 1 &&
                    static_cast<std::size_t>(a.last_thrust_line - a.first_thrust_line + 1) == n,
                "the thrust lines fill the gap between the events");
      }
      for (std::size_t i = 0; i < n; ++i) {
        bool finite = std::isfinite(a.thrust_lines.epoch(i));
        for (double c : a.thrust_lines.thrust(i)) finite = finite && std::isfinite(c);
        require(finite, "thrust lines are finite");
      }
    }
  }
}

// The phases after the reader, as the run driver makes them, on copies of the
// ships and on a table that is reset after each run.
void run_phases(std::vector<ShipClass> ships, int num_ships) {
  for (ShipClass& ship : ships) {
    if (!check_all(ship)) return;
  }
  static std::vector<DmStructAsteroid> table(kAsteroidTableRows);
  struct Reset {
    const std::vector<ShipClass>& ships;
    ~Reset() {
      for (const ShipClass& ship : ships)
        for (const VisitClass& v : ship.visits) table[static_cast<std::size_t>(v.body_id - 1)] = DmStructAsteroid{};
    }
  } reset{ships};
  std::vector<StoreDmStruct> store;
  if (!CheckVisitDm(ships, num_ships, table, store)) return;
  CheckBuringArc(ships);
  double total_mass = 0.0;
  Test_MotherShipNum(num_ships, store, total_mass);
}

struct Run {
  std::vector<std::string> messages;
  int status = -1;  // -1: the phases returned
};

Run run(const std::vector<ShipClass>& ships, int num_ships) {
  Run r;
  vestra::fuzz::messages().clear();
  try {
    run_phases(ships, num_ships);
  } catch (const vestra::fuzz::Ended& e) {
    r.status = e.status;
  }
  r.messages = vestra::fuzz::messages();
  return r;
}

bool same_finding(const vestra::Finding& a, const vestra::Finding& b) {
  return a.id == b.id && a.line == b.line && a.line2 == b.line2 && std::bit_cast<std::uint64_t>(a.measured) ==
                                                                       std::bit_cast<std::uint64_t>(b.measured);
}

// The text read in pieces (cut wherever the number of threads puts the cuts)
// and line by line.
void check_pieces(std::string_view text) {
  using vestra::input::SolutionFile;
  vestra::input::ReaderLimits pieces;
  pieces.threads = 2 + static_cast<int>(text.size() % 7);
  pieces.pool = vestra::parallel::process_pool();
  pieces.min_piece_bytes = 1;
  SolutionFile a;
  SolutionFile b;
  vestra::Recorder ra(vestra::Mode::kAll);
  vestra::Recorder rb(vestra::Mode::kAll);
  const bool line_by_line = vestra::input::read_lines(vestra::input::ByteSource(text), {}, a, ra);
  const bool in_pieces = vestra::input::read_lines(vestra::input::ByteSource(text), pieces, b, rb);
  require(line_by_line == in_pieces, "read in pieces, a text passes exactly when it passes line by line");
  require(ra.findings().size() == rb.findings().size() && ra.findings_left_out() == rb.findings_left_out(),
          "the same findings in pieces");
  for (std::size_t k = 0; k < ra.findings().size(); ++k) {
    require(same_finding(ra.findings()[k], rb.findings()[k]), "the same findings in pieces");
  }
  require(a.values->size() == b.values->size() &&
              std::equal(a.values->begin(), a.values->end(), b.values->begin(),
                         [](double x, double y) {
                           return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
                         }),
          "the same values in pieces");
  require(a.events.size() == b.events.size(), "the same event lines in pieces");
  for (std::size_t k = 0; k < a.events.size(); ++k) {
    require(a.events[k].line == b.events[k].line && a.events[k].id == b.events[k].id &&
                a.events[k].values == b.events[k].values,
            "the same event lines in pieces");
  }
  require(a.launch == b.launch && a.venus == b.venus && a.earth == b.earth && a.mars == b.mars &&
              a.rendezvous == b.rendezvous && a.ship_starts == b.ship_starts && a.blank_runs == b.blank_runs &&
              a.lines_read == b.lines_read && a.complete == b.complete,
          "the same lists of events and ships in pieces");
}

// True when no line of the input is longer than max_bytes and it has at most
// max_lines lines (a final line feed starts one more).
bool within(const std::uint8_t* data, std::size_t size, std::size_t max_bytes, std::size_t max_lines) {
  std::size_t lines = 1;
  std::size_t length = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      ++lines;
      length = 0;
    } else if (++length > max_bytes) {
      return false;
    }
  }
  return lines <= max_lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    vestra::fuzz::install();
    load_catalogue();
    return true;
  }();
  (void)ready;
  const std::string& path = vestra::fuzz::write_input(data, size);

  // The verifier reads a file of less than a block (1 MiB) with one fread and
  // never reaches its line limit (1 MiB) on a shorter file: a block and a line
  // limit just above the input's size make the same reading, with a buffer
  // that fits the input tightly.
  vestra::input::ReaderLimits verifier;
  if (size < vestra::input::kReadBlockBytes && size < vestra::input::kMaxLineBytes) {
    verifier.block_bytes = size + 1;
    verifier.max_line_bytes = size + 1;
  }
  Reading r = read(path, verifier);
  require(!r.ended, "an existing file never ends the run in the reader");
  require(r.messages.size() == (r.ok ? 0u : 1u), "the reader prints one message exactly when it fails");

  vestra::input::ReaderLimits odd_blocks = verifier;
  odd_blocks.block_bytes = 7;
  require(same(r, read(path, odd_blocks)), "seven-byte blocks read as one block does");

  vestra::input::ReaderLimits lowered_limits;
  lowered_limits.block_bytes = 1;
  lowered_limits.max_line_bytes = 100;
  lowered_limits.max_lines = 40;
  const Reading lowered = read(path, lowered_limits);
  require(lowered.messages.size() == (lowered.ok ? 0u : 1u), "one message with lowered limits too");
  if (within(data, size, lowered_limits.max_line_bytes, static_cast<std::size_t>(lowered_limits.max_lines))) {
    require(same(r, lowered), "lowered limits that no line reaches change nothing");
  }
  check_pieces(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!r.ok) return 0;
  check_records(r);

  // The phases as the entry points that print run them (fast paths), and the
  // verification core with its literal paths, make the same run.
  const Run fast = run(r.ships, r.num_ships);
  if (fast.status != -1) {
    require(fast.status == 0 || fast.status == 1 || fast.status == 3, "a run ends with status 0, 1 or 3");
    require(fast.messages.size() == 1, "a run that ends prints its one message");
  } else {
    require(fast.messages.size() <= 1, "a run prints at most one message");
  }
  static const vestra::Catalogue catalogue = vestra::Catalogue::from_rows(t_eles_asteroids);
  const vestra::Solution solution = vestra::solution_from_text(
      std::string_view(reinterpret_cast<const char*>(data), size), verifier);
  vestra::detail::VerifyInternals literal;
  literal.dynamics = &vestra::trajectory::kLiteralDynamics;
  literal.side_by_side = false;
  const vestra::Report core = vestra::verify_with(catalogue, solution, vestra::VerifyOptions{}, literal);
  const vestra::Finding* first = core.first();
  require(fast.messages.empty() == (first == nullptr), "the core finds a failure exactly when the run prints one");
  if (first != nullptr) {
    require(fast.messages[0] == vestra::report::message_text(*first), "the core's first finding is the run's message");
    require(fast.status == -1 || fast.status == first->status(), "the core's status is the run's");
  }
  return 0;
}
