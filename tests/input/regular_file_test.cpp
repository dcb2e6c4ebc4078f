// Opening an input: which paths are read, and how much of them.

#include "input/regular_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/support.hpp"

namespace {

namespace fs = std::filesystem;
using vestra::input::InputFailure;
using vestra::input::read_regular_file;
using vestra::testing::TempDir;
using vestra::testing::write_file;

// Every case checks three results together: the failure kind, the errno value and the text.
TEST(RegularFile, OnlyARegularFileInsideItsFolderIsRead) {
  TempDir root;
  fs::create_directories(root / "sub" / "inner");
  write_file(root / "sub" / "inner" / "f.txt", "inside");
  write_file(root / "subway.txt", "beside the folder, its name starts alike");
  write_file(root / "big.txt", std::string(100, 'x'));
  // A relative link target resolves from the folder that holds the link, so this one leads to
  // sub/inner/f.txt.
  fs::create_symlink("inner/f.txt", root / "sub" / "in-link");
  // The target's path begins with the same letters as the folder's, so a plain string prefix test
  // would accept it.
  fs::create_symlink("../subway.txt", root / "sub" / "out-link");
  fs::create_symlink("/dev/zero", root / "zero");
  // Nothing opens this FIFO for writing, so a blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo((root / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string folder;
    InputFailure failure;
    int error_number;
    std::string text;
  };
  const Case cases[] = {
      {"sub/inner/f.txt", "", InputFailure::kNone, 0, "inside"},
      {"sub/in-link", "sub", InputFailure::kNone, 0, "inside"},
      {"sub/in-link", "sub/", InputFailure::kNone, 0, "inside"},
      {"sub/out-link", "", InputFailure::kNone, 0, "beside the folder, its name starts alike"},
      {"sub/out-link", "sub", InputFailure::kOutsideFolder, EACCES, ""},
      {"subway.txt", "sub", InputFailure::kOutsideFolder, EACCES, ""},
      {"sub", "", InputFailure::kDirectory, EISDIR, ""},
      {"zero", "", InputFailure::kNotRegular, EINVAL, ""},
      {"fifo", "", InputFailure::kNotRegular, EINVAL, ""},
      {"missing", "", InputFailure::kCannotOpen, ENOENT, ""},
      {"big.txt", "", InputFailure::kTooLarge, EFBIG, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " in " + c.folder);
    // Both outputs start with values no case expects, so a call that leaves either one untouched
    // fails the case.
    std::string text = "left over";
    int error_number = -1;
    const std::string folder = c.folder.empty() ? "" : (root / c.folder).string();
    // The limit of 99 is one byte below the size of big.txt; the other regular files are shorter.
    EXPECT_EQ(read_regular_file((root / c.path).string(), 99, text, error_number, folder), c.failure);
    EXPECT_EQ(error_number, c.error_number);
    EXPECT_EQ(text, c.text);
  }
  std::string text;
  int error_number = -1;
  // The limit is inclusive: 100 bytes pass under a limit of 100.
  EXPECT_EQ(read_regular_file((root / "big.txt").string(), 100, text, error_number), InputFailure::kNone);
  EXPECT_EQ(text.size(), 100u);
}

}  // namespace
