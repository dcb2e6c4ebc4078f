// Reading the solution file line by line, with the checks of each line.

#include <cmath>
#include <string_view>

#include "input/decimal_scan.hpp"
#include "input/line_reader.hpp"
#include "input/number_parse.hpp"
#include "input/solution_file.hpp"
#include "input/tokenizer.hpp"
#include "model/constants.hpp"

namespace vestra::input {

namespace {

using msg::Id;

// A kept value takes about 22 bytes of its line (a thrust line of four values
// is about 90 bytes), so a regular file's size over 16 holds the values of an
// ordinary file: reserved once, they are not moved while they grow (a file of
// shorter lines just grows the vector further). Reserved pages that are never
// written are never touched.
constexpr std::size_t kBytesPerReservedValue = 16;
constexpr std::size_t kMaxReservedValues = std::size_t{1} << 24;

// ---- plain lines, converted as they are scanned ----
//
// A plain line is what the writers of solution files write: no leading
// whitespace, fields of the forms below separated by runs of spaces, nothing
// but whitespace after the last field, and 6 or 10 fields. Its fields are the
// tokenizer's (no tab, so no "ROOT" field, and trimming takes away only the
// whitespace after the last field), and each converts as parse_int and
// parse_real convert it: the ship ID is 1 to 9 digits, the event ID 1 to 9
// digits after an optional minus, and every value a plain decimal number
// (scan_decimal) that ends at a space or at the trailing whitespace. Any other
// line goes the tokenizer's way.

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits of a plain integer field of at most 9 digits at p, followed by a
// space; returns the first byte after the spaces, or nullptr.
inline const char* scan_int_field(const char* p, const char* e, int& value) {
  const char* const start = p;
  int v = 0;
  while (p != e && is_digit(*p) && p - start < 9) v = v * 10 + (*p++ - '0');
  if (p == start || p == e || *p != ' ') return nullptr;
  value = v;
  while (p != e && *p == ' ') ++p;
  return p;
}

// Scans a plain line: the field count (6 or 10) with the ship ID, the event ID
// and the 4 or 8 values, or 0 when the line is not plain.
inline int scan_plain_line(const char* p, const char* e, int& ship, int& event_id, double* v) {
  p = scan_int_field(p, e, ship);
  if (!p) return 0;
  const bool negative = p != e && *p == '-';
  if (negative) ++p;
  p = scan_int_field(p, e, event_id);
  if (!p) return 0;
  if (negative) event_id = -event_id;
  int values = 0;
  for (;;) {
    const char* end = scan_decimal(p, e, v[values]);
    if (!end) return 0;
    ++values;
    p = end;
    if (p == e || *p != ' ') break;
    while (p != e && *p == ' ') ++p;
    if (p == e) break;
    if (values == static_cast<int>(kEventValues)) return 0;  // more than 10 fields
  }
  // Only whitespace may follow the last field.
  for (; p != e; ++p) {
    if (!is_c_space(*p)) return 0;
  }
  if (values == static_cast<int>(kThrustValues)) return kThrustLineFields;
  if (values == static_cast<int>(kEventValues)) return kEventLineFields;
  return 0;
}

class LineChecks {
 public:
  LineChecks(SolutionFile& file, Recorder& recorder) : file_(file), recorder_(recorder) {}

  // The checks of one line, in order: blank, length, field count, event ID,
  // ship ID, epoch range, finite values; then keeps its values. A line holding
  // a NUL byte and one past the line limit fail the field count. A failure is
  // recorded and the line left out; returns false when the recorder stops.
  // A plain line's fields are converted as they are scanned (unless literal),
  // any other's after the tokenizer split them; both give the same values.
  bool line(std::string_view text, std::int64_t index, std::int64_t max_lines, bool literal);

  // A failure found outside the line's own checks.
  bool fail(Id id, std::int64_t index) {
    ok_ = false;
    return recorder_.fail(id, index + 1);
  }
  bool ok() const { return ok_; }

 private:
  bool ok_ = true;
  SolutionFile& file_;
  Recorder& recorder_;
  // The checks from the event ID on, of a line of n fields (6 or 10) whose
  // fields converted to event_id, ship and v (its 4 or 8 values).
  bool converted(std::int64_t index, int n, int event_id, std::int64_t ship, const double* v);

  int current_ship_ = 0;
  std::string_view fields_[kEventLineFields];  // the current line's fields, one array for every line
};

bool LineChecks::line(std::string_view text, std::int64_t index, std::int64_t max_lines, bool literal) {
  if (!literal && text.size() >= kMinLineBytes && index < max_lines && is_digit(text.front())) {
    int ship = 0;
    int event_id = 0;
    double v[kEventValues];
    const int n = scan_plain_line(text.data(), text.data() + text.size(), ship, event_id, v);
    if (n != 0) return converted(index, n, event_id, ship, v);
  }
  const std::string_view trimmed = trim_view(text);
  if (trimmed.empty()) return fail(Id::ErrorA09_empty, index);
  if (text.size() < kMinLineBytes) return fail(Id::ErrorA09_count, index);
  std::string_view* const f = fields_;
  // A NUL byte lies inside the trimmed text (it is not whitespace).
  const int n = index >= max_lines ? 0 : tokenize_line(trimmed, f, kEventLineFields);
  if (n != kThrustLineFields && n != kEventLineFields) return fail(Id::ErrorA09_count, index);
  const std::size_t count = n == kEventLineFields ? kEventValues : kThrustValues;
  double v[kEventValues];
  for (std::size_t j = 0; j < count; ++j) v[j] = parse_real(f[j + 2]);
  return converted(index, n, parse_int(f[1]), parse_int(f[0]), v);
}

bool LineChecks::converted(std::int64_t index, int n, int event_id, std::int64_t ship, const double* v) {
  if (n == kThrustLineFields && event_id != mission::kThrust) return fail(Id::ErrorA11, index);
  if (n == kEventLineFields && !is_event_id(event_id)) return fail(Id::ErrorA10, index);
  if (ship < 1 || (ship != current_ship_ && ship != std::int64_t{current_ship_} + 1)) {
    return fail(Id::ErrorA12, index);
  }
  const bool new_ship = ship == std::int64_t{current_ship_} + 1;
  current_ship_ = static_cast<int>(ship);
  // A value that is not a number passes both and fails as not finite.
  if (v[0] < mission::kStartMjd) {
    ok_ = false;
    return recorder_.record(
        Recorder::bounded(Id::Error001, index + 1, v[0], mission::kStartMjd, Unit::kMjd, Bound::kAtLeast, false));
  }
  if (v[0] > mission::kEndMjd) {
    ok_ = false;
    return recorder_.record(
        Recorder::bounded(Id::Error002, index + 1, v[0], mission::kEndMjd, Unit::kMjd, Bound::kAtMost, false));
  }
  const std::size_t count = n == kEventLineFields ? kEventValues : kThrustValues;
  bool finite = true;
  for (std::size_t j = 0; j < count; ++j) finite = finite && std::isfinite(v[j]);
  if (!finite) return fail(Id::ErrorA24, index);

  const int line = static_cast<int>(index);
  if (new_ship) file_.ship_starts.push_back(line);
  if (n == kEventLineFields) {
    const auto position = static_cast<std::uint32_t>(file_.events.size());
    file_.events.push_back(EventLine{line, event_id, file_.values->size()});
    switch (event_id) {
      case mission::kLaunch: file_.launch.push_back(position); break;
      case mission::kVenus: file_.venus.push_back(position); break;
      case mission::kEarth: file_.earth.push_back(position); break;
      case mission::kMars: file_.mars.push_back(position); break;
      default: file_.rendezvous.push_back(position); break;
    }
  }
  ValueStore& values = *file_.values;
  for (std::size_t j = 0; j < count; ++j) values.push_back(v[j]);
  return true;
}

}  // namespace

StateStruct SolutionFile::state_of(const EventLine& e) const {
  const double* v = values->data() + e.values;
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

bool read_lines(ByteSource source, const ReaderLimits& limits, SolutionFile& file, Recorder& recorder) {
  LineReader reader(source, limits.block_bytes, limits.max_line_bytes);
  if (!reader.has_data()) {
    recorder.fail(Id::ErrorA02);
    return false;
  }
  const std::size_t size = source.known_size();
  if (size != 0) {
    const std::size_t values = size / kBytesPerReservedValue;
    file.values->reserve(values < kMaxReservedValues ? values : kMaxReservedValues);
  }
  LineChecks checks(file, recorder);
  LineReader::Line line;
  std::int64_t index = 0;
  while (reader.next(line)) {
    if (line.too_long) {
      // Nothing after a line too long is read.
      checks.fail(line.blank ? Id::ErrorA09_empty : Id::ErrorA09_count, index);
      break;
    }
    const bool go_on = checks.line(line.text, index, limits.max_lines, limits.literal_fields);
    ++index;
    // Every line from the limit on fails alike: the first one is enough.
    if (!go_on || index > limits.max_lines) break;
  }
  file.lines_read = index;
  file.complete = checks.ok();
  return checks.ok();
}

}  // namespace vestra::input
