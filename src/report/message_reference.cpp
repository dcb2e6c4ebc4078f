#include "report/message_reference.hpp"

#include "checks/constants.hpp"
#include "input/input_constants.hpp"
#include "model/constants.hpp"
#include "report/document.hpp"
#include "report/locate.hpp"
#include "report/message_text.hpp"
#include "trajectory/constants.hpp"

namespace vestra::report {

namespace {

using msg::Id;

constexpr std::string_view kReading = "reading the solution file, line by line";
constexpr std::string_view kStructure = "the whole-file structure, after the last line";
constexpr std::string_view kBuilding = "building each ship, pair of event lines by pair";
constexpr std::string_view kLaunch = "the launch checks of each ship";
constexpr std::string_view kFlyby = "the flyby checks of each ship";
constexpr std::string_view kRendezvous = "the rendezvous checks of each ship";
constexpr std::string_view kShip = "the ship-level rules";
constexpr std::string_view kMining = "the mining rules across ships";
constexpr std::string_view kThrust = "the thrust lines of each arc";
constexpr std::string_view kIntegration = "the re-integration of each arc";
constexpr std::string_view kFleet = "the fleet-size rule and the score file";
constexpr std::string_view kStart = "the start of a run";

std::string at_most(double x, std::string_view unit) { return "at most " + g6(x) + " " + std::string(unit); }
std::string at_least(double x, std::string_view unit) { return "at least " + g6(x) + " " + std::string(unit); }

constexpr std::string_view kDigits =
    "Values written with too few significant digits (a %g or %.6f format): write every real with 15 to 17 "
    "significant digits (printf %.17g).";

}  // namespace

MessageNotes message_notes(Id id) {
  using checks::kMaxBodyDr;
  using checks::kMaxBodyDv;
  using checks::kMaxEventDm;
  using checks::kMaxEventDr;
  using checks::kMaxEventDt;
  switch (id) {
    case Id::Error000:
      return {kStart, "vestra-verify was given a command-line argument (any, even an empty one). It opens no file.", "",
              "Passing the file names: the verifier takes none.",
              "Run vestra-verify with no argument in the folder that holds both files; vestra-report takes the "
              "names as arguments."};
    case Id::ErrorA00_catalogue:
      return {kStart, "The catalogue file cannot be opened.", "",
              "The working folder has no VESTRA_Asteroids_Data.txt (or it cannot be read).",
              "Put the catalogue in the folder the verifier runs in (vestra-report: --catalogue FILE)."};
    case Id::ErrorA00_malformed:
      return {kStart,
              "The catalogue has fewer than 60000 records after its header line, or a record holds a value that "
              "is not a whole finite decimal number, a semi-major axis that is not positive or a negative "
              "eccentricity. The number is the record's, counted from 1 after the header line.",
              "",
              "A truncated or edited catalogue; a catalogue with another layout.",
              "Use the catalogue as it was distributed: one header line, then 60000 records of eight numbers."};
    case Id::ErrorA01:
      return {kReading, "The solution file cannot be opened.", "", "No Result.txt in the working folder.",
              "Put the solution in the folder the verifier runs in, named Result.txt."};
    case Id::ErrorA02:
      return {kReading, "The solution file holds no byte at all.", "", "An empty or truncated file.",
              "Write the solution into the file."};
    case Id::ErrorA09_empty:
      return {kReading,
              "A line is empty or holds only blanks. A file that ends with a line break has one more line after "
              "it, and that line is empty.",
              "",
              "A line break after the last line (most editors add one on saving); a blank line between ships or "
              "events.",
              "Remove blank lines and the final line break: the last character of the file is the last digit "
              "of the last line."};
    case Id::ErrorA09_count:
      return {kReading,
              "A line has 11 characters or fewer, or its fields are neither 6 (a thrust line) nor 10 (an event "
              "line). Fields are separated by blanks and tabs; a tab followed by a blank makes one more field.",
              "6 or 10 fields, at least 12 characters",
              "A missing or extra value; a tab followed by a blank; fields separated by commas; a comment or "
              "header line.",
              "Write 10 fields on an event line and 6 on a thrust line, separated by blanks."};
    case Id::ErrorA11:
      return {kReading, "A line of 6 fields has an event ID (field 2) other than -1.", "",
              "A thrust line with a wrong event ID, or an event line with four values missing.",
              "Give thrust lines the event ID -1."};
    case Id::ErrorA10:
      return {kReading,
              "A line of 10 fields has an event ID that is none of 0 (launch), -2 (Venus), -3 (Earth), -4 (Mars) "
              "or 1 to 60000 (an asteroid); -1 is for thrust lines only.",
              "", "A thrust line with four extra values; an asteroid number outside the catalogue.",
              "Use the event IDs of the file format."};
    case Id::ErrorA12:
      return {kReading,
              "The ship ID (field 1) is below 1, or is neither the current ship nor the next one: ships are "
              "numbered 1, 2, 3, ... and all lines of one ship are together.",
              "", "Ships not numbered from 1 or not in order; a line moved into another ship; a header line.",
              "Number the ships 1, 2, 3, ... and keep each ship's lines together."};
    case Id::Error001:
      return {kReading, "The epoch (field 3) is before the start of the mission.",
              at_least(mission::kStartMjd, "MJD"),
              "Epochs in days from the mission start or another time scale, or a value read shorter than written.",
              "Write epochs as Modified Julian Dates between 64328 and 69807."};
    case Id::Error002:
      return {kReading, "The epoch (field 3) is after the end of the mission.", at_most(mission::kEndMjd, "MJD"),
              "Epochs written as Julian Dates (2400000.5 more than MJD); a mission longer than the window.",
              "Write epochs as Modified Julian Dates between 64328 and 69807."};
    case Id::ErrorA24:
      return {kReading, "A value of the line reads as a number that is not finite (nan, inf, or beyond the range of a double such as 1e400).", "",
              "A program that wrote nan or inf for a value it could not compute.",
              "Write finite numbers only."};
    case Id::ErrorA13:
      return {kStructure, "The number of launch lines (event ID 0) is not twice the number of ships.", "",
              "A ship without its two launch lines, or a launch line in the middle of a ship.",
              "Begin every ship with exactly two launch lines."};
    case Id::ErrorA14:
      return {kStructure, "A ship's first line is not a launch line.", "",
              "A ship that begins with a thrust line or another event.",
              "Begin every ship with its two launch lines (event ID 0)."};
    case Id::ErrorA15:
      return {kStructure, "A ship's second launch line is not the line after its first.", "",
              "A line between the two launch lines.", "Write the two launch lines one after the other."};
    case Id::ErrorA16:
      return {kStructure, "The number of Venus lines (event ID -2) in the file is odd.", "",
              "A flyby with one of its two lines missing.", "Write every flyby as two adjacent lines."};
    case Id::ErrorA17:
      return {kStructure, "The two lines of a Venus flyby are not adjacent (the Venus lines are paired in file order).",
              "", "A thrust line between the two lines of the flyby; a missing line.",
              "Write every flyby as two adjacent lines with the same event ID."};
    case Id::ErrorA18:
      return {kStructure, "The number of Earth lines (event ID -3) in the file is odd.", "",
              "An Earth flyby or unloading with one of its two lines missing.",
              "Write every Earth event as two adjacent lines."};
    case Id::ErrorA19:
      return {kStructure, "The two lines of an Earth event are not adjacent (the Earth lines are paired in file order).",
              "", "A thrust line between the two lines; a missing line.",
              "Write every Earth event as two adjacent lines."};
    case Id::ErrorA20:
      return {kStructure, "The number of Mars lines (event ID -4) in the file is odd.", "",
              "A flyby with one of its two lines missing.", "Write every flyby as two adjacent lines."};
    case Id::ErrorA21:
      return {kStructure, "The two lines of a Mars flyby are not adjacent (the Mars lines are paired in file order).",
              "", "A thrust line between the two lines of the flyby; a missing line.",
              "Write every flyby as two adjacent lines with the same event ID."};
    case Id::ErrorA22:
      return {kStructure, "The number of rendezvous lines (asteroid IDs) in the file is odd.", "",
              "A rendezvous with one of its two lines missing.",
              "Write every rendezvous as two adjacent lines with the same asteroid ID."};
    case Id::ErrorA23:
      return {kStructure,
              "The two lines of a rendezvous are not adjacent or carry different asteroid IDs (the rendezvous "
              "lines are paired in file order).",
              "", "A thrust line between the two lines; two different asteroids; a missing line.",
              "Write every rendezvous as two adjacent lines with the same asteroid ID."};
    case Id::Error005:
      return {kBuilding,
              "An event's first line is not later than the previous event's second line (the launch's second "
              "line for the first event).",
              "later than the previous event", "Events out of time order; two events at the same epoch.",
              "Write the events of each ship in time order, each later than the one before."};
    case Id::Error806:
      return {kBuilding,
              "An Earth event's excess speed (the first line's velocity against the Earth's) is above the "
              "unloading limit while the mass changes by more than 0.001 kg: only a slow pass may unload. "
              "The text says 6.0 km/s; the limit applied is 6.001 km/s.",
              at_most(mission::kMaxVinf, "km/s"),
              "An unloading on a fast Earth flyby; a mass change on a flyby meant to leave the mass alone.",
              "Unload only at an excess speed of at most 6.001 km/s, or keep the mass of a fast flyby unchanged."};
    case Id::ErrorA03_count:
      return {kBuilding,
              "Between two events lie 1, 2 or 3 thrust lines. The number printed is the 0-based index of the "
              "previous event's second line, one less than its line number.",
              at_least(input::kMinThrustLines, "thrust lines (or none)"),
              "A short burn cut down to fewer than four lines; thrust lines left over after an edit.",
              "Between two events put no thrust line (a coast) or at least four."};
    case Id::Error501:
      return {kLaunch, "The two launch lines differ in epoch.", at_most(kMaxEventDt, "day"),
              "Two different epochs written for the launch.", "Give both launch lines the same epoch."};
    case Id::Error502:
      return {kLaunch, "The two launch lines differ in position.", at_most(kMaxEventDr, "km"),
              "Two different positions written for the launch.", "Give both launch lines the same position."};
    case Id::Error503:
      return {kLaunch, "The two launch lines differ in mass.", at_most(kMaxEventDm, "kg"),
              "A mass change written at launch.", "Give both launch lines the same mass."};
    case Id::Error504:
      return {kLaunch, "The first launch line's mass is above the largest launch mass.",
              at_most(checks::kMaxInitialMass, "kg"), "A launch mass above the limit.",
              "Launch with at most 3000 kg."};
    case Id::Error505:
      return {kLaunch,
              "The launch excess speed (the velocity of the second launch line less the first's) is above the "
              "limit. The text says 6.0 km/s; the limit applied is 6.001 km/s.",
              at_most(mission::kMaxVinf, "km/s"),
              "Too large a launch excess speed; velocities written in m/s.",
              "Launch with an excess speed of at most 6.001 km/s; write velocities in km/s."};
    case Id::Error506:
      return {kLaunch, "A launch line is too far from the Earth's ephemeris at its epoch (the first line is tested first).",
              at_most(kMaxBodyDr, "km"),
              "The Earth's state computed with other elements or at another epoch; positions in AU or metres; "
              "epochs with too few digits.",
              "Compute the Earth's state from the problem's elements at the line's epoch; write km, with 15 to 17 "
              "significant digits."};
    case Id::Error507:
      return {kLaunch, "The first launch line's velocity differs from the Earth's at its epoch.",
              at_most(kMaxBodyDv, "km/s"),
              "The excess velocity added to the first line instead of the second; velocities with too few digits.",
              "Give the first launch line the Earth's velocity and the second the Earth's plus the excess velocity."};
    case Id::Error601:
      return {kFlyby, "The two flyby lines differ in epoch.", at_most(kMaxEventDt, "day"),
              "Two different epochs written for the flyby.", "Give both flyby lines the same epoch."};
    case Id::Error602:
      return {kFlyby, "The two flyby lines differ in position.", at_most(kMaxEventDr, "km"),
              "Two different positions written for the flyby.", "Give both flyby lines the same position."};
    case Id::Error603:
      return {kFlyby, "The two lines of a Venus or Mars flyby differ in mass (an Earth event may change the mass).",
              at_most(kMaxEventDm, "kg"), "A mass change written at Venus or Mars.",
              "Keep the mass of a Venus or Mars flyby unchanged."};
    case Id::Error604:
      return {kFlyby, "A flyby line is too far from the planet's ephemeris at its epoch (the first line is tested first).",
              at_most(kMaxBodyDr, "km"),
              "The planet's state computed with other elements or at another epoch; positions in AU or metres.",
              "Compute the planet's state from the problem's elements at the line's epoch; write km."};
    case Id::Error605:
      return {kFlyby,
              "The turn of the excess velocity is larger than the planet allows at its lowest flyby radius for "
              "the incoming excess speed. Not tested when either excess speed is below 0.001 km/s.",
              "2 asin(mu / (v_in^2 r_min + mu)) rad",
              "A turn too sharp for the planet and the excess speed.",
              "Turn less at the planet, or arrive slower (a lower excess speed allows a larger turn)."};
    case Id::Error607:
      return {kFlyby,
              "The excess speeds before and after the flyby (both against the planet's velocity at the first "
              "line's epoch) differ.",
              at_most(checks::kMaxVinfMismatch, "km/s"),
              "A powered or badly computed flyby; the planet's velocity taken at another epoch.",
              "Keep the magnitude of the excess velocity through the flyby; only its direction turns."};
    case Id::Error701:
      return {kRendezvous, "The two rendezvous lines differ in epoch.", at_most(kMaxEventDt, "day"),
              "Two different epochs written for the rendezvous.", "Give both rendezvous lines the same epoch."};
    case Id::Error702:
      return {kRendezvous, "The two rendezvous lines differ in position.", at_most(kMaxEventDr, "km"),
              "Two different positions written for the rendezvous.",
              "Give both rendezvous lines the same position."};
    case Id::Error703:
      return {kRendezvous, "The two rendezvous lines differ in velocity.", at_most(checks::kMaxEventDv, "km/s"),
              "Two different velocities written for the rendezvous.",
              "Give both rendezvous lines the same velocity."};
    case Id::Error704:
      return {kRendezvous,
              "A rendezvous line is too far from the asteroid's ephemeris at its epoch (the first line is tested "
              "first).",
              at_most(kMaxBodyDr, "km"),
              "Another catalogue than the one the solution was designed with; the wrong asteroid; positions in "
              "AU or metres; epochs or positions with too few digits.",
              kDigits};
    case Id::Error705:
      return {kRendezvous, "A rendezvous line's velocity differs from the asteroid's at its epoch (positions are tested first).",
              at_most(kMaxBodyDv, "km/s"),
              "Velocities with too few digits (a rendezvous needs the velocity to 1 m/s); another catalogue.",
              kDigits};
    case Id::Error801:
      return {kShip,
              "At an unloading the running balance of the ship's collections and unloadings (what each earlier "
              "unloading left over is carried on) is off.",
              at_most(checks::kMaxBalance, "kg"),
              "An unloading that does not drop exactly what was collected; masses with too few digits.",
              "Unload at the Earth exactly the resource mass taken on since the previous unloading."};
    case Id::Error807:
      return {kShip, "The ship leaves more miners (rendezvous with a mass drop) than allowed.",
              at_most(checks::kMaxMiners, "miners"), "Too many deployments for one ship.",
              "Leave at most 20 miners per ship."};
    case Id::Error901:
      return {kShip,
              "The mass on the ship's last event line, less the resources it took on and did not unload, is "
              "below the dry mass.",
              at_least(checks::kMinDryMass, "kg"),
              "Too much propellant used; resources still on board counted as ship mass.",
              "End every ship with at least 500 kg besides the resources it still carries."};
    case Id::Error802:
      return {kMining,
              "The two rendezvous with one asteroid (by any ships) are less than a year apart (epochs of their "
              "second lines).",
              at_least(checks::kMinRendezvousGap, "days"), "A collection too early.",
              "Collect at least 365.25 days after the miner was left."};
    case Id::Error803:
      return {kMining,
              "The earlier of the two rendezvous with an asteroid does not drop the miner's mass (40 kg).",
              "40 kg within " + g6(checks::kMinerTolerance) + " kg",
              "A collection written before the deployment; a miner of another mass; masses with too few digits.",
              "Drop exactly 40 kg at the first rendezvous with each asteroid."};
    case Id::Error803_scan:
      return {kMining,
              "An asteroid met only once was not left a miner (its mass change is not -40 kg). Found after all "
              "rendezvous were recorded, in the order of asteroid IDs; the line is printed as a real, so from "
              "line 1000000 on in exponent form.",
              "40 kg within " + g6(checks::kMinerTolerance) + " kg",
              "A collection with no deployment before it; a miner of another mass.",
              "Drop exactly 40 kg at the first rendezvous with each asteroid."};
    case Id::Error804:
      return {kMining,
              "The later rendezvous with an asteroid takes on more than the miner produced (10 kg a year), or "
              "nothing at all.",
              "more than 0 and at most 10 kg per 365.25 days of mining + 0.001 kg",
              "A collection larger than the production; two deployments at one asteroid.",
              "Collect at most what the miner produced since it was left, and more than nothing."};
    case Id::Error805:
      return {kMining, "An asteroid is met a third time.", at_most(2, "rendezvous"),
              "Three visits to one asteroid.", "Meet each asteroid at most twice: a deployment and a collection."};
    case Id::Error401:
      return {kThrust,
              "A thrust line's magnitude is above the limit. The text shows the magnitude with six digits and "
              "the limit as 0.6 N; the limit tested is 0.60000001 N.",
              "at most 0.60000001 N",
              "Thrust written in millinewtons; a magnitude just above 0.6 N from rounding.",
              "Write thrust in newtons, at most 0.6 N in magnitude."};
    case Id::ErrorA03_first:
      return {kThrust,
              "The first two thrust lines of a burn are not at the same epoch: every burn opens with a line of "
              "zero thrust at the epoch of the line after it.",
              "same epoch within 1e-08 day",
              "A burn without its opening line; one thrust line left over after a burn.",
              "Open every burn with a zero-thrust line at the epoch of its first thrust line."};
    case Id::ErrorA04:
      return {kThrust, "The line that opens a burn has thrust.", "at most 1e-08 N",
              "The opening line of a burn written with the thrust of the next line.",
              "Open every burn with a zero-thrust line."};
    case Id::ErrorA05:
      return {kThrust,
              "The pair that closes a burn is not at the same epoch, or the thrust lines end inside a burn.",
              "same epoch within 1e-08 day",
              "A burn without its closing line; a step shorter than a day not followed by the close.",
              "Close every burn with a zero-thrust line at the epoch of its last thrust line."};
    case Id::ErrorA06:
      return {kThrust, "The line that closes a burn has thrust.", "at most 1e-08 N",
              "The closing line written with the thrust of the line before.",
              "Close every burn with a zero-thrust line."};
    case Id::ErrorA07:
      return {kThrust, "The epoch goes back between two thrust lines of a burn.", "at least 0 day",
              "Thrust lines out of order.", "Write thrust lines in time order, one day apart."};
    case Id::ErrorA08:
      return {kThrust, "Two thrust lines of a burn are more than a day apart.", "at most 1 day (within 1e-08)",
              "A missing thrust line; a burn that should have been closed and reopened.",
              "Write one thrust line per day inside a burn; close the burn before a longer coast."};
    case Id::Error003:
      return {kIntegration,
              "A burn starts before the previous event (or burn) ends. The value is the epoch of the burn's "
              "first thrust point.",
              at_least(-trajectory::kEpochTolerance, "TU (a burn may start this much early)"),
              "A burn that overlaps the previous one or the event before it.",
              "Start every burn at or after the end of what precedes it."};
    case Id::Error004:
      return {kIntegration,
              "The last burn of an arc ends after the following event. The value is the epoch of its last "
              "thrust point.",
              at_least(-trajectory::kEpochTolerance, "TU (a burn may end this much late)"),
              "A burn that runs past the event that follows it.",
              "End every burn at or before the epoch of the following event."};
    case Id::Error101:
      return {kIntegration, "The integrated flight comes closer to the Sun than the limit.",
              at_least(trajectory::kMinSunDistance, "AU"), "A trajectory that passes too close to the Sun; positions in AU.",
              "Keep the flight at least 0.3 AU from the Sun."};
    case Id::Error204:
      return {kIntegration,
              "The integration from the previous event could not reach the epoch of the following event (the "
              "integrator's evaluation limit, or a state that is not a number).",
              "", "Thrust lines at one epoch that make the thrust not finite; a state far from any orbit.",
              "Check the thrust lines of the arc: distinct epochs, finite values."};
    case Id::Error201:
      return {kIntegration,
              "The state integrated from the previous event's last line, with the thrust of the lines between, "
              "differs in position from the following event's first line.",
              at_most(1000.0, "km"),
              "Another integrator or other dynamics than the verifier's; thrust that differs from the file's; "
              "values with too few digits; an arc cut at other epochs.",
              "Integrate as the verifier does (two-body coasts, Lagrange-interpolated thrust in burns) and write "
              "the states with 15 to 17 significant digits."};
    case Id::Error202:
      return {kIntegration,
              "The integrated state differs in velocity from the following event's first line. The value is "
              "printed in m/s.",
              at_most(0.001, "km/s (1 m/s)"),
              "Another integrator or other dynamics than the verifier's; values with too few digits.",
              "Integrate as the verifier does and write the states with 15 to 17 significant digits."};
    case Id::Error203:
      return {kIntegration,
              "The integrated mass differs from the following event's first line (the mass flow is the thrust "
              "over 4000 s of specific impulse).",
              at_most(0.001, "kg"),
              "Another specific impulse or mass flow; masses with too few digits.",
              "Compute the mass flow from the interpolated thrust with Isp 4000 s and g0 9.80665 m/s^2."};
    case Id::Error301:
      return {kFleet,
              "More ships than the resources delivered allow: 2 e^(0.004 M / ships) truncated, at most 100, with "
              "M the counted resource mass in kg.",
              "ships at most the number allowed",
              "Too many ships for the resources; collections that do not count (no unloading after them).",
              "Deliver more resources per ship, or use fewer ships."};
    case Id::ErrorA00_score:
      return {kFleet, "The score file ScoreData.txt cannot be written in the working folder.", "",
              "A read-only folder, or a folder named ScoreData.txt.",
              "Run the verifier in a folder it may write to."};
  }
  return {};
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

int report_status(Id id) {
  switch (id) {
    case Id::Error000:
    case Id::ErrorA00_score:
      return -1;
    case Id::ErrorA00_catalogue:
    case Id::ErrorA00_malformed:
    case Id::ErrorA01:
      return kStatusUnreadable;
    default:
      return kStatusInvalid;
  }
}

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
