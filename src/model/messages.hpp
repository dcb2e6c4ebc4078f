/*
 * Holds the wording of the verifier's output as constant text pieces, from which full sentences
 * are built by adding numbers. at() and between() join the two halves of a Message around one or
 * two numbers, while texts with a value or two counts are kept as separate head, middle and tail
 * views. Findings are also described by a table: an Id picks a Row, whose Form says how its pieces
 * combine and which also carries the exit status. Id order, row order and kRows have to agree,
 * since row() uses the identifier as a plain array index.
 */
#pragma once
// The table of every message code and its fixed texts. A message about a line is
// head + number + tail; heads keep their exact blanks (some end in a blank before
// the number, some do not) and texts keep their wording as the users know it.

#include <string>
#include <string_view>

namespace vestra::msg {

// The views own no characters. The constants below refer to string literals, which live as long as
// the program, but a Message made from a temporary std::string would be left pointing at freed
// text. The line fields in model/records.hpp count from 0 while messages print index + 1, so index
// 11 has to appear as 12.
struct Message {
  std::string_view head;  // text before the (first) number
  std::string_view tail;  // text after it
};

// --- run driver ---
inline constexpr std::string_view Error000_1 = "Error000. The number of input parameters is incorrect.";
inline constexpr std::string_view Error000_2 =
    "The input is consisted with two files: the front one contains the VESTRA_Asteroids_Data.txt data, "
    "and the behind one takes the Result.txt.";
inline constexpr std::string_view Success = "Check successfully!";
inline constexpr Message SummaryShips{"The number of mining ships is ", " ;"};
inline constexpr Message SummaryAsteroids{"The number of mined asteroids is ", " ;"};
// at() takes a long long, so a mass passed to it would lose its fraction: 1234.5 becomes 1234. A
// fractional mass has to be formatted first and then joined between head and tail.
inline constexpr Message SummaryMass{"The total resource mass is ", " kg."};

// --- catalogue ---
inline constexpr std::string_view ErrorA00_catalogue = "ErrorA00: The file of Asteroid Data cannot be found.";
// The parenthesis opened in head is closed in tail, so record 7 ends the text with "(record 7).";
// edit both halves together.
inline constexpr Message ErrorA00_malformed{"ErrorA00: The file of Asteroid Data is incomplete or malformed (record ", ")."};

// --- solution file: opening and lines ---
inline constexpr std::string_view ErrorA01 = "ErrorA01. File Open Error: Cannot find the solution file.";
inline constexpr std::string_view ErrorA02 = "ErrorA02. File Open Error: The solution file is empty.";
inline constexpr Message ErrorA09_empty{"ErrorA09. File Format Error on the line ", ": This line is empty!"};
inline constexpr Message ErrorA09_count{"ErrorA09. File Format Error on the line ", ": The number of data in this line is unreasonable."};
inline constexpr Message ErrorA11{"ErrorA11. File Format Error on the line", ": The event ID of the burning arcs is wrong."};
inline constexpr Message ErrorA10{"ErrorA10. File Format Error on the line", ": The event ID is unreasonable."};
inline constexpr Message ErrorA12{"ErrorA12. File Format Error on the line", ": The ID of the ship is wrong."};
// The 64328 here and the 69807 in Error002 are part of the text and not taken from a constant, so
// a change of the mission window has to be made here as well. The two dates are 5479 days apart,
// about 15 years.
inline constexpr Message Error001{"Error001. Event Time Error on the line", ": The epoch is earlier than the mission's initial time (64328 MJD)."};
inline constexpr Message Error002{"Error002. Event Time Error on the line", ": The epoch is later than the mission's end time (69807 MJD)."};
inline constexpr Message ErrorA24{"ErrorA24. File Format Error on the line", ": The data in this line is not a finite number."};

// --- solution file: whole-file checks ---
inline constexpr std::string_view ErrorA13 =
    "ErrorA13. File Format Error: The number of mining ships does not match the number of launch events.";
inline constexpr Message ErrorA14{"ErrorA14. File Format Error on the line", ": The event ID of the launch is wrong."};
inline constexpr Message ErrorA15{"ErrorA15. File Format Error on the line", ": The event IDs of one launch do not appear in two adjacent lines."};
// A plain view and not a Message, because the finding has no line number. An event record holds
// two lines, state_1 and state_2, so an odd count such as 3 shows that one line lacks its partner
// without showing which.
inline constexpr std::string_view ErrorA16 = "ErrorA16. File Format Error: The number of the event IDs of the Venus flybys is odd.";
inline constexpr Message ErrorA17{"ErrorA17. File Format Error on the line", ": The event IDs of one Venus flyby do not appear in two adjacent lines."};
inline constexpr std::string_view ErrorA18 = "ErrorA18. File Format Error: The number of the event IDs of the Earth flybys is odd.";
inline constexpr Message ErrorA19{"ErrorA19. File Format Error on the line", ": The event IDs of one Earth flyby do not appear in two adjacent lines."};
inline constexpr std::string_view ErrorA20 = "ErrorA20. File Format Error: The number of the event IDs of the Mars flybys is odd.";
inline constexpr Message ErrorA21{"ErrorA21. File Format Error on the line", ": The event IDs of one Mars flyby do not appear in two adjacent lines."};
inline constexpr std::string_view ErrorA22 = "ErrorA22. File Format Error: The number of the event IDs of the rendezvouses is odd.";
inline constexpr Message ErrorA23{"ErrorA23. File Format Error on the line", ": The event IDs of one rendezvous do not appear in two adjacent lines."};

// --- ship building ---
inline constexpr Message Error005{"Error005. Event Time Error on the line",
    ": The epoch of the launch, rendezvous, or flyby is earlier than the epoch of last launch, rendezvous, or flyby."};
// Shares its code with ErrorA03_first but not its opening characters: this head has a colon and
// two blanks after the code, the other a period and one blank. A head therefore cannot be derived
// from the code.
inline constexpr Message ErrorA03_count{"ErrorA03:  File Format Error on the line ", ": The number of lines in this burning arc is unreasonable."};
inline constexpr Message Error806{"Error806. Mining Data Error on the line",
    ": The hyperbolic excess velocity of the ship relative to the Earth should not be larger than 6.0 km/s  at the moment of dropping resources."};

// --- launch ---
inline constexpr Message Error501{"Error501. Data Error of the event of launch on the line", ": The time of two adjacent lines is different (exceeding the allowable error)."};
inline constexpr Message Error502{"Error502. Data Error of the event of launch on the line", ": The position of two adjacent lines is different (exceeding the allowable error)."};
inline constexpr Message Error503{"Error503. Data Error of the event of launch on the line", ": The mass of two adjacent lines is different (exceeding the allowable error)."};
inline constexpr Message Error504{"Error504. Data Error of the event of launch on the line", ": Initial mass of Mining Ship is greater than the limit value."};
inline constexpr Message Error505{"Error505. Data Error of the event of launch on the line",
    ": The hyperbolic excess velocity of the ship relative to the Earth should not be larger than 6.0 km/s  at the moment of launch."};
inline constexpr Message Error506{"Error506. Data Error of the event of launch on the line", ": The position error with the Earth exceeds the allowable range."};
inline constexpr Message Error507{"Error507. Data Error of the event of launch on the line", ": The velocity error with the Earth exceeds the allowable range."};

// --- flyby ---
inline constexpr Message Error601{"Error601. Data Error of the event of flyby on the line", ": The time of two adjacent lines is different (exceeding the allowable error)."};
inline constexpr Message Error602{"Error602. Data Error of the event of flyby on the line", ": The position of two adjacent lines is different (exceeding the allowable error)."};
inline constexpr Message Error603{"Error603. Data Error of the event of flyby on the line", ": The mass of two adjacent lines is different (exceeding the allowable error)."};
inline constexpr Message Error604{"Error604. Data Error of the event of flyby on the line", ": The position error with the flyby planet exceeds the allowable range."};
inline constexpr Message Error605{"Error605. Data Error of the event of flyby on the line", ": The direction change angle of the flyby exceeded the maximum value."};
// A gravity assist turns the excess velocity relative to the planet but keeps its length. The
// velocities of the two lines may therefore differ, and no flyby text reports that alone: Error605
// covers the turn and this one the length. A rendezvous, by contrast, has Error703 for differing
// velocities.
inline constexpr Message Error607{"Error607. Data Error of the event of flyby on the line",
    ": The magnitudes of the hyperbolic excess velocity before and after the flyby are different."};

// --- rendezvous ---
inline constexpr Message Error701{"Error701. Data Error of the event of rendezvous on the line", ": The time of two adjacent lines is different (exceeding the allowable error)."};
inline constexpr Message Error702{"Error702. Data Error of the event of rendezvous on the line", ": The position of two adjacent lines is different (exceeding the allowable error)."};
inline constexpr Message Error703{"Error703. Data Error of the event of rendezvous on the line", ": The velocity of two adjacent lines is different (exceeding the allowable error)."};
inline constexpr Message Error704{"Error704. Data Error of the event of rendezvous on the line", ": The position error with the asteroid exceeds the allowable range."};
inline constexpr Message Error705{"Error705. Data Error of the event of rendezvous on the line", ": The velocity error with the asteroid exceeds the allowable range."};

// --- ship level ---
inline constexpr Message Error801{"Error801. Mining Data Error on the line",
    ": The mass of resources unloaded on the Earth should be equal to the total mass of resources carried by the ship."};
// The number is a ship ID and not a line, and it stands at the end with only a period after it:
// ship 7 gives "Ship ID:7.". ShipClass::id starts at -1, so a ship without an assigned ID would
// print as -1.
inline constexpr Message Error807{"Error807. Mining Data Error: The number of miners used by a single Mining Ship exceeds the allowable range. Ship ID:", "."};
inline constexpr Message Error901{"Error901. Mass Error: The final mass of the Minging ship is unreasonable. Ship ID:", "."};

// --- mining bookkeeping ---
inline constexpr Message Error802{"Error802. Mining Data Error on the line", ": The time interval between two rendezvous should not be shorter than one year."};
inline constexpr Message Error803{"Error803. Mining Data Error on the line",
    ": The mass change of the Mining Ship does not match the mass of the miner on the first rendezvous to the asteroid (exceeding the allowable error)."};
inline constexpr Message Error804{"Error804. Mining Data Error on the line ", ": The mass of resources obtained on the asteroid is unreasonable."};
// DmStructAsteroid has fields for two rendezvous, line_1 and line_2, so a third one has no place
// in that record.
inline constexpr Message Error805{"Error805. Mining Data Error on the line", ": The asteroid is rendezvous more than twice."};

// --- fleet rule and score file (two numbers: head n middle m tail) ---
inline constexpr std::string_view Error301_head = "Error301. Mining Ship Number Error: The number of Mining Ships is ";
// The comma and both outer blanks belong to this piece. Counts 12 and 10 give "is 12, greater than
// the appropriable maximum number 10."
inline constexpr std::string_view Error301_middle = ", greater than the appropriable maximum number ";
inline constexpr std::string_view Error301_tail = ".";
inline constexpr std::string_view ErrorA00_score = "ErrorA00. File Open Error: Cannot find this file 'ScoreData.txt'.";

// --- thrust lines (Error401: head N middle m tail) ---
inline constexpr std::string_view Error401_head = "Error401. Thrust Magnitude Error on the line ";
// With six significant digits a slight excess disappears in print: 0.6000001 appears as 0.6, so
// the text can read "0.6 N, greater than the maximum 0.6N". The comparison has to use the full
// value, not the printed one.
inline constexpr std::string_view Error401_middle = ": The thrust magnitude is ";
inline constexpr std::string_view Error401_tail = " N, greater than the maximum 0.6N.";
inline constexpr Message ErrorA03_first{"ErrorA03. File Format Error on the line ", ": Missing the first line of the burning arc."};
inline constexpr Message ErrorA04{"ErrorA04. File Format Error on the line ", ": The thrust magnitude of the first line of the burning arc is not 0."};
inline constexpr Message ErrorA05{"ErrorA05. File Format Error on the line ", ": Missing the last line of the burning arc."};
inline constexpr Message ErrorA06{"ErrorA06. File Format Error on the line ", ": The thrust magnitude of the last line of the burning arc is not 0."};
// "between line A and line B": head A Between B tail
inline constexpr std::string_view Between = " and line ";
inline constexpr Message ErrorA07{"ErrorA07. Thrust Epoch Error between line ", ": The time interval is less than 0."};
inline constexpr Message ErrorA08{"ErrorA08. Thrust Epoch Error between line ", ": The time interval is greater than 1 day."};

// --- re-integration (Error003/004: head N middle epoch tail) ---
inline constexpr std::string_view Error003_head = "Error003. Event Time Error on the line ";
// Six significant digits leave one decimal for a five-digit epoch: 65000.123456 prints as 65000.1,
// a step of 0.1 day or 2.4 hours. Two epochs that differ by less can look equal in the output.
inline constexpr std::string_view Error003_middle = ": The start epoch of the burning arc is ";
inline constexpr std::string_view Error003_tail = "(MJD), earlier than the end epoch of the previous event (or burning arc).";
inline constexpr std::string_view Error004_head = "Error004. Event Time Error on the line ";
inline constexpr std::string_view Error004_middle = ": The end epoch of the burning arc is ";
inline constexpr std::string_view Error004_tail = "(MJD), later than the start epoch of the subsequent event.";
inline constexpr std::string_view Error201_head = "Error201. Position Error on the line ";
inline constexpr std::string_view Error201_middle = ": The position error between the integral state from the previous event and the state shown in the file is ";
inline constexpr std::string_view Error201_tail = " km, greater than the constraint 1000 km.";
inline constexpr std::string_view Error202_head = "Error202. Velocity Error on the line ";
// The tail states m/s while the records keep velocities in km/s, so the value must be multiplied
// by 1000 before printing: 0.0015 km/s is shown as 1.5.
inline constexpr std::string_view Error202_middle = ": The velocity error between the integral state from the previous event and the state shown in the file is ";
inline constexpr std::string_view Error202_tail = " m/s, greater than the constraint 1 m/s.";
inline constexpr std::string_view Error203_head = "Error203. Mass Error on the line ";
inline constexpr std::string_view Error203_middle = ": The mass error between the integral state from the previous event and the state shown in the file is ";
inline constexpr std::string_view Error203_tail = " kg, greater than the constraint 0.001 kg.";
inline constexpr Message Error204{"Error204. Integration Error on the line",
    ": The integration from the previous event did not reach the epoch of this line."};
// Error101: head A Between B tail
inline constexpr Message Error101{"Error101. Position Error between line ", ": The distance to the Sun of the mining ship is less than 0.3 AU."};

// ---- the table of every message: one row per code and meaning ----

// How a row's text is made from a finding.
enum class Form : unsigned char {
  kFixed,      // head alone
  kLine,       // head + line + tail
  // Differs from kLine only for large numbers. In the %g style of text::g6, 999999 still prints in
  // full, but 1234567 becomes 1.23457e+06.
  kRealLine,   // head + the line as a real with six significant digits + tail
  kBetween,    // head + line + " and line " + second line + tail
  kLineValue,  // head + line + middle + value (six significant digits) + tail
  kShip,       // head + ship ID + tail
  kTwoCounts,  // head + count + middle + second count + tail
  kTwoLines,   // head, a line break, tail (two lines of output)
};

// One identifier per row. A code with two meanings (ErrorA00, ErrorA03, ErrorA09,
// Error803) has one row for each.
enum class Id : unsigned char {
  // Values count up from 0 without gaps, so an identifier inserted in the middle shifts all later
  // ones by one and needs its row at the same place in the table.
  Error000,
  ErrorA00_catalogue, ErrorA00_malformed, ErrorA01, ErrorA02,
  ErrorA09_empty, ErrorA09_count, ErrorA11, ErrorA10, ErrorA12, Error001, Error002, ErrorA24,
  ErrorA13, ErrorA14, ErrorA15, ErrorA16, ErrorA17, ErrorA18, ErrorA19, ErrorA20, ErrorA21, ErrorA22, ErrorA23,
  Error005, Error806, ErrorA03_count,
  Error501, Error502, Error503, Error504, Error505, Error506, Error507,
  Error601, Error602, Error603, Error604, Error605, Error607,
  Error701, Error702, Error703, Error704, Error705,
  Error801, Error807, Error901,
  Error802, Error803, Error803_scan, Error804, Error805,
  Error401, ErrorA03_first, ErrorA04, ErrorA05, ErrorA06, ErrorA07, ErrorA08,
  Error003, Error004, Error101, Error204, Error201, Error202, Error203,
  Error301, ErrorA00_score,
};
// Correct only while ErrorA00_score stays the last identifier. It has the value 68, which makes 69
// rows; an identifier added after it would not be counted.
inline constexpr int kRows = static_cast<int>(Id::ErrorA00_score) + 1;

struct Row {
  Id id;
  std::string_view code;    // "Error704"
  Form form;
  std::string_view head;
  std::string_view middle;  // kLineValue and kTwoCounts
  std::string_view tail;
  int status;               // the verifier's exit status after this message
  std::string_view number;  // what the number in the text names
};

// Every row, in the order of Id.
const Row* rows_begin();
// No search and no bounds check: ErrorA01 has the value 3 and reads the fourth row. A row out of
// place would silently give another message's text and status. The order is that of Id, not of the
// constants above; Error204, for example, comes before Error201.
inline const Row& row(Id id) { return rows_begin()[static_cast<int>(id)]; }

// head + decimal integer + tail.
std::string at(const Message& m, long long number);
// head + a + " and line " + b + tail.
std::string between(const Message& m, long long a, long long b);

}  // namespace vestra::msg
