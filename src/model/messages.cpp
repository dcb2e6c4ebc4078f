/*
 * Builds the constant table that describes each message under its Id, and assembles message texts
 * that contain line numbers. Two helpers fill in the common row shapes; rows of other shapes are
 * written out in full. The order of the table is checked at compile time, so the value of an Id is
 * also its position in the table. rows_begin hands the table to other code, while at and between
 * work directly from a Message and do not consult it.
 */
#include "model/messages.hpp"


namespace vestra::msg {

namespace {

// Fills the text parts and number descriptions a row does not have. It is a default string_view,
// so its size is 0 and its data pointer is null: append it or test its size, but do not pass
// data() on as a C string.
constexpr std::string_view kNone;

// A row whose message has one integer between head and tail. number describes that integer to a
// reader; the default suits rows such as ErrorA12, where it is simply the failing line, and a row
// that counts something else, such as ErrorA00_malformed, must say so.
constexpr Row line_row(Id id, std::string_view code, const Message& m, int status, std::string_view number = "line") {
  return Row{id, code, Form::kLine, m.head, kNone, m.tail, status, number};
}
// A row whose whole text sits in the head slot. Such a failure has no number to print:
// check_structure records ErrorA13 without a line, which leaves Finding::line at 0.
constexpr Row fixed_row(Id id, std::string_view code, std::string_view text, int status) {
  return Row{id, code, Form::kFixed, text, kNone, kNone, status, kNone};
}

// Rows must stand in the order of Id, not of their codes: ErrorA11 comes before ErrorA10, as
// read_line tests them. A code does not identify a row, because several Ids can share one:
// ErrorA09 has an empty and a count row, and Error803 and Error803_scan share even their text and
// differ in Form and number description. Look rows up by Id. A new message needs its enumerator
// and its row at the same position.
constexpr Row kTable[kRows] = {
    Row{Id::Error000, "Error000", Form::kTwoLines, Error000_1, kNone, Error000_2, 0, kNone},
    fixed_row(Id::ErrorA00_catalogue, "ErrorA00", ErrorA00_catalogue, 1),
    line_row(Id::ErrorA00_malformed, "ErrorA00", ErrorA00_malformed, 1, "catalogue record (1-based, after the header line)"),
    fixed_row(Id::ErrorA01, "ErrorA01", ErrorA01, 1),
    fixed_row(Id::ErrorA02, "ErrorA02", ErrorA02, 0),
    line_row(Id::ErrorA09_empty, "ErrorA09", ErrorA09_empty, 0),
    line_row(Id::ErrorA09_count, "ErrorA09", ErrorA09_count, 0),
    line_row(Id::ErrorA11, "ErrorA11", ErrorA11, 0),
    line_row(Id::ErrorA10, "ErrorA10", ErrorA10, 0),
    line_row(Id::ErrorA12, "ErrorA12", ErrorA12, 0),
    line_row(Id::Error001, "Error001", Error001, 0),
    line_row(Id::Error002, "Error002", Error002, 0),
    line_row(Id::ErrorA24, "ErrorA24", ErrorA24, 0),
    fixed_row(Id::ErrorA13, "ErrorA13", ErrorA13, 0),
    line_row(Id::ErrorA14, "ErrorA14", ErrorA14, 0, "first launch line of the ship"),
    line_row(Id::ErrorA15, "ErrorA15", ErrorA15, 0, "second launch line of the ship"),
    fixed_row(Id::ErrorA16, "ErrorA16", ErrorA16, 0),
    line_row(Id::ErrorA17, "ErrorA17", ErrorA17, 0, "second line of the broken pair"),
    fixed_row(Id::ErrorA18, "ErrorA18", ErrorA18, 0),
    line_row(Id::ErrorA19, "ErrorA19", ErrorA19, 0, "second line of the broken pair"),
    fixed_row(Id::ErrorA20, "ErrorA20", ErrorA20, 0),
    line_row(Id::ErrorA21, "ErrorA21", ErrorA21, 0, "second line of the broken pair"),
    fixed_row(Id::ErrorA22, "ErrorA22", ErrorA22, 0),
    line_row(Id::ErrorA23, "ErrorA23", ErrorA23, 0, "second line of the broken pair"),
    line_row(Id::Error005, "Error005", Error005, 0, "first line of the event"),
    line_row(Id::Error806, "Error806", Error806, 0, "first line of the Earth event"),
    line_row(Id::ErrorA03_count, "ErrorA03", ErrorA03_count, 0,
             "0-based index of the preceding event's second line (the line before the thrust lines)"),
    line_row(Id::Error501, "Error501", Error501, 0, "second launch line"),
    line_row(Id::Error502, "Error502", Error502, 0, "second launch line"),
    line_row(Id::Error503, "Error503", Error503, 0, "second launch line"),
    line_row(Id::Error504, "Error504", Error504, 0, "first launch line"),
    line_row(Id::Error505, "Error505", Error505, 0, "first launch line"),
    line_row(Id::Error506, "Error506", Error506, 0, "the launch line that is too far from the Earth"),
    line_row(Id::Error507, "Error507", Error507, 0, "first launch line"),
    line_row(Id::Error601, "Error601", Error601, 0, "second flyby line"),
    line_row(Id::Error602, "Error602", Error602, 0, "second flyby line"),
    line_row(Id::Error603, "Error603", Error603, 0, "second flyby line"),
    line_row(Id::Error604, "Error604", Error604, 0, "the flyby line that is too far from the planet"),
    line_row(Id::Error605, "Error605", Error605, 0, "first flyby line"),
    line_row(Id::Error607, "Error607", Error607, 0, "first flyby line"),
    line_row(Id::Error701, "Error701", Error701, 0, "second rendezvous line"),
    line_row(Id::Error702, "Error702", Error702, 0, "second rendezvous line"),
    line_row(Id::Error703, "Error703", Error703, 0, "second rendezvous line"),
    line_row(Id::Error704, "Error704", Error704, 0, "the rendezvous line that is too far from the asteroid"),
    line_row(Id::Error705, "Error705", Error705, 0, "the rendezvous line whose velocity differs from the asteroid's"),
    line_row(Id::Error801, "Error801", Error801, 0, "second line of the unloading"),
    Row{Id::Error807, "Error807", Form::kShip, Error807.head, kNone, Error807.tail, 0, "ship ID"},
    Row{Id::Error901, "Error901", Form::kShip, Error901.head, kNone, Error901.tail, 0, "ship ID"},
    line_row(Id::Error802, "Error802", Error802, 0, "second line of the later rendezvous"),
    line_row(Id::Error803, "Error803", Error803, 0, "second line of the earlier rendezvous"),
    Row{Id::Error803_scan, "Error803", Form::kRealLine, Error803.head, kNone, Error803.tail, 0,
        "second line of the only rendezvous, written as a real (1e+06 from line 1000000 on)"},
    line_row(Id::Error804, "Error804", Error804, 0, "second line of the later rendezvous"),
    line_row(Id::Error805, "Error805", Error805, 0, "second line of the third rendezvous"),
    Row{Id::Error401, "Error401", Form::kLineValue, Error401_head, Error401_middle, Error401_tail, 0,
        "thrust line; the value is the thrust magnitude in N"},
    line_row(Id::ErrorA03_first, "ErrorA03", ErrorA03_first, 0, "thrust line"),
    line_row(Id::ErrorA04, "ErrorA04", ErrorA04, 0, "thrust line that opens the burn"),
    line_row(Id::ErrorA05, "ErrorA05", ErrorA05, 0, "thrust line"),
    line_row(Id::ErrorA06, "ErrorA06", ErrorA06, 0, "thrust line before the closing line"),
    Row{Id::ErrorA07, "ErrorA07", Form::kBetween, ErrorA07.head, kNone, ErrorA07.tail, 0, "the two thrust lines of the step"},
    Row{Id::ErrorA08, "ErrorA08", Form::kBetween, ErrorA08.head, kNone, ErrorA08.tail, 0, "the two thrust lines of the step"},
    Row{Id::Error003, "Error003", Form::kLineValue, Error003_head, Error003_middle, Error003_tail, 0,
        "the opening line of the burn; the value is the epoch of its first thrust point (MJD)"},
    Row{Id::Error004, "Error004", Form::kLineValue, Error004_head, Error004_middle, Error004_tail, 0,
        "the last thrust line of the arc; the value is the epoch of the last burn's last thrust point (MJD)"},
    Row{Id::Error101, "Error101", Form::kBetween, Error101.head, kNone, Error101.tail, 1,
        "the two lines around the epoch where the ship came too close to the Sun"},
    line_row(Id::Error204, "Error204", Error204, 1, "first line of the following event"),
    Row{Id::Error201, "Error201", Form::kLineValue, Error201_head, Error201_middle, Error201_tail, 1,
        "first line of the following event; the value is the position error in km"},
    Row{Id::Error202, "Error202", Form::kLineValue, Error202_head, Error202_middle, Error202_tail, 1,
        "first line of the following event; the value is the velocity error in m/s"},
    Row{Id::Error203, "Error203", Form::kLineValue, Error203_head, Error203_middle, Error203_tail, 1,
        "first line of the following event; the value is the mass error in kg"},
    Row{Id::Error301, "Error301", Form::kTwoCounts, Error301_head, Error301_middle, Error301_tail, 3,
        "the number of ships, then the largest number the delivered resources allow"},
    fixed_row(Id::ErrorA00_score, "ErrorA00", ErrorA00_score, 0),
};

// True when the row at position k has the Id of value k. If the ErrorA01 row at position 3 were
// dropped, ErrorA02 with value 4 would move there and the comparison would fail at k = 3.
constexpr bool rows_in_order() {
  for (int k = 0; k < kRows; ++k) {
    if (static_cast<int>(kTable[k].id) != k) return false;
  }
  return true;
}
// Turns a misplaced row into a build error; otherwise a lookup by position would give another
// message's code and status.
static_assert(rows_in_order(), "the message table follows the order of Id");

}  // namespace

// kTable is local to this file, so other code reaches it through this pointer. The pointer carries
// no length: valid positions are 0 to kRows - 1.
const Row* rows_begin() { return kTable; }

// Prints number exactly as given, so the caller chooses the base. fail_line adds 1 to a 0-based
// index, so index 0 prints as 1, while build_ship passes previous.line unchanged for
// ErrorA03_count. No spaces are added around the number; head and tail must bring their own.
std::string at(const Message& m, long long number) {
  std::string s(m.head);
  s += std::to_string(number);
  s += m.tail;
  return s;
}

// Joins head, a, Between, b and tail in that order. The two numbers are neither sorted nor
// compared, so the caller passes them in the order they should read.
std::string between(const Message& m, long long a, long long b) {
  std::string s(m.head);
  s += std::to_string(a);
  s += Between;
  s += std::to_string(b);
  s += m.tail;
  return s;
}


}  // namespace vestra::msg
