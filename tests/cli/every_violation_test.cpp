// Every violation of files with several faults planted in the samples: each
// fault is reported once, on its line and ship, by vestra-report as a user runs
// it, and what a fault leaves unchecked (an arc not integrated, burns that can
// no longer be told apart) is listed as not checked instead of reported as
// violations of its own. The first finding stays vestra-verify's message, and
// every path of the re-integration gives the same findings.

#include <gtest/gtest.h>

#include <cmath>
#include <compare>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/run_report.hpp"
#include "core/verify.hpp"
#include "report/report_fixtures.hpp"
#include "support/support.hpp"
#include "trajectory/arc.hpp"

namespace {

namespace fs = std::filesystem;
namespace rf = vestra::testing::reports;
using vestra::testing::TempDir;
using vestra::testing::cli::json_lines;
using vestra::testing::cli::report_in;
using nlohmann::json;

// ---- the samples' lines ----

bool is_thrust(const std::string& line) { return rf::fields_of(line).size() == 6; }
bool is_event(const std::string& line) { return rf::fields_of(line).size() == 10; }

// The thrust lines between two events, 0-based.
struct ThrustRun {
  std::size_t first = 0;
  std::size_t last = 0;
};

std::vector<ThrustRun> thrust_runs(const std::vector<std::string>& lines) {
  std::vector<ThrustRun> runs;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (!is_thrust(lines[k])) continue;
    if (runs.empty() || runs.back().last + 1 != k) runs.push_back(ThrustRun{k, k});
    runs.back().last = k;
  }
  return runs;
}

double magnitude(const std::string& line) {
  const std::vector<std::string> f = rf::fields_of(line);
  double sum = 0.0;
  for (std::size_t k = 3; k < 6; ++k) sum += rf::real(f[k]) * rf::real(f[k]);
  return std::sqrt(sum);
}

std::string with_thrust(const std::string& line, const std::function<double(std::size_t, double)>& thrust) {
  return rf::edit_fields(line, [&](std::size_t k, const std::string& f) {
    return k >= 3 && k < 6 ? rf::printf_real("%.17g", thrust(k - 3, rf::real(f))) : f;
  });
}

std::string with_mass(const std::string& line, double add) {
  return rf::edit_fields(line, [&](std::size_t k, const std::string& f) {
    return k == 9 ? rf::printf_real("%.17g", rf::real(f) + add) : f;
  });
}

// The lines of a run with thrust, 0-based.
std::vector<std::size_t> thrusting(const std::vector<std::string>& lines, const ThrustRun& run) {
  std::vector<std::size_t> out;
  for (std::size_t k = run.first; k <= run.last; ++k) {
    if (magnitude(lines[k]) > 0.0) out.push_back(k);
  }
  return out;
}

const std::vector<double> k07{0.7, 0.0, 0.0};

// ---- the planted faults ----

struct Planted {
  std::string code;
  int ship;
  long long line;  // as printed
  friend auto operator<=>(const Planted&, const Planted&) = default;
};

struct MultiFault {
  std::string text;
  std::set<Planted> findings;               // every finding, each once
  std::vector<std::string> skipped_whats;   // the start of every skipped entry's what, in order
  std::vector<std::string> skipped_whys;    // its why
  std::vector<long long> not_compared;      // arcs' end lines with no finding of the re-integration
};

using Make = MultiFault (*)();

// From the line before the run (the preceding event's second) to the line
// after it (the following event's first), as printed.
std::string arc_name(const ThrustRun& run) {
  return "ship 1, arc from line " + std::to_string(run.first) + " to line " + std::to_string(run.last + 2) + ": ";
}

const char* const kThrustFailed = "its thrust lines failed their checks";

// Three profile lines of the first burn above the limit.
MultiFault several_bad_thrust_lines() {
  std::vector<std::string> l = rf::mining_sample().lines;
  const ThrustRun run = thrust_runs(l).front();
  const std::vector<std::size_t> t = thrusting(l, run);
  MultiFault m;
  for (std::size_t k : {t[4], t[19], t[39]}) {
    l[k] = with_thrust(l[k], [](std::size_t i, double) { return k07[i]; });
    m.findings.insert(Planted{"Error401", 1, static_cast<long long>(k) + 1});
  }
  m.text = vestra::testing::join_lines(l);
  m.skipped_whats = {arc_name(run) + "its re-integration"};
  m.skipped_whys = {kThrustFailed};
  m.not_compared = {static_cast<long long>(run.last) + 2};
  return m;
}

// Every thrust of the last arc written in mN.
MultiFault millinewtons_in_a_whole_arc() {
  std::vector<std::string> l = rf::mining_sample().lines;
  const ThrustRun run = thrust_runs(l).back();
  MultiFault m;
  for (std::size_t k = run.first; k <= run.last; ++k) {
    l[k] = with_thrust(l[k], [](std::size_t, double x) { return x * 1000.0; });
    if (magnitude(l[k]) > 0.60000001) m.findings.insert(Planted{"Error401", 1, static_cast<long long>(k) + 1});
  }
  EXPECT_GT(m.findings.size(), 30u);
  m.text = vestra::testing::join_lines(l);
  m.skipped_whats = {arc_name(run) + "its re-integration"};
  m.skipped_whys = {kThrustFailed};
  m.not_compared = {static_cast<long long>(run.last) + 2};
  return m;
}

// A thrust line of the last arc above the limit, and the following event 5 kg
// heavier: the arc is not integrated, so its mass is not compared either.
MultiFault bad_thrust_line_then_mass_mismatch() {
  std::vector<std::string> l = rf::mining_sample().lines;
  const ThrustRun run = thrust_runs(l).back();
  const std::size_t bad = thrusting(l, run)[3];
  l[bad] = with_thrust(l[bad], [](std::size_t i, double) { return k07[i]; });
  l[run.last + 1] = with_mass(l[run.last + 1], 5.0);
  l[run.last + 2] = with_mass(l[run.last + 2], 5.0);
  MultiFault m;
  m.text = vestra::testing::join_lines(l);
  m.findings = {Planted{"Error401", 1, static_cast<long long>(bad) + 1}};
  m.skipped_whats = {arc_name(run) + "its re-integration and its comparison with line " +
                     std::to_string(run.last + 2)};
  m.skipped_whys = {kThrustFailed};
  m.not_compared = {static_cast<long long>(run.last) + 2};
  return m;
}

// The Venus flyby written three times over at its epoch: the two arcs between
// the copies run from an event to one that is not later.
MultiFault out_of_order_arcs() {
  std::vector<std::string> l = rf::mining_sample().lines;
  const std::size_t venus = rf::first_line_with_event(l, "-2");
  l.insert(l.begin() + static_cast<long>(venus) + 2, {l[venus], l[venus + 1], l[venus], l[venus + 1]});
  MultiFault m;
  m.text = vestra::testing::join_lines(l);
  for (std::size_t copy : {venus + 2, venus + 4}) {
    const std::string from = std::to_string(copy);
    const std::string to = std::to_string(copy + 1);
    m.findings.insert(Planted{"Error005", 1, static_cast<long long>(copy) + 1});
    m.skipped_whats.push_back("ship 1, arc from line " + from + " to line " + to + ": its re-integration");
    m.skipped_whys.push_back("its events are out of time order: line " + to + " is not later than line " + from +
                             " (Error005)");
    m.not_compared.push_back(static_cast<long long>(copy) + 1);
  }
  return m;
}

// The last arc cut down to two thrust lines, too few for a burn: the arc is
// left out of the ship, so it is neither integrated nor compared.
MultiFault too_few_thrust_lines() {
  std::vector<std::string> l = rf::mining_sample().lines;
  const ThrustRun run = thrust_runs(l).back();
  l.erase(l.begin() + static_cast<long>(run.first) + 2, l.begin() + static_cast<long>(run.last) + 1);
  MultiFault m;
  m.text = vestra::testing::join_lines(l);
  // Its lines in the document: the preceding event's second line.
  m.findings = {Planted{"ErrorA03", 1, static_cast<long long>(run.first)}};
  const std::string from = std::to_string(run.first);
  const std::string to = std::to_string(run.first + 3);
  m.skipped_whats = {"ship 1, arc from line " + from + " to line " + to + ": its re-integration and its comparison with line " + to};
  m.skipped_whys = {"it has too few thrust lines (ErrorA03)"};
  m.not_compared = {static_cast<long long>(run.first) + 3};
  return m;
}

struct Case {
  const char* name;
  Make make;
};

const Case kCases[] = {
    {"SeveralBadThrustLinesInOneArc", &several_bad_thrust_lines},
    {"MillinewtonsInAWholeArc", &millinewtons_in_a_whole_arc},
    {"BadThrustLineThenMassMismatchAtTheArcsEnd", &bad_thrust_line_then_mass_mismatch},
    {"OutOfOrderArcs", &out_of_order_arcs},
    {"TooFewThrustLines", &too_few_thrust_lines},
};

bool is_reintegration(const std::string& code) {
  for (const char* c : {"Error003", "Error004", "Error101", "Error201", "Error202", "Error203", "Error204"}) {
    if (code == c) return true;
  }
  return false;
}

class EveryViolationFiles : public ::testing::TestWithParam<Case> {};

TEST_P(EveryViolationFiles, EachFaultOnceOnItsLineAndWhatItLeavesUncheckedListed) {
  const MultiFault m = GetParam().make();
  TempDir root;
  const fs::path dir = vestra::testing::cli::solution_folder(root, "s", m.text, rf::mining_sample().catalogue());

  const auto run = report_in(dir, {"--json"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<json> docs = json_lines(run.out);
  ASSERT_EQ(docs.size(), 1u);
  const json& doc = docs[0];
  EXPECT_FALSE(doc["valid"].get<bool>());

  std::set<Planted> found;
  for (const json& f : doc["findings"]) {
    const Planted p{f["code"].get<std::string>(), f["ship"].get<int>(), f["lines"][0].get<long long>()};
    EXPECT_TRUE(found.insert(p).second) << "reported twice: " << p.code << " on line " << p.line;
    for (long long end : m.not_compared) {
      EXPECT_FALSE(is_reintegration(p.code) && f["lines"].back().get<long long>() == end)
          << p.code << " on the arc that ends on line " << end << ", which is not integrated";
    }
  }
  for (const Planted& p : m.findings) EXPECT_EQ(found.count(p), 1u) << p.code << " on line " << p.line << " not reported";
  for (const Planted& p : found) EXPECT_EQ(m.findings.count(p), 1u) << p.code << " on line " << p.line << " reported";

  ASSERT_EQ(doc["skipped"].size(), m.skipped_whats.size()) << doc["skipped"].dump(1);
  for (std::size_t k = 0; k < m.skipped_whats.size(); ++k) {
    const std::string what = doc["skipped"][k]["what"].get<std::string>();
    EXPECT_EQ(what.rfind(m.skipped_whats[k], 0), 0u) << what;
    EXPECT_EQ(doc["skipped"][k]["why"].get<std::string>(), m.skipped_whys[k]);
  }

  // The verdict is still vestra-verify's message (run_verifier_in compares
  // vestra-verify with its literal build and the core too).
  const vestra::testing::RunResult verifier = vestra::testing::run_verifier_in(dir);
  EXPECT_EQ(doc["verdict"]["message"].get<std::string>() + "\n", verifier.out);

  // The text report does not claim every violation found.
  const auto text = report_in(dir, {});
  EXPECT_EQ(text.out.find("every violation found"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("some checks could not run, see Not checked):"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nNot checked:\n  " + m.skipped_whats[0]), std::string::npos) << text.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, EveryViolationFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---- every path of the re-integration ----

// The fleet sample with faults in every ship: three thrust lines above the
// limit in its first arc with thrust, its second in mN, and its last event
// moved a day before the event it follows.
std::string broken_fleet() {
  std::vector<std::string> l = rf::fleet_sample().lines;
  const std::vector<ThrustRun> runs = thrust_runs(l);
  std::vector<int> seen(4, 0);
  for (const ThrustRun& run : runs) {
    const int ship = std::atoi(rf::fields_of(l[run.first])[0].c_str());
    const int n = seen[static_cast<std::size_t>(ship)]++;
    const std::vector<std::size_t> t = thrusting(l, run);
    if (n == 0 && t.size() > 10) {
      for (std::size_t k : {t[1], t[5], t[9]}) l[k] = with_thrust(l[k], [](std::size_t i, double) { return k07[i]; });
    } else if (n == 1) {
      for (std::size_t k = run.first; k <= run.last; ++k) {
        l[k] = with_thrust(l[k], [](std::size_t, double x) { return x * 1000.0; });
      }
    }
  }
  for (std::size_t k = 1; k < l.size(); ++k) {
    const bool last_of_ship = k + 1 == l.size() || rf::fields_of(l[k + 1])[0] != rf::fields_of(l[k])[0];
    if (!last_of_ship) continue;
    std::size_t previous = k - 2;
    while (!is_event(l[previous])) --previous;
    const double before = rf::real(rf::fields_of(l[previous])[2]);
    for (std::size_t e : {k - 1, k}) {
      l[e] = rf::edit_fields(l[e], [&](std::size_t j, const std::string& f) {
        return j == 2 ? rf::printf_real("%.17g", before - 1.0) : f;
      });
    }
  }
  return vestra::testing::join_lines(l);
}

std::string describe(const vestra::Report& r) {
  std::string out;
  for (const vestra::Finding& f : r.findings) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%s ship %d lines %lld %lld %a\n", std::string(f.code()).c_str(), f.ship, f.line,
                  f.line2, f.measured);
    out += buf;
  }
  for (const vestra::Skipped& s : r.skipped) out += s.what + ": " + s.why + "\n";
  for (const vestra::Finding& f : r.checks) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "check %s ship %d line %lld %a %d\n", std::string(f.code()).c_str(), f.ship, f.line,
                  f.measured, f.passed ? 1 : 0);
    out += buf;
  }
  return out;
}

TEST(EveryViolationPaths, SideBySideThreadsAndLiteralGiveTheSameFindingsAndChecks) {
  const vestra::Catalogue catalogue = vestra::Catalogue::load(rf::fleet_sample().catalogue().string());
  const vestra::Solution solution = vestra::Solution::from_text(broken_fleet());

  vestra::VerifyOptions all;
  all.mode = vestra::Mode::kAll;
  all.keep_passing = true;
  vestra::detail::VerifyInternals one_at_a_time;
  one_at_a_time.side_by_side = false;
  const vestra::Report reference = vestra::verify_with(catalogue, solution, all, one_at_a_time);
  std::set<std::string> codes;
  for (const vestra::Finding& f : reference.findings) codes.insert(std::string(f.code()));
  for (const char* c : {"Error401", "Error005"}) EXPECT_EQ(codes.count(c), 1u) << c;
  EXPECT_GE(reference.skipped.size(), 9u);

  struct Path {
    const char* name;
    vestra::detail::VerifyInternals internals;
  };
  std::vector<Path> paths;
  vestra::detail::VerifyInternals o = one_at_a_time;
  o.side_by_side = true;
  paths.push_back({"side by side", o});
  vestra::ThreadPool pool(4);
  o.pool = pool.workers();
  o.threads = 4;
  paths.push_back({"side by side on four threads", o});
  o = one_at_a_time;
  o.dynamics = &vestra::trajectory::kLiteralDynamics;
  paths.push_back({"literal", o});
  const std::string want = describe(reference);
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(describe(vestra::verify_with(catalogue, solution, all, p.internals)), want);
  }
}

}  // namespace
