/*
 * Writes a Document as plain text by appending sections to one string: the verdict, the findings,
 * the hints, the closest calls and the score. text_report builds one Locator, which the findings
 * and the closest calls share to tie a finding to its event and lines. A finding is known by its
 * index in the report's list: the groups, the runs, the hints and caused_by all hold such indexes,
 * so that list must not be reordered. finding_line words a single finding, with finding_details
 * for its bracket, and can be used without the rest of the report.
 */
#include "emit/text_report.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "checks/constants.hpp"
#include "report/condense.hpp"
#include "report/locate.hpp"
#include "report/margins.hpp"
#include "report/message_text.hpp"

namespace vestra::report {

namespace {

// A unit with an empty symbol gives the bare number, without a trailing space.
std::string with_unit(double x, Unit unit) {
  const std::string_view u = unit_symbol(unit);
  return u.empty() ? g6(x) : g6(x) + " " + std::string(u);
}

std::string plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string lines_phrase(const std::vector<long long>& lines) {
  if (lines.empty()) return "";
  if (lines.size() == 1) return " on line " + std::to_string(lines[0]);
  std::string s = " on lines ";
  for (std::size_t k = 0; k < lines.size(); ++k) s += (k ? ", " : "") + std::to_string(lines[k]);
  return s;
}

// The ratio is a fraction of the limit: 0.9876 is written as 98.8 %.
std::string percent(double ratio) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f %%", ratio * 100.0);
  return buf;
}

// Lines that separate sections.
void section(std::string& out, const std::string& title) {
  out += '\n';
  out += title;
  out += '\n';
}

void verdict_section(std::string& out, const Document& d) {
  const Verdict& v = d.verdict;
  out += d.solution + ": ";
  if (v.valid) {
    out += "valid";
  } else if (d.status == kStatusUnreadable) {
    out += "cannot be verified";
  } else {
    out += "invalid";
  }
  out += " (vestra-verify prints the following and ends with status " + std::to_string(v.exit_status) + ")\n";
  std::size_t start = 0;
  // Indents every line of the message by two spaces. On the last line end is npos, and the huge
  // length npos - start makes substr take all that remains.
  for (;;) {
    const std::size_t end = v.message.find('\n', start);
    out += "  " + v.message.substr(start, end - start) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

// The title of the findings: every violation is claimed found only when every
// check could run and every finding is kept.
std::string findings_title(const Document& d) {
  const Report& r = d.report;
  if (d.mode == Mode::kFirst) return "Finding (the first; --all looks for every violation):";
  // Findings dropped for number still count: 100 kept and 20 left out start the title with
  // "Findings (120, 100 kept".
  const std::size_t found = r.findings.size() + r.findings_left_out;
  std::string title = "Findings (" + std::to_string(found);
  if (r.findings_left_out > 0) title += ", " + std::to_string(r.findings.size()) + " kept";
  if (!r.skipped.empty()) return title + "; some checks could not run, see Not checked):";
  return title + ", every violation found):";
}

// "(and 5 more alike on lines 4-9, measured 83.4579 N to 94.8538 N)".
std::string run_phrase(const FindingRun& run, Unit unit) {
  // The run's first finding is already printed in full before this phrase, hence count - 1: a run
  // of 6 says "and 5 more". A NaN in least means that the run has no measured range to show.
  std::string s = "(and " + std::to_string(run.count - 1) + " more alike on lines " + std::to_string(run.first_line) +
                  "-" + std::to_string(run.last_line);
  if (!std::isnan(run.least)) s += ", measured " + with_unit(run.least, unit) + " to " + with_unit(run.most, unit);
  return s + ")";
}

void findings_section(std::string& out, const Document& d, const Locator& locator, bool condensed) {
  const Report& r = d.report;
  if (r.findings.empty() && r.findings_left_out == 0) {
    // What could not run is said even when nothing was found.
    if (!r.skipped.empty()) {
      section(out, "Not checked:");
      for (const Skipped& s : r.skipped) out += "  " + s.what + ": " + s.why + "\n";
    }
    return;
  }
  struct Group {
    EventRef event;
    std::vector<std::size_t> findings;
  };
  // Ship 0 gathers the findings tied to no ship, and the map's order puts it ahead of the positive
  // ship numbers.
  std::map<int, std::vector<Group>> by_ship;
  for (std::size_t k = 0; k < r.findings.size(); ++k) {
    const EventRef e = locator.event_of(r.findings[k]);
    std::vector<Group>& groups = by_ship[e.ship];
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.event == e; });
    if (g == groups.end()) {
      groups.push_back(Group{e, {}});
      // The push may have moved the vector's storage, so the iterator is taken again instead of
      // being reused.
      g = groups.end() - 1;
    }
    g->findings.push_back(k);
  }
  // Condensed: a run of identical findings is its first one and what the run covers.
  std::vector<const FindingRun*> run_of(condensed ? r.findings.size() : 0, nullptr);
  // run_of points into this vector, which therefore has to live, unchanged, until the printing is
  // done. When the report is not condensed, both are empty and run_of is never indexed.
  const std::vector<FindingRun> runs = condensed ? finding_runs(r, locator) : std::vector<FindingRun>{};
  for (const FindingRun& run : runs) {
    for (std::size_t k = run.first; k < run.first + run.count; ++k) run_of[k] = &run;
  }
  section(out, findings_title(d));
  for (auto& [ship, groups] : by_ship) {
    // Events go in the order of their lines in the file. The stable sort leaves events that share
    // a first line in the order in which their findings came up.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.event.first_line < b.event.first_line; });
    out += ship == 0 ? "  Not tied to a ship\n" : "  Ship " + std::to_string(ship) + "\n";
    for (const Group& g : groups) {
      out += "    " + describe(g.event) + "\n";
      for (std::size_t k : g.findings) {
        const Finding& f = r.findings[k];
        const FindingRun* run = condensed ? run_of[k] : nullptr;
        // A run of 6 that begins at index 3 is printed at 3 with its phrase, and 4 to 8 are passed
        // over here.
        if (run != nullptr && run->count > 1 && k != run->first) continue;
        out += "      " + finding_line(f, locator.lines_of(f));
        if (run != nullptr && run->count > 1) out += " " + run_phrase(*run, f.unit);
        // caused_by is converted to an unsigned index only after follows() has said that there is
        // a cause; an index past the findings kept gives no phrase.
        if (f.follows() && static_cast<std::size_t>(f.caused_by) < r.findings.size()) {
          const Finding& cause = r.findings[static_cast<std::size_t>(f.caused_by)];
          out += " " + follows_phrase(cause, locator.lines_of(cause));
        }
        out += "\n";
      }
    }
  }
  if (!r.skipped.empty()) {
    section(out, "Not checked:");
    for (const Skipped& s : r.skipped) out += "  " + s.what + ": " + s.why + "\n";
  }
}

void hints_section(std::string& out, const Document& d) {
  if (d.hints.empty()) return;
  section(out, "Hints:");
  for (const Hint& h : d.hints) {
    std::string about;
    for (std::size_t k : h.findings) {
      if (!about.empty()) about += ", ";
      // The length is tested between two findings, never within one, so the list may run somewhat
      // past 60 characters. The dots appear only when at least one more finding was still to come.
      if (about.size() > 60) {
        about += "...";
        break;
      }
      const Finding& f = d.report.findings[k];
      about += std::string(f.code());
      if (const auto line = printed_line(f)) about += " line " + std::to_string(*line);
    }
    out += "  [" + std::string(h.id) + "]" + (about.empty() ? "" : " (" + about + ")") + "\n";
    out += "    " + h.text + "\n";
  }
}

void closest_section(std::string& out, const Document& d, const Locator& locator) {
  // The ones that use at least a hundredth of their limit: below that nothing is close.
  std::vector<const Finding*> calls = closest_calls(d.report, kClosestCalls);
  // The test is written as a negated >= so that a NaN ratio is dropped too, which a plain < 0.01
  // would keep. A missing ratio counts as 0 and goes as well. Since the list was already cut to
  // kClosestCalls, fewer than that may remain.
  std::erase_if(calls, [](const Finding* c) { return !(ratio(*c).value_or(0.0) >= 0.01); });
  if (calls.empty()) return;
  section(out,
          "Closest calls (of the checks that passed, the nearest its limit for each message; 100 % is the limit):");
  for (const Finding* c : calls) {
    const std::optional<double> ra = ratio(*c);
    const EventRef e = locator.event_of(*c);
    std::string where = describe(e);
    // An event within a ship gets the ship's number in front. For the ship as a whole the next
    // line replaces the description by the number alone, which keeps the ship from being named
    // twice.
    if (e.ship != 0 && e.kind != EventKind::kShip) where = "ship " + std::to_string(e.ship) + ", " + where;
    if (e.kind == EventKind::kShip) where = "ship " + std::to_string(e.ship);
    out += "  " + std::string(c->code()) + "  " + percent(ra.value_or(0.0)) + "  " + std::string(quantity(c->id)) +
           " " + with_unit(c->measured, c->unit) + ", " + (c->bound == Bound::kAtMost ? "at most " : "at least ") +
           with_unit(c->limit, c->unit) + " (" + where + ")\n";
  }
}

// What became of a rendezvous that took on resources.
std::string collection_fate(const Report& r, const VisitClass& visit, bool* counted) {
  *counted = false;
  if (!r.scored && r.mining.empty()) return "the mining rules were not checked";
  // State lines count from 0, while the lines in the mining records count from 1 as they are
  // printed; without the + 1 no comparison below would match.
  const int line = visit.state_2.line + 1;
  const auto m = std::find_if(r.mining.begin(), r.mining.end(),
                              [&](const AsteroidMining& x) { return x.asteroid == visit.body_id; });
  if (m == r.mining.end()) return "the mining rules were not checked";
  // The order of the tests decides the reason given. A lone rendezvous is answered before the
  // deploy line is compared, because that single visit may itself be the one on the deploy line.
  if (m->rendezvous == 1) return "no miner was left there before";
  if (m->deploy_line == line) return "it is the first rendezvous with the asteroid, which must leave a miner";
  // Neither the first rendezvous nor the one that collects, so this visit is a further one to the
  // same asteroid.
  if (m->collect_line != line) return "the asteroid was met more than twice";
  if (m->counted) {
    *counted = true;
    return "";
  }
  // Reached only by the collecting rendezvous of a pair that did not count, so what is left is to
  // say which condition failed.
  if (!m->unloaded_after) return "the ship does not unload at the Earth after it";
  return "the pair breaks a mining rule";
}

// Breaks the score down by ship, by asteroid and for the fleet rule. An invalid solution gets the
// breakdown as well, under another title, but not the list of the score file at the end.
void score_section(std::string& out, const Document& d) {
  const Report& r = d.report;
  if (r.ships.empty()) return;
  section(out, d.verdict.valid ? "Score:"
                               : "Score breakdown (as far as it was counted; an invalid solution scores nothing):");
  for (const ShipClass& ship : r.ships) {
    int counted = 0;
    double counted_kg = 0.0;
    std::vector<std::string> not_counted;
    for (const VisitClass& v : ship.visits) {
      // A mass change of exactly zero is not skipped: it goes on as a collection and gets its
      // reason from collection_fate.
      if (v.dm < 0.0) continue;  // a miner left
      bool c = false;
      const std::string why = collection_fate(r, v, &c);
      if (c) {
        ++counted;
        counted_kg += v.dm;
      } else {
        not_counted.push_back("line " + std::to_string(v.state_2.line + 1) + " (asteroid " + std::to_string(v.body_id) +
                              ", " + g6(v.dm) + " kg): " + why);
      }
    }
    // The bracket is what the ship still carries, the collected mass less the unloaded. With a
    // final mass of 620 kg, 150 kg collected and 100 kg unloaded, 50 kg are still aboard and the
    // dry mass is 570 kg.
    const double dry = ship.final_mass - (ship.mass_of_collected - ship.mass_of_resources);
    out += "  Ship " + std::to_string(ship.id) + ": launch mass " + g6(ship.launch.state_1.mass) + " kg, " +
           plural(ship.num_miners, "miner", "miners") + " left, " + plural(counted, "collection", "collections") +
           " counted (" + g6(counted_kg) + " kg), " +
           plural(static_cast<long long>(ship.dm_groups.size()), "unloading", "unloadings") + " (" +
           g6(ship.mass_of_resources) + " kg unloaded), final dry mass " + g6(dry) + " kg (at least " +
           g6(checks::kMinDryMass) + " kg)\n";
    for (const std::string& n : not_counted) out += "    not counted: " + n + "\n";
  }
  if (!r.mining.empty()) {
    out += "  Asteroids:\n";
    for (const AsteroidMining& m : r.mining) {
      out += "    " + std::to_string(m.asteroid) + ": miner on line " + std::to_string(m.deploy_line) + " (ship " +
             std::to_string(m.deploy_ship) + ", MJD " + g6(m.deploy_epoch) + ", " + g6(m.deploy_dm) + " kg)";
      // The collecting fields are read only from the second rendezvous on; with one visit there is
      // no collection to describe.
      if (m.rendezvous >= 2) {
        out += ", collected on line " + std::to_string(m.collect_line) + " (ship " + std::to_string(m.collect_ship) +
               ") after " + g6(m.mining_days) + " days: " + g6(m.collected_kg) + " kg of " + g6(m.produced_kg) +
               " kg produced, " + (m.counted ? "counted" : "not counted");
      } else {
        out += ", not collected";
      }
      if (m.rendezvous > 2) out += "; met " + std::to_string(m.rendezvous) + " times";
      out += "\n";
    }
  }
  if (r.scored) out += "  Fleet rule: " + fleet_rule_text(r.score) + "\n";
  if (d.verdict.valid) {
    const Score& s = r.score;
    out += "  Score file: " + plural(s.asteroids, "collection", "collections") + ", " + g6(s.mass_kg) + " kg\n";
    for (const StoreDmStruct& c : s.collections) {
      out += "    asteroid " + std::to_string(c.asteroid_id) + ": " + g17(c.mass) + " kg\n";
    }
  }
}

}  // namespace

std::string fleet_rule_text(const Score& s) {
  std::string out = plural(s.ships, "ship", "ships") + ", " + std::to_string(s.max_ships) + " allowed for the " +
                    g6(s.mass_kg) + " kg delivered";
  // Three cases: with room left, the number of further ships is given; with the fleet exactly at
  // its limit, the mass that one more ship would need; with too many ships, the mass that the
  // present fleet would need.
  if (s.max_ships > s.ships) {
    out += " (room for " + plural(s.max_ships - s.ships, "more ship", "more ships") + ")";
  } else {
    // n ships are allowed from M = n ln(n / 2) / 0.004 kg in all (n ships sharing M).
    const int n = s.max_ships < s.ships ? s.ships : s.ships + 1;
    // Above the cap no mass would allow the ships, so none is named. For n = 10 the formula gives
    // 10 ln(5) / 0.004, about 4023.59 kg.
    if (n <= checks::kFleetCap) {
      const double needed = n * std::log(n / checks::kFleetFactor) / checks::kFleetExponent;
      out += "; " + plural(n, "ship needs", "ships need") + " about " + g6(needed) + " kg";
    }
  }
  return out;
}

namespace {

std::string either(const Finding& f) {
  std::string s;
  // At most two entries are read, whatever expected_count says: 6 and 10 become "6 or 10".
  for (int k = 0; k < f.expected_count && k < 2; ++k) s += (k ? " or " : "") + std::to_string(f.expected[k]);
  return s;
}

// What a line held, and what would have passed: "7 fields; 6 or 10 expected".
std::string found_phrase(const Finding& f) {
  switch (f.found_of) {
    case Found::kFields: return plural(f.found, "field", "fields") + "; " + either(f) + " expected";
    case Found::kBytes: return plural(f.found, "byte", "bytes") + "; at least " + either(f) + " expected";
    case Found::kShipId: return "ship ID " + std::to_string(f.found) + "; " + either(f) + " expected";
    case Found::kNone: break;
  }
  return "";
}

// Uses g17 and not g6, so that an integrated and a written value that differ only in their late
// digits do not print alike.
std::string components(const double* x, int n, Unit unit) {
  std::string s;
  for (int k = 0; k < n; ++k) s += (k ? ", " : "") + g17(x[k]);
  const std::string_view u = unit_symbol(unit);
  return u.empty() ? s : s + " " + std::string(u);
}

}  // namespace

// Each part appears only when the finding holds its values. NaN marks an epoch or a number of days
// that was not set, and kNone or a zero count marks the other parts, so a finding without extras
// gives an empty string and finding_line then leaves out the brackets.
std::string finding_details(const Finding& f) {
  std::vector<std::string> parts;
  if (f.found_of != Found::kNone) parts.push_back(found_phrase(f));
  if (!std::isnan(f.epoch) || !std::isnan(f.previous_epoch)) {
    parts.push_back("MJD " + g17(f.epoch) + ", the previous event's MJD " + g17(f.previous_epoch));
  }
  if (!std::isnan(f.measured_days) || !std::isnan(f.limit_days)) {
    parts.push_back("in days: " + with_unit(f.measured_days, Unit::kDay) + ", " +
                    (f.bound == Bound::kAtMost ? "at most " : "at least ") + with_unit(f.limit_days, Unit::kDay));
  }
  if (f.components > 0) {
    // The count is held to 3, the components of one vector, before the two arrays are read.
    const int n = f.components < 3 ? f.components : 3;
    parts.push_back("integrated " + components(f.integrated, n, f.unit) + "; written " +
                    components(f.written, n, f.unit));
  }
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : "; ") + p;
  return s;
}

std::string follows_phrase(const Finding& cause, const std::vector<long long>& cause_lines) {
  return "(follows " + std::string(cause.code()) + lines_phrase(cause_lines) + ")";
}

// Puts together the code, the lines, the quantity, the measurement with its limit, the distance
// from the limit and the details. A finding without a bound stops after the quantity and goes
// straight to the details.
std::string finding_line(const Finding& f, const std::vector<long long>& lines) {
  std::string s = std::string(f.code()) + lines_phrase(lines) + ": " + std::string(quantity(f.id));
  if (f.bound != Bound::kNone) {
    s += " " + with_unit(f.measured, f.unit) + ", " + (f.bound == Bound::kAtMost ? "at most " : "at least ") +
         with_unit(f.limit, f.unit);
    // A margin that is missing, infinite or NaN gives no distance; the measurement and the limit
    // before it stand alone.
    if (const std::optional<double> m = margin(f); m && std::isfinite(*m)) {
      if (*m < 0.0) {
        // The distance of an epoch from its limit is a number of days.
        const Unit unit = f.unit == Unit::kMjd ? Unit::kDay : f.unit;
        // The margin is negative here and is printed without its sign: -532.4 km against an upper
        // limit reads "over by 532.4 km", against a lower limit "short by 532.4 km".
        s += (f.bound == Bound::kAtMost ? " (over by " : " (short by ") + with_unit(-*m, unit) + ")";
      } else if (!f.passed && f.id == msg::Id::Error804) {
        // With a margin that is not negative, the numbers alone would look as if the limit had
        // been kept, so the reason for the failure is spelled out.
        s += " (a collection must take on a positive mass)";
      }
    }
  }
  const std::string details = finding_details(f);
  if (!details.empty()) s += " [" + details + "]";
  return s;
}

std::string text_report(const Document& d, bool condensed) {
  std::string out;
  const Locator locator(d.report);
  verdict_section(out, d);
  findings_section(out, d, locator, condensed);
  hints_section(out, d);
  closest_section(out, d, locator);
  score_section(out, d);
  return out;
}

std::string summary_line(const Document& d) {
  const Verdict& v = d.verdict;
  if (v.valid) {
    const Score& s = d.report.score;
    return d.solution + ": valid: " + plural(s.ships, "ship", "ships") + ", " +
           plural(s.asteroids, "mined asteroid", "mined asteroids") + ", " + g6(s.mass_kg) + " kg";
  }
  // Only the message's first line fits a one-line summary. Without a line break find returns npos
  // and substr takes the whole message.
  std::string first = v.message.substr(0, v.message.find('\n'));
  std::string s = d.solution + (d.status == kStatusUnreadable ? ": cannot be verified: " : ": invalid: ") + first;
  // The first finding is taken as the one the message already tells. The size is unsigned, so the
  // subtraction is made only above 1: 0 - 1 would wrap round to a huge count.
  const std::size_t more = d.report.findings.size() > 1 ? d.report.findings.size() - 1 : 0;
  if (more > 0) s += " (and " + plural(static_cast<long long>(more), "more finding", "more findings") + ")";
  return s;
}

}  // namespace vestra::report
