// The sample generator seen from outside: its samples verify with the exact
// summary and score file, the same seed gives the same files, and edits of the
// mining sample fail with the message of the rule they break.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "astro/ephemeris.hpp"
#include "legacy/asteroid_table.hpp"
#include "support/samples.hpp"
#include "support/support.hpp"

namespace {

namespace fs = std::filesystem;
using vestra::testing::read_file;
using vestra::testing::RunResult;
using vestra::testing::split_lines;
using vestra::testing::TempDir;
using vestra::testing::write_file;

const char kCatalogue[] = "VESTRA_Asteroids_Data.txt";
const char kSolution[] = "Result.txt";

// The folder serves both as working directory and as the --out value. Extra arguments go last, so
// a caller can add options such as --seed without repeating the two that are set here.
RunResult generate(const fs::path& dir, const std::string& scenario, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--scenario", scenario, "--out", dir.string()};
  args.insert(args.end(), more.begin(), more.end());
  return vestra::testing::run_sample_in(dir, args);
}

std::vector<std::string> fields(const std::string& line) { return vestra::testing::fields_of(line); }

// Seventeen significant digits bring a double back exactly when it is read again, so a value
// copied from one line to another stays bit for bit the same.
std::string g17(double x) { return vestra::testing::printf_real("%.17g", x); }

// k is 0-based. On a ten-field event line, 2 is the epoch, 3 to 5 the position, 6 to 8 the
// velocity and 9 the mass; on a six-field thrust line, 3 to 5 are the thrust. A line too short for
// k throws instead of reading 0.
double field(const std::string& line, int k) { return std::strtod(fields(line).at(k).c_str(), nullptr); }

// Replaces field k (0-based) of the line.
void set_field(std::string& line, int k, double value) {
  // Fields other than k keep their original text, so an edit cannot shift them by rounding. The
  // line is joined again with single spaces, and a k past the end throws.
  std::vector<std::string> f = fields(line);
  f.at(k) = g17(value);
  std::string s;
  for (std::size_t j = 0; j < f.size(); ++j) s += (j ? " " : "") + f[j];
  line = s;
}

// The summary of a valid run.
std::string summary(int ships, int asteroids, const std::string& mass) {
  // The mass comes in as text because its printed form is compared too: the verifier must write
  // 9.5, not 9.50.
  return "Check successfully!\nThe number of mining ships is " + std::to_string(ships) +
         " ;\nThe number of mined asteroids is " + std::to_string(asteroids) + " ;\nThe total resource mass is " +
         mass + " kg.\n";
}

// Both columns are right-aligned, the ID in 20 characters and the mass in 30, so "9.5" follows 27
// spaces. Tests compare this text byte for byte.
std::string score_line(int id, const std::string& mass) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%20d%30s\n", id, mass.c_str());
  return buf;
}

// A folder with the generated catalogue (linked) and a solution text.
class Case : public TempDir {
 public:
  // The link avoids copying 60000 records for each case. The linked catalogue must exist until the
  // case has run, and its path should be absolute, because a relative link target is resolved from
  // this folder.
  Case(const fs::path& catalogue, const std::string& solution) {
    fs::create_symlink(catalogue, *this / kCatalogue);
    write_file(*this / kSolution, solution);
  }
  // Runs in the case's own folder, so cases do not see one another's score files, and
  // ScoreData.txt can be read from the case afterwards.
  RunResult verify() const { return vestra::testing::run_verifier_in(path()); }
};

TEST(SampleE2E, MinimalSampleIsOneShipThatLaunchesAndStops) {
  TempDir dir;
  const RunResult gen = generate(dir.path(), "minimal");
  ASSERT_EQ(gen.status, 0) << gen.out;
  const std::vector<std::string> lines = split_lines(read_file(dir / kSolution));
  // split_lines returns an empty text after a final line break, so a count of 2 also needs the
  // solution to end without one.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(fields(lines[0]).at(1), "0");
  EXPECT_EQ(fields(lines[1]).at(1), "0");
  const RunResult r = vestra::testing::run_verifier_in(dir.path());
  EXPECT_EQ(r.out, summary(1, 0, "0"));
  EXPECT_EQ(r.status, 0);
  // With nothing mined, the score file is its count line alone, with no entries after it.
  EXPECT_EQ(read_file(dir / "ScoreData.txt"), "0\n");
}

TEST(SampleE2E, TheSameSeedGivesTheSameFilesAndAnotherSeedOthers) {
  TempDir a;
  TempDir b;
  TempDir c;
  ASSERT_EQ(generate(a.path(), "mining", {"--seed", "7"}).status, 0);
  ASSERT_EQ(generate(b.path(), "mining", {"--seed", "7"}).status, 0);
  ASSERT_EQ(generate(c.path(), "mining", {"--seed", "8"}).status, 0);
  // The files are compared inside EXPECT_TRUE so that a failure does not print two whole
  // catalogues or solutions.
  EXPECT_TRUE(read_file(a / kSolution) == read_file(b / kSolution));
  EXPECT_TRUE(read_file(a / kCatalogue) == read_file(b / kCatalogue));
  EXPECT_FALSE(read_file(a / kSolution) == read_file(c / kSolution));
  EXPECT_FALSE(read_file(a / kCatalogue) == read_file(c / kCatalogue));
}

TEST(SampleE2E, CatalogueHasAHeaderAnd60000RecordsAndTheSolutionNoFinalLineBreak) {
  TempDir dir;
  ASSERT_EQ(generate(dir.path(), "minimal", {"--seed", "3"}).status, 0);
  const std::vector<std::string> rows = split_lines(read_file(dir / kCatalogue));
  ASSERT_EQ(rows.size(), 60002u);  // header, 60000 records, the empty text after the last line break
  EXPECT_EQ(rows.back(), "");
  EXPECT_EQ(fields(rows[1]).size(), 8u);
  EXPECT_EQ(fields(rows[1]).at(0), "1");
  EXPECT_EQ(fields(rows[60000]).at(0), "60000");
  const std::string solution = read_file(dir / kSolution);
  ASSERT_FALSE(solution.empty());
  EXPECT_NE(solution.back(), '\n');
}

TEST(SampleE2E, UsageMistakesEndWithStatusTwo) {
  TempDir dir;
  const RunResult help = vestra::testing::run_sample_in(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with start position 0 can match only at the beginning, so this tests the prefix and
  // leaves the rest of the help text free to change.
  EXPECT_EQ(help.out.rfind("Usage: vestra-sample --scenario NAME --out DIR", 0), 0u) << help.out;
  // In order: no arguments, an unknown scenario, a missing --out, a missing --scenario, an unknown
  // option, --ships with a scenario other than large, four values that are refused, and an option
  // without its value.
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"--scenario", "tiny", "--out", dir.path().string()},
      {"--scenario", "mining"},
      {"--out", dir.path().string()},
      {"--scenario", "mining", "--out", dir.path().string(), "--colour"},
      {"--scenario", "mining", "--out", dir.path().string(), "--ships", "3"},
      {"--scenario", "large", "--out", dir.path().string(), "--ships", "0"},
      {"--scenario", "large", "--out", dir.path().string(), "--years", "15"},
      {"--scenario", "large", "--out", dir.path().string(), "--thrust-share", "1.5"},
      {"--scenario", "large", "--out", dir.path().string(), "--seed", "-1"},
      {"--scenario", "large", "--out"},
  };
  for (const auto& args : wrong) {
    SCOPED_TRACE(vestra::testing::join_lines(args));
    const RunResult r = vestra::testing::run_sample_in(dir.path(), args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
  }
  // Checked after all the refused runs. They also ran inside this folder, so a solution written to
  // the working directory for want of --out would show up here as well.
  EXPECT_FALSE(fs::exists(dir / kSolution));
}

// The share of the flight days under thrust: burn spans (opening to closing
// line) over the days from each ship's launch to its last event.
double thrust_share(const std::vector<std::string>& lines) {
  // One pass over the file with two separate states: the current ship's launch and last event, and
  // whether a burn is open. A burn opened at day 100 and closed at day 110 adds 10 days to
  // burning. The file needs at least one ship that flies on after its launch, or the result is
  // 0/0.
  double burning = 0.0;
  double flight = 0.0;
  double launch = 0.0;
  double last_event = 0.0;
  double opening = 0.0;
  bool in_burn = false;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::vector<std::string> f = fields(lines[k]);
    const double t = std::strtod(f.at(2).c_str(), nullptr);
    if (f.size() == 10) {
      if (f[1] == "0") {
        // A launch ends the flight of the ship before it, so its days are added before launch and
        // last_event are overwritten. The second line of a launch pair has the same epoch and adds
        // 0, as does the very first line of the file.
        flight += last_event - launch;
        launch = t;
      }
      last_event = t;
      continue;
    }
    // An exact comparison with 0 is enough, since closing lines are written with zero components.
    // A zero line inside an open burn is taken as its end.
    const bool zero = std::strtod(f[3].c_str(), nullptr) == 0.0 && std::strtod(f[4].c_str(), nullptr) == 0.0 &&
                      std::strtod(f[5].c_str(), nullptr) == 0.0;
    if (!in_burn) {
      // The opening line; the line after it is the first profile point.
      in_burn = true;
      opening = t;
      // Skips the first profile point, which would otherwise close the burn at once if its thrust
      // were zero.
      ++k;
    } else if (zero) {
      in_burn = false;
      burning += t - opening;
    }
  }
  // No launch follows the last ship, so its flight is added here.
  flight += last_event - launch;
  return burning / flight;
}

struct LargeCase {
  int ships;
  int years;
  double share;
};

TEST(SampleE2E, ReducedLargeSamplesVerify) {
  for (const LargeCase& lc : {LargeCase{4, 5, 0.85}, LargeCase{1, 2, 0.3}, LargeCase{3, 4, 0.95}}) {
    SCOPED_TRACE(std::to_string(lc.ships) + " ships, " + std::to_string(lc.years) + " years");
    TempDir dir;
    const RunResult gen = generate(dir.path(), "large",
                                   {"--ships", std::to_string(lc.ships), "--years", std::to_string(lc.years),
                                    "--thrust-share", g17(lc.share), "--seed", "2"});
    ASSERT_EQ(gen.status, 0) << gen.out;
    const RunResult r = vestra::testing::run_verifier_in(dir.path());
    EXPECT_EQ(r.status, 0);
    // The summary repeats the score file: its count and the sum of its masses.
    const std::vector<std::string> score = split_lines(read_file(dir / "ScoreData.txt"));
    ASSERT_GE(score.size(), 2u);
    const int entries = std::atoi(score[0].c_str());
    // At least three entries are expected per ship, so 12 for the case of four ships.
    EXPECT_GE(entries, 3 * lc.ships);
    // The two extra elements are the count line and the empty text after the last line break: 12
    // entries give 14 elements.
    ASSERT_EQ(score.size(), static_cast<std::size_t>(entries) + 2);
    double total = 0.0;
    for (int k = 1; k <= entries; ++k) total += std::strtod(fields(score[k]).at(1).c_str(), nullptr);
    char mass[64];
    // %g keeps six significant digits, so the masses of the score file must add up to the printed
    // total to that precision.
    std::snprintf(mass, sizeof mass, "%g", total);
    EXPECT_EQ(r.out, summary(lc.ships, entries, mass));
    // Enough resources for the fleet rule 2 exp(0.004 M / ships) >= ships.
    EXPECT_GE(2.0 * std::exp(0.004 * total / lc.ships), lc.ships);
    // The generator meets the requested share only roughly: for 0.3, anything from 0.18 to 0.42
    // passes.
    EXPECT_NEAR(thrust_share(split_lines(read_file(dir / kSolution))), lc.share, 0.12);
  }
}

// ---- the mining sample and its edits ----

class MiningSample : public ::testing::Test {
 protected:
  // The sample is generated once and shared by the tests of this fixture. They must treat lines_
  // and events_ as read-only and edit copies, or one test would change the input of the next.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    const RunResult gen = generate(dir_->path(), "mining");
    ASSERT_EQ(gen.status, 0) << gen.out;
    lines_ = split_lines(read_file(dir_->path() / kSolution));
    for (int k = 0; k < static_cast<int>(lines_.size()); ++k) {
      // Ten fields mark an event line and six a thrust line. Events come as pairs of lines, so
      // events_ holds two indices for each.
      if (fields(lines_[k]).size() == 10) events_.push_back(k);
    }
  }
  // Must wait until the last test has ended, because the folders of the cases link to the
  // catalogue kept here.
  static void TearDownTestSuite() { dir_.reset(); }

  static fs::path catalogue() { return dir_->path() / kCatalogue; }
  // The first line (0-based) of event pair k, launch being pair 0.
  static int event(int k) { return events_.at(2 * k); }
  // Reads the ID from the first line of the pair.
  static int event_id(int k) { return std::atoi(fields(lines_.at(event(k))).at(1).c_str()); }

  static inline std::unique_ptr<TempDir> dir_;
  static inline std::vector<std::string> lines_;
  static inline std::vector<int> events_;
};

// Pairs of the mining sample: launch, miner, collection, unloading, Venus, miner.
constexpr int kDeploy = 1;
// These are pair numbers, not line numbers: event(kCollect) looks up events_[4] to find the line.
// A change in the generator's order of events has to be followed here.
constexpr int kCollect = 2;
constexpr int kUnload = 3;
constexpr int kVenus = 4;
constexpr int kLastMiner = 5;

TEST_F(MiningSample, HasEveryKindOfEventInOrder) {
  // Six pairs of two lines.
  ASSERT_EQ(events_.size(), 12u);
  EXPECT_EQ(event_id(0), 0);
  EXPECT_GE(event_id(kDeploy), 1);
  EXPECT_EQ(event_id(kCollect), event_id(kDeploy));
  EXPECT_EQ(event_id(kUnload), -3);
  EXPECT_EQ(event_id(kVenus), -2);
  EXPECT_GE(event_id(kLastMiner), 1);
  EXPECT_NE(event_id(kLastMiner), event_id(kDeploy));
  // The collection comes at least a year after the miner was left.
  EXPECT_GE(field(lines_[event(kCollect)], 2) - field(lines_[event(kDeploy)], 2), 365.25);
  // Burns with a shorter final step, and coasts (events with no thrust line before them).
  int short_steps = 0;
  for (std::size_t k = 1; k < lines_.size(); ++k) {
    if (fields(lines_[k]).size() == 6 && fields(lines_[k - 1]).size() == 6) {
      const double step = field(lines_[k], 2) - field(lines_[k - 1], 2);
      // The bounds leave out full one-day steps and pairs of lines at the same epoch, such as an
      // opening line and its first profile point.
      if (step > 0.05 && step < 0.95) ++short_steps;
    }
  }
  EXPECT_GE(short_steps, 3);
  // Index 7 is the second line of the unloading. The Venus pair starting on the very next line
  // means that no thrust line lies between them, so this leg is a coast.
  EXPECT_EQ(event(kVenus), events_.at(2 * kUnload + 1) + 1);
}

TEST_F(MiningSample, VerifiesWithTheSummaryAndScoreFile) {
  Case c(catalogue(), vestra::testing::join_lines(lines_));
  const RunResult r = c.verify();
  // Two asteroids are visited but one is counted: the last miner is never collected, so its
  // asteroid adds neither mass nor a score entry.
  EXPECT_EQ(r.out, summary(1, 1, "9.5"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(c / "ScoreData.txt"), "1\n" + score_line(event_id(kCollect), "9.5"));
}

// apply edits a copy of the sample in place, and expected gives the verifier's whole output. The
// latter is a function because some texts depend on values that apply finds out, so it must be
// called after apply.
struct Edit {
  const char* name;
  std::function<void(std::vector<std::string>&)> apply;
  std::function<std::string()> expected;
  int status;
};

// Turns a 0-based index into the 1-based line number that the messages use.
std::string num(int line_index) { return std::to_string(line_index + 1); }

// Two launch-only ships after the last line.
void add_launch_only_ships(std::vector<std::string>& lines) {
  // Copies the launch pair of ship 1 and changes just the ship ID, so the new launches are as
  // valid as the original one. The IDs go on from 1 without a gap.
  for (int ship = 2; ship <= 3; ++ship) {
    for (int k = 0; k < 2; ++k) {
      std::vector<std::string> f = fields(lines[k]);
      f[0] = std::to_string(ship);
      std::string s;
      for (std::size_t j = 0; j < f.size(); ++j) s += (j ? " " : "") + f[j];
      lines.push_back(s);
    }
  }
}

// A light ship launched with no excess speed that brakes along its velocity at
// 0.59 N until its perihelion is below 0.25 AU (still near 1 AU from the Sun),
// then coasts: it passes within 0.3 AU of the Sun on its coast to an Earth event
// 250 days later. Returns the line count of its launch and thrust lines.
int add_sun_diver(std::vector<std::string>& lines, int ship) {
  // Units are km, km/s, kg and seconds, except for the epochs, which are in days, and the thrust,
  // which is in N.
  const double mu = 132712440018.0;
  const double au = 149597870.691;
  const double t0 = 64600.0;
  int flag = 0;
  double e[6];
  getrv_stats_asteroids(flag, e, 0, t0);
  const double mass0 = 200.0;
  // Writes one ten-field event line; calling it twice with the same values makes a pair across
  // which nothing changes.
  auto event = [&](int id, double t, const double* rv, double m) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%d %d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g", ship, id, t, rv[0], rv[1],
                  rv[2], rv[3], rv[4], rv[5], m);
    lines.push_back(buf);
  };
  auto thrust = [&](double t, const double* T) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%d -1 %.17g %.17g %.17g %.17g", ship, t, T[0], T[1], T[2]);
    lines.push_back(buf);
  };
  // Both launch lines carry the Earth's own state, which is what makes the excess speed zero.
  event(0, t0, e, mass0);
  event(0, t0, e, mass0);
  const int first = static_cast<int>(lines.size());
  // Own propagation: gravity and the thrust of each day held over the day.
  double x[7] = {e[0], e[1], e[2], e[3], e[4], e[5], mass0};
  const double zero[3] = {0.0, 0.0, 0.0};
  const double t_burn = t0 + 1.0;
  // deriv reads T by reference, so it has to be set before step_day is called, and it stays
  // constant for that whole day.
  double T[3] = {0.0, 0.0, 0.0};
  auto deriv = [&](const double* s, double* d) {
    const double r = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    const double tn = std::sqrt(T[0] * T[0] + T[1] * T[1] + T[2] * T[2]);
    for (int k = 0; k < 3; ++k) {
      d[k] = s[3 + k];
      // N/kg is m/s^2, and the factor 0.001 makes it km/s^2. At 0.59 N and 200 kg this is 2.95e-6
      // km/s^2, or about 0.25 km/s in a day.
      d[3 + k] = -mu * s[k] / (r * r * r) + T[k] * 0.001 / s[6];
    }
    // The divisor is 39.2266 km/s, so 0.59 N uses about 1.3 kg a day.
    d[6] = -tn * 0.001 / (4000.0 * 0.00980665);
  };
  auto step_day = [&]() {
    // Classical fourth-order Runge-Kutta in 24 steps of an hour, matching the one day by which the
    // caller advances t. x keeps the state at the start of the step until all four slopes are
    // known.
    const double h = 3600.0;
    for (int n = 0; n < 24; ++n) {
      double k1[7], k2[7], k3[7], k4[7], y[7];
      deriv(x, k1);
      for (int k = 0; k < 7; ++k) y[k] = x[k] + 0.5 * h * k1[k];
      deriv(y, k2);
      for (int k = 0; k < 7; ++k) y[k] = x[k] + 0.5 * h * k2[k];
      deriv(y, k3);
      for (int k = 0; k < 7; ++k) y[k] = x[k] + h * k3[k];
      deriv(y, k4);
      for (int k = 0; k < 7; ++k) x[k] += h * (k1[k] + 2.0 * k2[k] + 2.0 * k3[k] + k4[k]) / 6.0;
    }
  };
  auto perihelion = [&]() {
    const double r = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    const double v2 = x[3] * x[3] + x[4] * x[4] + x[5] * x[5];
    // The semi-major axis follows from the energy and p from the angular momentum; the
    // eccentricity is sqrt(1 - p/a) and the result a(1 - e). On a circular orbit a, p and the
    // result all equal r. This holds for bound orbits, and braking from the Earth's orbit keeps
    // the ship on one.
    const double a = 1.0 / (2.0 / r - v2 / mu);
    const double hx = x[1] * x[5] - x[2] * x[4];
    const double hy = x[2] * x[3] - x[0] * x[5];
    const double hz = x[0] * x[4] - x[1] * x[3];
    const double p = (hx * hx + hy * hy + hz * hz) / mu;
    return a * (1.0 - std::sqrt(1.0 - p / a));
  };
  // T is still zero here, so x arrives at the burn epoch, one day after launch, under gravity
  // alone.
  step_day();  // the coast to the burn
  thrust(t_burn, zero);
  double t = t_burn;
  // Each turn aims T against the present velocity, writes it as the profile point of day t and
  // then flies that day. The points are therefore exactly one day apart, the longest step that the
  // verifier accepts.
  while (perihelion() > 0.25 * au) {
    const double v = std::sqrt(x[3] * x[3] + x[4] * x[4] + x[5] * x[5]);
    for (int k = 0; k < 3; ++k) T[k] = -0.59 * x[3 + k] / v;
    thrust(t, T);
    step_day();
    t += 1.0;
  }
  // t has already moved one day beyond the last point written, hence t - 1.0.
  thrust(t - 1.0, zero);  // closes at the last profile point
  const int thrust_lines = static_cast<int>(lines.size()) - first;
  double home[6];
  // This is the Earth's state, not the end of the ship's coast. The file is meant to fail earlier,
  // on the distance to the Sun, so the arrival need not match.
  getrv_stats_asteroids(flag, home, 0, t + 250.0);
  event(-3, t + 250.0, home, 550.0);
  event(-3, t + 250.0, home, 550.0);
  // The two Earth lines are left out, so the index of the first added line plus this count minus 1
  // is the closing thrust line.
  return 2 + thrust_lines;
}

TEST_F(MiningSample, EditsFailWithTheMessageOfTheRuleTheyBreak) {
  const int deploy = event(kDeploy);
  const int collect = event(kCollect);
  const int unload = event(kUnload);
  const int venus = event(kVenus);
  const int last = static_cast<int>(lines_.size()) - 1;
  const int opening = 2;  // the first burn opens right after the launch
  ASSERT_EQ(fields(lines_[opening]).size(), 6u);
  ASSERT_EQ(field(lines_[opening], 3), 0.0);
  // The edits below use line opening + 5 as an ordinary profile point one day after its
  // predecessor; a first burn that is shorter or has another step would make them test something
  // else.
  ASSERT_NEAR(field(lines_[opening + 5], 2) - field(lines_[opening + 4], 2), 1.0, 1e-8);
  // Filled in by the apply function of the last edit and read by its expected function, both
  // through reference captures.
  int diver_first = 0;
  int diver_lines = 0;

  const std::vector<Edit> edits = {
      {"launch excess speed above 6 km/s",
       [](auto& l) {
         // Stretches the velocity difference between the two launch lines by half, keeping its
         // direction. The limit of 6 km/s is exceeded only if the sample launches with more than 4
         // km/s, as 4.5 becomes 6.75.
         for (int k = 6; k <= 8; ++k) set_field(l[1], k, field(l[0], k) + 1.5 * (field(l[1], k) - field(l[0], k)));
       },
       [] {
         return std::string("Error505. Data Error of the event of launch on the line1: The hyperbolic excess velocity "
                            "of the ship relative to the Earth should not be larger than 6.0 km/s  at the moment of "
                            "launch.\n");
       },
       0},
      {"launch lines 2000 km apart", [](auto& l) { set_field(l[0], 3, field(l[0], 3) + 2000.0); },
       [] {
         // The first line was moved, yet the message names the second, the one at which the pair
         // is compared.
         return std::string("Error502. Data Error of the event of launch on the line2: The position of two adjacent "
                            "lines is different (exceeding the allowable error).\n");
       },
       0},
      {"Venus excess speed changed by the flyby",
       [&](auto& l) {
         int flag = 0;
         double p[6];
         getrv_stats_asteroids(flag, p, -2, field(l[venus + 1], 2));
         // Scales the departure velocity relative to Venus by 1.01, so 5 km/s becomes 5.05. The
         // arrival line is untouched, which leaves the arc before it valid.
         for (int k = 0; k < 3; ++k) set_field(l[venus + 1], 6 + k, p[3 + k] + 1.01 * (field(l[venus + 1], 6 + k) - p[3 + k]));
       },
       [&] {
         return "Error607. Data Error of the event of flyby on the line" + num(venus) +
                ": The magnitudes of the hyperbolic excess velocity before and after the flyby are different.\n";
       },
       0},
      {"rendezvous lines 2 m/s apart", [&](auto& l) { set_field(l[deploy + 1], 6, field(l[deploy + 1], 6) + 0.002); },
       [&] {
         return "Error703. Data Error of the event of rendezvous on the line" + num(deploy + 1) +
                ": The velocity of two adjacent lines is different (exceeding the allowable error).\n";
       },
       0},
      {"unloading 1 kg short", [&](auto& l) { set_field(l[unload + 1], 9, field(l[unload + 1], 9) - 1.0); },
       [&] {
         // Lowering the mass after the unloading makes the ship give up 10.5 kg where it carried
         // 9.5.
         return "Error801. Mining Data Error on the line" + num(unload + 1) +
                ": The mass of resources unloaded on the Earth should be equal to the total mass of resources carried "
                "by the ship.\n";
       },
       0},
      {"final mass 400 kg", [&](auto& l) { set_field(l[last], 9, 400.0); },
       [] {
         return std::string("Error901. Mass Error: The final mass of the Minging ship is unreasonable. Ship ID:1.\n");
       },
       0},
      {"miner of 39 kg, collected later", [&](auto& l) { set_field(l[deploy + 1], 9, field(l[deploy + 1], 9) + 1.0); },
       [&] {
         // More mass left after the rendezvous means a lighter miner: the drop becomes 39 kg
         // instead of 40.
         return "Error803. Mining Data Error on the line" + num(deploy + 1) +
                ": The mass change of the Mining Ship does not match the mass of the miner on the first rendezvous "
                "to the asteroid (exceeding the allowable error).\n";
       },
       0},
      {"miner of 39.9 kg, never collected", [&](auto& l) { set_field(l[last], 9, field(l[last], 9) + 0.1); },
       [&] {
         // The miner's mass is checked even though nobody returns for it, and a difference of 0.1
         // kg is already too much.
         return "Error803. Mining Data Error on the line" + num(last) +
                ": The mass change of the Mining Ship does not match the mass of the miner on the first rendezvous "
                "to the asteroid (exceeding the allowable error).\n";
       },
       0},
      {"three ships for 9.5 kg", [](auto& l) { add_launch_only_ships(l); },
       [] {
         // The limit is 2 exp(0.004 * 9.5 / 3), about 2.03, which allows 2 ships.
         return std::string("Error301. Mining Ship Number Error: The number of Mining Ships is 3, greater than the "
                            "appropriable maximum number 2.\n");
       },
       3},
      {"opening thrust line with thrust", [&](auto& l) { set_field(l[opening], 3, 0.001); },
       [&] {
         return "ErrorA04. File Format Error on the line " + num(opening) +
                ": The thrust magnitude of the first line of the burning arc is not 0.\n";
       },
       0},
      {"thrust of 0.7 N",
       [&](auto& l) {
         // The other two components are cleared so that the magnitude is exactly the 0.7 N printed
         // in the message.
         set_field(l[opening + 5], 3, 0.7);
         set_field(l[opening + 5], 4, 0.0);
         set_field(l[opening + 5], 5, 0.0);
       },
       [&] {
         return "Error401. Thrust Magnitude Error on the line " + num(opening + 5) +
                ": The thrust magnitude is 0.7 N, greater than the maximum 0.6N.\n";
       },
       0},
      {"thrust step of 1.5 days", [&](auto& l) { set_field(l[opening + 5], 2, field(l[opening + 5], 2) + 0.5); },
       [&] {
         return "ErrorA08. Thrust Epoch Error between line " + num(opening + 4) + " and line " + num(opening + 5) +
                ": The time interval is greater than 1 day.\n";
       },
       0},
      {"rendezvous at the launch epoch", [&](auto& l) { set_field(l[deploy], 2, field(l[0], 2)); },
       [&] {
         // The epoch is copied from the launch line, so the two are equal: an event at the same
         // time as the previous one fails as well as an earlier one.
         return "Error005. Event Time Error on the line" + num(deploy) +
                ": The epoch of the launch, rendezvous, or flyby is earlier than the epoch of last launch, "
                "rendezvous, or flyby.\n";
       },
       0},
      {"thrust line after the mission", [&](auto& l) { set_field(l[opening + 5], 2, 69900.0); },
       [&] {
         return "Error002. Event Time Error on the line" + num(opening + 5) +
                ": The epoch is later than the mission's end time (69807 MJD).\n";
       },
       0},
      {"Venus arrival 2 m/s off the integrated arc",
       [&](auto& l) {
         int flag = 0;
         double p[6];
         getrv_stats_asteroids(flag, p, -2, field(l[venus], 2));
         // Across the excess velocity, so that its magnitude stays within 0.001 km/s.
         const double w[3] = {field(l[venus], 6) - p[3], field(l[venus], 7) - p[4], field(l[venus], 8) - p[5]};
         // u is perpendicular to w, since w0*w1 - w1*w0 = 0. Adding 2 m/s across an excess of 5
         // km/s changes its magnitude by about 4e-7 km/s, so the flyby check still passes and the
         // arc check is the one that fails.
         double u[3] = {w[1], -w[0], 0.0};
         const double n = std::sqrt(u[0] * u[0] + u[1] * u[1]);
         for (int k = 0; k < 3; ++k) set_field(l[venus], 6 + k, field(l[venus], 6 + k) + 0.002 * u[k] / n);
       },
       [&] {
         return "Error202. Velocity Error on the line " + num(venus) +
                ": The velocity error between the integral state from the previous event and the state shown in the "
                "file is 2 m/s, greater than the constraint 1 m/s.\n";
       },
       1},
      {"collection 2 kg lighter on both lines",
       [&](auto& l) {
         // Lowering both lines keeps the collected mass at 9.5 kg, so the pair itself stays
         // consistent and just the mass at the end of the arc is wrong.
         set_field(l[collect], 9, field(l[collect], 9) - 2.0);
         set_field(l[collect + 1], 9, field(l[collect + 1], 9) - 2.0);
       },
       [&] {
         return "Error203. Mass Error on the line " + num(collect) +
                ": The mass error between the integral state from the previous event and the state shown in the file "
                "is 2 kg, greater than the constraint 0.001 kg.\n";
       },
       1},
      {"a second ship that dives to the Sun",
       [&](auto& l) {
         // The size has to be taken before the lines are appended, as it is the index of the first
         // line of the new ship.
         diver_first = static_cast<int>(l.size());
         diver_lines = add_sun_diver(l, 2);
       },
       [&] {
         // The coast after the burn: from the closing thrust line to the Earth event.
         const int closing = diver_first + diver_lines - 1;
         return "Error101. Position Error between line " + num(closing) + " and line " + num(closing + 1) +
                ": The distance to the Sun of the mining ship is less than 0.3 AU.\n";
       },
       1},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    std::vector<std::string> lines = lines_;
    // Must run before expected() is called below, because the diver's line numbers are known only
    // after its lines have been added.
    edit.apply(lines);
    Case c(catalogue(), vestra::testing::join_lines(lines));
    const RunResult r = c.verify();
    // The whole output is compared, so a second message or the success summary after the expected
    // one would fail the case too.
    EXPECT_EQ(r.out, edit.expected());
    EXPECT_EQ(r.status, edit.status);
  }
}

}  // namespace
