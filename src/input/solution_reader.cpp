#include "input/solution_reader.hpp"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "input/line_reader.hpp"
#include "input/mining_groups.hpp"
#include "input/number_parse.hpp"
#include "input/tokenizer.hpp"
#include "model/constants.hpp"
#include "model/messages.hpp"
#include "numeric/report.hpp"

void string_eventline2data(int line, std::vector<std::string> fields, int& id, double& epoch, StateStruct& state) {
  id = vestra::parse_int(fields[1]);
  epoch = vestra::parse_real(fields[2]);
  state.line = line;
  state.epoch = epoch;
  for (int j = 0; j < 3; ++j) state.r[j] = vestra::parse_real(fields[3 + j]);
  for (int j = 0; j < 3; ++j) state.v[j] = vestra::parse_real(fields[6 + j]);
  state.mass = vestra::parse_real(fields[9]);
}

bool ReadSolutionFile(std::vector<ShipClass>& ships, int& num_ships, const char* path) {
  return vestra::input::read_solution_file(ships, num_ships, path, vestra::input::ReaderLimits{});
}

namespace vestra::input {

namespace {

// Values kept of each line: an event line keeps epoch, position, velocity and
// mass (8 values), a thrust line epoch and thrust (4 values), one after the
// other in file order. The thrust lines between two event lines therefore
// follow the values of the earlier one.
constexpr std::size_t kEventValues = 8;
constexpr std::size_t kThrustValues = 4;

struct EventLine {
  int line;            // line index
  int id;              // event ID
  std::size_t values;  // offset of its values
};

// Positions (into the event lines) of the lines of one kind.
using KindList = std::vector<std::uint32_t>;

// Closes the file once, on whichever path comes first.
class FileCloser {
 public:
  explicit FileCloser(std::FILE* f) : f_(f) {}
  ~FileCloser() { close(); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  void close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
  }

 private:
  std::FILE* f_;
};

class Reader {
 public:
  bool read(std::FILE* file, const ReaderLimits& limits, FileCloser& closer);
  bool check_whole_file() const;
  bool build_ships(std::vector<ShipClass>& ships) const;
  int num_ship_starts() const { return static_cast<int>(ship_starts_.size()); }

 private:
  bool read_line(std::string_view text, std::int64_t index, std::int64_t max_lines);
  void reserve_values(std::FILE* file);
  bool build_ship(std::size_t first, std::size_t end, int id, std::vector<ShipClass>& ships) const;
  StateStruct state_of(const EventLine& e) const;
  bool check_pairs(const KindList& list, std::string_view odd, const msg::Message& broken, bool same_id) const;

  int current_ship_ = 0;
  std::string_view fields_[kEventLineFields];  // the current line's fields, one array for every line
  std::vector<double> values_;
  std::vector<EventLine> events_;
  KindList launch_, venus_, earth_, mars_, rendezvous_;
  std::vector<int> ship_starts_;
};

void fail_line(const msg::Message& m, std::int64_t index) { report::line(msg::at(m, index + 1)); }

// A kept value takes about 22 bytes of its line (a thrust line of four values
// is about 90 bytes), so a regular file's size over 16 holds the values of an
// ordinary file: reserved once, they are not moved while they grow (a file of
// shorter lines just grows the vector further). Reserved pages that are never
// written are never touched.
constexpr std::size_t kBytesPerReservedValue = 16;
constexpr std::size_t kMaxReservedValues = std::size_t{1} << 24;

void Reader::reserve_values(std::FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return;
  const auto size = static_cast<std::size_t>(info.st_size);
  const std::size_t values = size / kBytesPerReservedValue;
  values_.reserve(values < kMaxReservedValues ? values : kMaxReservedValues);
}

bool Reader::read(std::FILE* file, const ReaderLimits& limits, FileCloser& closer) {
  LineReader reader(file, limits.block_bytes, limits.max_line_bytes);
  if (!reader.has_data()) {
    report::line(msg::ErrorA02);
    closer.close();
    return false;
  }
  reserve_values(file);
  LineReader::Line line;
  std::int64_t index = 0;
  while (reader.next(line)) {
    bool ok;
    if (line.too_long) {
      fail_line(line.blank ? msg::ErrorA09_empty : msg::ErrorA09_count, index);
      ok = false;
    } else {
      ok = read_line(line.text, index, limits.max_lines);
    }
    if (!ok) {
      closer.close();
      return false;
    }
    ++index;
  }
  closer.close();
  return true;
}

// The checks of one line, in order: blank, length, field count, event ID, ship
// ID, epoch range, finite values; then keeps its values. A line holding a NUL
// byte and one past the line limit fail the field count. On a failure prints
// the message and returns false.
bool Reader::read_line(std::string_view text, std::int64_t index, std::int64_t max_lines) {
  const std::string_view trimmed = trim_view(text);
  if (trimmed.empty()) {
    fail_line(msg::ErrorA09_empty, index);
    return false;
  }
  if (text.size() < kMinLineBytes) {
    fail_line(msg::ErrorA09_count, index);
    return false;
  }
  std::string_view* const f = fields_;
  // A NUL byte lies inside the trimmed text (it is not whitespace).
  const int n = index >= max_lines ? 0 : tokenize_line(trimmed, f, kEventLineFields);
  if (n != kThrustLineFields && n != kEventLineFields) {
    fail_line(msg::ErrorA09_count, index);
    return false;
  }
  const int event_id = parse_int(f[1]);
  if (n == kThrustLineFields && event_id != mission::kThrust) {
    fail_line(msg::ErrorA11, index);
    return false;
  }
  if (n == kEventLineFields && !is_event_id(event_id)) {
    fail_line(msg::ErrorA10, index);
    return false;
  }
  const std::int64_t ship = parse_int(f[0]);
  if (ship < 1 || (ship != current_ship_ && ship != std::int64_t{current_ship_} + 1)) {
    fail_line(msg::ErrorA12, index);
    return false;
  }
  const bool new_ship = ship == std::int64_t{current_ship_} + 1;
  current_ship_ = static_cast<int>(ship);
  double v[kEventValues];
  v[0] = parse_real(f[2]);
  if (v[0] < mission::kStartMjd) {
    fail_line(msg::Error001, index);
    return false;
  }
  if (v[0] > mission::kEndMjd) {
    fail_line(msg::Error002, index);
    return false;
  }
  const std::size_t count = n == kEventLineFields ? kEventValues : kThrustValues;
  bool finite = std::isfinite(v[0]);
  for (std::size_t j = 1; j < count; ++j) {
    v[j] = parse_real(f[j + 2]);
    finite = finite && std::isfinite(v[j]);
  }
  if (!finite) {
    fail_line(msg::ErrorA24, index);
    return false;
  }

  const int line = static_cast<int>(index);
  if (new_ship) ship_starts_.push_back(line);
  if (n == kEventLineFields) {
    const auto position = static_cast<std::uint32_t>(events_.size());
    events_.push_back(EventLine{line, event_id, values_.size()});
    switch (event_id) {
      case mission::kLaunch: launch_.push_back(position); break;
      case mission::kVenus: venus_.push_back(position); break;
      case mission::kEarth: earth_.push_back(position); break;
      case mission::kMars: mars_.push_back(position); break;
      default: rendezvous_.push_back(position); break;
    }
  }
  for (std::size_t j = 0; j < count; ++j) values_.push_back(v[j]);
  return true;
}

// The pairing of one kind of event line: an even count, then each pair on two adjacent
// lines (and, for rendezvous, with one asteroid ID).
bool Reader::check_pairs(const KindList& list, std::string_view odd, const msg::Message& broken,
                         bool same_id) const {
  if (list.size() % 2 != 0) {
    report::line(odd);
    return false;
  }
  for (std::size_t k = 0; k + 1 < list.size(); k += 2) {
    const EventLine& a = events_[list[k]];
    const EventLine& b = events_[list[k + 1]];
    if (b.line != a.line + 1 || (same_id && b.id != a.id)) {
      fail_line(broken, b.line);
      return false;
    }
  }
  return true;
}

bool Reader::check_whole_file() const {
  if (2 * ship_starts_.size() != launch_.size()) {
    report::line(msg::ErrorA13);
    return false;
  }
  for (std::size_t k = 0; k < ship_starts_.size(); ++k) {
    const int first = events_[launch_[2 * k]].line;
    const int second = events_[launch_[2 * k + 1]].line;
    if (ship_starts_[k] != first) {
      fail_line(msg::ErrorA14, first);
      return false;
    }
    if (second != ship_starts_[k] + 1) {
      fail_line(msg::ErrorA15, second);
      return false;
    }
  }
  return check_pairs(venus_, msg::ErrorA16, msg::ErrorA17, false) &&
         check_pairs(earth_, msg::ErrorA18, msg::ErrorA19, false) &&
         check_pairs(mars_, msg::ErrorA20, msg::ErrorA21, false) &&
         check_pairs(rendezvous_, msg::ErrorA22, msg::ErrorA23, true);
}

StateStruct Reader::state_of(const EventLine& e) const {
  const double* v = values_.data() + e.values;
  StateStruct s;
  s.line = e.line;
  s.epoch = v[0];
  s.r[0] = v[1];
  s.r[1] = v[2];
  s.r[2] = v[3];
  s.v[0] = v[4];
  s.v[1] = v[5];
  s.v[2] = v[6];
  s.mass = v[7];
  return s;
}

// Ship k is the lines from its start to the line before the next ship's start;
// its event lines are a run of the event lines, found in one sweep.
bool Reader::build_ships(std::vector<ShipClass>& ships) const {
  ships.reserve(ships.size() + ship_starts_.size());
  std::size_t e = 0;
  for (std::size_t k = 0; k < ship_starts_.size(); ++k) {
    const std::size_t first = e;
    if (k + 1 < ship_starts_.size()) {
      const int next_start = ship_starts_[k + 1];
      while (e < events_.size() && events_[e].line < next_start) ++e;
    } else {
      e = events_.size();
    }
    if (!build_ship(first, e, static_cast<int>(k) + 1, ships)) return false;
  }
  return true;
}

// Builds the ship of the event lines [first, end) (its launch lines first, then
// pairs) and appends it to ships. Checks of each pair in order: Error005, then
// Error806, then the number of thrust lines of the arc before it.
bool Reader::build_ship(std::size_t first, std::size_t end, int id, std::vector<ShipClass>& ships) const {
  ShipClass ship;
  ship.id = id;
  ship.launch.body_id = events_[first].id;
  ship.launch.state_1 = state_of(events_[first]);
  ship.launch.state_2 = state_of(events_[first + 1]);
  StateStruct previous = ship.launch.state_2;
  std::size_t previous_values = events_[first + 1].values;
  MiningGroups groups;

  for (std::size_t j = first + 2; j + 1 < end; j += 2) {
    const StateStruct a = state_of(events_[j]);
    const StateStruct b = state_of(events_[j + 1]);
    if (!(a.epoch > previous.epoch)) {
      fail_line(msg::Error005, a.line);
      return false;
    }
    const double dm = b.mass - a.mass;
    const int body = events_[j].id;
    if (body == mission::kVenus || body == mission::kMars) {
      FlybyClass flyby;
      flyby.body_id = body;
      flyby.state_1 = a;
      flyby.state_2 = b;
      ship.flybys.push_back(flyby);
    } else if (body >= kFirstAsteroidId && body <= kLastAsteroidId) {
      VisitClass visit;
      visit.body_id = body;
      visit.state_1 = a;
      visit.state_2 = b;
      visit.dm = dm;
      ship.visits.push_back(visit);
      groups.rendezvous(a, b);
    } else if (body == mission::kEarth) {
      FlybyClass flyby;
      flyby.body_id = body;
      flyby.state_1 = a;
      flyby.state_2 = b;
      ship.flybys.push_back(flyby);
      if (!groups.earth_event(a, b, ship.dm_groups)) return false;
    }

    const int gap = a.line - previous.line;
    if (gap >= 2 && gap <= kMinThrustLines) {
      report::line(msg::at(msg::ErrorA03_count, previous.line));
      return false;
    }
    BurningArc arc;
    arc.state_start = previous;
    arc.state_end = a;
    if (gap > kMinThrustLines) {
      const std::size_t lines = static_cast<std::size_t>(gap - 1);
      arc.thrust.reserve(lines);
      arc.thrust_epochs.reserve(lines);
      const double* t = values_.data() + previous_values + kEventValues;
      for (std::size_t i = 0; i < lines; ++i, t += kThrustValues) {
        arc.thrust_epochs.push_back(t[0]);
        arc.thrust.push_back({t[1], t[2], t[3]});
      }
      arc.first_thrust_line = previous.line + 1;
      arc.last_thrust_line = a.line - 1;
    }
    ship.arcs.push_back(std::move(arc));
    previous = b;
    previous_values = events_[j + 1].values;
  }

  ship.set_final_mass(values_[events_[end - 1].values + 7]);
  ships.push_back(std::move(ship));
  return true;
}

}  // namespace

bool read_solution_file(std::vector<ShipClass>& ships, int& num_ships, const char* path, const ReaderLimits& limits) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) report::fail(msg::ErrorA01, 1);
  FileCloser closer(file);
  Reader reader;
  if (!reader.read(file, limits, closer)) return false;
  if (!reader.check_whole_file()) return false;
  num_ships = reader.num_ship_starts();
  return reader.build_ships(ships);
}

}  // namespace vestra::input
