#pragma once
// The record of every check of one verification.
//
// A check computes its quantity once, compares it with its limit and hands the
// outcome to the Recorder; it never prints. The Recorder keeps the failures (the
// findings) in the order the verifier meets them, the passing checks when asked,
// and tells the check whether the verification goes on: in first-failure mode
// it stops at the first failure, in every-violation mode it never stops, and a
// phase decides from what was found whether the next one is well defined.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <vestra/finding.hpp>

#include "model/messages.hpp"

namespace vestra {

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
