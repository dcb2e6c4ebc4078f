/*
 * Turns the line number and message ID of a finding into the event, arc or lines it concerns, and
 * into words for them. The Locator flattens a report's ships into two lists of line spans, events
 * and arcs, sorted once in the constructor and then searched by bisection. The message row gives a
 * Place, which picks the list to search, and a Form, which tells whether the finding's number is a
 * line at all. Spans hold 0-based lines and EventRef 1-based ones, so each lookup subtracts one
 * from the finding's line first.
 */
#include "report/locate.hpp"

#include <algorithm>

#include "model/constants.hpp"
#include "report/message_rows.hpp"

namespace vestra::report {

namespace {

using msg::Id;

Place place_of(Id id) { return message_row(id).place; }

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
    default: return "asteroid " + std::to_string(body);
  }
}

}  // namespace

// An Earth flyby counts as an unloading when the last record of some mining group lies on the
// flyby's second line. Empty groups are skipped first because back() on an empty vector is
// undefined.
bool is_unloading(const ShipClass& ship, const FlybyClass& flyby) {
  if (flyby.body_id != mission::kEarth) return false;
  for (const std::vector<DmStructShip>& group : ship.dm_groups) {
    if (!group.empty() && group.back().line == flyby.state_2.line) return true;
  }
  return false;
}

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

std::string_view quantity(msg::Id id) { return message_row(id).quantity; }

// The catalogue test comes before the form: such a finding's number counts catalogue records, and
// a form that prints a line would pass it off as a line of the solution.
std::optional<long long> printed_line(const Finding& check) {
  if (place_of(check.id) == Place::kCatalogue) return std::nullopt;  // a catalogue record
  switch (msg::row(check.id).form) {
    case msg::Form::kLine:
    case msg::Form::kRealLine:
    case msg::Form::kBetween:
    case msg::Form::kLineValue:
      return check.line;
    case msg::Form::kFixed:
    case msg::Form::kShip:
    case msg::Form::kTwoCounts:
    case msg::Form::kTwoLines:
      break;
  }
  return std::nullopt;
}

Locator::Locator(const Report& report) {
  for (const ShipClass& ship : report.ships) {
    const auto add = [&](EventKind kind, int body, const StateStruct& a, const StateStruct& b) {
      events_.push_back(Span{a.line, b.line, EventRef{kind, ship.id, body, a.line + 1LL, b.line + 1LL}});
    };
    add(EventKind::kLaunch, 0, ship.launch.state_1, ship.launch.state_2);
    for (const FlybyClass& f : ship.flybys) {
      const bool unloading = is_unloading(ship, f);
      add(unloading ? EventKind::kUnloading : EventKind::kFlyby, f.body_id, f.state_1, f.state_2);
    }
    for (const VisitClass& v : ship.visits) add(EventKind::kRendezvous, v.body_id, v.state_1, v.state_2);
    // Arcs need a list of their own because they share their end lines with the events, and
    // holding() expects spans that do not overlap.
    for (const BurningArc& arc : ship.arcs) {
      const int a = arc.state_start.line;
      const int b = arc.state_end.line;
      arcs_.push_back(Span{a, b, EventRef{EventKind::kArc, ship.id, 0, a + 1LL, b + 1LL}});
    }
  }
  // Sorting by first line is what holding() relies on; events were added by type within a ship,
  // flybys before rendezvous, so they are not yet in file order.
  const auto by_first = [](const Span& x, const Span& y) { return x.first < y.first; };
  std::sort(events_.begin(), events_.end(), by_first);
  std::sort(arcs_.begin(), arcs_.end(), by_first);
}

namespace {

template <typename Spans>
auto holding(const Spans& spans, int line0) -> decltype(&spans.front()) {
  auto it = std::upper_bound(spans.begin(), spans.end(), line0,
                             [](int l, const auto& s) { return l < s.first; });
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
  const Span* s = holding(arcs_, line0 - 1);
  return s != nullptr && s->last == line0 ? s : nullptr;
}

// Places that name a whole file, ship, fleet or catalogue return at once, with ship 0 for the last
// two. The others search for a span, and when none holds the line they fall through to a plain
// kLine reference, so a result is returned even for a line outside each event and arc.
EventRef Locator::event_of(const Finding& check) const {
  const int line0 = static_cast<int>(check.line - 1);
  EventRef none;
  none.ship = check.ship;
  switch (place_of(check.id)) {
    case Place::kFile:
      none.kind = EventKind::kFile;
      return none;
    case Place::kCatalogue:
      none.kind = EventKind::kCatalogue;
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
  none.kind = EventKind::kLine;
  none.first_line = check.line;
  none.last_line = check.line;
  return none;
}

// The place is tested before the form because catalogue and arc-count findings carry a number that
// is not a 1-based file line. Forms that print no single line give an empty list.
std::vector<long long> Locator::lines_of(const Finding& check) const {
  if (place_of(check.id) == Place::kCatalogue) return {};               // a catalogue record
  if (place_of(check.id) == Place::kArcCount) return {check.line + 1};  // printed as a 0-based index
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
