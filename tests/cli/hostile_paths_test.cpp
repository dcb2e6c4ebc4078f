// vestra-report on the paths a stranger's submission may hold: what is not a
// regular file is not read and never waited for, a link out of the
// submission's folder is not followed, an output never replaces an input or
// another output, and the verdict and the hints of a file are of one reading
// of it, however the file changes meanwhile. Every run is stopped if it does
// not end, and every input is compared byte for byte before and after.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli/run_report.hpp"
#include "report/report_fixtures.hpp"
#include "support/support.hpp"

namespace {

namespace fs = std::filesystem;
namespace rf = vestra::testing::reports;
using vestra::testing::read_file;
using vestra::testing::TempDir;
using vestra::testing::write_file;
using vestra::testing::cli::json_lines;
using vestra::testing::cli::kTimedOut;
using vestra::testing::cli::ProgramRun;
using vestra::testing::cli::report_within;

// A digest of bytes (64-bit FNV-1a) and their count: short enough to print.
std::string digest(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return std::to_string(bytes.size()) + " bytes, digest " + std::to_string(h);
}

// Everything under root: each regular file's bytes (as a digest), each link's
// target, each other entry's kind; what a run must leave as it was.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> s;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(e.path(), root).string();
    if (e.is_symlink()) {
      s[name] = "link to " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      s[name] = "file of " + digest(read_file(e.path()));
    } else {
      s[name] = "other " + std::to_string(static_cast<int>(e.status().type()));
    }
  }
  return s;
}

// A folder with the mining sample's catalogue (a copy, so that it is an input
// of the folder) and its solution as Result.txt.
fs::path submission(const TempDir& root, const std::string& name, const std::string& solution) {
  const fs::path dir = root / name;
  fs::create_directories(dir);
  fs::copy_file(rf::mining_sample().catalogue(), dir / "VESTRA_Asteroids_Data.txt");
  write_file(dir / "Result.txt", solution);
  return dir;
}

TEST(HostilePaths, WhatIsNotARegularFileIsNotRead) {
  TempDir root;
  const fs::path dir = submission(root, "s", rf::mining_sample().text);
  const std::string catalogue = (dir / "VESTRA_Asteroids_Data.txt").string();
  ASSERT_EQ(mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero.txt");
  fs::create_directories(dir / "with-fifo");
  ASSERT_EQ(mkfifo((dir / "with-fifo" / "Result.txt").c_str(), 0600), 0);
  fs::create_directories(dir / "with-folder" / "Result.txt");
  struct Case {
    const char* what;
    std::string solution;
    std::string code;
    std::string err;
  };
  const Case cases[] = {
      {"a FIFO", "fifo.txt", "ErrorA01", "fifo.txt: not a regular file, not read\n"},
      {"a folder's Result.txt that is a FIFO", "with-fifo", "ErrorA01",
       "with-fifo/Result.txt: not a regular file, not read\n"},
      {"a device", "zero.txt", "ErrorA01", "zero.txt: not a regular file, not read\n"},
      {"a folder's Result.txt that is a folder", "with-folder", "ErrorA01",
       "with-folder/Result.txt: a folder, not a file, not read\n"},
  };
  const auto before = snapshot(root.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* jobs : {"1", "4"}) {
      const ProgramRun r = report_within(dir, {"--json", "-j", jobs, "--catalogue", catalogue, c.solution});
      ASSERT_NE(r.status, kTimedOut) << "the run waited";
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.err, "vestra-report: " + c.err);
      const auto docs = json_lines(r.out);
      ASSERT_EQ(docs.size(), 1u);
      EXPECT_EQ(docs[0]["verdict"]["code"], c.code);
    }
  }
  // In a batch, the others are verified all the same.
  const ProgramRun batch =
      report_within(dir, {"-j", "2", "--catalogue", catalogue, "fifo.txt", "Result.txt", "zero.txt", "with-fifo"});
  ASSERT_NE(batch.status, kTimedOut);
  EXPECT_EQ(batch.status, 3);
  EXPECT_NE(batch.out.find("Result.txt: valid"), std::string::npos) << batch.out;
  EXPECT_EQ(snapshot(root.path()), before);
}

TEST(HostilePaths, ACatalogueThatIsNotARegularFileIsNotRead) {
  TempDir root;
  const fs::path dir = submission(root, "s", rf::mining_sample().text);
  ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
  fs::create_directories(root / "folder");
  const auto before = snapshot(root.path());
  for (const std::string& catalogue : {std::string("/dev/zero"), (root / "fifo").string(), (root / "folder").string()}) {
    SCOPED_TRACE(catalogue);
    const ProgramRun r = report_within(dir, {"--json", "--catalogue", catalogue});
    ASSERT_NE(r.status, kTimedOut) << "the run waited";
    EXPECT_EQ(r.status, 3);
    const auto docs = json_lines(r.out);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0]["verdict"]["code"], "ErrorA00");
  }
  EXPECT_EQ(snapshot(root.path()), before);
}

// A submission's Result.txt that leads to a file elsewhere: that file is not
// read, so nothing of it reaches the hints, the JSON document or the page.
TEST(HostilePaths, ALinkOutOfTheSubmissionsFolderIsNotFollowed) {
  TempDir root;
  const std::string secret = "# the organisers' private notes\n" + rf::mining_sample().text;
  write_file(root / "private.txt", secret);
  const fs::path out = submission(root, "out", "");
  fs::remove(out / "Result.txt");
  fs::create_symlink("../private.txt", out / "Result.txt");
  // A link that stays inside the folder is followed.
  const fs::path in = submission(root, "in", "");
  fs::remove(in / "Result.txt");
  fs::create_directories(in / "files");
  write_file(in / "files" / "mine.txt", secret);
  fs::create_symlink("files/mine.txt", in / "Result.txt");
  // So is a folder reached through a link: its own files are inside it.
  fs::create_directory_symlink("in", root / "in-link");
  const auto before = snapshot(root.path());

  const ProgramRun refused = report_within(root.path(), {"--json", "--html", "out.html", "-j", "1", "--catalogue",
                                                         (out / "VESTRA_Asteroids_Data.txt").string(), "out"});
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.err, "vestra-report: out/Result.txt: a link that leads out of its folder, not read\n");
  const auto docs = json_lines(refused.out);
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0]["verdict"]["code"], "ErrorA01");
  EXPECT_EQ(refused.out.find("organisers"), std::string::npos) << refused.out;
  EXPECT_EQ(read_file(root / "out.html").find("organisers"), std::string::npos);
  fs::remove(root / "out.html");

  for (const char* folder : {"in", "in-link"}) {
    SCOPED_TRACE(folder);
    const ProgramRun followed = report_within(root.path(), {"--json", "--catalogue", (in / "VESTRA_Asteroids_Data.txt").string(), folder});
    EXPECT_EQ(followed.status, 1) << followed.err;
    EXPECT_TRUE(followed.err.empty()) << followed.err;
    EXPECT_NE(followed.out.find("organisers"), std::string::npos) << "the comment hint quotes the file verified";
  }
  // A file named on the command line is the caller's own choice: followed.
  const ProgramRun named = report_within(root.path(), {"-q", "--catalogue", (out / "VESTRA_Asteroids_Data.txt").string(),
                                                       (out / "Result.txt").string()});
  EXPECT_EQ(named.status, 1) << named.err;
  EXPECT_EQ(snapshot(root.path()), before);
}

TEST(HostilePaths, AnOutputOntoAnInputOrAnotherOutputIsAUsageError) {
  TempDir root;
  const fs::path dir = submission(root, "s", rf::mining_sample().text);
  fs::create_symlink("Result.txt", dir / "link.txt");
  fs::create_hard_link(dir / "Result.txt", dir / "hard.html");
  fs::create_directories(dir / "sub");
  fs::create_symlink("../VESTRA_Asteroids_Data.txt", dir / "sub" / "catalogue-link");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {"the page's name forgotten", {"-q", "--html", "Result.txt"},
       "--html Result.txt is the solution Result.txt: an output never replaces an input"},
      {"the JSON onto the solution", {"--json=Result.txt", "Result.txt"},
       "--json Result.txt is the solution Result.txt: an output never replaces an input"},
      {"the plot onto the catalogue", {"--plot", "VESTRA_Asteroids_Data.txt"},
       "--plot VESTRA_Asteroids_Data.txt is the catalogue VESTRA_Asteroids_Data.txt: an output never replaces an input"},
      {"the page onto the catalogue through a link", {"--html", "sub/catalogue-link"},
       "--html sub/catalogue-link is the catalogue VESTRA_Asteroids_Data.txt: an output never replaces an input"},
      {"the JSON onto the solution through a link", {"--json=link.txt"},
       "--json link.txt is the solution Result.txt: an output never replaces an input"},
      {"the page onto a hard link of the solution", {"--html", "hard.html"},
       "--html hard.html is the solution Result.txt: an output never replaces an input"},
      {"the solution in its folder", {"--json=sub/../Result.txt", "."},
       "--json sub/../Result.txt is the solution ./Result.txt: an output never replaces an input"},
      {"two outputs on one path", {"--html", "p.html", "--plot", "p.html"},
       "--plot p.html and --html p.html are one file"},
      {"the JSON and the page on one path", {"--json=p.html", "--html", "./p.html"},
       "--html ./p.html and --json p.html are one file"},
      {"the dump folder on the solution", {"--dump", "Result.txt"},
       "--dump Result.txt is the solution Result.txt: an output never replaces an input"},
      {"the OEM folder on the solution", {"--oem", "Result.txt"},
       "--oem Result.txt is the solution Result.txt: an output never replaces an input"},
      {"the OEM folder on the page", {"--html", "p.html", "--oem", "p.html"},
       "--oem p.html and --html p.html are one file"},
  };
  const auto before = snapshot(root.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun r = report_within(dir, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(r.err, "vestra-report: " + c.error + "\nTry 'vestra-report --help'.\n");
    EXPECT_EQ(snapshot(root.path()), before) << "nothing is written";
  }
}

// A CSV file of --dump or an OEM file of --oem has its name only once the
// solution is read: one that is an input is refused then, before anything is
// written.
TEST(HostilePaths, ADumpFileOntoAnInputIsAUsageError) {
  for (const std::string option : {"--dump", "--oem"}) {
    SCOPED_TRACE(option);
    TempDir root;
    const fs::path dir = submission(root, "s", rf::mining_sample().text);
    const std::string name = option == "--dump" ? "ship-1.csv" : "ship-1.oem";
    fs::rename(dir / "Result.txt", dir / name);
    const auto before = snapshot(root.path());
    const ProgramRun r = report_within(dir, {"-q", "--json=out.jsonl", "--html", "p.html", option, ".", name});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "vestra-report: " + option + " ./" + name + " is the solution " + name +
                         ": an output never replaces an input\nTry 'vestra-report --help'.\n");
    EXPECT_EQ(snapshot(root.path()), before) << "nothing is written";
  }
}

// Outputs are written beside their place and renamed into it: a run that
// cannot write one of them leaves every file that was there as it was.
TEST(HostilePaths, ARunThatFailsLeavesTheOldOutputs) {
  TempDir root;
  const fs::path dir = submission(root, "s", rf::mining_sample().text);
  write_file(dir / "old.html", "the page of an earlier run");
  write_file(dir / "old.jsonl", "the documents of an earlier run\n");
  const auto before = snapshot(root.path());
  const ProgramRun r = report_within(dir, {"-q", "--html", "old.html", "--plot", "no/such/folder/p.svg"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "vestra-report: cannot write no/such/folder/p.svg\n");
  EXPECT_EQ(snapshot(root.path()), before) << "no temporary file is left either";

  const ProgramRun ok = report_within(dir, {"-q", "--html", "old.html", "--json=old.jsonl"});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(read_file(dir / "old.html").rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(json_lines(read_file(dir / "old.jsonl")).size(), 1u);
  struct stat info;
  ASSERT_EQ(stat((dir / "old.html").c_str(), &info), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "an output gets the mode of any new file";
}

// An output that is a link to a file is written through (the link stays, the
// file it leads to is replaced and keeps its mode); a device is written to as
// it is, by several outputs at once.
TEST(HostilePaths, OutputsThroughLinksAndOntoDevices) {
  TempDir root;
  const fs::path dir = submission(root, "s", rf::mining_sample().text);
  fs::create_directories(root / "pages");
  write_file(root / "pages" / "latest.html", "an earlier page");
  ASSERT_EQ(chmod((root / "pages" / "latest.html").c_str(), 0640), 0);
  fs::create_symlink("../pages/latest.html", dir / "page.html");
  const ProgramRun r = report_within(dir, {"-q", "--html", "page.html", "--plot", "/dev/null", "--json=/dev/null"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(dir / "page.html"));
  EXPECT_EQ(read_file(root / "pages" / "latest.html").rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(fs::status(root / "pages" / "latest.html").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "pages"), fs::directory_iterator()), 1) << "no temporary file";
}

// One path given many times while the test keeps replacing the file
// between two versions that fail at different lines: every document's verdict
// and its hints are of the same version.
TEST(HostilePaths, TheVerdictAndTheHintsAreOfOneReading) {
  TempDir root;
  const fs::path dir = submission(root, "s", "");
  const std::vector<std::string>& lines = rf::mining_sample().lines;
  std::string one = "# version one\n" + rf::mining_sample().text;
  std::string two;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k == 2) two += "# version two\n";
    two += lines[k] + (k + 1 < lines.size() ? "\n" : "");
  }
  write_file(dir / "one.txt", one);
  write_file(dir / "two.txt", two);
  write_file(dir / "Result.txt", one);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int k = 0; !stop; ++k) {
      fs::copy_file(dir / (k % 2 == 0 ? "two.txt" : "one.txt"), dir / "next.txt", fs::copy_options::overwrite_existing);
      fs::rename(dir / "next.txt", dir / "Result.txt");
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  std::vector<std::string> args = {"--json", "-j", "8", "--first"};
  for (int k = 0; k < 400; ++k) args.push_back("Result.txt");
  const ProgramRun r = report_within(dir, args, 120);
  stop = true;
  writer.join();
  ASSERT_NE(r.status, kTimedOut);
  const auto docs = json_lines(r.out);
  ASSERT_EQ(docs.size(), 400u);
  int seen[2] = {0, 0};
  for (const auto& d : docs) {
    const long long line = d["verdict"]["line"];
    ASSERT_TRUE(line == 1 || line == 3) << d.dump();
    const std::string version = line == 1 ? "version one" : "version two";
    ++seen[line == 1 ? 0 : 1];
    bool quoted = false;
    for (const auto& h : d["hints"]) {
      if (h["id"] == "comment-line") quoted = h["lines"] == std::vector<long long>{line} && h["text"].get<std::string>().find(version) != std::string::npos;
    }
    EXPECT_TRUE(quoted) << "the hints are not of the version verified: " << d["hints"].dump() << " for line " << line;
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
}

}  // namespace
