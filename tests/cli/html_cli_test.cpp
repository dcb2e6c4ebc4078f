// vestra-report --html, --plot and --dump seen from a shell: the three files
// beside the text report, one solution only, and the status when one cannot
// be written. The page itself in a browser: check_html_page.py.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/run_report.hpp"
#include "report/report_fixtures.hpp"
#include "support/support.hpp"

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
  // The program runs in dir, so these relative names land beside Result.txt. Neither states nor
  // states/ship exists beforehand: the dump has to create both.
  const ProgramRun r = report_in(dir, {"--html", "page.html", "--plot=plot.svg", "--dump", "states/ship"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_EQ(r.out.rfind("Result.txt: valid", 0), 0u) << "the text report as without them";
  const std::string page = vestra::testing::read_file(dir / "page.html");
  // rfind with position 0 can match only at the start, so a result of 0 means that the page begins
  // with this text.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(page.find("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"plot\""), std::string::npos);
  const std::string svg = vestra::testing::read_file(dir / "plot.svg");
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  const std::string csv = vestra::testing::read_file(dir / "states" / "ship" / "ship-1.csv");
  EXPECT_EQ(csv.rfind("ship,epoch_mjd,x_km,", 0), 0u);
  EXPECT_GT(rf::split_lines(csv).size(), 200u);
  // Counts the folder's entries: the sample has one ship, so ship-1.csv must be the only file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "states" / "ship"), fs::directory_iterator()), 1);

  // An invalid solution still gets its page, and the status says it is invalid.
  const fs::path bad = folder(root, "bad", rf::mining_sample().text + "\n");
  // The extra line break is what makes this solution invalid (ErrorA09). -q silences the text
  // report, but the page is written and the status kept.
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
  // No a or b exists in the folder, yet the status is 2 and not 3: the arguments are judged before
  // any solution is looked for. An empty argument after --plot gets as far as the check for a
  // name, while --html= counts as no value at all.
  const Case cases[] = {
      {{"--html", "p.html", "a", "b"}, "--html, --plot and --dump take one solution, not 2"},
      {{"--dump", "d", "a", "b", "c"}, "--html, --plot and --dump take one solution, not 3"},
      {{"--plot", ""}, "--plot needs a file name"},
      {{"--dump", ""}, "--dump needs a folder name"},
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
  // The first row named this file; a refused command line must not leave it behind.
  EXPECT_FALSE(fs::exists(dir / "p.html"));
}

TEST(ReportCliPictures, AFileThatCannotBeWrittenEndsWithStatus3) {
  TempDir root;
  const fs::path dir = folder(root, "s", rf::mining_sample().text);
  vestra::testing::write_file(root / "a-file", "");
  const std::string nowhere = (root / "no" / "such" / "folder" / "x").string();
  // A missing folder would not stop --dump, which creates its folders, so a regular file stands
  // where a folder is needed. The message then names the first ship's file, not the folder.
  const std::string under_a_file = (root / "a-file" / "states").string();
  struct Case {
    std::vector<std::string> args;
    std::string path;
  };
  const Case cases[] = {
      {{"-q", "--html", nowhere}, nowhere},
      {{"-q", "--plot", nowhere}, nowhere},
      {{"-q", "--dump", under_a_file}, (fs::path(under_a_file) / "ship-1.csv").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const ProgramRun r = report_in(dir, c.args);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "vestra-report: cannot write " + c.path + "\n");
  }
}

}  // namespace
