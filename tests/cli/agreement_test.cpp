// vestra-report gives vestra-verify's verdict: on every sample scenario and
// on a few hundred samples edited at random, `--first --json` has the
// verifier's code, line, message and status, and its score file; `--all --json`
// has the same verdict, and the verifier's message among its findings.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "cli/run_report.hpp"
#include "report/report_fixtures.hpp"
#include "support/mutations.hpp"
#include "support/support.hpp"

namespace {

namespace fs = std::filesystem;
namespace rf = vestra::testing::reports;
using nlohmann::json;
using vestra::testing::RunResult;
using vestra::testing::TempDir;

// The code of a verifier's line: "Error704" of "Error704. Data ...".
std::string code_of(const std::string& out) {
  const std::size_t end = out.find_first_of(".:");
  return out.substr(0, end);
}

// The line number the verifier's message prints, when it names a line.
json line_of(const std::string& message) {
  static const std::regex line(R"(line ?([0-9]+))");
  std::smatch m;
  if (!std::regex_search(message, m, line)) return nullptr;
  return std::atoll(m[1].str().c_str());
}

// The score file as its entries: asteroid, mass.
std::vector<std::pair<int, double>> score_entries(const std::string& file) {
  std::vector<std::pair<int, double>> out;
  const std::vector<std::string> lines = rf::split_lines(file);
  const int n = std::atoi(lines.at(0).c_str());
  for (int k = 1; k <= n; ++k) {
    const std::vector<std::string> f = rf::fields_of(lines.at(static_cast<std::size_t>(k)));
    out.emplace_back(std::atoi(f.at(0).c_str()), std::strtod(f.at(1).c_str(), nullptr));
  }
  return out;
}

// Verifies every folder with vestra-verify, then all of them with one call of
// vestra-report in each mode, and compares; returns how many are invalid.
int expect_agreement(const std::vector<fs::path>& folders, const fs::path& catalogue) {
  std::vector<std::string> args = {"--json", "-j", "4", "--catalogue", catalogue.string()};
  for (const fs::path& f : folders) args.push_back(f.string());
  std::vector<std::string> first_args = args;
  first_args.push_back("--first");
  const vestra::testing::cli::ProgramRun first = vestra::testing::cli::report_in(folders[0], first_args);
  const vestra::testing::cli::ProgramRun all = vestra::testing::cli::report_in(folders[0], args);
  const std::vector<json> firsts = vestra::testing::cli::json_lines(first.out);
  const std::vector<json> alls = vestra::testing::cli::json_lines(all.out);
  EXPECT_EQ(firsts.size(), folders.size()) << first.err;
  EXPECT_EQ(alls.size(), folders.size()) << all.err;
  if (firsts.size() != folders.size() || alls.size() != folders.size()) return 0;
  int invalid = 0;
  for (std::size_t k = 0; k < folders.size(); ++k) {
    SCOPED_TRACE(folders[k].string());
    if (!fs::exists(folders[k] / "VESTRA_Asteroids_Data.txt")) {
      fs::create_symlink(fs::absolute(catalogue), folders[k] / "VESTRA_Asteroids_Data.txt");
    }
    const RunResult v = vestra::testing::run_program_in(VESTRA_VERIFY_EXE, folders[k]);
    const json& d = firsts[k];
    const json& verdict = d["verdict"];
    EXPECT_FALSE(v.out.empty());
    EXPECT_EQ(verdict["message"].get<std::string>() + "\n", v.out);
    EXPECT_EQ(verdict["exit_status"].get<int>(), v.status);
    const bool valid = v.out.rfind("Check successfully!\n", 0) == 0;
    EXPECT_EQ(d["valid"].get<bool>(), valid);
    if (valid) {
      EXPECT_EQ(verdict["code"], nullptr);
      EXPECT_EQ(verdict["line"], nullptr);
      std::vector<std::pair<int, double>> entries;
      for (const json& c : d["score"]["collections"]) entries.emplace_back(c["asteroid"].get<int>(), c["mass_kg"].get<double>());
      EXPECT_EQ(entries, score_entries(vestra::testing::read_file(folders[k] / "ScoreData.txt")));
    } else {
      ++invalid;
      EXPECT_EQ(verdict["code"], code_of(v.out));
      EXPECT_EQ(verdict["line"], line_of(v.out));
      EXPECT_EQ(d["score"], nullptr);
      EXPECT_EQ(d["findings"].size(), 1u);
    }
    // Every violation: the same verdict, and the verifier's message among the findings.
    EXPECT_EQ(alls[k]["verdict"], verdict);
    bool among = valid;
    for (const json& f : alls[k]["findings"]) among = among || f["message"].get<std::string>() + "\n" == v.out;
    EXPECT_TRUE(among);
    std::filesystem::remove(folders[k] / "ScoreData.txt");
  }
  // The status is the worst of the solutions'.
  EXPECT_EQ(first.status, invalid > 0 ? 1 : 0);
  return invalid;
}

class RandomEdits : public ::testing::TestWithParam<int> {};

TEST_P(RandomEdits, TheReportGivesTheVerifiersVerdictAndScore) {
  const rf::GeneratedSample& base = GetParam() % 2 == 0 ? rf::mining_sample() : rf::fleet_sample();
  std::mt19937_64 rng(static_cast<std::uint64_t>(GetParam()) * 104729 + 17);
  TempDir root;
  std::vector<fs::path> folders;
  for (int n = 0; n < 40; ++n) {
    const fs::path dir = root / ("s" + std::to_string(n));
    fs::create_directory(dir);
    vestra::testing::write_file(dir / "Result.txt", vestra::testing::mutate(base.lines, rng));
    folders.push_back(dir);
  }
  EXPECT_GT(expect_agreement(folders, base.catalogue()), 20) << "the edits should mostly break the sample";
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomEdits, ::testing::Range(0, 8));

TEST(Agreement, EverySampleScenario) {
  TempDir root;
  std::vector<fs::path> folders;
  int n = 0;
  for (const rf::GeneratedSample* s :
       {&rf::sample({"--scenario", "minimal", "--seed", "4"}), &rf::mining_sample(), &rf::fleet_sample()}) {
    const fs::path dir = root / ("s" + std::to_string(n++));
    fs::create_directory(dir);
    vestra::testing::write_file(dir / "Result.txt", s->text);
    fs::create_symlink(s->catalogue(), dir / "VESTRA_Asteroids_Data.txt");
    folders.push_back(dir);
  }
  // Each sample against its own catalogue.
  for (const fs::path& dir : folders) EXPECT_EQ(expect_agreement({dir}, dir / "VESTRA_Asteroids_Data.txt"), 0);
}

}  // namespace
