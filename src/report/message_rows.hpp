#pragma once
// The reports' row of every message: beside the verifier's own row of the
// message (model/messages.hpp: its code, texts and exit status), what the
// reports say of it. One row per message id, in the order of msg::Id: what its
// line names, the quantity it measures, vestra-report's exit status when it is
// the verdict, the notes of the message reference and what the hints reread
// from the file to explain it. Every question a report asks of a message id is
// answered from its row.

#include <string_view>

#include "model/messages.hpp"

namespace vestra::report {

// How a message's code places it.
enum class Place : unsigned char {
  kFile,
  kLine,   // a line read or paired before the ships exist
  kEvent,  // the event whose line the message names
  kLaunch,
  kArc,       // the arc holding the named line
  kArcEnd,    // the arc that ends at the named line (the state comparisons)
  kArcCount,  // the arc after the 0-based line the message names
  kShip,
  kFleet,
  kCatalogue,
};

// The limit of the message reference: `before` alone when `unit` is empty, else
// before + the value with six significant digits + " " + unit.
struct Limit {
  std::string_view before;
  double value = 0.0;
  std::string_view unit;
};

// What a check compares, for the hint on values written with too few digits:
// whose written digits can add up to the value it measured.
enum class Rounding : unsigned char {
  kNone,
  kTwoLines,  // the two lines of an event, compared with each other
  kBody,      // one line against its body's ephemeris at the line's own epoch
  kArc,       // the integrated state against the file, at both ends of the arc
};
enum class Measured : unsigned char { kEpoch, kPosition, kVelocity, kMass };

// What the hints reread from the file to explain a finding of the message.
struct Explains {
  Rounding rounding = Rounding::kNone;
  Measured measured = Measured::kEpoch;
  bool event_values = false;  // compares an event line's values with a body or another line (units)
};

// vestra-report's status for a message it never gives as a verdict.
inline constexpr int kNoVerdict = -1;

struct MessageRow {
  msg::Id id;
  Place place;
  std::string_view quantity;  // what the check measures, in a few words
  int report_status;          // vestra-report's exit status when it is the verdict, or kNoVerdict
  // The notes of the message reference.
  std::string_view phase;   // where in the verification it is checked
  std::string_view when;    // the condition
  Limit limit;              // the limit, or kNoLimit for a structural rule
  std::string_view causes;  // what usually leads to it
  std::string_view change;  // what to change in the file
  Explains explains = {};
};

inline constexpr Limit kNoLimit{};

// The row of a message id.
const MessageRow& message_row(msg::Id id);

}  // namespace vestra::report
