// vestra-report's command line: GNU forms of every option, and the mistakes
// that are usage errors.

#include "cli/options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emit/emitter.hpp"
#include "vestra/version.hpp"

namespace {

using vestra::Mode;
using vestra::cli::Command;
using vestra::cli::Options;

// The list is taken by value so the program name can go in front as argv[0]; the parser then sees
// what a shell would pass. The pointers are gathered only after that insertion, because it may
// move the strings, and they stay good until the return since args lives that long. An empty list
// gives argc 1.
Command parse(std::vector<std::string> args) {
  args.insert(args.begin(), "vestra-report");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return vestra::cli::parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// One command line and what it must parse to. The rows are filled by position, so a new field has
// to be added at the same place in each of them.
struct Accepted {
  std::vector<std::string> args;
  std::vector<std::string> solutions;
  std::string catalogue;
  bool json;
  // "-" when --json comes without a value, empty when it is not given.
  std::string json_file;
  Mode mode;
  // 0 stands for no -j on the command line; it cannot come from the user, as "-j 0" is a usage
  // error below.
  int jobs;
  bool quiet;
};

// Each row spells out the untouched options too, so a changed default or an option that disturbs
// another fails here. In the last row "--" ends the options: "--json" becomes a solution and json
// stays false.
const Accepted kAccepted[] = {
    {{}, {}, "VESTRA_Asteroids_Data.txt", false, "", Mode::kAll, 0, false},
    {{"a", "b/"}, {"a", "b/"}, "VESTRA_Asteroids_Data.txt", false, "", Mode::kAll, 0, false},
    {{"--catalogue", "c.txt", "s"}, {"s"}, "c.txt", false, "", Mode::kAll, 0, false},
    {{"--catalogue=c.txt", "s"}, {"s"}, "c.txt", false, "", Mode::kAll, 0, false},
    {{"--json"}, {}, "VESTRA_Asteroids_Data.txt", true, "-", Mode::kAll, 0, false},
    // An optional value only after '=': the next argument stays a solution.
    {{"--json", "s"}, {"s"}, "VESTRA_Asteroids_Data.txt", true, "-", Mode::kAll, 0, false},
    {{"--json=out.jsonl", "s"}, {"s"}, "VESTRA_Asteroids_Data.txt", true, "out.jsonl", Mode::kAll, 0, false},
    {{"--first"}, {}, "VESTRA_Asteroids_Data.txt", false, "", Mode::kFirst, 0, false},
    {{"--all"}, {}, "VESTRA_Asteroids_Data.txt", false, "", Mode::kAll, 0, false},
    {{"-j", "8", "s"}, {"s"}, "VESTRA_Asteroids_Data.txt", false, "", Mode::kAll, 8, false},
    {{"-j8"}, {}, "VESTRA_Asteroids_Data.txt", false, "", Mode::kAll, 8, false},
    {{"--jobs=3"}, {}, "VESTRA_Asteroids_Data.txt", false, "", Mode::kAll, 3, false},
    {{"-q", "s"}, {"s"}, "VESTRA_Asteroids_Data.txt", false, "", Mode::kAll, 0, true},
    {{"--quiet"}, {}, "VESTRA_Asteroids_Data.txt", false, "", Mode::kAll, 0, true},
    {{"--", "--json"}, {"--json"}, "VESTRA_Asteroids_Data.txt", false, "", Mode::kAll, 0, false},
};

TEST(Options, GnuFormsOfEveryOption) {
  for (const Accepted& a : kAccepted) {
    std::string trace;
    for (const std::string& s : a.args) trace += s + " ";
    SCOPED_TRACE(trace);
    const Command c = parse(a.args);
    // A row that does not parse ends the test with the parser's message, since its options would
    // mean nothing; the checks after it let the other rows go on.
    ASSERT_EQ(c.kind, Command::Kind::kRun) << c.text;
    const Options& o = c.options;
    EXPECT_EQ(o.solutions, a.solutions);
    EXPECT_EQ(o.catalogue, a.catalogue);
    EXPECT_EQ(o.json, a.json);
    EXPECT_EQ(o.json_file, a.json_file);
    EXPECT_EQ(o.mode, a.mode);
    EXPECT_EQ(o.jobs, a.jobs);
    EXPECT_EQ(o.quiet, a.quiet);
  }
}

// Unknown options, two modes at once, a job count that is zero or no number, and options whose
// value is missing at the end of the line. Only the kind and the presence of a message are
// checked, not its wording.
TEST(Options, MistakesAreUsageErrors) {
  const std::vector<std::vector<std::string>> mistakes = {
      {"--colour"}, {"--first", "--all"}, {"-j", "0"}, {"-j", "many"}, {"--jobs"}, {"--catalogue"}, {"-x"},
  };
  for (const auto& args : mistakes) {
    const Command c = parse(args);
    EXPECT_EQ(c.kind, Command::Kind::kUsageError) << args[0];
    EXPECT_FALSE(c.text.empty());
  }
}

TEST(Options, HelpAndVersion) {
  const Command help = parse({"--help"});
  ASSERT_EQ(help.kind, Command::Kind::kHelp);
  // rfind with position 0 matches only at the very start, so this is a prefix test.
  EXPECT_EQ(help.text.rfind("Usage: vestra-report [OPTIONS] [SOLUTION...]\n", 0), 0u);
  for (const char* option : {"--catalogue FILE", "--json[=FILE]", "--all", "--first", "-q, --quiet", "-j, --jobs N",
                             "--list-codes", "Exit status:"}) {
    EXPECT_NE(help.text.find(option), std::string::npos) << option;
  }
  // Every output format of the registry is named: a format to standard output
  // by --format's list, one written to a file or folder by its own option.
  const std::size_t from = help.text.find("--format NAME");
  // The slice runs from --format to --html, so it relies on the help naming them in that order.
  // Without it, a name found elsewhere in the help would pass for a listed one.
  const std::string listed = help.text.substr(from, help.text.find("--html FILE") - from);
  for (const vestra::emit::Format& f : vestra::emit::formats()) {
    if (f.target == vestra::emit::Target::kStdout) {
      const std::string name(f.name);
      // The space before and the comma or " (" after make it a whole-word match: "json" is not
      // found in " jsonl,".
      EXPECT_TRUE(listed.find(" " + name + ",") != std::string::npos ||
                  listed.find(" " + name + " (") != std::string::npos)
          << f.name;
      continue;
    }
    // Option names differ from format names, so the pairs are written out. A new format that goes
    // to a file or folder needs a branch here, or the null pointer fails the next check.
    const char* option = f.name == "html"  ? "--html FILE"
                         : f.name == "svg" ? "--plot FILE"
                         : f.name == "csv" ? "--dump DIR"
                         : f.name == "oem" ? "--oem DIR"
                                           : nullptr;
    // It must stop the test here, as searching for a null pointer is undefined.
    ASSERT_NE(option, nullptr) << "no option named for the format " << f.name;
    EXPECT_NE(help.text.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(parse({"-h"}).kind, Command::Kind::kHelp);
  const Command version = parse({"--version"});
  ASSERT_EQ(version.kind, Command::Kind::kVersion);
  EXPECT_EQ(version.text, std::string("vestra-report ") + VESTRA_VERSION + "\n");
}

}  // namespace

namespace {

// --format names one format for standard output, --json is its short form,
// --ship takes one ID each time: the next argument stays a solution.
TEST(Options, FormatsAndShips) {
  struct Case {
    std::vector<std::string> args;
    std::string format;
    std::vector<int> ships;
    std::vector<std::string> solutions;
  };
  // "--json=out.jsonl" goes with junit because the JSON has its own file and standard output stays
  // free; a bare --json with sarif is refused below, both wanting standard output. Ships keep the
  // order given, 2 then 5, and the format is empty when none is named.
  const Case cases[] = {
      {{"--format", "gcc", "s"}, "gcc", {}, {"s"}},
      {{"--format=sarif", "--format", "sarif"}, "sarif", {}, {}},
      {{"--json", "--format", "jsonl"}, "jsonl", {}, {}},  // the same documents
      {{"--json=out.jsonl", "--format", "junit"}, "junit", {}, {}},
      {{"--ship", "2", "s", "--ship=5"}, "", {2, 5}, {"s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Command cmd = parse(c.args);
    ASSERT_EQ(cmd.kind, Command::Kind::kRun) << cmd.text;
    EXPECT_EQ(cmd.options.format, c.format);
    EXPECT_EQ(cmd.options.ships, c.ships);
    EXPECT_EQ(cmd.options.solutions, c.solutions);
  }
  // Repeating one format is accepted above, but two different ones are not. "csv" is a format of
  // the registry, yet it is written through --dump, so --format refuses it just as it does an
  // unknown name.
  const std::vector<std::vector<std::string>> mistakes = {
      {"--format", "yaml"},        {"--format", "gcc", "--format", "github"}, {"--json", "--format", "sarif"},
      {"--format", "csv"},         {"--ship", "0"},                           {"--ship", "two"},
      {"--ship", "1", "--ship", "2", "--html", "p.html"}, {"--explain="},
  };
  for (const auto& args : mistakes) {
    const Command cmd = parse(args);
    EXPECT_EQ(cmd.kind, Command::Kind::kUsageError) << args[0] << " " << args[1];
  }
}

}  // namespace
