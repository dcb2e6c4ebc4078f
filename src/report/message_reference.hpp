#pragma once
// The reference of every message code, made from the message table: its exact
// text, when it is printed, which line it names, the limit, the exit statuses,
// likely causes and what to change. docs/messages.md is this page.

#include <string>
#include <string_view>

#include "model/messages.hpp"

namespace vestra::report {

// The explanation of one row of the message table, from its row of the reports
// (report/message_rows.hpp) with its limit written out.
struct MessageNotes {
  std::string_view phase;   // where in the verification it is checked
  std::string_view when;    // the condition
  std::string limit;        // the limit, or "" for a structural rule
  std::string_view causes;  // what usually leads to it
  std::string_view change;  // what to change in the file
};

MessageNotes message_notes(msg::Id id);

// A row's text with its numbers as placeholders: N for a line, A and B for two
// lines, V for a value, ID for a ship, N and M for two counts.
std::string message_template(const msg::Row& row);

// vestra-report's exit status when this message is the verdict; -1
// (kNoVerdict) when vestra-report never gives it as a verdict.
int report_status(msg::Id id);

// One row's entry of the page: its heading ("### Error704: ..."), the text,
// when, the number, the limit, the exit statuses, the causes and what to change.
std::string message_entry(const msg::Row& row);

// The whole page in Markdown.
std::string message_reference_markdown();

}  // namespace vestra::report
