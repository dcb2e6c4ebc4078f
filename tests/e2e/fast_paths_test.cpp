// The fast paths of the verifier give the results of the literal ones on the
// `large` sample (36 ships, about 166000 lines), in-process:
// - every arc integrated with the fast burn dynamics (remembered thrust, hunted
//   window, paired arithmetic) and RK::RKF78's fast stage sums ends in the same
//   bits as with the literal window scan and the literal stage sums;
// - every arc integrated side by side, four at a time, with the portable and
//   with the AVX kernel, ends in the bits of its integration on its own;
// - every value the solution reader and the catalogue reader keep equals what
//   atof (reals) and atoi (integers) give for the text of its field.
// Every end-to-end case compares the two builds of the whole run as well: see
// run_verifier_in in the test support.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "astro/asteroid_table.hpp"
#include "input/catalogue.hpp"
#include "input/number_parse.hpp"
#include "legacy/asteroid_table.hpp"
#include "legacy/input_entry_points.hpp"
#include "legacy/trajectory_entry_points.hpp"
#include "model/records.hpp"
#include "numeric/rkf78.hpp"
#include "support/samples.hpp"
#include "support/support.hpp"
#include "trajectory/lanes.hpp"
#include "trajectory/reintegration.hpp"
#include "trajectory/thrust_arc.hpp"

namespace {

namespace fs = std::filesystem;
using vestra::testing::read_file;
using vestra::testing::TempDir;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The field texts of every line (split at spaces and tabs; the sample has
// neither leading blanks nor "ROOT" fields).
std::vector<std::vector<std::string>> split_fields(const std::string& text) {
  std::vector<std::vector<std::string>> lines(1);
  std::string field;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!field.empty()) lines.back().push_back(field);
      field.clear();
      if (c == '\n') lines.emplace_back();
    } else {
      field += c;
    }
  }
  if (!field.empty()) lines.back().push_back(field);
  return lines;
}

class LargeSample : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const auto gen = vestra::testing::run_sample_in(dir_->path(), {"--scenario", "large", "--out", dir_->path().string()});
    generated_ = gen.status == 0;
    if (!generated_) return;
    ships_ = new std::vector<ShipClass>;
    const auto outcome = vestra::testing::capture([] {
      int n = 0;
      return ReadSolutionFile(*ships_, n, solution().c_str());
    });
    read_ = outcome.result && !outcome.exit_status;
  }
  static void TearDownTestSuite() {
    delete ships_;
    delete dir_;
    ships_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(generated_) << "vestra-sample --scenario large failed";
    ASSERT_TRUE(read_) << "the large sample did not read";
  }

  static fs::path solution() { return dir_->path() / "Result.txt"; }
  static fs::path catalogue() { return dir_->path() / "VESTRA_Asteroids_Data.txt"; }

  static TempDir* dir_;
  static std::vector<ShipClass>* ships_;
  static bool generated_;
  static bool read_;
};

TempDir* LargeSample::dir_ = nullptr;
std::vector<ShipClass>* LargeSample::ships_ = nullptr;
bool LargeSample::generated_ = false;
bool LargeSample::read_ = false;

TEST_F(LargeSample, EveryArcIntegratedSideBySideEndsInTheBitsOfItsIntegrationAlone) {
  std::vector<vestra::trajectory::ArcJob> jobs;
  for (const ShipClass& ship : *ships_) {
    for (const BurningArc& arc : ship.arcs) {
      vestra::trajectory::ArcJob job;
      job.arc = &arc;
      ASSERT_FALSE(vestra::trajectory::thrust_line_failure(arc, job.num_burns, job.first_lines, job.last_lines).has_value());
      jobs.push_back(std::move(job));
    }
  }
  std::vector<vestra::trajectory::ArcIntegration> alone;
  const auto quiet = vestra::testing::capture([&] {
    for (const vestra::trajectory::ArcJob& j : jobs)
      alone.push_back(vestra::trajectory::integrate_burns(*j.arc, j.num_burns, j.first_lines, j.last_lines, vestra::trajectory::kFastDynamics));
    return true;
  });
  ASSERT_FALSE(quiet.exit_status.has_value()) << quiet.out;
  std::vector<std::pair<const char*, const vestra::trajectory::lanes::LaneKernel*>> kernels{
      {"portable", &vestra::trajectory::lanes::portable_kernel()}};
  if (vestra::trajectory::lanes::avx_kernel() != nullptr) kernels.emplace_back("avx", vestra::trajectory::lanes::avx_kernel());
  for (const auto& [name, kernel] : kernels) {
    SCOPED_TRACE(name);
    const std::vector<vestra::trajectory::LaneOutcome> outcomes = vestra::trajectory::integrate_side_by_side(jobs, *kernel);
    ASSERT_EQ(outcomes.size(), jobs.size());
    long long differing = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      ASSERT_TRUE(outcomes[i].plain) << "arc ending on line " << jobs[i].arc->state_end.line + 1;
      for (int k = 0; k < 7; ++k) differing += bits(outcomes[i].integration.state[k]) != bits(alone[i].state[k]);
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(LargeSample, EveryArcIntegratesToTheSameBitsOnTheFastAndTheLiteralPaths) {
  long long arcs = 0;
  long long burns = 0;
  long long long_burns = 0;  // burns whose window is searched (more than four profile points)
  int num_burns = 0;
  std::vector<int> firsts;
  std::vector<int> lasts;
  for (const ShipClass& ship : *ships_) {
    for (const BurningArc& arc : ship.arcs) {
      SCOPED_TRACE("ship " + std::to_string(ship.id) + ", arc ending on line " +
                   std::to_string(arc.state_end.line + 1));
      vestra::testing::Outcome outcome = vestra::testing::capture([&] {
        return Test_LowThrustData(arc, num_burns, firsts, lasts);
      });
      ASSERT_FALSE(outcome.exit_status.has_value()) << outcome.out;

      vestra::trajectory::ArcIntegration fast;
      vestra::trajectory::ArcIntegration literal;
      outcome = vestra::testing::capture([&] {
        fast = vestra::trajectory::integrate_burns(arc, num_burns, firsts, lasts, vestra::trajectory::kFastDynamics);
        literal = vestra::trajectory::integrate_burns(arc, num_burns, firsts, lasts, vestra::trajectory::kLiteralDynamics);
        return true;
      });
      ASSERT_FALSE(outcome.exit_status.has_value()) << outcome.out;
      EXPECT_TRUE(fast.reached);
      EXPECT_EQ(fast.reached, literal.reached);
      for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(bits(fast.state[k]), bits(literal.state[k]))
            << "component " << k << ": " << fast.state[k] << " vs " << literal.state[k];
      }
      ++arcs;
      burns += num_burns;
      for (int i = 0; i < num_burns; ++i) long_burns += lasts[i] - firsts[i] - 1 > 4;
    }
  }
  // The sample exercises what the fast paths change: many burns with long profiles.
  EXPECT_GT(arcs, 1000);
  EXPECT_GT(burns, 1000);
  EXPECT_GT(long_burns, 1000);
}

TEST_F(LargeSample, EverySolutionValueIsWhatAtofAndAtoiGiveForItsField) {
  const std::vector<std::vector<std::string>> lines = split_fields(read_file(solution()));
  std::vector<bool> seen(lines.size(), false);
  long long compared = 0;

  // Every field converts as atoi (ship and event ID) or atof (the rest) does.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& f = lines[i];
    for (std::size_t k = 0; k < f.size(); ++k) {
      if (k < 2) {
        ASSERT_EQ(vestra::input::parse_int(f[k]), std::atoi(f[k].c_str())) << "line " << i + 1 << " field " << k + 1;
      } else {
        ASSERT_EQ(bits(vestra::input::parse_real(f[k])), bits(std::atof(f[k].c_str())))
            << "line " << i + 1 << " field " << k + 1 << ": " << f[k];
      }
    }
  }

  // And the records hold those values.
  auto expect_state = [&](const StateStruct& s, int ship_id, int event_id) {
    ASSERT_GE(s.line, 0);
    ASSERT_LT(static_cast<std::size_t>(s.line), lines.size());
    const auto& f = lines[static_cast<std::size_t>(s.line)];
    ASSERT_EQ(f.size(), 10u) << "line " << s.line + 1;
    EXPECT_EQ(std::atoi(f[0].c_str()), ship_id);
    EXPECT_EQ(std::atoi(f[1].c_str()), event_id);
    EXPECT_EQ(bits(s.epoch), bits(std::atof(f[2].c_str())));
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(bits(s.r[k]), bits(std::atof(f[3 + k].c_str()))) << "line " << s.line + 1;
      EXPECT_EQ(bits(s.v[k]), bits(std::atof(f[6 + k].c_str()))) << "line " << s.line + 1;
    }
    EXPECT_EQ(bits(s.mass), bits(std::atof(f[9].c_str())));
    seen[static_cast<std::size_t>(s.line)] = true;
    ++compared;
  };
  for (const ShipClass& ship : *ships_) {
    expect_state(ship.launch.state_1, ship.id, ship.launch.body_id);
    expect_state(ship.launch.state_2, ship.id, ship.launch.body_id);
    for (const FlybyClass& fb : ship.flybys) {
      expect_state(fb.state_1, ship.id, fb.body_id);
      expect_state(fb.state_2, ship.id, fb.body_id);
    }
    for (const VisitClass& v : ship.visits) {
      expect_state(v.state_1, ship.id, v.body_id);
      expect_state(v.state_2, ship.id, v.body_id);
      EXPECT_EQ(bits(v.dm), bits(v.state_2.mass - v.state_1.mass));
    }
    for (const BurningArc& arc : ship.arcs) {
      for (std::size_t k = 0; k < arc.thrust_lines.size(); ++k) {
        const std::size_t line = static_cast<std::size_t>(arc.first_thrust_line) + k;
        ASSERT_LT(line, lines.size());
        const auto& f = lines[line];
        ASSERT_EQ(f.size(), 6u) << "line " << line + 1;
        EXPECT_EQ(std::atoi(f[0].c_str()), ship.id);
        EXPECT_EQ(std::atoi(f[1].c_str()), -1);
        EXPECT_EQ(bits(arc.thrust_lines.epoch(k)), bits(std::atof(f[2].c_str()))) << "line " << line + 1;
        for (int c = 0; c < 3; ++c) {
          EXPECT_EQ(bits(arc.thrust_lines.thrust(k)[static_cast<std::size_t>(c)]), bits(std::atof(f[3 + c].c_str())))
              << "line " << line + 1;
        }
        seen[line] = true;
        ++compared;
      }
    }
  }
  // Thrust lines after a ship's last event belong to no record.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!seen[i]) {
      EXPECT_EQ(lines[i].size(), 6u) << "line " << i + 1 << " is in no record";
    }
  }
  EXPECT_GT(compared, 160000);
}

TEST_F(LargeSample, EveryCatalogueValueIsWhatAtofGivesForItsField) {
  const auto outcome = vestra::testing::capture([] {
    ReadAsteroidsData(catalogue().c_str());
    return true;
  });
  ASSERT_FALSE(outcome.exit_status.has_value()) << outcome.out;
  ASSERT_EQ(t_eles_asteroids.size(), static_cast<std::size_t>(kAsteroidTableRows));

  std::string text = read_file(catalogue());
  text.erase(0, text.find('\n') + 1);  // the header line
  std::vector<std::string> tokens;
  for (const auto& line : split_fields(text)) tokens.insert(tokens.end(), line.begin(), line.end());
  ASSERT_GE(tokens.size(), static_cast<std::size_t>(8 * kAsteroidTableRows));
  for (std::size_t k = 0; k < static_cast<std::size_t>(kAsteroidTableRows); ++k) {
    for (std::size_t j = 0; j < 7; ++j) {
      const std::string& field = tokens[8 * k + j + 1];
      ASSERT_EQ(bits(t_eles_asteroids[k][j]), bits(std::atof(field.c_str())))
          << "record " << k + 1 << " value " << j + 2 << ": " << field;
    }
  }
  clear_info();
}

}  // namespace
