#pragma once
// What a check measured, and the record of every check of one verification.
//
// A check computes its quantity once, compares it with its limit and hands the
// outcome to the Recorder; it never prints. The Recorder keeps the failures (the
// findings) in the order the verifier meets them, the passing checks when asked,
// and tells the check whether the verification goes on: in first-failure mode
// it stops at the first failure, in every-violation mode it never stops, and a
// phase decides from what was found whether the next one is well defined.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/messages.hpp"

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
  int ship = 0;                    // 1-based ship ID, 0 when the check concerns no ship
  long long line = 0;              // the (first) number of the message: a line, as printed
  long long line2 = 0;             // the second line of a "between" message, or the second count
  double measured = kNoValue;      // the quantity compared
  double limit = kNoValue;
  double printed = kNoValue;       // the value the message prints (kLineValue rows)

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

class Recorder {
 public:
  explicit Recorder(Mode mode, bool keep_passing = false) : mode_(mode), keep_passing_(keep_passing) {}

  // The ship the next checks concern (0 for none).
  void set_ship(int ship) { ship_ = ship; }
  int ship() const { return ship_; }

  // Records an outcome; false when the verification stops here.
  bool record(Finding f) {
    if (f.ship == 0) f.ship = ship_;
    if (keep_passing_) keep_check(f);
    if (f.passed) return true;
    ++failures_;
    if (findings_.size() < kMaxKeptFindings) {
      findings_.push_back(f);
    } else {
      ++findings_left_out_;
    }
    if (mode_ == Mode::kFirst) stopped_ = true;
    return !stopped_;
  }

  // A structural failure: no quantity, just the message.
  bool fail(msg::Id id, long long line = 0, long long line2 = 0) {
    Finding f;
    f.id = id;
    f.line = line;
    f.line2 = line2;
    return record(f);
  }

  // measured <= limit passes; a value that is not a number fails.
  bool at_most(msg::Id id, long long line, double measured, double limit, Unit unit) {
    return record(bounded(id, line, measured, limit, unit, Bound::kAtMost, measured <= limit));
  }
  // measured >= limit passes; a value that is not a number fails.
  bool at_least(msg::Id id, long long line, double measured, double limit, Unit unit) {
    return record(bounded(id, line, measured, limit, unit, Bound::kAtLeast, measured >= limit));
  }

  // Failures found and left out elsewhere (by the reading of a solution).
  void add_left_out(std::size_t n) {
    failures_ += n;
    findings_left_out_ += n;
    if (n != 0 && mode_ == Mode::kFirst) stopped_ = true;
  }

  // The index the next failure recorded gets among the findings, or kNoCause
  // when it will not be kept.
  long long next_finding_index() const {
    return findings_.size() < kMaxKeptFindings ? static_cast<long long>(findings_.size()) : kNoCause;
  }

  void skip(std::string what, std::string why) { skipped_.emplace_back(std::move(what), std::move(why)); }
  // The same with texts that name the ship or lines (their forms, see Skipped).
  void skip(int ship, std::vector<long long> lines, std::string what_form, std::string why_form) {
    Skipped s;
    s.ship = ship;
    s.lines = std::move(lines);
    s.what_form = std::move(what_form);
    s.why_form = std::move(why_form);
    s.write();
    skipped_.push_back(std::move(s));
  }

  Mode mode() const { return mode_; }
  bool keeps_passing() const { return keep_passing_; }
  bool stopped() const { return stopped_; }
  bool every_violation() const { return mode_ == Mode::kAll; }
  // Every failure recorded, kept or not.
  std::size_t failures() const { return failures_; }
  std::size_t findings_left_out() const { return findings_left_out_; }
  std::size_t checks_left_out() const { return checks_left_out_; }

  const std::vector<Finding>& findings() const { return findings_; }
  const std::vector<Finding>& checks() const { return checks_; }
  const std::vector<Skipped>& skipped() const { return skipped_; }
  std::vector<Finding> take_findings() { return std::move(findings_); }
  std::vector<Finding> take_checks() { return std::move(checks_); }
  std::vector<Skipped> take_skipped() { return std::move(skipped_); }

  static Finding bounded(msg::Id id, long long line, double measured, double limit, Unit unit, Bound bound,
                         bool passed) {
    Finding f;
    f.id = id;
    f.passed = passed;
    f.line = line;
    f.measured = measured;
    f.limit = limit;
    f.unit = unit;
    f.bound = bound;
    return f;
  }

 private:
  void keep_check(const Finding& f) {
    if (checks_.size() < kMaxKeptChecks) {
      checks_.push_back(f);
    } else {
      ++checks_left_out_;
    }
  }

  Mode mode_;
  bool keep_passing_;
  bool stopped_ = false;
  int ship_ = 0;
  std::size_t failures_ = 0;
  std::size_t findings_left_out_ = 0;
  std::size_t checks_left_out_ = 0;
  std::vector<Finding> findings_;
  std::vector<Finding> checks_;
  std::vector<Skipped> skipped_;
};

}  // namespace vestra
