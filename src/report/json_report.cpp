#include "report/json_report.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "report/condense.hpp"
#include "report/locate.hpp"
#include "report/margins.hpp"
#include "report/message_text.hpp"
#include "vestra/version.hpp"

namespace vestra::report {

namespace {

using Json = nlohmann::ordered_json;

// A number, or the string that names a value JSON has no number for.
Json real(double x) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  return x;
}

Json real_or_null(const std::optional<double>& x) { return x ? real(*x) : Json(nullptr); }

Json int_or_null(long long x) { return x != 0 ? Json(x) : Json(nullptr); }

Json unit_name(Unit unit, Bound bound) {
  if (bound == Bound::kNone) return nullptr;
  if (unit == Unit::kCount) return "count";
  const std::string_view s = unit_symbol(unit);
  return s.empty() ? Json(nullptr) : Json(std::string(s));
}

Json bound_name(Bound bound) {
  switch (bound) {
    case Bound::kAtMost: return "at_most";
    case Bound::kAtLeast: return "at_least";
    case Bound::kNone: break;
  }
  return nullptr;
}

Json event_json(const EventRef& e) {
  Json j;
  j["kind"] = std::string(kind_name(e.kind));
  j["ship"] = int_or_null(e.ship);
  j["body"] = e.kind == EventKind::kLaunch || e.kind == EventKind::kFlyby || e.kind == EventKind::kUnloading || e.kind == EventKind::kRendezvous
                  ? Json(e.body)
                  : Json(nullptr);
  j["first_line"] = int_or_null(e.first_line);
  j["last_line"] = int_or_null(e.last_line);
  return j;
}

Json found_name(Found found) {
  switch (found) {
    case Found::kFields: return "fields";
    case Found::kBytes: return "bytes";
    case Found::kShipId: return "ship_id";
    case Found::kNone: break;
  }
  return nullptr;
}

Json reals(const double* x, int n) {
  Json a = Json::array();
  for (int k = 0; k < n; ++k) a.push_back(real(x[k]));
  return a;
}

// The values beside the measurement: each part null where the finding holds none.
void add_details(Json& j, const Finding& f) {
  if (f.found_of != Found::kNone) {
    Json expected = Json::array();
    for (int k = 0; k < f.expected_count && k < 2; ++k) expected.push_back(f.expected[k]);
    j["found"] = {{"of", found_name(f.found_of)}, {"value", f.found}, {"expected", std::move(expected)}};
  } else {
    j["found"] = nullptr;
  }
  if (!std::isnan(f.epoch) || !std::isnan(f.previous_epoch)) {
    j["epochs"] = {{"epoch_mjd", real(f.epoch)}, {"previous_epoch_mjd", real(f.previous_epoch)}};
  } else {
    j["epochs"] = nullptr;
  }
  if (!std::isnan(f.measured_days) || !std::isnan(f.limit_days)) {
    j["days"] = {{"measured", real(f.measured_days)}, {"limit", real(f.limit_days)}};
  } else {
    j["days"] = nullptr;
  }
  if (f.components > 0) {
    const int n = f.components < 3 ? f.components : 3;
    j["state"] = {{"integrated", reals(f.integrated, n)}, {"written", reals(f.written, n)}};
  } else {
    j["state"] = nullptr;
  }
}

// The fields of a check: reserved at once, since a large solution has many checks.
inline constexpr std::size_t kCheckFields = 18;

Json check_json(const Finding& f, const Locator& locator) {
  const bool measured = f.bound != Bound::kNone;
  Json j = Json::object();
  j.get_ref<Json::object_t&>().reserve(kCheckFields);
  j["code"] = std::string(f.code());
  j["passed"] = f.passed;
  j["ship"] = int_or_null(f.ship);
  j["lines"] = locator.lines_of(f);
  j["event"] = event_json(locator.event_of(f));
  j["message"] = message_text(f);
  j["quantity"] = std::string(quantity(f.id));
  j["measured"] = measured ? real(f.measured) : Json(nullptr);
  j["limit"] = measured ? real(f.limit) : Json(nullptr);
  j["unit"] = unit_name(f.unit, f.bound);
  j["bound"] = bound_name(f.bound);
  j["margin"] = real_or_null(margin(f));
  j["ratio"] = real_or_null(ratio(f));
  j["caused_by"] = f.follows() ? Json(f.caused_by) : Json(nullptr);
  add_details(j, f);
  return j;
}

Json verdict_json(const Verdict& v) {
  Json j;
  j["code"] = v.valid ? Json(nullptr) : Json(v.code);
  j["line"] = v.line ? Json(*v.line) : Json(nullptr);
  j["message"] = v.message;
  j["exit_status"] = v.exit_status;
  return j;
}

Json score_json(const Score& s) {
  Json j;
  j["ships"] = s.ships;
  j["asteroids"] = s.asteroids;
  j["mass_kg"] = real(s.mass_kg);
  Json collections = Json::array();
  for (const StoreDmStruct& c : s.collections) {
    Json e;
    e["asteroid"] = c.asteroid_id;
    e["mass_kg"] = real(c.mass);
    collections.push_back(std::move(e));
  }
  j["collections"] = std::move(collections);
  return j;
}

Json ships_json(const Report& r) {
  Json out = Json::array();
  for (const ShipClass& ship : r.ships) {
    Json j;
    j["id"] = ship.id;
    j["first_line"] = ship.launch.state_1.line + 1;
    j["launch_mass_kg"] = real(ship.launch.state_1.mass);
    j["miners"] = ship.num_miners;
    j["collected_kg"] = real(ship.mass_of_collected);
    j["unloadings"] = ship.dm_groups.size();
    j["unloaded_kg"] = real(ship.mass_of_resources);
    j["last_unloading_mjd"] = ship.dm_groups.empty() ? Json(nullptr) : real(ship.time_of_LRE);
    j["final_mass_kg"] = real(ship.final_mass);
    j["dry_mass_kg"] = real(ship.final_mass - (ship.mass_of_collected - ship.mass_of_resources));
    out.push_back(std::move(j));
  }
  return out;
}

Json mining_json(const Report& r) {
  Json out = Json::array();
  for (const AsteroidMining& m : r.mining) {
    Json j;
    j["asteroid"] = m.asteroid;
    j["rendezvous"] = m.rendezvous;
    Json d;
    d["ship"] = m.deploy_ship;
    d["line"] = m.deploy_line;
    d["epoch_mjd"] = real(m.deploy_epoch);
    d["mass_change_kg"] = real(m.deploy_dm);
    j["deployment"] = std::move(d);
    if (m.rendezvous >= 2) {
      Json c;
      c["ship"] = m.collect_ship;
      c["line"] = m.collect_line;
      c["epoch_mjd"] = real(m.collect_epoch);
      c["mass_kg"] = real(m.collected_kg);
      c["mining_days"] = real(m.mining_days);
      c["produced_kg"] = real(m.produced_kg);
      c["unloaded_after"] = m.unloaded_after;
      j["collection"] = std::move(c);
    } else {
      j["collection"] = nullptr;
    }
    j["counted"] = m.counted;
    out.push_back(std::move(j));
  }
  return out;
}

Json digest_json(const FileDigest& f) {
  return {{"name", f.name}, {"bytes", f.bytes}, {"sha256", f.sha256.empty() ? Json(nullptr) : Json(f.sha256)}};
}

Json provenance_json(const Provenance& p) {
  Json j;
  j["solution"] = digest_json(p.solution);
  j["catalogue"] = digest_json(p.catalogue);
  j["vestra"] = {{"version", p.version}, {"revision", p.revision}, {"compiler", p.compiler}, {"build_type", p.build_type}};
  j["kernel"] = {{"name", p.kernel}, {"note", kKernelNote}};
  j["started_at"] = p.started_at;
  j["elapsed_s"] = real(p.elapsed_s);
  return j;
}

}  // namespace

std::string json_document(const Document& d) { return json_document(d, nullptr); }

std::string json_document(const Document& d, const Provenance* provenance) {
  const Report& r = d.report;
  const Locator locator(r);
  Json j;
  j["schema_version"] = std::string(kSchemaVersion);
  j["verifier"] = {{"name", "vestra-report"}, {"version", kVersion}};
  j["solution"] = d.solution;
  j["catalogue"] = d.catalogue;
  j["mode"] = d.mode == Mode::kFirst ? "first" : "all";
  j["valid"] = d.verdict.valid;
  j["exit_status"] = d.status;
  j["verdict"] = verdict_json(d.verdict);
  Json findings = Json::array();
  for (const Finding& f : r.findings) findings.push_back(check_json(f, locator));
  j["findings"] = std::move(findings);
  j["findings_left_out"] = r.findings_left_out;
  Json checks = Json::array();
  for (const Finding& f : r.checks) checks.push_back(check_json(f, locator));
  j["checks"] = std::move(checks);
  j["checks_left_out"] = r.checks_left_out;
  Json skipped = Json::array();
  for (const Skipped& s : r.skipped) skipped.push_back({{"what", s.what}, {"why", s.why}});
  j["skipped"] = std::move(skipped);
  Json hints = Json::array();
  for (const Hint& h : d.hints) {
    hints.push_back({{"id", std::string(h.id)}, {"text", h.text}, {"findings", h.findings}, {"lines", h.lines}});
  }
  j["hints"] = std::move(hints);
  j["score"] = d.verdict.valid ? score_json(r.score) : Json(nullptr);
  if (r.scored) {
    j["fleet"] = {{"ships", r.score.ships}, {"max_ships", r.score.max_ships}, {"mass_kg", real(r.score.mass_kg)}};
  } else {
    j["fleet"] = nullptr;
  }
  j["ships"] = ships_json(r);
  j["mining"] = mining_json(r);
  if (provenance != nullptr) {
    // The runs of identical findings the condensed outputs show as one.
    Json groups = Json::array();
    for (const FindingRun& run : finding_runs(r, locator)) {
      if (run.count < 2) continue;
      groups.push_back({{"first", run.first},
                        {"count", run.count},
                        {"code", std::string(r.findings[run.first].code())},
                        {"first_line", run.first_line},
                        {"last_line", run.last_line},
                        {"least_measured", std::isnan(run.least) ? Json(nullptr) : real(run.least)},
                        {"most_measured", std::isnan(run.most) ? Json(nullptr) : real(run.most)}});
    }
    j["groups"] = std::move(groups);
    j["provenance"] = provenance_json(*provenance);
  }
  // Bytes of the file that are not UTF-8 (in a path or a quoted line) become U+FFFD.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vestra::report
