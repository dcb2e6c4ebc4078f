// vestra-report --html, --plot, --dump and --oem seen from a shell: the files
// beside the text report, one solution only, the status when one cannot be
// written, and files of long flights whose outputs stay within the limits of
// the paths. The page itself in a browser: check_html_page.py.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/run_report.hpp"
#include "model/constants.hpp"
#include "report/report_fixtures.hpp"
#include "support/support.hpp"
#include "trajectory/paths.hpp"

namespace {

namespace fs = std::filesystem;
namespace rf = vestra::testing::reports;
using vestra::testing::TempDir;
using vestra::testing::cli::ProgramRun;
using vestra::testing::cli::report_in;

// Pairs the text with the mining sample's own catalogue. A name can be used once per root, because
// the helper creates the catalogue link anew and throws if it already exists.
fs::path folder(const TempDir& root, const std::string& name, const std::string& solution) {
  return vestra::testing::cli::solution_folder(root, name, solution, rf::mining_sample().catalogue());
}

TEST(ReportCliPictures, ThePageThePlotAndTheStatesBesideTheTextReport) {
  TempDir root;
  const fs::path dir = folder(root, "s", rf::mining_sample().text);
  const ProgramRun r = report_in(dir, {"--html", "page.html", "--plot=plot.svg", "--dump", "states/ship"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_EQ(r.out.rfind("Result.txt: valid", 0), 0u) << "the text report as without them";
  const std::string page = vestra::testing::read_file(dir / "page.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(page.find("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"plot\""), std::string::npos);
  const std::string svg = vestra::testing::read_file(dir / "plot.svg");
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  const std::string csv = vestra::testing::read_file(dir / "states" / "ship" / "ship-1.csv");
  EXPECT_EQ(csv.rfind("ship,epoch_mjd,x_km,", 0), 0u);
  EXPECT_GT(rf::split_lines(csv).size(), 200u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "states" / "ship"), fs::directory_iterator()), 1);

  // The OEM files may go to the CSV files' folder.
  const ProgramRun o = report_in(dir, {"-q", "--dump", "both", "--oem", "both"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(vestra::testing::read_file(dir / "both" / "ship-1.csv"), csv);
  EXPECT_EQ(vestra::testing::read_file(dir / "both" / "ship-1.oem").rfind("CCSDS_OEM_VERS = 2.0\n", 0), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "both"), fs::directory_iterator()), 2);

  // An invalid solution still gets its page, and the status says it is invalid.
  const fs::path bad = folder(root, "bad", rf::mining_sample().text + "\n");
  const ProgramRun b = report_in(bad, {"-q", "--html", "page.html"});
  EXPECT_EQ(b.status, 1);
  EXPECT_TRUE(b.out.empty());
  EXPECT_NE(vestra::testing::read_file(bad / "page.html").find("ErrorA09"), std::string::npos);
}

TEST(ReportCliPictures, OneSolutionAndAFileNameEach) {
  TempDir root;
  const fs::path dir = folder(root, "s", rf::mining_sample().text);
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--html", "p.html", "a", "b"}, "--html, --plot and --dump take one solution, not 2"},
      {{"--dump", "d", "a", "b", "c"}, "--html, --plot and --dump take one solution, not 3"},
      {{"--plot", ""}, "--plot needs a file name"},
      {{"--dump", ""}, "--dump needs a folder name"},
      {{"--oem", "d", "a", "b"}, "--oem takes one solution, not 2"},
      {{"--oem", ""}, "--oem needs a folder name"},
      {{"--html"}, "--html: 1 required TEXT missing"},
      {{"--html="}, "--html: 1 required TEXT missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProgramRun r = report_in(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.err, "vestra-report: " + c.error + "\nTry 'vestra-report --help'.\n");
  }
  EXPECT_FALSE(fs::exists(dir / "p.html"));
}

// The files named by absolute paths: the page and the plot show them relative
// to the working folder, or by name alone with --publish, and never the folder.
TEST(ReportCliPictures, PathsShownRelativeToTheWorkingFolderOrByNameWhenPublished) {
  TempDir root;
  const fs::path dir = fs::canonical(folder(root, "entry-7", rf::mining_sample().text));
  const std::string catalogue = (dir / "VESTRA_Asteroids_Data.txt").string();
  struct Case {
    bool publish;
    std::string shown;
  };
  const Case cases[] = {{false, "entry-7/Result.txt"}, {true, "Result.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.publish);
    std::vector<std::string> args = {"-q", "--html", "page.html", "--plot", "plot.svg", "--catalogue", catalogue,
                                     dir.string()};
    if (c.publish) args.insert(args.begin(), "--publish");
    const ProgramRun r = report_in(dir.parent_path(), args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* file : {"page.html", "plot.svg"}) {
      const std::string text = vestra::testing::read_file(dir.parent_path() / file);
      EXPECT_EQ(text.find(dir.parent_path().string()), std::string::npos) << file << ": the working folder";
      EXPECT_NE(text.find(">" + c.shown), std::string::npos) << file;
      if (c.publish) {
        EXPECT_EQ(text.find("entry-7"), std::string::npos) << file;
      }
    }
  }
}

TEST(ReportCliPictures, AFileThatCannotBeWrittenEndsWithStatus3) {
  TempDir root;
  const fs::path dir = folder(root, "s", rf::mining_sample().text);
  vestra::testing::write_file(root / "a-file", "");
  const std::string nowhere = (root / "no" / "such" / "folder" / "x").string();
  const std::string under_a_file = (root / "a-file" / "states").string();
  struct Case {
    std::vector<std::string> args;
    std::string path;
  };
  const Case cases[] = {
      {{"-q", "--html", nowhere}, nowhere},
      {{"-q", "--plot", nowhere}, nowhere},
      {{"-q", "--dump", under_a_file}, (fs::path(under_a_file) / "ship-1.csv").string()},
      {{"-q", "--oem", under_a_file}, (fs::path(under_a_file) / "ship-1.oem").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const ProgramRun r = report_in(dir, c.args);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "vestra-report: cannot write " + c.path + "\n");
  }
}

// Ships that launch from the Earth and meet it at the two ends of the mission
// window in turn, the same state on every line: every flight is a coast of
// 5479 days, forward or back, a few hundred accepted steps from 260 bytes.
std::string long_coasts(int ships, int coasts) {
  StateStruct at = vestra::testing::body_state(vestra::mission::kEarth, vestra::mission::kStartMjd, 2600.0);
  std::vector<std::string> lines;
  for (int s = 1; s <= ships; ++s) {
    at.epoch = vestra::mission::kStartMjd;
    lines.push_back(vestra::testing::event_line(s, vestra::mission::kLaunch, at));
    lines.push_back(lines.back());
    for (int k = 0; k < coasts; ++k) {
      at.epoch = k % 2 == 0 ? vestra::mission::kEndMjd : vestra::mission::kStartMjd;
      lines.push_back(vestra::testing::event_line(s, vestra::mission::kEarth, at));
      lines.push_back(lines.back());
    }
  }
  return vestra::testing::join_lines(lines);
}

TEST(ReportCliPictures, LongFlightsGiveOutputsWithinTheLimitsOfThePaths) {
  using vestra::trajectory::kPathStatesInAll;
  using vestra::trajectory::kPathStatesPerShip;
  struct Case {
    const char* what;
    int ships;
    int coasts;
  };
  const Case cases[] = {
      {"one ship flying forward and back", 1, 240},        // 200000 steps: over the limit of a ship
      {"many ships with one long flight each", 300, 1},  // 250000 steps: over the limit of all
  };
  TempDir root;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = long_coasts(c.ships, c.coasts);
    const fs::path dir = folder(root, std::to_string(c.ships), text);
    const ProgramRun r = report_in(dir, {"-q", "--html", "page.html", "--plot", "plot.svg", "--dump", "states"});
    EXPECT_EQ(r.status, 1) << r.err;

    // The states kept: the limits, and each flight's first and last state.
    const std::size_t ships = static_cast<std::size_t>(c.ships);
    const std::size_t flights = ships * static_cast<std::size_t>(c.coasts);
    const std::size_t kept = std::min(kPathStatesInAll, ships * kPathStatesPerShip) + 2 * flights;
    std::size_t rows = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "states")) {
      const std::string csv = vestra::testing::read_file(e.path());
      const std::vector<std::string> lines = rf::split_lines(csv);
      ASSERT_GE(lines.size(), 4u) << e.path();
      const std::size_t n = lines.size() - 3;  // the header, the comment, the final line break
      EXPECT_LE(n, kPathStatesPerShip + 2 * static_cast<std::size_t>(c.coasts)) << e.path();
      EXPECT_LE(csv.size(), 256 * (n + 2)) << e.path();
      EXPECT_EQ(lines[lines.size() - 2].rfind("# ", 0), 0u) << e.path();
      EXPECT_NE(lines[lines.size() - 2].find(" states of the integration left out for size;"), std::string::npos);
      rows += n;
    }
    EXPECT_LE(rows, kept);

    // The drawing: its frame, 32 bytes a state kept (its line, and its finding's band along it) and the
    // marks and titles of the events and findings; the page: the plot and the findings and checks.
    const std::size_t plot_bound = (128 << 10) + 32 * kept + 8 * text.size();
    const std::string svg = vestra::testing::read_file(dir / "plot.svg");
    EXPECT_LE(svg.size(), plot_bound);
    EXPECT_NE(svg.find(" class=\"left-out\""), std::string::npos);
    const std::string page = vestra::testing::read_file(dir / "page.html");
    EXPECT_LE(page.size(), plot_bound + (256 << 10) + 32 * text.size());
    EXPECT_NE(page.find("<p class=\"note left-out\">"), std::string::npos);
    EXPECT_NE(page.find(" class=\"left-out\""), std::string::npos);
  }
}

}  // namespace
