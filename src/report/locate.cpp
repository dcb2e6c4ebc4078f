/*
 * Works out which part of a solution a finding speaks of, and puts that place into words. place_of
 * maps the message code to a Place, which decides whether the finding's line is looked up among
 * the events, among the arcs or not at all. The Locator builds both tables once from the report's
 * ships and sorts them for binary search. Their spans hold 0-based lines for searching, while the
 * EventRef beside them holds the 1-based lines to show, so check.line is lowered by one before a
 * lookup. When no span fits, event_of falls back to the bare line.
 */
#include "report/locate.hpp"

#include <algorithm>

#include "model/constants.hpp"

namespace vestra::report {

namespace {

using msg::Id;

// How a message's code places it.
enum class Place : unsigned char {
  kFile,
  kLine,       // a line read or paired before the ships exist
  kEvent,      // the event whose line the message names
  kLaunch,
  kArc,        // the arc holding the named line
  kArcEnd,     // the arc that ends at the named line (the state comparisons)
  kArcCount,   // the arc after the 0-based line the message names
  kShip,
  kFleet,
  kCatalogue,
};

// The switch has no default, so a compiler that warns about unhandled enumerators can point to a
// new Id without a place; the return after it covers only values that match no case. The choice
// matters twice: event_of picks its table by it, and lines_of adds the start of the arc for
// kArcEnd.
Place place_of(Id id) {
  switch (id) {
    case Id::Error000:
    case Id::ErrorA01:
    case Id::ErrorA02:
    case Id::ErrorA13:
    case Id::ErrorA16:
    case Id::ErrorA18:
    case Id::ErrorA20:
    case Id::ErrorA22:
    case Id::ErrorA00_score:
      return Place::kFile;
    case Id::ErrorA00_catalogue:
    case Id::ErrorA00_malformed:
      return Place::kCatalogue;
    case Id::ErrorA09_empty:
    case Id::ErrorA09_count:
    case Id::ErrorA11:
    case Id::ErrorA10:
    case Id::ErrorA12:
    case Id::Error001:
    case Id::Error002:
    case Id::ErrorA24:
    case Id::ErrorA14:
    case Id::ErrorA15:
    case Id::ErrorA17:
    case Id::ErrorA19:
    case Id::ErrorA21:
    case Id::ErrorA23:
      return Place::kLine;
    case Id::Error005:
    case Id::Error806:
    case Id::Error601:
    case Id::Error602:
    case Id::Error603:
    case Id::Error604:
    case Id::Error605:
    case Id::Error607:
    case Id::Error701:
    case Id::Error702:
    case Id::Error703:
    case Id::Error704:
    case Id::Error705:
    case Id::Error801:
    case Id::Error802:
    case Id::Error803:
    case Id::Error803_scan:
    case Id::Error804:
    case Id::Error805:
      return Place::kEvent;
    case Id::Error501:
    case Id::Error502:
    case Id::Error503:
    case Id::Error504:
    case Id::Error505:
    case Id::Error506:
    case Id::Error507:
      return Place::kLaunch;
    // Has a place of its own because its check.line is a 0-based index: event_of and lines_of add
    // one to it and do no lookup.
    case Id::ErrorA03_count:
      return Place::kArcCount;
    case Id::Error401:
    case Id::ErrorA03_first:
    case Id::ErrorA04:
    case Id::ErrorA05:
    case Id::ErrorA06:
    case Id::ErrorA07:
    case Id::ErrorA08:
    case Id::Error003:
    case Id::Error004:
    case Id::Error101:
      return Place::kArc;
    case Id::Error204:
    case Id::Error201:
    case Id::Error202:
    case Id::Error203:
      return Place::kArcEnd;
    case Id::Error807:
    case Id::Error901:
      return Place::kShip;
    case Id::Error301:
      return Place::kFleet;
  }
  return Place::kFile;
}

std::string lines_text(long long first, long long last) {
  if (first == 0) return "";
  if (last == 0) return ", after line " + std::to_string(first);
  if (last == first) return ", line " + std::to_string(first);
  return ", lines " + std::to_string(first) + "-" + std::to_string(last);
}

std::string body_name(int body) {
  switch (body) {
    case mission::kVenus: return "Venus";
    case mission::kEarth:
    case mission::kLaunch: return "the Earth";
    case mission::kMars: return "Mars";
    // Any other ID reads as an asteroid; nothing here checks that the catalogue has it.
    default: return "asteroid " + std::to_string(body);
  }
}

}  // namespace

bool is_unloading(const ShipClass& ship, const FlybyClass& flyby) {
  if (flyby.body_id != mission::kEarth) return false;
  for (const std::vector<DmStructShip>& group : ship.dm_groups) {
    // The empty test has to come first, since back() on an empty vector is undefined.
    if (!group.empty() && group.back().line == flyby.state_2.line) return true;
  }
  return false;
}

// The JSON document writes these words as the kind of an event, so changing one changes what its
// readers see. They are literals, so the returned views stay valid.
std::string_view kind_name(EventKind kind) {
  switch (kind) {
    case EventKind::kFile: return "file";
    case EventKind::kLine: return "line";
    case EventKind::kLaunch: return "launch";
    case EventKind::kFlyby: return "flyby";
    case EventKind::kUnloading: return "unloading";
    case EventKind::kRendezvous: return "rendezvous";
    case EventKind::kArc: return "arc";
    case EventKind::kShip: return "ship";
    case EventKind::kFleet: return "fleet";
    case EventKind::kCatalogue: return "catalogue";
  }
  return "file";
}

std::string describe(const EventRef& e) {
  const std::string lines = lines_text(e.first_line, e.last_line);
  switch (e.kind) {
    case EventKind::kFile: return "the solution file";
    case EventKind::kLine: return "line " + std::to_string(e.first_line);
    case EventKind::kLaunch: return "launch" + lines;
    case EventKind::kFlyby: return "flyby of " + body_name(e.body) + lines;
    case EventKind::kUnloading: return "unloading at the Earth" + lines;
    case EventKind::kRendezvous: return "rendezvous with " + body_name(e.body) + lines;
    case EventKind::kArc: return "flight" + lines;
    case EventKind::kShip: return "the ship as a whole";
    case EventKind::kFleet: return "the fleet";
    case EventKind::kCatalogue: return "the asteroid catalogue";
  }
  return "";
}

// The wording depends on the code alone, not on the finding's values. Some codes share one, such
// as ErrorA07 and ErrorA08, so the text cannot serve as a key. An Id without a case gets an empty
// string.
std::string_view quantity(msg::Id id) {
  switch (id) {
    case Id::Error000: return "command-line arguments";
    case Id::ErrorA00_catalogue: return "catalogue file";
    case Id::ErrorA00_malformed: return "catalogue record";
    case Id::ErrorA01: return "solution file";
    case Id::ErrorA02: return "solution file size";
    case Id::ErrorA09_empty: return "empty line";
    case Id::ErrorA09_count: return "number of fields";
    case Id::ErrorA11: return "event ID of a thrust line";
    case Id::ErrorA10: return "event ID of an event line";
    case Id::ErrorA12: return "ship ID";
    case Id::Error001: return "epoch, not before the mission start";
    case Id::Error002: return "epoch, not after the mission end";
    case Id::ErrorA24: return "finite values";
    case Id::ErrorA13: return "launch pairs for the ships";
    case Id::ErrorA14: return "first line of a ship";
    case Id::ErrorA15: return "second launch line";
    case Id::ErrorA16: return "number of Venus lines";
    case Id::ErrorA17: return "Venus pair";
    case Id::ErrorA18: return "number of Earth lines";
    case Id::ErrorA19: return "Earth pair";
    case Id::ErrorA20: return "number of Mars lines";
    case Id::ErrorA21: return "Mars pair";
    case Id::ErrorA22: return "number of rendezvous lines";
    case Id::ErrorA23: return "rendezvous pair";
    case Id::Error005: return "epoch after the previous event";
    case Id::Error806: return "excess speed of an Earth event that changes the mass";
    case Id::ErrorA03_count: return "thrust lines between two events";
    case Id::Error501: return "epoch difference of the two launch lines";
    case Id::Error502: return "position difference of the two launch lines";
    case Id::Error503: return "mass difference of the two launch lines";
    case Id::Error504: return "initial mass";
    case Id::Error505: return "launch excess speed";
    case Id::Error506: return "position error against the Earth";
    case Id::Error507: return "velocity error against the Earth";
    case Id::Error601: return "epoch difference of the two flyby lines";
    case Id::Error602: return "position difference of the two flyby lines";
    case Id::Error603: return "mass difference of the two flyby lines";
    case Id::Error604: return "position error against the planet";
    case Id::Error605: return "turn angle of the flyby";
    case Id::Error607: return "excess speed change in the flyby";
    case Id::Error701: return "epoch difference of the two rendezvous lines";
    case Id::Error702: return "position difference of the two rendezvous lines";
    case Id::Error703: return "velocity difference of the two rendezvous lines";
    case Id::Error704: return "position error against the asteroid";
    case Id::Error705: return "velocity error against the asteroid";
    case Id::Error801: return "resource balance at the unloading";
    case Id::Error807: return "miners left by the ship";
    case Id::Error901: return "final mass less the resources on board";
    case Id::Error802: return "time from the miner to the collection";
    case Id::Error803: return "miner mass deviation from 40 kg";
    case Id::Error803_scan: return "miner mass deviation from 40 kg";
    case Id::Error804: return "resource mass collected";
    case Id::Error805: return "rendezvous with the asteroid";
    case Id::Error401: return "thrust magnitude";
    case Id::ErrorA03_first: return "opening pair of a burn";
    case Id::ErrorA04: return "thrust on the opening line";
    case Id::ErrorA05: return "closing pair of a burn";
    case Id::ErrorA06: return "thrust on the closing line";
    case Id::ErrorA07: return "step between thrust lines";
    case Id::ErrorA08: return "step between thrust lines";
    case Id::Error003: return "burn start after the previous event (or burn)";
    case Id::Error004: return "burn end before the following event";
    case Id::Error101: return "distance to the Sun";
    case Id::Error204: return "integration to the following event";
    case Id::Error201: return "position error after the integration";
    case Id::Error202: return "velocity error after the integration";
    case Id::Error203: return "mass error after the integration";
    case Id::Error301: return "ships for the resources delivered";
    case Id::ErrorA00_score: return "score file";
  }
  return "";
}

// Gives check.line as it stands, without the shift that lines_of makes for ErrorA03_count, so the
// two can differ by one for the same finding.
std::optional<long long> printed_line(const Finding& check) {
  if (check.id == Id::ErrorA00_malformed) return std::nullopt;  // a catalogue record
  switch (msg::row(check.id).form) {
    case msg::Form::kLine:
    case msg::Form::kRealLine:
    // Of the two lines in this form only the first is returned; lines_of gives both.
    case msg::Form::kBetween:
    case msg::Form::kLineValue:
      return check.line;
    case msg::Form::kFixed:
    case msg::Form::kShip:
    case msg::Form::kTwoCounts:
    // kTwoLines counts as naming no single line, and lines_of likewise returns an empty list for
    // it.
    case msg::Form::kTwoLines:
      break;
  }
  return std::nullopt;
}

Locator::Locator(const Report& report) {
  for (const ShipClass& ship : report.ships) {
    // Stores each pair of lines twice: 0-based in the span for the search, 1-based in the
    // reference for display. 1LL makes the addition happen in long long, the wider type.
    const auto add = [&](EventKind kind, int body, const StateStruct& a, const StateStruct& b) {
      events_.push_back(Span{a.line, b.line, EventRef{kind, ship.id, body, a.line + 1LL, b.line + 1LL}});
    };
    add(EventKind::kLaunch, 0, ship.launch.state_1, ship.launch.state_2);
    for (const FlybyClass& f : ship.flybys) {
      // The distinction is made while the ship is at hand, so lookups later need only the stored
      // kind.
      const bool unloading = is_unloading(ship, f);
      add(unloading ? EventKind::kUnloading : EventKind::kFlyby, f.body_id, f.state_1, f.state_2);
    }
    for (const VisitClass& v : ship.visits) add(EventKind::kRendezvous, v.body_id, v.state_1, v.state_2);
    // Arcs need their own table because they share lines with events: an arc starts on the second
    // line of one event and ends on the first line of the next, so one table could not give a
    // single answer for such a line.
    for (const BurningArc& arc : ship.arcs) {
      const int a = arc.state_start.line;
      const int b = arc.state_end.line;
      arcs_.push_back(Span{a, b, EventRef{EventKind::kArc, ship.id, 0, a + 1LL, b + 1LL}});
    }
  }
  const auto by_first = [](const Span& x, const Span& y) { return x.first < y.first; };
  // Flybys and visits are appended kind by kind, not in line order, and the binary search in
  // holding needs ascending first lines.
  std::sort(events_.begin(), events_.end(), by_first);
  std::sort(arcs_.begin(), arcs_.end(), by_first);
}

namespace {

template <typename Spans>
auto holding(const Spans& spans, int line0) -> decltype(&spans.front()) {
  auto it = std::upper_bound(spans.begin(), spans.end(), line0,
                             [](int l, const auto& s) { return l < s.first; });
  // Covers both an empty table and a line before the first span; stepping back from begin would be
  // undefined.
  if (it == spans.begin()) return nullptr;
  --it;
  return line0 <= it->last ? &*it : nullptr;
}

}  // namespace

const Locator::Span* Locator::event_at(int line0) const { return holding(events_, line0); }

const Locator::Span* Locator::arc_at(int line0) const {
  // An event's second line starts the next arc and its first line ends the
  // previous one: the thrust lines and the start of an arc come first.
  return holding(arcs_, line0);
}

const Locator::Span* Locator::arc_ending_at(int line0) const {
  // Searching from the line before finds the arc already under way when line0 is reached, never
  // one that starts on line0. With an arc 11-20, line0 20 looks up 19 and matches the end, while
  // line0 15 finds the same arc but is not its last line, so the result is null.
  const Span* s = holding(arcs_, line0 - 1);
  return s != nullptr && s->last == line0 ? s : nullptr;
}

EventRef Locator::event_of(const Finding& check) const {
  const int line0 = static_cast<int>(check.line - 1);
  EventRef none;
  // The finding's own ship is kept for results that come from no span; a span's reference brings
  // the ship it was built from.
  none.ship = check.ship;
  switch (place_of(check.id)) {
    case Place::kFile:
      none.kind = EventKind::kFile;
      return none;
    case Place::kCatalogue:
      none.kind = EventKind::kCatalogue;
      // The catalogue belongs to no ship, so the ID is cleared, and event_json writes it as null;
      // the fleet is treated the same way.
      none.ship = 0;
      return none;
    case Place::kShip:
      none.kind = EventKind::kShip;
      return none;
    case Place::kFleet:
      none.kind = EventKind::kFleet;
      none.ship = 0;
      return none;
    case Place::kLine:
      break;
    case Place::kLaunch:
    case Place::kEvent:
      // A line outside every event, for instance one whose ship was not built, leaves the switch
      // and is reported as a plain line.
      if (const Span* s = event_at(line0)) return s->ref;
      break;
    case Place::kArc:
      if (const Span* s = arc_at(line0)) return s->ref;
      break;
    case Place::kArcEnd:
      if (const Span* s = arc_ending_at(line0)) return s->ref;
      break;
    case Place::kArcCount:
      // The arc was left out of its ship: it starts after the line printed + 1.
      none.kind = EventKind::kArc;
      none.first_line = check.line + 1;
      return none;
  }
  // Reached by kLine and by each lookup that found nothing, so a finding still gets a place, with
  // the same line as first and last.
  none.kind = EventKind::kLine;
  none.first_line = check.line;
  none.last_line = check.line;
  return none;
}

// Gives the 1-based lines a finding concerns, possibly none. The two special codes are handled
// before the form is looked at, because their number is not a 1-based line of the solution.
std::vector<long long> Locator::lines_of(const Finding& check) const {
  if (check.id == Id::ErrorA00_malformed) return {};
  if (check.id == Id::ErrorA03_count) return {check.line + 1};  // printed as a 0-based index
  switch (msg::row(check.id).form) {
    case msg::Form::kBetween:
      return {check.line, check.line2};
    case msg::Form::kLine:
    case msg::Form::kRealLine:
    case msg::Form::kLineValue:
      break;
    case msg::Form::kFixed:
    case msg::Form::kShip:
    case msg::Form::kTwoCounts:
    case msg::Form::kTwoLines:
      return {};
  }
  if (place_of(check.id) == Place::kArcEnd) {
    // The integration runs from the arc's first line to the line compared.
    if (const Span* s = arc_ending_at(static_cast<int>(check.line - 1))) return {s->ref.first_line, check.line};
  }
  return {check.line};
}

}  // namespace vestra::report
