/*
 * Writes the re-integrated flights of each ship as the text of a CCSDS orbit ephemeris message.
 * Neighbouring paths with the same ship number are gathered into one file, so a ship's paths have
 * to be adjacent to share it. Each path becomes a data block of metadata, comments and state
 * lines, or nothing when none of its states can be written. Epochs are rounded once to whole
 * microseconds, and both the ordering test and the printed dates work from that integer. States
 * that cannot be written are skipped and counted in a comment of their block.
 */
#include "emit/oem.hpp"

#include <cmath>
#include <cstdio>

namespace vestra::report {

namespace {

constexpr std::int64_t kMicrosecondsPerDay = 86'400'000'000;
constexpr std::int64_t kUnixEpochMjd = 40587;  // 1970-01-01

struct Date {
  std::int64_t year;
  int month;
  int day;
};

// The proleptic Gregorian date of a day counted from 1970-01-01, in integers.
Date civil_date(std::int64_t days) {
  days += 719468;  // from 0000-03-01, so that a leap day ends its year
  // An era is 400 years, or 146097 days. The adjustment for negative days makes the division round
  // down, which keeps doe from going negative.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;                                    // [0, 146096]
  // Takes out the leap days before dividing by 365. For 1970-01-01, days is 719468, era 4, doe
  // 135080, yoe 369, doy 306 and mp 10, which gives day 1, month 1, year 1600 + 369 + 1.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
  // From March on, month lengths repeat in groups of five that add up to 153 days, so this integer
  // line gives the month without a table.
  const std::int64_t mp = (5 * doy + 2) / 153;                                     // [0, 11], from March
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began in March, so they belong to the next calendar
  // year.
  return {era * 400 + yoe + (month <= 2 ? 1 : 0), month, day};
}

// The date and time of a day (MJD) and a time of day in microseconds.
std::string date_time(std::int64_t mjd_day, std::int64_t microseconds, bool fraction) {
  const Date d = civil_date(mjd_day - kUnixEpochMjd);
  // Expects microseconds within one day, from 0 up to but not including 86400 s; callers carry any
  // excess into the day first.
  const std::int64_t s = microseconds / 1'000'000;
  char buf[48];
  int n = std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02lld:%02lld:%02lld", static_cast<long long>(d.year),
                        d.month, d.day, static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
                        static_cast<long long>(s % 60));
  if (fraction) {
    n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%06lld",
                       static_cast<long long>(microseconds % 1'000'000));
  }
  return std::string(buf, static_cast<std::size_t>(n));
}

// An epoch to the microsecond, counted from MJD 0; none when it cannot be written.
std::optional<std::int64_t> epoch_microseconds(double mjd) {
  // Written as a negated range so that NaN fails it as well.
  if (!(mjd >= static_cast<double>(kOemFirstMjd) && mjd < static_cast<double>(kOemEndMjd))) return std::nullopt;
  const double whole = std::floor(mjd);
  const double fraction = mjd - whole;  // exact from MJD 0 on; before it, rounded once
  auto day = static_cast<std::int64_t>(whole);
  // Scaling the fraction alone, not the whole MJD, keeps the day number from using up the
  // precision of the double.
  auto us = static_cast<std::int64_t>(std::nearbyint(fraction * static_cast<double>(kMicrosecondsPerDay)));
  // Day 10 with fraction 0.999999999999 is 86399999999.91 us, which rounds to a full day and
  // becomes day 11, 0 us.
  if (us >= kMicrosecondsPerDay) {  // rounded up to the next midnight
    ++day;
    us -= kMicrosecondsPerDay;
  }
  // The carry above may have moved an epoch that passed the first test onto the end day.
  if (day >= kOemEndMjd) return std::nullopt;
  return day * kMicrosecondsPerDay + us;
}

std::string epoch_text(std::int64_t microseconds) {
  // Epochs before MJD 0 are negative: the day is the floor.
  std::int64_t day = microseconds / kMicrosecondsPerDay;
  std::int64_t us = microseconds % kMicrosecondsPerDay;
  // Division truncates toward zero: -1 us gives day 0 and -1, corrected here to day -1 and
  // 23:59:59.999999.
  if (us < 0) {
    --day;
    us += kMicrosecondsPerDay;
  }
  return date_time(day, us, true);
}

void append_real(std::string& out, double x) {
  char buf[40];
  // One digit before the point and 16 after are 17 significant digits, enough to read the same
  // double back.
  const int n = std::snprintf(buf, sizeof buf, "%.16E", x);
  out.append(buf, static_cast<std::size_t>(n));
}

std::string real_text(double x) {
  // Used for masses, which finite_state() does not test, so a value that is not finite can arrive
  // here and is spelled out.
  if (!std::isfinite(x)) return std::isnan(x) ? "nan" : (x > 0 ? "inf" : "-inf");
  char buf[40];
  const int n = std::snprintf(buf, sizeof buf, "%.17g", x);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string body_name(int body) {
  switch (body) {
    case -2: return "Venus";
    case -3: return "Earth";
    case -4: return "Mars";
    default: return "body " + std::to_string(body);
  }
}

// The event of the ship whose second line (1-based) is line, or whose first
// line is, as the flights' ends are known by: "the flyby of Venus".
std::string event_at(const ShipClass* ship, int line, bool second) {
  if (ship != nullptr) {
    const auto is = [&](const StateStruct& first, const StateStruct& last) {
      // The stored line numbers count from 0, those of a path from 1.
      return (second ? last.line : first.line) + 1 == line;
    };
    if (is(ship->launch.state_1, ship->launch.state_2)) return "the launch";
    for (const FlybyClass& f : ship->flybys) {
      if (is(f.state_1, f.state_2)) return "the flyby of " + body_name(f.body_id);
    }
    for (const VisitClass& v : ship->visits) {
      if (is(v.state_1, v.state_2)) return "the rendezvous with asteroid " + std::to_string(v.body_id);
    }
  }
  return "the event";
}

// The record the path was taken from: of its ship, with an arc that starts
// on the path's line (IDs alone need not tell ships apart).
const ShipClass* record_of(std::span<const ShipClass> ships, const trajectory::ArcPath& path) {
  // The result points into ships and lives no longer than its storage; null means no match, and
  // event_at() then falls back to "the event".
  for (const ShipClass& s : ships) {
    if (s.id != path.ship) continue;
    for (const BurningArc& a : s.arcs) {
      if (a.state_start.line + 1 == path.start_line) return &s;
    }
  }
  return nullptr;
}

bool finite_state(const trajectory::PathPoint& p) {
  // The mass is left out on purpose of this test: it appears only in a comment, not in the state
  // lines.
  for (double x : {p.epoch, p.r[0], p.r[1], p.r[2], p.v[0], p.v[1], p.v[2]}) {
    if (!std::isfinite(x)) return false;
  }
  return true;
}

// One flight's data block, or empty when it has no state to write.
std::string data_block(const ShipClass* ship, const trajectory::ArcPath& path, std::size_t& written) {
  std::string lines;
  std::size_t unwritten = 0;
  std::optional<std::int64_t> first;
  std::optional<std::int64_t> last;
  for (const trajectory::PathPoint& p : path.points) {
    const std::optional<std::int64_t> t = finite_state(p) ? epoch_microseconds(p.epoch) : std::nullopt;
    // Epochs must rise strictly after rounding, so two states 0.3 us apart may share a microsecond
    // and the later one is dropped. The comparison is with the last state written, so a skipped
    // one does not move the bar.
    if (!t || (last && *t <= *last)) {
      ++unwritten;
      continue;
    }
    if (!first) first = t;
    last = t;
    lines += epoch_text(*t);
    for (double v : {p.r[0], p.r[1], p.r[2], p.v[0], p.v[1], p.v[2]}) {
      lines += ' ';
      append_real(lines, v);
    }
    lines += '\n';
    // Not reset here: it adds up over the flights of a ship, and oem_files() uses it to decide
    // whether the ship gets a file.
    ++written;
  }
  if (!first) return {};

  const std::string id = std::to_string(path.ship);
  std::string out = "\nMETA_START\n";
  out += "OBJECT_NAME = SHIP " + id + "\n";
  out += "OBJECT_ID = SHIP-" + id + "\n";
  out += "CENTER_NAME = SUN\n";
  out += std::string("REF_FRAME = ") + kOemFrame + "\n";
  out += std::string("TIME_SYSTEM = ") + kOemTimeSystem + "\n";
  out += "START_TIME = " + epoch_text(*first) + "\n";
  out += "STOP_TIME = " + epoch_text(*last) + "\n";
  out += "META_STOP\n\n";
  // A flight leaves from the second line of its first event and arrives at the first line of its
  // next one, hence the opposite flags.
  const std::string from = event_at(ship, path.start_line, true);
  const std::string to = event_at(ship, path.end_line, false);
  out += "COMMENT Flight from " + from + " (line " + std::to_string(path.start_line) + ") to " + to + " (line " +
         std::to_string(path.end_line) + ")\n";
  if (!path.points.empty()) {
    out += "COMMENT Mass " + real_text(path.points.front().mass) + " kg at the start, " +
           real_text(path.points.back().mass) + " kg at the last state\n";
  }
  if (!path.integrated) {
    out +=
        "COMMENT Not integrated: its thrust lines failed their checks, or its events are out of time order; "
        "the state at its start alone\n";
  } else if (!path.complete) {
    out += "COMMENT The integration stopped before the flight's end\n";
  }
  // These states were thinned out before the path got here; the count further down is of states
  // this function itself skipped.
  if (path.left_out() > 0) {
    out += "COMMENT " + std::to_string(path.left_out()) + " of its " + std::to_string(path.states) +
           " states left out for size, those kept evenly spaced\n";
  }
  if (unwritten > 0) {
    out += "COMMENT " + std::to_string(unwritten) +
           " states not written: a value not finite, an epoch outside the years 0001 to 9999, or one not after "
           "the state before it\n";
  }
  out += lines;
  return out;
}

}  // namespace

std::optional<std::string> oem_epoch(double mjd) {
  const std::optional<std::int64_t> t = epoch_microseconds(mjd);
  if (!t) return std::nullopt;
  return epoch_text(*t);
}

std::optional<std::string> oem_creation_date(std::int64_t unix_seconds) {
  constexpr std::int64_t kDay = 86400;
  std::int64_t days = unix_seconds / kDay;
  std::int64_t s = unix_seconds % kDay;
  // Times before 1970 need the same rounding down: -1 becomes the day before, at 23:59:59.
  if (s < 0) {
    --days;
    s += kDay;
  }
  const std::int64_t mjd_day = days + kUnixEpochMjd;
  // Checked before formatting, so that the year fits the four-digit field.
  if (mjd_day < kOemFirstMjd || mjd_day >= kOemEndMjd) return std::nullopt;
  return date_time(mjd_day, s * 1'000'000, false);
}

std::vector<DumpFile> oem_files(std::span<const ShipClass> ships, std::span<const trajectory::ArcPath> paths,
                                const OemOptions& options) {
  std::vector<DumpFile> files;
  std::size_t k = 0;
  while (k < paths.size()) {
    const int id = paths[k].ship;
    // The blocks are collected apart because the file's header, which comes first, reports counts
    // known only after the last flight.
    std::string blocks;
    std::size_t written = 0;
    std::size_t flights = 0;
    std::size_t without = 0;  // flights with no block
    trajectory::PathTotals totals;
    // Advances the outer loop's k past the whole run; at least one path is consumed each time, so
    // the outer loop ends.
    for (; k < paths.size() && paths[k].ship == id; ++k) {
      const std::string block = data_block(record_of(ships, paths[k]), paths[k], written);
      ++flights;
      if (block.empty()) ++without;
      blocks += block;
      // Totals of one path at a time, summed so that they cover this ship alone.
      const trajectory::PathTotals t = trajectory::path_totals(paths.subspan(k, 1));
      totals.states += t.states;
      totals.kept += t.kept;
    }
    // A ship without a single writable state gets no file; k already stands at the next ship.
    if (written == 0) continue;
    DumpFile f;
    f.ship = id;
    f.name = "ship-" + std::to_string(id) + ".oem";
    std::string& out = f.text;
    out += std::string("CCSDS_OEM_VERS = ") + kOemVersion + "\n";
    out += "COMMENT The re-integrated states of ship " + std::to_string(id) +
           ", one data block per flight between two events: every accepted step of the integration\n";
    out += "COMMENT Heliocentric, in the frame of the solution file and of the elements it was verified with\n";
    out += "COMMENT Epochs: the problem's MJD, uniform 86400 s days without leap seconds\n";
    if (totals.left_out() > 0) {
      out += "COMMENT " + std::to_string(totals.left_out()) + " of the " + std::to_string(totals.states) +
             " states of the integration left out for size\n";
    }
    if (without > 0) {
      out += "COMMENT " + std::to_string(without) + " of the " + std::to_string(flights) +
             " flights have no state that can be written, and no data block\n";
    }
    // The date is taken from the options as given, so this function reads no clock.
    out += "CREATION_DATE = " + options.creation_date + "\n";
    out += std::string("ORIGINATOR = ") + kOemOriginator + "\n";
    out += blocks;
    files.push_back(std::move(f));
  }
  return files;
}

}  // namespace vestra::report
