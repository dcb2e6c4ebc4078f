#pragma once
// What a check measured: a Finding per check (the failures are a report's
// findings, the checks that passed are kept when asked), what could not run
// (Skipped), and the two modes of a verification.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vestra/detail/messages.hpp>

namespace vestra {

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

enum class Unit : unsigned char { kNone, kDay, kMjd, kKm, kKmPerS, kMPerS, kKg, kRad, kAU, kTU, kNewton, kCount };

// The unit's symbol as the reports write it ("" for kNone).
std::string_view unit_symbol(Unit unit);

// How the measured value meets its limit: at most or at least the limit (a
// value equal to its limit passes), or no limit (a structural check).
enum class Bound : unsigned char { kNone, kAtMost, kAtLeast };

// What the count or number of a finding that measures no quantity is of.
enum class Found : unsigned char {
  kNone,
  kFields,  // the fields of a line; expected: the counts a line may have
  kBytes,   // the bytes of a line; expected: the fewest a line may have
  kShipId,  // the ship ID of a line; expected: the IDs it may have there
};

inline constexpr long long kNoCause = -1;

// The members are ordered so that the record packs (168 bytes, not 192): a
// large solution keeps one per check, and every check is copied into the
// recorder's lists.
struct Finding {
  msg::Id id = msg::Id::Error000;  // the message printed when the check fails
  bool passed = false;
  Unit unit = Unit::kNone;
  Bound bound = Bound::kNone;
  int ship = 0;                // 1-based ship ID, 0 when the check concerns no ship
  long long line = 0;          // the (first) number of the message: a line, as printed
  long long line2 = 0;         // the second line of a "between" message, or the second count
  double measured = kNoValue;  // the quantity compared
  double limit = kNoValue;
  double printed = kNoValue;  // the value the message prints (kLineValue rows)

  // Every-violation mode: the index among the findings of the earlier finding
  // this one follows from (its check was judged on what that one left wrong),
  // kNoCause for an independent finding.
  long long caused_by = kNoCause;

  // The values the reports show beside the message; none of them changes a
  // verdict or a message text.
  // What a line held where the check measures no quantity (a field count, a
  // line's length, a ship ID), with up to two values that would have passed.
  Found found_of = Found::kNone;
  std::uint8_t expected_count = 0;
  // The state's components below: 3 for a position or a velocity, 1 for a mass.
  std::uint8_t components = 0;
  long long found = 0;
  long long expected[2] = {0, 0};
  // The epochs compared in time order (MJD): this event's and the previous one's.
  double epoch = kNoValue;
  double previous_epoch = kNoValue;
  // A measurement in TU again in days: the value and the limit.
  double measured_days = kNoValue;
  double limit_days = kNoValue;
  // The state integrated from the previous event and the one written in the
  // file, in the check's unit.
  double integrated[3] = {kNoValue, kNoValue, kNoValue};
  double written[3] = {kNoValue, kNoValue, kNoValue};

  std::string_view code() const { return msg::row(id).code; }
  int status() const { return msg::row(id).status; }
  bool follows() const { return caused_by != kNoCause; }
};

// A phase or check that did not run, and why. Texts that name the ship or
// lines of the solution are kept as forms holding marks (skipped_ship(),
// skipped_line(k) for the k-th of lines) beside the numbers, and what and why
// are written from them: a caller that moves the lines (the checks after
// reading index them without the blank lines; one ship verified alone) moves
// ship and lines and writes the texts again.
struct Skipped {
  Skipped() = default;
  Skipped(std::string what_, std::string why_) : what(std::move(what_)), why(std::move(why_)) {}

  std::string what;
  std::string why;
  int ship = 0;
  std::vector<long long> lines;  // 1-based
  std::string what_form;         // empty when what names no ship or line
  std::string why_form;

  // what and why from their forms and the numbers.
  void write();
};

// The marks of a Skipped's forms: its ship, and its k-th line (k < 10).
inline constexpr char kSkippedMark = '\x1f';
inline std::string skipped_ship() { return {kSkippedMark, 'S'}; }
inline std::string skipped_line(std::size_t k) { return {kSkippedMark, static_cast<char>('0' + k)}; }

enum class Mode : unsigned char {
  kFirst,  // stop at the first failure, as the verifier does
  kAll,    // go on wherever the later checks stay well defined
};

// How many findings and checks one verification keeps at most: past them the
// checks still run (each once per line, event or arc), and are counted.
inline constexpr std::size_t kMaxKeptFindings = 10000;
inline constexpr std::size_t kMaxKeptChecks = 1000000;

}  // namespace vestra
