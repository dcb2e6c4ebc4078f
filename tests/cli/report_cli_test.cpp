// vestra-report seen from a shell: its exit statuses, the default files of
// the working folder, a run over several folders in order whatever the number
// of threads, the JSON file beside the text, and usage errors on stderr.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/run_report.hpp"
#include "report/report_fixtures.hpp"
#include "support/support.hpp"

namespace {

namespace fs = std::filesystem;
namespace rf = vestra::testing::reports;
using vestra::testing::TempDir;
using vestra::testing::cli::json_lines;
using vestra::testing::cli::timeless_documents;
using vestra::testing::cli::report_in;
using vestra::testing::cli::timeless_text;
using vestra::testing::cli::ProgramRun;

// A folder with the mining sample's catalogue and a solution text.
fs::path folder(const TempDir& root, const std::string& name, const std::string& solution) {
  // The name must be new under root: the helper makes a single folder level and then links the
  // catalogue into it, and creating a link that already exists throws.
  return vestra::testing::cli::solution_folder(root, name, solution, rf::mining_sample().catalogue());
}

TEST(ReportCli, ExitStatusesForScripts) {
  TempDir root;
  const fs::path valid = folder(root, "valid", rf::mining_sample().text);
  // One line break after the last line is enough to make the sample invalid; the JSON test below
  // pins the code as ErrorA09.
  const fs::path invalid = folder(root, "invalid", rf::mining_sample().text + "\n");
  // This folder holds neither Result.txt nor a catalogue link, so each of the two cases run in it
  // supplies one of them by argument and fails on the other.
  const fs::path empty = root / "empty";
  fs::create_directory(empty);
  vestra::testing::write_file(root / "short.txt", "ID H a e i node peri M\n1 15 2.5 0.1 5 10 20 30\n");
  struct Case {
    const char* what;
    fs::path dir;
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {"a valid solution", valid, {}, 0},
      {"an invalid solution (vestra-verify ends with 0)", invalid, {}, 1},
      {"no solution file", empty, {"--catalogue", rf::mining_sample().catalogue().string()}, 3},
      {"no catalogue", empty, {valid.string()}, 3},
      {"a catalogue that is too short", valid, {"--catalogue", (root / "short.txt").string()}, 3},
      {"a usage error", valid, {"--colour"}, 2},
      {"the help", valid, {"--help"}, 0},
      {"the version", valid, {"--version"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun r = report_in(c.dir, c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // Only a usage error speaks on stderr and leaves stdout empty. The status 3 cases here must
    // keep stderr empty too, because an input that cannot be read is reported on stdout like any
    // other result.
    if (c.status == 2) {
      EXPECT_TRUE(r.out.empty());
      EXPECT_EQ(r.err, "vestra-report: The following argument was not expected: --colour\nTry 'vestra-report --help'.\n");
    } else {
      EXPECT_TRUE(r.err.empty()) << r.err;
    }
  }
}

TEST(ReportCli, WithoutArgumentsTheFilesOfTheWorkingFolder) {
  TempDir root;
  const fs::path dir = folder(root, "s", rf::mining_sample().text);
  const ProgramRun r = report_in(dir, {});
  EXPECT_EQ(r.status, 0);
  // rfind with position 0 can match only at the very start, so a result of 0 means the output
  // begins with this text.
  EXPECT_EQ(r.out.rfind("Result.txt: valid (vestra-verify prints the following and ends with status 0)\n"
                        "  Check successfully!\n",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("\nScore:\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "ScoreData.txt")) << "the report writes no score file";
  // With -q the exit status is the only thing left to tell the result.
  const ProgramRun quiet = report_in(dir, {"-q"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_TRUE(quiet.out.empty());
}

TEST(ReportCli, ARunOverSeveralFoldersKeepsTheirOrderOnAnyNumberOfThreads) {
  TempDir root;
  std::vector<std::string> folders;
  std::vector<std::string> lines = rf::mining_sample().lines;
  // The remainder of k by 3 picks the kind of solution: 0, 3 and 6 are the valid sample, 1 and 4
  // gain a final line break, and 2 and 5 lose their last 2 and 5 lines. Neighbours therefore
  // differ, and a swapped order shows.
  for (int k = 0; k < 7; ++k) {
    std::string text = rf::mining_sample().text;
    if (k % 3 == 1) text += "\n";
    if (k % 3 == 2) text = vestra::testing::join_lines(std::vector<std::string>(lines.begin(), lines.end() - k));
    folders.push_back(folder(root, "s" + std::to_string(k), text).string());
  }
  // The eighth path does not exist, which brings a solution that cannot be read into the same run.
  folders.push_back((root / "missing").string());
  // The runs start in root, which has no catalogue of its own, so it is named explicitly.
  std::vector<std::string> args = {"--catalogue", rf::mining_sample().catalogue().string()};
  args.insert(args.end(), folders.begin(), folders.end());

  // The options come first, then the catalogue and the folders; more is taken by value because it
  // is extended here.
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.end(), args.begin(), args.end());
    return report_in(root.path(), more);
  };
  const ProgramRun one = with({"--json", "-j", "1"});
  const ProgramRun four = with({"--json", "-j4"});
  // The run has valid and invalid solutions as well, yet the unreadable one decides its status: 3
  // prevails over 0 and 1.
  EXPECT_EQ(one.status, 3) << "a solution that cannot be read";
  EXPECT_EQ(four.status, 3);
  EXPECT_TRUE(timeless_documents(one.out) == timeless_documents(four.out)) << "the documents do not depend on the threads";
  const auto docs = json_lines(four.out);
  // The loop and the checks below index docs by folder, so a wrong count has to end the test here.
  ASSERT_EQ(docs.size(), folders.size());
  for (std::size_t k = 0; k < folders.size(); ++k) {
    // A folder is reported by the Result.txt inside it, but the missing path, last at k = 7, is
    // reported as it was given.
    const std::string expected = k + 1 == folders.size() ? folders[k] : folders[k] + "/Result.txt";
    EXPECT_EQ(docs[k]["solution"], expected);
  }
  EXPECT_EQ(docs[0]["exit_status"], 0);
  EXPECT_EQ(docs[1]["exit_status"], 1);
  EXPECT_EQ(docs.back()["verdict"]["code"], "ErrorA01");

  // In text, one line per solution in the same order.
  const ProgramRun text = with({"-j", "3"});
  const std::vector<std::string> out = rf::split_lines(text.out);
  ASSERT_EQ(out.size(), folders.size() + 1);  // and the empty text after the last line break
  for (std::size_t k = 0; k < folders.size(); ++k) {
    // The expected names come from the JSON run on four threads, so this also ties the order of
    // the text to that of the documents.
    EXPECT_EQ(out[k].rfind(docs[k]["solution"].get<std::string>() + ": ", 0), 0u) << out[k];
  }
  EXPECT_EQ(out[0], folders[0] + "/Result.txt: valid: 1 ship, 1 mined asteroid, 9.5 kg");
}

// One solution is read in pieces and re-integrated on the worker threads
// unless -j 1 keeps it on one: the same documents, text and page either way,
// for a file that passes, one with a final line break (read line by line) and
// one with a broken line in the middle.
TEST(ReportCli, OneSolutionGivesTheSameReportOnItsThreadsAsOnOne) {
  TempDir root;
  const vestra::testing::GeneratedSample& fleet = vestra::testing::fleet_sample();
  // 2 << 16 is 131072 bytes. With a shorter text the comparisons below could pass without the
  // reading in pieces ever being exercised.
  ASSERT_GT(fleet.text.size(), std::size_t{2} << 16) << "long enough to be read in pieces";
  std::vector<std::string> broken = fleet.lines;
  // Five fields fit neither an event line, which has ten, nor a thrust line, which has six.
  broken[broken.size() / 2] = "1 -1 64400 0.1 0.2";
  const std::vector<std::pair<std::string, std::string>> solutions = {
      {"passes", fleet.text}, {"final-line-break", fleet.text + "\n"}, {"broken", vestra::testing::join_lines(broken)}};
  for (const auto& [name, text] : solutions) {
    SCOPED_TRACE(name);
    const fs::path dir = vestra::testing::cli::solution_folder(root, name, text, fleet.catalogue());
    for (const char* mode : {"--all", "--first"}) {
      SCOPED_TRACE(mode);
      const ProgramRun threads = report_in(dir, {mode, "--json=-"});
      const ProgramRun one = report_in(dir, {mode, "--json=-", "-j", "1"});
      // The statuses are compared with each other and not with a number, since the loop covers
      // passing and failing files alike.
      EXPECT_EQ(threads.status, one.status);
      EXPECT_TRUE(timeless_documents(threads.out) == timeless_documents(one.out)) << "the JSON documents differ";
      EXPECT_EQ(timeless_text(report_in(dir, {mode}).out), timeless_text(report_in(dir, {mode, "-j", "1"}).out));
    }
  }
  const fs::path dir = root / "passes";
  ASSERT_EQ(report_in(dir, {"-q", "--html", "threads.html"}).status, 0);
  ASSERT_EQ(report_in(dir, {"-q", "--html", "one.html", "-j", "1"}).status, 0);
  // Nothing is stripped from the pages first, unlike the documents and the text: a start time or a
  // duration written into the page would fail this.
  EXPECT_TRUE(vestra::testing::read_file(dir / "threads.html") == vestra::testing::read_file(dir / "one.html"));
}

TEST(ReportCli, TheJsonFileBesideTheTextReport) {
  TempDir root;
  const fs::path dir = folder(root, "s", rf::mining_sample().text + "\n");
  const ProgramRun r = report_in(dir, {"--json=" + (root / "out.jsonl").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("Result.txt: invalid", 0), 0u) << r.out;
  // json_lines throws when the last document lacks its line break, so this checks the end of the
  // file too.
  const auto docs = json_lines(vestra::testing::read_file(root / "out.jsonl"));
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0]["verdict"]["code"], "ErrorA09");

  // The folder "no" does not exist, so the file cannot be created. The resulting 3 replaces the 1
  // that the invalid solution gives above.
  const ProgramRun unwritable = report_in(dir, {"--json=" + (root / "no" / "such" / "folder.jsonl").string()});
  EXPECT_EQ(unwritable.status, 3);
  EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos);
}

}  // namespace

namespace {

// --explain CODE prints the code's entries of the reference --list-codes
// prints, in any case, and nothing else; a code that names no message is a
// usage error that shows it without its control characters.
TEST(ReportCli, ExplainPrintsTheCodesEntriesOfTheReference) {
  TempDir root;
  const std::string reference = report_in(root.path(), {"--list-codes"}).out;
  struct Case {
    std::string code;
    int entries;
  };
  for (const Case& c : {Case{"Error704", 1}, Case{"error704", 1}, Case{"ErrorA00", 3}, Case{"Error000", 1}}) {
    SCOPED_TRACE(c.code);
    const ProgramRun r = report_in(root.path(), {"--explain", c.code});
    EXPECT_EQ(r.status, 0);
    int headings = 0;
    // The search resumes 4 characters on, the length of the heading mark, so no heading is counted
    // twice.
    for (std::size_t at = r.out.find("### "); at != std::string::npos; at = r.out.find("### ", at + 4)) ++headings;
    EXPECT_EQ(headings, c.entries);
    // Cuts the output into entries, each of which must stand word for word in the reference. An
    // entry ends at the blank line before the next heading: in "### A\nx\n\n### B" end is 7, and
    // start moves to 9, the next "###". The last entry runs to the end of the output, and start
    // then passes the size and ends the loop. Empty output would skip the loop, but the count of
    // headings above catches that.
    for (std::size_t start = 0; start < r.out.size();) {
      std::size_t end = r.out.find("\n\n### ", start);
      if (end == std::string::npos) end = r.out.size();
      EXPECT_NE(reference.find(r.out.substr(start, end - start)), std::string::npos) << "not the reference's entry";
      start = end + 2;
    }
  }
  const ProgramRun unknown = report_in(root.path(), {"--explain", "Error9\n99"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  // The line break inside the code must come back as a question mark, so the message shows the
  // code on one line.
  EXPECT_NE(unknown.err.find("Error9?99"), std::string::npos) << unknown.err;
}

}  // namespace
