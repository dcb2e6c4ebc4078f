/*
 * Walks a report from top to bottom and issues the writer's begin, key, value and end calls in a
 * fixed order, so the order of the statements is the order of the output. write_json_document
 * builds one Locator and passes it to check_json, which asks it for the event and lines of a
 * finding, while the small helpers decide when a value becomes null or a string. The writer holds
 * the position in the document: inside an object a key must be followed by exactly one value, so a
 * branch taken after key() has to write something on both sides, null included.
 */
#pragma once
// The members of the JSON document of a Document (docs/report.schema.json), in
// order, for any writer with JsonWriter's calls: JsonWriter writes them as
// text; the Python module makes the objects json.loads would make of that
// text. One order of members and one choice of each value's type for both.

#include <cmath>
#include <optional>

#include "report/condense.hpp"
#include "report/document.hpp"
#include "report/json_report.hpp"
#include "report/locate.hpp"
#include "report/margins.hpp"
#include "report/message_text.hpp"
#include "report/provenance.hpp"
#include "vestra/version.hpp"

namespace vestra::report {

namespace json_members {


// A number, or the string that names a value JSON has no number for.
template <typename W>
void real(W& w, double x) {
  // Both tests must come before value(double): JsonWriter writes a double that is not finite as
  // null, which here would read as a quantity that does not exist.
  if (std::isnan(x)) return w.value("nan");
  if (std::isinf(x)) return w.value(x > 0 ? "inf" : "-inf");
  w.value(x);
}

// An empty optional becomes null, while an optional that holds a NaN still becomes the string
// "nan" through real().
template <typename W>
void real_or_null(W& w, const std::optional<double>& x) {
  if (x) return real(w, *x);
  w.null();
}

// Zero stands for "none" in ship numbers and 1-based lines, so 0 becomes null and 17 stays 17. Do
// not use it for a value where zero has a meaning, such as a body.
template <typename W>
void int_or_null(W& w, long long x) {
  if (x != 0) return w.value(x);
  w.null();
}

// The bound is tested first because a finding without one has its measured value and limit written
// as null too, and a unit beside them would mean nothing. A count is named here; other units take
// their symbol, and an empty symbol becomes null.
template <typename W>
void unit_name(W& w, Unit unit, Bound bound) {
  if (bound == Bound::kNone) return w.null();
  if (unit == Unit::kCount) return w.value("count");
  const std::string_view s = unit_symbol(unit);
  if (s.empty()) return w.null();
  w.value(s);
}

template <typename W>
void bound_name(W& w, Bound bound) {
  switch (bound) {
    case Bound::kAtMost: return w.value("at_most");
    case Bound::kAtLeast: return w.value("at_least");
    case Bound::kNone: break;
  }
  w.null();
}

template <typename W>
void event_json(W& w, const EventRef& e) {
  w.begin_object();
  w.member("kind", kind_name(e.kind));
  w.key("ship");
  int_or_null(w, e.ship);
  w.key("body");
  // Bodies are written for events that happen at one, with value() and not int_or_null(): a launch
  // from the Locator has body 0, which must come out as 0 and not as null.
  if (e.kind == EventKind::kLaunch || e.kind == EventKind::kFlyby || e.kind == EventKind::kUnloading ||
      e.kind == EventKind::kRendezvous) {
    w.value(e.body);
  } else {
    w.null();
  }
  w.key("first_line");
  int_or_null(w, e.first_line);
  w.key("last_line");
  int_or_null(w, e.last_line);
  w.end_object();
}

template <typename W>
void found_name(W& w, Found found) {
  switch (found) {
    case Found::kFields: return w.value("fields");
    case Found::kBytes: return w.value("bytes");
    case Found::kShipId: return w.value("ship_id");
    case Found::kNone: break;
  }
  w.null();
}

// Reads x[0] to x[n - 1] without a check of its own, so the caller must keep n within the array;
// add_details caps it at three. Each element goes through real(), so a NaN component becomes "nan"
// in its place.
template <typename W>
void reals(W& w, const double* x, int n) {
  w.begin_array();
  for (int k = 0; k < n; ++k) real(w, x[k]);
  w.end_array();
}

// The values beside the measurement: each part null where the finding holds none.
template <typename W>
void add_details(W& w, const Finding& f) {
  w.key("found");
  if (f.found_of != Found::kNone) {
    w.begin_object();
    w.key("of");
    found_name(w, f.found_of);
    w.member("value", f.found);
    w.key("expected");
    w.begin_array();
    // At most two entries are written whatever expected_count says: a count of 1 gives one
    // element, a count of 5 still gives two.
    for (int k = 0; k < f.expected_count && k < 2; ++k) w.value(f.expected[k]);
    w.end_array();
    w.end_object();
  } else {
    w.null();
  }
  w.key("epochs");
  // NaN marks an absent epoch. One present epoch is enough for the object, and the other is then
  // written as "nan": epoch 64400 with no previous one gives 64400 and "nan". The days below
  // follow the same rule.
  if (!std::isnan(f.epoch) || !std::isnan(f.previous_epoch)) {
    w.begin_object();
    w.key("epoch_mjd");
    real(w, f.epoch);
    w.key("previous_epoch_mjd");
    real(w, f.previous_epoch);
    w.end_object();
  } else {
    w.null();
  }
  w.key("days");
  if (!std::isnan(f.measured_days) || !std::isnan(f.limit_days)) {
    w.begin_object();
    w.key("measured");
    real(w, f.measured_days);
    w.key("limit");
    real(w, f.limit_days);
    w.end_object();
  } else {
    w.null();
  }
  w.key("state");
  if (f.components > 0) {
    // The component count is capped at three before both arrays are written, so that "integrated"
    // and "written" have equal length and can be compared index by index.
    const int n = f.components < 3 ? f.components : 3;
    w.begin_object();
    w.key("integrated");
    reals(w, f.integrated, n);
    w.key("written");
    reals(w, f.written, n);
    w.end_object();
  } else {
    w.null();
  }
}

// Writes one finding, passed or failed, with the same keys in the same order, so that the entries
// of "findings" and "checks" have one shape. Values a finding lacks become null instead of being
// left out.
template <typename W>
void check_json(W& w, const Finding& f, const Locator& locator) {
  // Without a bound, "measured" and "limit" are null and the numbers in f are not read; unit_name
  // and bound_name test the same bound, so the four members agree.
  const bool measured = f.bound != Bound::kNone;
  w.begin_object();
  w.member("code", f.code());
  w.member("passed", f.passed);
  w.key("ship");
  int_or_null(w, f.ship);
  w.member("lines", locator.lines_of(f));
  w.key("event");
  event_json(w, locator.event_of(f));
  w.member("message", message_text(f));
  w.member("quantity", quantity(f.id));
  w.key("measured");
  measured ? real(w, f.measured) : w.null();
  w.key("limit");
  measured ? real(w, f.limit) : w.null();
  w.key("unit");
  unit_name(w, f.unit, f.bound);
  w.key("bound");
  bound_name(w, f.bound);
  w.key("margin");
  real_or_null(w, margin(f));
  w.key("ratio");
  real_or_null(w, ratio(f));
  w.key("caused_by");
  // The cause is written when follows() says the finding follows from another; otherwise caused_by
  // is not read.
  f.follows() ? w.value(f.caused_by) : w.null();
  add_details(w, f);
  w.end_object();
}

// A valid verdict has a null code, but its line, message and exit status are still written.
template <typename W>
void verdict_json(W& w, const Verdict& v) {
  w.begin_object();
  w.key("code");
  v.valid ? w.null() : w.value(v.code);
  w.member("line", v.line);
  w.member("message", v.message);
  w.member("exit_status", v.exit_status);
  w.end_object();
}

template <typename W>
void score_json(W& w, const Score& s) {
  w.begin_object();
  w.member("ships", s.ships);
  w.member("asteroids", s.asteroids);
  w.key("mass_kg");
  real(w, s.mass_kg);
  w.key("collections");
  w.begin_array();
  for (const StoreDmStruct& c : s.collections) {
    w.begin_object();
    w.member("asteroid", c.asteroid_id);
    w.key("mass_kg");
    real(w, c.mass);
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

template <typename W>
void ships_json(W& w, const Report& r) {
  w.begin_array();
  for (const ShipClass& ship : r.ships) {
    w.begin_object();
    w.member("id", ship.id);
    w.member("first_line", ship.launch.state_1.line + 1);
    w.key("launch_mass_kg");
    real(w, ship.launch.state_1.mass);
    w.member("miners", ship.num_miners);
    w.key("collected_kg");
    real(w, ship.mass_of_collected);
    w.member("unloadings", ship.dm_groups.size());
    w.key("unloaded_kg");
    real(w, ship.mass_of_resources);
    w.key("last_unloading_mjd");
    // With no unloading group there is no last unloading, so the time is not read and null is
    // written.
    ship.dm_groups.empty() ? w.null() : real(w, ship.time_of_LRE);
    w.key("final_mass_kg");
    real(w, ship.final_mass);
    w.key("dry_mass_kg");
    // What was collected but not unloaded is still aboard at the end, so it is taken off the final
    // mass. With a final mass of 1500, 800 collected and 600 unloaded, 200 remain aboard and the
    // result is 1300.
    real(w, ship.final_mass - (ship.mass_of_collected - ship.mass_of_resources));
    w.end_object();
  }
  w.end_array();
}

template <typename W>
void mining_json(W& w, const Report& r) {
  w.begin_array();
  for (const AsteroidMining& m : r.mining) {
    w.begin_object();
    w.member("asteroid", m.asteroid);
    w.member("rendezvous", m.rendezvous);
    w.key("deployment");
    w.begin_object();
    w.member("ship", m.deploy_ship);
    w.member("line", m.deploy_line);
    w.key("epoch_mjd");
    real(w, m.deploy_epoch);
    w.key("mass_change_kg");
    real(w, m.deploy_dm);
    w.end_object();
    w.key("collection");
    // The collection belongs to a second rendezvous. With fewer than two, the collect fields are
    // not read and the member is null, while the deployment above is written in either case.
    if (m.rendezvous >= 2) {
      w.begin_object();
      w.member("ship", m.collect_ship);
      w.member("line", m.collect_line);
      w.key("epoch_mjd");
      real(w, m.collect_epoch);
      w.key("mass_kg");
      real(w, m.collected_kg);
      w.key("mining_days");
      real(w, m.mining_days);
      w.key("produced_kg");
      real(w, m.produced_kg);
      w.member("unloaded_after", m.unloaded_after);
      w.end_object();
    } else {
      w.null();
    }
    w.member("counted", m.counted);
    w.end_object();
  }
  w.end_array();
}

template <typename W>
void digest_json(W& w, const FileDigest& f) {
  w.begin_object();
  w.member("name", f.name);
  w.member("bytes", f.bytes);
  w.key("sha256");
  // An empty hash means there is none to report, and null says so more clearly than an empty
  // string.
  f.sha256.empty() ? w.null() : w.value(f.sha256);
  w.end_object();
}

template <typename W>
void provenance_json(W& w, const Provenance& p) {
  w.begin_object();
  w.key("solution");
  digest_json(w, p.solution);
  w.key("catalogue");
  digest_json(w, p.catalogue);
  w.key("vestra");
  w.begin_object();
  w.member("version", p.version);
  w.member("revision", p.revision);
  w.member("compiler", p.compiler);
  w.member("build_type", p.build_type);
  w.end_object();
  w.key("kernel");
  w.begin_object();
  w.member("name", p.kernel);
  w.member("note", kKernelNote);
  w.end_object();
  w.member("started_at", p.started_at);
  w.key("elapsed_s");
  real(w, p.elapsed_s);
  w.end_object();
}

}  // namespace json_members

// The document's members, into w; with the "groups" and the "provenance"
// (vestra-report's run) unless provenance is null.
template <typename W>
void write_json_document(W& w, const Document& d, const Provenance* provenance) {
  using namespace json_members;
  const Report& r = d.report;
  // Built once for the whole document, since its constructor gathers and sorts the events and arcs
  // of the ships; the findings, the checks and the groups below share it.
  const Locator locator(r);
  w.begin_object();
  w.member("schema_version", kSchemaVersion);
  w.key("verifier");
  w.begin_object();
  w.member("name", "vestra-report");
  w.member("version", kVersion);
  w.end_object();
  w.member("solution", d.solution);
  w.member("catalogue", d.catalogue);
  w.member("mode", d.mode == Mode::kFirst ? "first" : "all");
  w.member("valid", d.verdict.valid);
  w.member("exit_status", d.status);
  w.key("verdict");
  verdict_json(w, d.verdict);
  w.key("findings");
  w.begin_array();
  // The order of r.findings must be kept: the "first" of a group further down is an index into
  // this array.
  for (const Finding& f : r.findings) check_json(w, f, locator);
  w.end_array();
  w.member("findings_left_out", r.findings_left_out);
  w.key("checks");
  w.begin_array();
  for (const Finding& f : r.checks) check_json(w, f, locator);
  w.end_array();
  w.member("checks_left_out", r.checks_left_out);
  w.key("skipped");
  w.begin_array();
  for (const Skipped& s : r.skipped) {
    w.begin_object();
    w.member("what", s.what);
    w.member("why", s.why);
    w.end_object();
  }
  w.end_array();
  w.key("hints");
  w.begin_array();
  for (const Hint& h : d.hints) {
    w.begin_object();
    w.member("id", h.id);
    w.member("text", h.text);
    w.member("findings", h.findings);
    w.member("lines", h.lines);
    w.end_object();
  }
  w.end_array();
  w.key("score");
  // The score depends on the verdict, but "fleet" below depends on r.scored. A solution that was
  // scored and then found invalid thus has a null score and still shows its ships and mass.
  d.verdict.valid ? score_json(w, r.score) : w.null();
  w.key("fleet");
  if (r.scored) {
    w.begin_object();
    w.member("ships", r.score.ships);
    w.member("max_ships", r.score.max_ships);
    w.key("mass_kg");
    real(w, r.score.mass_kg);
    w.end_object();
  } else {
    w.null();
  }
  w.key("ships");
  ships_json(w, r);
  w.key("mining");
  mining_json(w, r);
  // Both members sit behind one test, so a caller that passes null gets a document that ends with
  // "mining".
  if (provenance != nullptr) {
    // The runs of identical findings the condensed outputs show as one.
    w.key("groups");
    w.begin_array();
    for (const FindingRun& run : finding_runs(r, locator)) {
      // A run of one finding adds nothing to its entry in "findings", so groups start at two.
      if (run.count < 2) continue;
      w.begin_object();
      w.member("first", run.first);
      w.member("count", run.count);
      w.member("code", r.findings[run.first].code());
      w.member("first_line", run.first_line);
      w.member("last_line", run.last_line);
      w.key("least_measured");
      // A NaN here means the run has no measured value, hence null; real() alone would write the
      // string "nan".
      std::isnan(run.least) ? w.null() : real(w, run.least);
      w.key("most_measured");
      std::isnan(run.most) ? w.null() : real(w, run.most);
      w.end_object();
    }
    w.end_array();
    w.key("provenance");
    provenance_json(w, *provenance);
  }
  w.end_object();
}

}  // namespace vestra::report
