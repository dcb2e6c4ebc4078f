#include "report/message_reference.hpp"

#include "report/locate.hpp"
#include "report/message_rows.hpp"
#include "report/message_text.hpp"

namespace vestra::report {

using msg::Id;

MessageNotes message_notes(Id id) {
  const MessageRow& row = message_row(id);
  const Limit& l = row.limit;
  std::string limit(l.before);
  if (!l.unit.empty()) limit += g6(l.value) + " " + std::string(l.unit);
  return {row.phase, row.when, std::move(limit), row.causes, row.change};
}

std::string message_template(const msg::Row& row) {
  std::string s(row.head);
  switch (row.form) {
    case msg::Form::kFixed: return s;
    case msg::Form::kLine:
    case msg::Form::kRealLine: s += "N"; break;
    case msg::Form::kBetween: s += "A" + std::string(msg::Between) + "B"; break;
    case msg::Form::kLineValue: s += "N" + std::string(row.middle) + "V"; break;
    case msg::Form::kShip: s += "ID"; break;
    case msg::Form::kTwoCounts: s += "N" + std::string(row.middle) + "M"; break;
    case msg::Form::kTwoLines: s += "\n"; break;
  }
  s += row.tail;
  return s;
}

int report_status(Id id) { return message_row(id).report_status; }

std::string message_entry(const msg::Row& row) {
  const MessageNotes n = message_notes(row.id);
  std::string out = "### " + std::string(row.code) + ": " + std::string(quantity(row.id)) + "\n\n";
  out += "```text\n" + message_template(row) + "\n```\n\n";
  out += "- When: " + std::string(n.when) + "\n";
  if (!row.number.empty()) {
    out += "- The number: " + (row.number == "line" ? std::string("the line, counted from 1") : std::string(row.number)) +
           "\n";
  }
  if (!n.limit.empty()) out += "- Limit: " + n.limit + "\n";
  const int rs = report_status(row.id);
  out += "- Exit status: vestra-verify " + std::to_string(row.status) + ", vestra-report " +
         (rs < 0 ? std::string("does not give it as a verdict") : std::to_string(rs)) + "\n";
  out += "- Likely causes: " + std::string(n.causes) + "\n";
  out += "- What to change: " + std::string(n.change) + "\n";
  return out;
}

std::string message_reference_markdown() {
  std::string out =
      "# Message reference\n"
      "\n"
      "Every message vestra-verify prints, in the order the verification meets them. "
      "Generated from the verifier's message table by `vestra-report --list-codes`: do not edit by hand.\n"
      "\n"
      "Each entry gives the exact text (N stands for a line number, A and B for two line numbers, V for a "
      "value printed with six significant digits, ID for a ship ID, N and M for two counts), when the message "
      "is printed, the line it names, the limit, vestra-verify's exit status and vestra-report's, the likely "
      "causes and what to change. Limits are inclusive: a value equal to its limit passes.\n"
      "\n"
      "vestra-verify stops at the first message. Its exit status does not tell a valid solution from an invalid "
      "one: only `Check successfully!` does. vestra-report ends with 0 for a valid solution, 1 for any rule "
      "broken and 3 when a file cannot be read (see scripting.md).\n";
  std::string_view phase;
  for (int k = 0; k < msg::kRows; ++k) {
    const msg::Row& row = msg::rows_begin()[k];
    const MessageNotes n = message_notes(row.id);
    if (n.phase != phase) {
      phase = n.phase;
      std::string title(phase);
      title[0] = static_cast<char>(title[0] - 'a' + 'A');
      out += "\n## " + title + "\n";
    }
    out += "\n" + message_entry(row);
  }
  return out;
}

}  // namespace vestra::report
