#pragma once
// Where in the solution a check belongs: the event or arc it concerns, the file
// lines it names, and the line its message prints.
//
// Messages name lines in their own ways (the arc-count ErrorA03 prints a
// 0-based index, Error803 of the table scan a real, the state comparisons the
// first line of the following event); the reports give every check the 1-based
// lines of the file it concerns, and group the checks by ship and event.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/verify.hpp"

namespace vestra::report {

enum class EventKind : unsigned char {
  kFile,        // the solution file as a whole (opening, counts of event lines)
  kLine,        // one line of the file, before the ships are built
  kLaunch,
  kFlyby,
  kUnloading,   // an Earth event slow enough to unload resources
  kRendezvous,
  kArc,         // the flight between two events, with its thrust lines
  kShip,        // a rule on the whole ship
  kFleet,       // the fleet-size rule
  kCatalogue,
};

// The event, and its lines (1-based, 0 when there are none).
struct EventRef {
  EventKind kind = EventKind::kFile;
  int ship = 0;  // 0 when the check concerns no ship
  int body = 0;  // the planet or asteroid of an event
  long long first_line = 0;
  long long last_line = 0;

  bool operator==(const EventRef&) const = default;
};

// The name of a kind as the JSON document writes it ("rendezvous").
std::string_view kind_name(EventKind kind);

// "rendezvous with asteroid 4312, lines 17-18", "arc, lines 18 to 25".
std::string describe(const EventRef& event);

// What a check measures, in a few words ("position error against the asteroid").
std::string_view quantity(msg::Id id);

// True when the flyby is an Earth event that ends a mining group: an unloading.
bool is_unloading(const ShipClass& ship, const FlybyClass& flyby);

// The line the message prints where it names a line of the solution file;
// nothing for fixed texts, ship IDs, counts and catalogue records.
std::optional<long long> printed_line(const Finding& check);

// Finds the events of a report's ships by line.
class Locator {
 public:
  explicit Locator(const Report& report);

  EventRef event_of(const Finding& check) const;
  // The 1-based lines of the solution file the check concerns, in order.
  std::vector<long long> lines_of(const Finding& check) const;

 private:
  struct Span {
    int first = 0;  // 0-based lines of the event (or arc), inclusive
    int last = 0;
    EventRef ref;
  };
  const Span* event_at(int line0) const;  // the event holding a 0-based line
  const Span* arc_at(int line0) const;    // the arc holding it, its event lines included
  const Span* arc_ending_at(int line0) const;

  std::vector<Span> events_;  // by first line
  std::vector<Span> arcs_;    // by first line
};

}  // namespace vestra::report
