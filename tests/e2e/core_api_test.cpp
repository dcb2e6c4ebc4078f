// The verification core seen from a program that uses it: it finds what
// vestra-verify prints on samples broken at random, reports every independent
// fault of a sample in every-violation mode with what it measured, and gives
// the same results for two solutions verified at once on two threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/verify.hpp"
#include "report/document.hpp"
#include "report/message_text.hpp"
#include "emit/text_report.hpp"
#include "support/finding_lines.hpp"
#include "support/mutations.hpp"
#include "support/samples.hpp"
#include "support/support.hpp"

namespace {

namespace fs = std::filesystem;
using vestra::Finding;
using vestra::testing::fields_of;
using vestra::testing::fleet_sample;
using vestra::testing::GeneratedSample;
using vestra::testing::mining_sample;
using vestra::testing::mutate;
using vestra::testing::read_file;
using vestra::testing::TempDir;
using vestra::testing::write_file;

std::string join_fields(const std::vector<std::string>& f) {
  std::string s;
  for (std::size_t k = 0; k < f.size(); ++k) s += (k ? " " : "") + f[k];
  return s;
}

std::string text_of(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", x);
  return buf;
}

// ---- random edits: the core's first finding is the verifier's, and every
// violation names its lines ----

class RandomEdits : public ::testing::TestWithParam<int> {};

// run_verifier_in compares vestra-verify with its literal build and with the
// core in-process on every run; here it runs on edited samples.
TEST_P(RandomEdits, TheCoreFindsWhatTheVerifierPrints) {
  const GeneratedSample& base = GetParam() % 2 == 0 ? mining_sample() : fleet_sample();
  std::mt19937_64 rng(static_cast<std::uint64_t>(GetParam()) * 7919 + 1);
  TempDir dir;
  fs::copy_file(base.dir / "VESTRA_Asteroids_Data.txt", dir / "VESTRA_Asteroids_Data.txt");
  const vestra::report::LoadedCatalogue catalogue =
      vestra::report::load_catalogue((base.dir / "VESTRA_Asteroids_Data.txt").string());
  int failures = 0;
  for (int n = 0; n < 40; ++n) {
    const std::string text = mutate(base.lines, rng);
    write_file(dir / "Result.txt", text);
    std::filesystem::remove(dir / "ScoreData.txt");
    const auto r = vestra::testing::run_verifier_in(dir.path());
    if (r.out.rfind("Check successfully!", 0) != 0) ++failures;

    // Every violation: each finding names the kind of line its check reads,
    // and a report with anything not checked never claims every violation found.
    const vestra::report::Document all = vestra::report::examine_text(catalogue, text, "Result.txt", vestra::Mode::kAll);
    EXPECT_EQ(vestra::testing::misplaced_finding(all.report, text), "") << "edit " << n;
    if (!all.report.skipped.empty()) {
      EXPECT_EQ(vestra::report::text_report(all).find("every violation found"), std::string::npos) << "edit " << n;
    }
  }
  EXPECT_GT(failures, 20) << "the edits should mostly break the sample";
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomEdits, ::testing::Range(0, 8));

// ---- every violation ----

bool has(const vestra::Report& report, const char* code, int ship) {
  for (const Finding& f : report.findings) {
    if (f.code() == code && f.ship == ship) return true;
  }
  return false;
}

const Finding* find(const vestra::Report& report, const char* code) {
  for (const Finding& f : report.findings) {
    if (f.code() == code) return &f;
  }
  return nullptr;
}

// The fleet sample with one fault in each ship, one in the mining and one in
// an arc: the launch mass of ship 1, the position of ship 2's first
// rendezvous, a thrust line of ship 3 above the limit, a collection larger
// than its miner produced, and a burn of ship 3 that no longer reaches the
// following event's state.
std::string broken_fleet(const GeneratedSample& s, int& collection_line) {
  std::vector<std::string> lines = s.lines;
  std::vector<int> ship_start(4, -1);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const int ship = std::stoi(fields_of(lines[k])[0]);
    if (ship_start[static_cast<std::size_t>(ship)] < 0) ship_start[static_cast<std::size_t>(ship)] = static_cast<int>(k);
  }
  auto set = [&lines](int k, std::size_t field, double value) {
    std::vector<std::string> f = fields_of(lines[static_cast<std::size_t>(k)]);
    f[field] = text_of(value);
    lines[static_cast<std::size_t>(k)] = join_fields(f);
  };
  auto value = [&lines](int k, std::size_t field) {
    return std::stod(fields_of(lines[static_cast<std::size_t>(k)])[field]);
  };
  auto is_event = [&lines](int k) { return fields_of(lines[static_cast<std::size_t>(k)]).size() == 10; };
  auto id_of = [&lines](int k) { return std::stoi(fields_of(lines[static_cast<std::size_t>(k)])[1]); };

  // Ship 1: both launch lines 3500 kg.
  set(ship_start[1], 9, 3500.0);
  set(ship_start[1] + 1, 9, 3500.0);

  // Ship 2: its first rendezvous 5000 km away from the asteroid.
  for (int k = ship_start[2] + 2;; ++k) {
    if (is_event(k) && id_of(k) > 0) {
      set(k, 3, value(k, 3) + 5000.0);
      set(k + 1, 3, value(k + 1, 3) + 5000.0);
      break;
    }
  }

  // Ship 3: a thrust line of its first burn at 0.7 N, and a thrust line of a
  // later burn a little stronger.
  int thrust_lines_seen = 0;
  bool first_done = false;
  for (int k = ship_start[3] + 2; k < static_cast<int>(lines.size()); ++k) {
    if (is_event(k)) {
      if (first_done && thrust_lines_seen > 0) break;
      continue;
    }
    const double tx = value(k, 3);
    if (tx == 0.0) continue;
    if (!first_done) {
      set(k, 3, 0.7);
      first_done = true;
      thrust_lines_seen = 0;
      // Move on to the next arc.
      while (!is_event(k)) ++k;
      k += 1;
      continue;
    }
    if (++thrust_lines_seen == 5) set(k, 3, tx + 0.05 * (tx >= 0.0 ? -1.0 : 1.0));
  }

  // The first collection of ship 1 (the second rendezvous with an asteroid,
  // whose mass grows): 30 kg more than collected.
  std::vector<int> met;
  for (int k = ship_start[1] + 2; k < ship_start[2]; ++k) {
    if (!is_event(k) || id_of(k) <= 0) continue;
    const int id = id_of(k);
    if (std::find(met.begin(), met.end(), id) != met.end() && value(k + 1, 9) > value(k, 9)) {
      set(k + 1, 9, value(k + 1, 9) + 30.0);
      collection_line = k + 2;
      break;
    }
    met.push_back(id);
    ++k;
  }
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  return text;
}

vestra::Catalogue load_catalogue(const GeneratedSample& s) {
  return vestra::Catalogue::load((s.dir / "VESTRA_Asteroids_Data.txt").string());
}

TEST(EveryViolation, EachIndependentFaultIsReportedWithWhatItMeasured) {
  const GeneratedSample& s = fleet_sample();
  int collection_line = 0;
  const std::string text = broken_fleet(s, collection_line);
  ASSERT_GT(collection_line, 0);
  const vestra::Catalogue catalogue = load_catalogue(s);
  const vestra::Solution solution = vestra::Solution::from_text(text);

  vestra::VerifyOptions all;
  all.mode = vestra::Mode::kAll;
  all.keep_passing = true;
  const vestra::Report report = vestra::verify(catalogue, solution, all);
  EXPECT_FALSE(report.valid);
  // The arc of ship 3 whose thrust line failed is not integrated, and says so.
  ASSERT_EQ(report.skipped.size(), 1u);
  EXPECT_EQ(report.skipped[0].what.rfind("ship 3, arc from line ", 0), 0u) << report.skipped[0].what;
  EXPECT_EQ(report.skipped[0].why, "its thrust lines failed their checks");

  const Finding* mass = find(report, "Error504");
  ASSERT_NE(mass, nullptr);
  EXPECT_EQ(mass->ship, 1);
  EXPECT_EQ(mass->measured, 3500.0);
  EXPECT_EQ(mass->limit, 3000.0);
  EXPECT_EQ(mass->unit, vestra::Unit::kKg);

  const Finding* position = find(report, "Error704");
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(position->ship, 2);
  EXPECT_NEAR(position->measured, 5000.0, 1.0);
  EXPECT_EQ(position->limit, 1000.0);

  const Finding* thrust = find(report, "Error401");
  ASSERT_NE(thrust, nullptr);
  EXPECT_EQ(thrust->ship, 3);
  EXPECT_GE(thrust->measured, 0.7);
  EXPECT_EQ(vestra::report::message_text(*thrust).find(" N, greater than the maximum 0.6N."),
            vestra::report::message_text(*thrust).size() - 34);

  const Finding* collected = find(report, "Error804");
  ASSERT_NE(collected, nullptr);
  EXPECT_EQ(collected->line, collection_line);
  EXPECT_GT(collected->measured, collected->limit);

  // The weaker burn of ship 3 leaves its arc off the file's next state.
  bool arc = false;
  for (const char* code : {"Error201", "Error202", "Error203"}) arc = arc || has(report, code, 3);
  EXPECT_TRUE(arc);

  // The first of them is the verifier's message, as first-failure mode finds it.
  const vestra::Report first = vestra::verify(catalogue, solution);
  ASSERT_EQ(first.findings.size(), 1u);
  EXPECT_EQ(vestra::report::message_text(first.findings[0]), vestra::report::message_text(report.findings[0]));
  EXPECT_EQ(first.findings[0].code(), "Error504");

  // Passing checks are kept with their measurements too.
  EXPECT_GT(report.checks.size(), report.findings.size());
}

TEST(EveryViolation, AStructuralErrorSaysWhichChecksCouldNotRun) {
  const GeneratedSample& s = mining_sample();
  std::vector<std::string> lines = s.lines;
  lines.insert(lines.begin() + 3, "1 -1 64400.5 0.1");  // too few fields
  lines.push_back("");
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  vestra::VerifyOptions all;
  all.mode = vestra::Mode::kAll;
  all.keep_passing = true;
  const vestra::Report report = vestra::verify(load_catalogue(s), vestra::Solution::from_text(text), all);
  ASSERT_EQ(report.findings.size(), 2u);
  EXPECT_EQ(vestra::report::message_text(report.findings[0]),
            "ErrorA09. File Format Error on the line 4: The number of data in this line is unreasonable.");
  EXPECT_EQ(vestra::report::message_text(report.findings[1]),
            "ErrorA09. File Format Error on the line " + std::to_string(lines.size()) + ": This line is empty!");
  ASSERT_EQ(report.skipped.size(), 1u);
  EXPECT_FALSE(report.valid);
}

TEST(EveryViolation, AFinalLineBreakLeavesTheOtherChecksToRun) {
  const GeneratedSample& s = mining_sample();
  std::string text;
  for (std::size_t i = 0; i < s.lines.size(); ++i) text += (i ? "\n" : "") + s.lines[i];
  text += "\n";
  vestra::VerifyOptions all;
  all.mode = vestra::Mode::kAll;
  all.keep_passing = true;
  const vestra::Report report = vestra::verify(load_catalogue(s), vestra::Solution::from_text(text), all);
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(report.findings[0].code(), "ErrorA09");
  EXPECT_EQ(report.findings[0].line, static_cast<long long>(s.lines.size()) + 1);
  EXPECT_TRUE(report.skipped.empty());
  EXPECT_TRUE(report.scored);
  EXPECT_GT(report.checks.size(), 10u);
  EXPECT_FALSE(report.valid);
}

// ---- two verifications at once ----

std::string describe(const vestra::Report& r) {
  std::string out = r.valid ? "valid\n" : "invalid\n";
  for (const Finding& f : r.checks) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s %d %lld %lld %a %a %d\n", std::string(f.code()).c_str(), f.ship, f.line,
                  f.line2, f.measured, f.limit, f.passed ? 1 : 0);
    out += buf;
  }
  out += vestra::report::g17(r.score.mass_kg) + " " + std::to_string(r.score.asteroids) + "\n";
  return out;
}

TEST(Threads, TwoVerificationsAtOnceGiveWhatOneAfterTheOtherGives) {
  const GeneratedSample& s = fleet_sample();
  const vestra::Catalogue catalogue = load_catalogue(s);
  int unused = 0;
  const vestra::Solution broken = vestra::Solution::from_text(broken_fleet(s, unused));
  const vestra::Solution valid = vestra::Solution::load((s.dir / "Result.txt").string());
  vestra::VerifyOptions all;
  all.mode = vestra::Mode::kAll;
  all.keep_passing = true;

  const std::string alone_broken = describe(vestra::verify(catalogue, broken, all));
  const std::string alone_valid = describe(vestra::verify(catalogue, valid, all));
  ASSERT_EQ(alone_valid.rfind("valid\n", 0), 0u);

  for (int round = 0; round < 3; ++round) {
    std::string together_broken, together_valid;
    std::thread a([&] { together_broken = describe(vestra::verify(catalogue, broken, all)); });
    std::thread b([&] { together_valid = describe(vestra::verify(catalogue, valid, all)); });
    a.join();
    b.join();
    EXPECT_EQ(together_broken, alone_broken);
    EXPECT_EQ(together_valid, alone_valid);
  }
}

}  // namespace
