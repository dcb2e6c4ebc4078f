// Blank lines among a solution's lines in every-violation mode. A blank line
// fails its own check and holds nothing, so the checks after reading must find
// what they find in the same file without it: the same findings, checks and
// records, on every run, with each line they name being the file's own line.
// The blank lines go inside arcs, between event lines and into the file's last
// arc, 1 to 3000 of them, into the mining sample, into the sample with faults
// planted and into a small hand-written file that fails many checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/verify.hpp"
#include "input/input_fixtures.hpp"
#include "report/locate.hpp"
#include "support/samples.hpp"
#include "support/support.hpp"

namespace {

using vestra::Finding;
using vestra::Report;
using vestra::testing::fields_of;
using vestra::testing::GeneratedSample;
using vestra::testing::mining_sample;
using vestra::testing::input::ev;
using vestra::testing::input::th;

// ---- the files ----

std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t k = 0; k < lines.size(); ++k) text += (k ? "\n" : "") + lines[k];
  return text;
}

bool is_event(const std::string& line) { return fields_of(line).size() == 10; }

std::string with_value(const std::string& line, std::size_t field, double value) {
  std::vector<std::string> f = fields_of(line);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", value);
  f[field] = buf;
  return vestra::testing::input::fields(f);
}

// The mining sample with faults in several phases: a thrust line above the
// limit (the arc then misses its following event), the position of the first
// rendezvous 5000 km off the asteroid, and a thrust line of the file's last arc
// above the limit.
std::vector<std::string> planted_faults(std::vector<std::string> lines) {
  bool thrust_done = false;
  for (std::size_t k = 2; k + 1 < lines.size(); ++k) {
    const std::vector<std::string> f = fields_of(lines[k]);
    if (!thrust_done && f.size() == 6 && std::stod(f[3]) != 0.0) {
      lines[k] = with_value(lines[k], 3, 0.7);
      thrust_done = true;
    }
    if (f.size() == 10 && std::stoi(f[1]) > 0) {
      lines[k] = with_value(lines[k], 3, std::stod(f[3]) + 5000.0);
      lines[k + 1] = with_value(lines[k + 1], 3, std::stod(fields_of(lines[k + 1])[3]) + 5000.0);
      break;
    }
  }
  for (std::size_t k = lines.size() - 3; k > 2; --k) {
    const std::vector<std::string> f = fields_of(lines[k]);
    if (f.size() == 6 && std::stod(f[3]) != 0.0) {
      lines[k] = with_value(lines[k], 3, -0.8);
      break;
    }
  }
  return lines;
}

// One ship whose every part fails something: a launch off the Earth, an arc of
// two thrust lines, a coast, a rendezvous earlier than the flyby before it, a
// burn with a step of two days and one with a thrust above the limit.
std::vector<std::string> hand_fixture() {
  return {
      ev(1, 0, 64400.0, 3000.0), ev(1, 0, 64400.0, 3000.0),
      th(1, 64401.0), th(1, 64402.0),
      ev(1, -2, 64410.0), ev(1, -2, 64410.0),
      ev(1, 12, 64405.0), ev(1, 12, 64405.0, 960.0),
      th(1, 64420.0), th(1, 64420.0), th(1, 64421.0, {0.2, 0.0, 0.0}), th(1, 64423.0, {0.1, 0.0, 0.0}),
      th(1, 64424.0, {0.1, 0.0, 0.0}), th(1, 64424.0),
      ev(1, -3, 64500.0), ev(1, -3, 64500.0),
      th(1, 64510.0), th(1, 64510.0), th(1, 64511.0, {0.1, 0.0, 0.0}), th(1, 64512.0, {0.7, 0.0, 0.0}),
      th(1, 64513.0, {0.1, 0.0, 0.0}), th(1, 64513.0),
      ev(1, 13, 64600.0), ev(1, 13, 64600.0),
  };
}

enum class Where { kInsideArcs, kBetweenEvents, kLastArc };

// Where a blank line may go: before line g (0-based) of lines.
std::vector<std::size_t> gaps(const std::vector<std::string>& lines, Where where) {
  std::vector<std::size_t> out;
  std::size_t last_arc_start = 0;  // the second line of the last event before thrust lines
  for (std::size_t g = 1; g < lines.size(); ++g) {
    if (!is_event(lines[g]) && is_event(lines[g - 1])) last_arc_start = g - 1;
  }
  for (std::size_t g = 1; g < lines.size(); ++g) {
    const bool before = is_event(lines[g - 1]);
    const bool after = is_event(lines[g]);
    switch (where) {
      case Where::kInsideArcs:
        if (!before || !after) out.push_back(g);
        break;
      case Where::kBetweenEvents:
        if (before && after) out.push_back(g);
        break;
      case Where::kLastArc:
        if (g > last_arc_start && (g == last_arc_start + 1 || !is_event(lines[g - 1]))) out.push_back(g);
        break;
    }
  }
  return out;
}

struct Blanked {
  std::string text;
  std::vector<long long> file_line;  // the 0-based line in text of each line of the file without them
  std::vector<long long> blank;      // the 1-based lines of the blank lines
};

Blanked insert_blanks(const std::vector<std::string>& lines, Where where, int count, std::uint64_t seed) {
  const std::vector<std::size_t> where_to = gaps(lines, where);
  std::mt19937_64 rng(seed);
  std::vector<int> before(lines.size(), 0);
  for (int n = 0; n < count; ++n) ++before[where_to[rng() % where_to.size()]];
  static const char* const kBlanks[] = {"", "   ", "\t", " \r"};
  Blanked b;
  long long at = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    for (int n = 0; n < before[k]; ++n) {
      b.text += std::string(kBlanks[rng() % 4]) + "\n";
      b.blank.push_back(++at);
    }
    b.file_line.push_back(at++);
    b.text += lines[k] + (k + 1 < lines.size() ? "\n" : "");
  }
  return b;
}

// ---- the comparison ----

Report verify_all(const vestra::Catalogue& catalogue, const std::string& text) {
  vestra::VerifyOptions all;
  all.mode = vestra::Mode::kAll;
  all.keep_passing = true;
  return vestra::verify(catalogue, vestra::Solution::from_text(text), all);
}

// Everything of a finding but its lines, exactly.
std::string without_lines(const Finding& f) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%s %d passed=%d %a %a %a unit=%d bound=%d",
                std::string(f.code()).c_str(), f.ship, f.passed ? 1 : 0, f.measured, f.limit, f.printed,
                static_cast<int>(f.unit), static_cast<int>(f.bound));
  return buf;
}

// A 1-based line of the file without blank lines, in the file with them.
long long moved(const Blanked& b, long long line) {
  return line <= 0 ? line : b.file_line[static_cast<std::size_t>(line - 1)] + 1;
}

// The checks of `with` after its blank lines' findings are those of `without`,
// each naming the lines of `with` that hold the text `without`'s lines hold.
void expect_moved(const Blanked& b, const Report& without, const std::vector<Finding>& plain,
                  const Report& with, const std::vector<Finding>& blanked, const char* what) {
  ASSERT_GE(blanked.size(), b.blank.size()) << what;
  for (std::size_t k = 0; k < b.blank.size(); ++k) {
    EXPECT_EQ(blanked[k].id, vestra::msg::Id::ErrorA09_empty) << what;
    EXPECT_EQ(blanked[k].line, b.blank[k]) << what;
  }
  ASSERT_EQ(blanked.size() - b.blank.size(), plain.size()) << what;
  const vestra::report::Locator at_plain(without);
  const vestra::report::Locator at_blanked(with);
  for (std::size_t k = 0; k < plain.size(); ++k) {
    const Finding& p = plain[k];
    const Finding& q = blanked[k + b.blank.size()];
    ASSERT_EQ(without_lines(q), without_lines(p)) << what << " " << k;
    std::vector<long long> expected = at_plain.lines_of(p);
    for (long long& l : expected) l = moved(b, l);
    EXPECT_EQ(at_blanked.lines_of(q), expected) << what << " " << without_lines(p) << " line " << p.line;
    if (expected.empty()) {
      EXPECT_EQ(q.line, p.line) << what;  // not a line: a count or nothing
      EXPECT_EQ(q.line2, p.line2) << what;
    }
    EXPECT_EQ(at_blanked.event_of(q).kind, at_plain.event_of(p).kind) << what << " " << without_lines(p);
  }
}

std::string records(const Report& r, const Blanked* b) {
  const auto index = [b](int line) { return b == nullptr || line < 0 ? line : static_cast<int>(b->file_line[static_cast<std::size_t>(line)]); };
  std::string out;
  for (ShipClass ship : r.ships) {
    for (StateStruct* s : {&ship.launch.state_1, &ship.launch.state_2}) s->line = index(s->line);
    for (FlybyClass& f : ship.flybys) {
      f.state_1.line = index(f.state_1.line);
      f.state_2.line = index(f.state_2.line);
    }
    for (VisitClass& v : ship.visits) {
      v.state_1.line = index(v.state_1.line);
      v.state_2.line = index(v.state_2.line);
    }
    for (BurningArc& a : ship.arcs) {
      a.state_start.line = index(a.state_start.line);
      a.state_end.line = index(a.state_end.line);
      a.first_thrust_line = index(a.first_thrust_line);
      a.last_thrust_line = index(a.last_thrust_line);
    }
    for (auto& group : ship.dm_groups) {
      for (DmStructShip& e : group) e.line = index(e.line);
    }
    out += vestra::testing::input::describe(ship);
  }
  for (const vestra::AsteroidMining& m : r.mining) {
    const auto line = [b](int l) { return b == nullptr ? l : static_cast<int>(moved(*b, l)); };
    out += "mining " + std::to_string(m.asteroid) + " " + std::to_string(line(m.deploy_line)) + " " +
           std::to_string(line(m.collect_line)) + (m.counted ? " counted\n" : "\n");
  }
  for (vestra::Skipped s : r.skipped) {
    // The lines what did not run names, 1-based.
    for (long long& l : s.lines) l = b == nullptr ? l : moved(*b, l);
    s.write();
    out += "skipped " + s.what + ": " + s.why + "\n";
  }
  char buf[96];
  std::snprintf(buf, sizeof buf, "score %d %d %a scored=%d\n", r.score.ships, r.score.asteroids, r.score.mass_kg,
                r.scored ? 1 : 0);
  return out + buf;
}

std::string everything(const Report& r) {
  std::string out = records(r, nullptr);
  for (const std::vector<Finding>* list : {&r.findings, &r.checks}) {
    for (const Finding& f : *list) out += without_lines(f) + " " + std::to_string(f.line) + " " + std::to_string(f.line2) + "\n";
  }
  return out;
}

// ---- the cases ----

struct Fixture {
  const char* name;
  std::vector<std::string> (*lines)();
};

std::vector<std::string> sample_lines() { return mining_sample().lines; }
std::vector<std::string> sample_with_faults() { return planted_faults(mining_sample().lines); }

const Fixture kFixtures[] = {
    {"Sample", &sample_lines},
    {"SampleWithFaults", &sample_with_faults},
    {"HandFixture", &hand_fixture},
};

struct Placement {
  const char* name;
  Where where;
};
const Placement kPlacements[] = {
    {"InsideArcs", Where::kInsideArcs},
    {"BetweenEvents", Where::kBetweenEvents},
    {"InTheLastArc", Where::kLastArc},
};

const int kCounts[] = {1, 3, 300, 3000};

const vestra::Catalogue& catalogue() {
  static const vestra::Catalogue c = [] {
    vestra::Catalogue loaded;
    Finding error;
    EXPECT_TRUE(vestra::read_catalogue(mining_sample().catalogue().string(), loaded, error));
    return loaded;
  }();
  return c;
}

// Each fixture verified without blank lines once per test process.
const Report& plain_report(std::size_t fixture) {
  static std::map<std::size_t, Report> reports;
  auto it = reports.find(fixture);
  if (it == reports.end()) it = reports.emplace(fixture, verify_all(catalogue(), join(kFixtures[fixture].lines()))).first;
  return it->second;
}

using Case = std::tuple<std::size_t, std::size_t, int>;

class BlankLines : public ::testing::TestWithParam<Case> {};

TEST_P(BlankLines, FindTheFindingsOfTheFileWithoutThemAtTheFilesOwnLines) {
  const auto [fixture, placement, count] = GetParam();
  const std::vector<std::string> lines = kFixtures[fixture].lines();
  const Blanked b = insert_blanks(lines, kPlacements[placement].where, count,
                                  static_cast<std::uint64_t>(fixture * 100 + placement * 10) + static_cast<std::uint64_t>(count));
  const Report& without = plain_report(fixture);
  const Report with = verify_all(catalogue(), b.text);
  const Report again = verify_all(catalogue(), b.text);

  EXPECT_EQ(everything(again), everything(with)) << "the same file, the same findings";
  EXPECT_FALSE(with.valid);
  expect_moved(b, without, without.findings, with, with.findings, "findings");
  expect_moved(b, without, without.checks, with, with.checks, "checks");
  EXPECT_EQ(records(with, nullptr), records(without, &b));
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  const auto [fixture, placement, count] = info.param;
  return std::string(kFixtures[fixture].name) + kPlacements[placement].name + std::to_string(count);
}

INSTANTIATE_TEST_SUITE_P(EveryViolation, BlankLines,
                         ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kFixtures)),
                                            ::testing::Range<std::size_t>(0, std::size(kPlacements)),
                                            ::testing::ValuesIn(kCounts)),
                         case_name);

// The fixtures fail where the comparison needs findings, and the mining sample
// reaches the re-integration: every phase is compared.
TEST(BlankLines, TheFixturesFailInEveryPhase) {
  const auto codes = [](const Report& r) {
    std::vector<std::string> c;
    for (const Finding& f : r.findings) c.emplace_back(f.code());
    return c;
  };
  const auto has = [](const std::vector<std::string>& c, const char* code) {
    return std::find(c.begin(), c.end(), code) != c.end();
  };
  EXPECT_TRUE(plain_report(0).findings.empty());
  EXPECT_TRUE(plain_report(0).scored);
  const std::vector<std::string> faults = codes(plain_report(1));
  for (const char* code : {"Error401", "Error704"}) EXPECT_TRUE(has(faults, code)) << code;
  const std::vector<std::string> hand = codes(plain_report(2));
  for (const char* code : {"ErrorA03", "Error005", "Error401", "ErrorA08"}) EXPECT_TRUE(has(hand, code)) << code;
}

}  // namespace
