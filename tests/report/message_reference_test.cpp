// The message reference is made from the message table: every row's exact text
// is in it with its explanation, and docs/messages.md is the page it makes.

#include "report/message_reference.hpp"

#include <gtest/gtest.h>

#include <string>

#include "model/messages.hpp"
#include "support/support.hpp"

namespace {

using vestra::msg::Row;

// Goes through the table row by row, so a new message fails here until it has its notes and its
// place on the page.
TEST(MessageReference, EveryRowHasItsExactTextAndItsNotes) {
  const std::string page = vestra::report::message_reference_markdown();
  for (int k = 0; k < vestra::msg::kRows; ++k) {
    const Row& row = vestra::msg::rows_begin()[k];
    SCOPED_TRACE(std::string(row.code) + ": " + std::string(row.head));
    const std::string text = vestra::report::message_template(row);
    // The fences are part of the search, so the template must fill a whole code block and not just
    // occur inside a longer text.
    EXPECT_NE(page.find("```text\n" + text + "\n```\n"), std::string::npos);
    EXPECT_NE(text.find(row.head), std::string::npos);
    EXPECT_NE(text.find(row.tail), std::string::npos);
    const vestra::report::MessageNotes n = vestra::report::message_notes(row.id);
    EXPECT_FALSE(n.phase.empty());
    EXPECT_FALSE(n.when.empty());
    EXPECT_FALSE(n.causes.empty());
    EXPECT_FALSE(n.change.empty());
    // The comma closes the number, so a status of 1 is not found inside 10.
    const std::string status = "vestra-verify " + std::to_string(row.status) + ",";
    EXPECT_NE(page.find(status), std::string::npos);
  }
}

TEST(MessageReference, PlaceholdersStandWhereTheNumbersGo) {
  using vestra::msg::Id;
  using vestra::msg::row;
  // The placeholder tells what the number is: N for a single line, A and B for a pair of lines, ID
  // for a ship, and N with M for a count and its maximum.
  EXPECT_EQ(vestra::report::message_template(row(Id::ErrorA10)), "ErrorA10. File Format Error on the lineN: The event ID is unreasonable.");
  EXPECT_EQ(vestra::report::message_template(row(Id::ErrorA07)),
            "ErrorA07. Thrust Epoch Error between line A and line B: The time interval is less than 0.");
  EXPECT_EQ(vestra::report::message_template(row(Id::Error807)),
            "Error807. Mining Data Error: The number of miners used by a single Mining Ship exceeds the allowable "
            "range. Ship ID:ID.");
  EXPECT_EQ(vestra::report::message_template(row(Id::Error301)),
            "Error301. Mining Ship Number Error: The number of Mining Ships is N, greater than the appropriable "
            "maximum number M.");
}

// docs/messages.md is written by `vestra-report --list-codes > docs/messages.md`.
TEST(MessageReference, TheCommittedPageIsTheGeneratedOne) {
  // The path comes from the build, so the test does not depend on the folder it runs in. A page
  // that is missing reads as an empty string and fails the comparison below.
  const std::string committed = vestra::testing::read_file(std::string(VESTRA_SOURCE_DIR) + "/docs/messages.md");
  // The comparison is made inside EXPECT_TRUE so that a failure prints the command to run and not
  // both pages in full. The file is read as bytes, so changed line endings count as a difference.
  EXPECT_TRUE(committed == vestra::report::message_reference_markdown())
      << "docs/messages.md is out of date: run build/vestra-report --list-codes > docs/messages.md";
}

}  // namespace
