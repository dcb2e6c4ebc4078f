// A batch of submissions where some are empty, binary, missing, unreadable or
// enormous: each gets its own document with its own verdict, the others are
// unaffected, and the output is in the order given whatever the threads.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cli/run_report.hpp"
#include "report/report_fixtures.hpp"
#include "support/support.hpp"

namespace {

namespace fs = std::filesystem;
namespace rf = vestra::testing::reports;
using vestra::testing::TempDir;
using vestra::testing::write_file;
using vestra::testing::cli::json_lines;
using vestra::testing::cli::timeless_documents;
using vestra::testing::cli::report_in;

struct Submission {
  const char* name;
  const char* code;  // the verdict's code, "" when valid
};

TEST(BatchIsolation, EachSubmissionGetsItsOwnDocument) {
  TempDir root;
  const std::string valid = rf::mining_sample().text;
  std::mt19937_64 rng(19);
  std::string binary(4096, '\0');
  for (char& c : binary) c = static_cast<char>(rng() & 0xff);
  // Ten megabytes of one line: too long a line, read no further than needed.
  const std::string enormous(10u << 20, '7');
  // Six hundred thousand lines that each fail: findings past the cap are counted.
  std::string many;
  for (int k = 0; k < 600000; ++k) many += "1 0 64400.5 1 2 3\n";

  const Submission submissions[] = {
      {"valid-1", ""},      {"empty", "ErrorA02"},     {"binary", "ErrorA09"}, {"missing", "ErrorA01"},
      {"folder", "ErrorA01"}, {"enormous", "ErrorA09"}, {"many", "ErrorA11"},   {"valid-2", ""},
  };
  std::vector<std::string> paths;
  for (const Submission& s : submissions) {
    const fs::path file = root / (std::string(s.name) + ".txt");
    const std::string name = s.name;
    if (name.rfind("valid", 0) == 0) write_file(file, valid);
    if (name == "empty") write_file(file, "");
    if (name == "binary") write_file(file, binary);
    if (name == "folder") {
      // A submission folder whose Result.txt is a folder: not a file to read.
      fs::create_directories(file / "Result.txt");
    }
    if (name == "enormous") write_file(file, enormous);
    if (name == "many") write_file(file, many);
    paths.push_back(file.string());
  }
  std::vector<std::string> args = {"--json", "--catalogue", rf::mining_sample().catalogue().string()};
  args.insert(args.end(), paths.begin(), paths.end());

  auto run = [&](const char* jobs) {
    std::vector<std::string> a = {"-j", jobs};
    a.insert(a.end(), args.begin(), args.end());
    return report_in(root.path(), a);
  };
  const auto one = run("1");
  const auto eight = run("8");
  EXPECT_EQ(timeless_documents(one.out), timeless_documents(eight.out)) << "the documents do not depend on the threads";
  EXPECT_EQ(one.status, 3) << "a submission cannot be read";
  EXPECT_EQ(eight.status, 3);

  const auto docs = timeless_documents(eight.out);
  ASSERT_EQ(docs.size(), std::size(submissions));
  for (std::size_t k = 0; k < docs.size(); ++k) {
    SCOPED_TRACE(submissions[k].name);
    EXPECT_EQ(docs[k]["solution"], std::string(submissions[k].name) == "folder" ? paths[k] + "/Result.txt" : paths[k]);
    const std::string code = submissions[k].code;
    if (code.empty()) {
      EXPECT_EQ(docs[k]["valid"], true);
      EXPECT_EQ(docs[k]["verdict"]["code"], nullptr);
    } else {
      EXPECT_EQ(docs[k]["valid"], false);
      EXPECT_EQ(docs[k]["verdict"]["code"], code);
    }
    // Alone, the submission gets the same document.
    std::vector<std::string> alone = {"--json", "--catalogue", rf::mining_sample().catalogue().string(), paths[k]};
    const auto single = report_in(root.path(), alone);
    ASSERT_EQ(json_lines(single.out).size(), 1u);
    EXPECT_EQ(timeless_documents(single.out)[0], docs[k]);
  }
  // The valid submissions around the broken ones score as they do alone.
  EXPECT_EQ(docs.front()["score"], docs.back()["score"]);
}

}  // namespace
