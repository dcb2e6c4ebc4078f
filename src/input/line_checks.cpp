// Reading the solution file line by line, with the checks of each line.

#include <algorithm>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "input/decimal_scan.hpp"
#include "input/file_pieces.hpp"
#include "input/line_reader.hpp"
#include "input/number_parse.hpp"
#include "input/solution_file.hpp"
#include "input/tokenizer.hpp"
#include "model/constants.hpp"
#include "parallel/worker_pool.hpp"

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

// The ship before the first line of a piece of the file read on its own (see
// read_in_pieces): any ship ID of 1 or more passes there, and the joining of
// the pieces checks it against the ship the piece before ended with.
constexpr int kShipNotYetKnown = -1;

class LineChecks {
 public:
  LineChecks(SolutionFile& file, Recorder& recorder, int current_ship = 0)
      : file_(file), recorder_(recorder), current_ship_(current_ship) {}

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
  // The same with what the line held and up to two values that would have passed.
  bool fail(Id id, std::int64_t index, Found of, long long found, long long pass_1, long long pass_2 = kNoSecond) {
    ok_ = false;
    Finding f;
    f.id = id;
    f.line = index + 1;
    f.found_of = of;
    f.found = found;
    f.expected[0] = pass_1;
    f.expected[1] = pass_2;
    f.expected_count = pass_2 == kNoSecond ? 1 : 2;
    return recorder_.record(f);
  }
  bool ok() const { return ok_; }

  // A blank line: its finding, and the lines after it indexed as if it were
  // not there.
  bool blank(std::int64_t index) {
    const int line = static_cast<int>(index - blanks_);
    ++blanks_;
    std::vector<BlankRun>& runs = file_.blank_runs;
    if (!runs.empty() && runs.back().line == line) {
      runs.back().blanks = blanks_;
    } else {
      runs.push_back(BlankRun{line, blanks_});
    }
    return fail(Id::ErrorA09_empty, index);
  }

  // The ship ID of the first line that reached the ship check from
  // kShipNotYetKnown (0 when none did), and the ship of the last line.
  std::int64_t first_ship() const { return first_ship_; }
  int current_ship() const { return current_ship_; }

  // The values go into [next, end) of values instead of being appended: a line
  // whose values would not fit fails (the piece is then not taken).
  void write_into(double* values, std::size_t next, std::size_t end) {
    window_ = values;
    next_ = next;
    end_ = end;
  }
  std::size_t next_value() const { return next_; }

 private:
  static constexpr long long kNoSecond = -1;

  bool ok_ = true;
  SolutionFile& file_;
  Recorder& recorder_;
  // The checks from the event ID on, of a line of n fields (6 or 10) whose
  // fields converted to event_id, ship and v (its 4 or 8 values).
  bool converted(std::int64_t index, int n, int event_id, std::int64_t ship, const double* v);

  int current_ship_ = 0;
  int blanks_ = 0;  // blank lines so far
  std::int64_t first_ship_ = 0;
  double* window_ = nullptr;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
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
  if (trimmed.empty()) return blank(index);
  if (text.size() < kMinLineBytes) {
    return fail(Id::ErrorA09_count, index, Found::kBytes, static_cast<long long>(text.size()),
                static_cast<long long>(kMinLineBytes));
  }
  std::string_view* const f = fields_;
  // A NUL byte lies inside the trimmed text (it is not whitespace).
  const int n = index >= max_lines ? 0 : tokenize_line(trimmed, f, kEventLineFields);
  if (n != kThrustLineFields && n != kEventLineFields) {
    // A line past the limit is not split, and one holding a NUL byte has no field count.
    if (index >= max_lines || n == kNulLine) return fail(Id::ErrorA09_count, index);
    return fail(Id::ErrorA09_count, index, Found::kFields, n, kThrustLineFields, kEventLineFields);
  }
  const std::size_t count = n == kEventLineFields ? kEventValues : kThrustValues;
  double v[kEventValues];
  for (std::size_t j = 0; j < count; ++j) v[j] = parse_real(f[j + 2]);
  return converted(index, n, parse_int(f[1]), parse_int(f[0]), v);
}

bool LineChecks::converted(std::int64_t index, int n, int event_id, std::int64_t ship, const double* v) {
  if (n == kThrustLineFields && event_id != mission::kThrust) return fail(Id::ErrorA11, index);
  if (n == kEventLineFields && !is_event_id(event_id)) return fail(Id::ErrorA10, index);
  const bool unknown = current_ship_ == kShipNotYetKnown;
  if (ship < 1 || (!unknown && ship != current_ship_ && ship != std::int64_t{current_ship_} + 1)) {
    // The first line starts ship 1; a later one stays with the ship before or starts the next.
    if (unknown) return fail(Id::ErrorA12, index);
    if (current_ship_ == 0) return fail(Id::ErrorA12, index, Found::kShipId, ship, 1);
    return fail(Id::ErrorA12, index, Found::kShipId, ship, current_ship_, std::int64_t{current_ship_} + 1);
  }
  const bool new_ship = !unknown && ship == std::int64_t{current_ship_} + 1;
  if (unknown) first_ship_ = ship;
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

  if (window_ != nullptr && end_ - next_ < count) {
    ok_ = false;
    return false;
  }
  const int line = static_cast<int>(index - blanks_);
  if (new_ship) file_.ship_starts.push_back(line);
  if (n == kEventLineFields) {
    const auto position = static_cast<std::uint32_t>(file_.events.size());
    file_.events.push_back(EventLine{line, event_id, window_ != nullptr ? next_ : file_.values->size()});
    switch (event_id) {
      case mission::kLaunch: file_.launch.push_back(position); break;
      case mission::kVenus: file_.venus.push_back(position); break;
      case mission::kEarth: file_.earth.push_back(position); break;
      case mission::kMars: file_.mars.push_back(position); break;
      default: file_.rendezvous.push_back(position); break;
    }
  }
  if (window_ != nullptr) {
    std::memcpy(window_ + next_, v, count * sizeof(double));
    next_ += count;
    return true;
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

long long SolutionFile::file_line(long long line) const {
  const auto after = std::upper_bound(blank_runs.begin(), blank_runs.end(), line,
                                      [](long long l, const BlankRun& run) { return l < run.line; });
  return after == blank_runs.begin() ? line : line + std::prev(after)->blanks;
}

namespace {

// ---- a text in memory, read in pieces at the same time ----
//
// The text is cut after line feeds into pieces of whole lines, each read on
// its own thread with the checks of every line. A line's checks and values
// depend on its text alone, except the ship ID check, which compares with the
// ship of the line before: a piece after the first starts with any ship ID of
// 1 or more, and the joining checks that its first ship is the one the piece
// before ended with or the next. When every piece passed every check and
// joins, the pieces together hold what reading the text line by line holds;
// otherwise (a finding anywhere) the text is read again line by line, which
// finds what the lines hold in the order they hold it.

struct Piece {
  std::string_view text;  // whole lines, each but the last piece's ending with its line feed
  SolutionFile part;      // line indices, value offsets and event positions from the piece's start
  std::int64_t lines = 0;
  std::int64_t first_ship = 0;
  int last_ship = 0;
  bool clean = false;     // every line passed
};

// Piece k of the pieces: the first starts the file; the bytes after the last
// piece's last line feed are one more line.
void read_piece(std::vector<Piece>& pieces, std::size_t k, const ReaderLimits& limits) {
  Piece& piece = pieces[k];
  const bool last = k + 1 == pieces.size();
  Recorder recorder(Mode::kFirst);
  LineChecks checks(piece.part, recorder, k == 0 ? 0 : kShipNotYetKnown);
  piece.part.values->reserve(piece.text.size() / kBytesPerReservedValue);
  const char* p = piece.text.data();
  const char* const e = p + piece.text.size();
  std::int64_t index = 0;
  for (;;) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(e - p)));
    if (nl == nullptr && !last) break;  // the piece ends with its line feed
    const char* end = nl != nullptr ? nl : e;
    if (static_cast<std::size_t>(end - p) > limits.max_line_bytes) return;
    if (!checks.line(std::string_view(p, static_cast<std::size_t>(end - p)), index, limits.max_lines,
                     limits.literal_fields)) {
      return;
    }
    ++index;
    if (nl == nullptr) break;
    p = nl + 1;
  }
  piece.lines = index;
  piece.first_ship = checks.first_ship();
  piece.last_ship = checks.current_ship();
  piece.clean = checks.ok() && recorder.failures() == 0;
}

// The lists of each kind of a piece after those of file, its event positions
// shifted by the events before it.
void append_kinds(const SolutionFile& part, std::uint32_t event_offset, SolutionFile& file) {
  const auto add = [event_offset](KindList& to, const KindList& from) {
    for (const std::uint32_t position : from) to.push_back(event_offset + position);
  };
  add(file.launch, part.launch);
  add(file.venus, part.venus);
  add(file.earth, part.earth);
  add(file.mars, part.mars);
  add(file.rendezvous, part.rendezvous);
}

// Whether every part (a Piece or a FilePart) passed every line's checks and
// starts with the ship the part before it ended with, or the next one.
template <class Part>
bool parts_join(const std::vector<Part>& parts) {
  int ship = 0;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const Part& part = parts[k];
    if (!part.clean) return false;
    if (k != 0 && part.first_ship != ship && part.first_ship != std::int64_t{ship} + 1) return false;
    ship = part.last_ship;
  }
  return true;
}

// The pieces one after the other into file; false when a piece did not pass
// or does not join the one before.
bool join_pieces(const std::vector<Piece>& pieces, SolutionFile& file) {
  if (!parts_join(pieces)) return false;
  std::size_t values = 0;
  std::size_t events = 0;
  for (const Piece& piece : pieces) {
    values += piece.part.values->size();
    events += piece.part.events.size();
  }
  ValueStore& all = *file.values;
  all.reserve(values);
  file.events.reserve(events);
  std::int64_t line = 0;
  int ship = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const Piece& piece = pieces[k];
    const SolutionFile& part = piece.part;
    const int first_line = static_cast<int>(line);
    const std::size_t value_offset = all.size();
    const auto event_offset = static_cast<std::uint32_t>(file.events.size());
    if (k != 0 && piece.first_ship == std::int64_t{ship} + 1) file.ship_starts.push_back(first_line);
    for (const int start : part.ship_starts) file.ship_starts.push_back(first_line + start);
    for (const EventLine& ev : part.events) {
      file.events.push_back(EventLine{first_line + ev.line, ev.id, value_offset + ev.values});
    }
    append_kinds(part, event_offset, file);
    all.insert(all.end(), part.values->begin(), part.values->end());
    line += piece.lines;
    ship = piece.last_ship;
  }
  file.lines_read = line;
  file.complete = true;
  return true;
}

}  // namespace

bool read_in_pieces(std::string_view text, const ReaderLimits& limits, SolutionFile& file) {
  // Every line index stays below the line limit.
  if (static_cast<std::uint64_t>(text.size()) >= static_cast<std::uint64_t>(limits.max_lines)) return false;
  const int wanted = pieces_for(text.size(), limits.min_piece_bytes, limits.threads, limits.pool);
  if (wanted <= 1) return false;

  std::vector<Piece> pieces;
  pieces.reserve(static_cast<std::size_t>(wanted));
  std::size_t begin = 0;
  for (int k = 1; k <= wanted && begin < text.size(); ++k) {
    std::size_t end = text.size();
    if (k < wanted) {
      const std::size_t cut = text.size() / static_cast<std::size_t>(wanted) * static_cast<std::size_t>(k);
      const std::size_t nl = text.find('\n', cut > begin ? cut : begin);
      if (nl != std::string_view::npos) end = nl + 1;
    }
    Piece piece;
    piece.text = text.substr(begin, end - begin);
    pieces.push_back(std::move(piece));
    begin = end;
  }
  if (pieces.size() < 2) return false;
  for_each_piece(pieces.size(), limits.pool, [&pieces, &limits](std::size_t k) { read_piece(pieces, k, limits); });
  return join_pieces(pieces, file);
}

namespace {

// ---- a regular file, read in pieces at the same time ----
//
// As a text in memory, but each piece is read from the file with pread into
// its thread's own block, and its values go straight to their place among the
// file's: the pieces' lines and fields were counted first, and every line of a
// file that passes holds its values' count of fields and two more. A piece
// whose lines do not fill its place exactly is not taken either.

struct FilePart {
  SolutionFile part;  // events, ship starts and kind lists; line indices and value offsets the file's
  std::int64_t first_ship = 0;
  int last_ship = 0;
  bool clean = false;
};

void read_file_piece(int fd, const FilePiece& piece, bool first, bool last, std::size_t value_begin,
                     std::size_t value_end, double* values, const ReaderLimits& limits, FilePart& out) {
  Recorder recorder(Mode::kFirst);
  LineChecks checks(out.part, recorder, first ? 0 : kShipNotYetKnown);
  checks.write_into(values, value_begin, value_end);
  LineReader reader(ByteSource(fd, piece.begin, piece.end), std::min(limits.block_bytes, kPieceBlockBytes),
                    limits.max_line_bytes);
  LineReader::Line line;
  const std::int64_t end = piece.first_line + piece.lines;
  for (std::int64_t index = piece.first_line; index < end; ++index) {
    if (!reader.next(line) || line.too_long) return;
    if (!checks.line(line.text, index, limits.max_lines, limits.literal_fields)) return;
  }
  // A piece before the last ends with its line feed: the reader sees one more, empty, line.
  if (!last && (!reader.next(line) || line.too_long || !line.text.empty())) return;
  if (reader.next(line)) return;
  if (checks.next_value() != value_end) return;
  out.first_ship = checks.first_ship();
  out.last_ship = checks.current_ship();
  out.clean = checks.ok() && recorder.failures() == 0;
}

}  // namespace

bool read_file_in_pieces(int fd, std::uint64_t size, const ReaderLimits& limits, SolutionFile& file,
                         parallel::WorkerPool* pool) {
  const int count = pieces_for(size, limits.min_piece_bytes, limits.threads, pool);
  if (count < 2) return false;
  const std::vector<FilePiece> pieces = cut_file(fd, size, count, limits.max_line_bytes + 1, true, pool);
  if (pieces.empty()) return false;
  std::vector<std::size_t> first_value(pieces.size() + 1, 0);
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const FilePiece& piece = pieces[k];
    const auto besides = static_cast<std::uint64_t>(piece.lines) * 2;
    if (piece.fields < besides) return false;
    first_value[k + 1] = first_value[k] + static_cast<std::size_t>(piece.fields - besides);
  }
  SolutionFile read;
  read.values->resize(first_value.back());
  double* const values = read.values->data();
  std::vector<FilePart> parts(pieces.size());
  for_each_piece(pieces.size(), pool, [&](std::size_t k) {
    read_file_piece(fd, pieces[k], k == 0, k + 1 == pieces.size(), first_value[k], first_value[k + 1], values, limits,
                    parts[k]);
  });
  if (!parts_join(parts)) return false;
  std::size_t events = 0;
  for (const FilePart& part : parts) events += part.part.events.size();
  // The file read is the file cut: it has not changed size meanwhile.
  struct stat info;
  if (::fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) != size) return false;
  read.events.reserve(events);
  int ship = 0;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const SolutionFile& part = parts[k].part;
    const auto event_offset = static_cast<std::uint32_t>(read.events.size());
    if (k != 0 && parts[k].first_ship == std::int64_t{ship} + 1) {
      read.ship_starts.push_back(static_cast<int>(pieces[k].first_line));
    }
    read.ship_starts.insert(read.ship_starts.end(), part.ship_starts.begin(), part.ship_starts.end());
    read.events.insert(read.events.end(), part.events.begin(), part.events.end());
    append_kinds(part, event_offset, read);
    ship = parts[k].last_ship;
  }
  read.lines_read = pieces.back().first_line + pieces.back().lines;
  read.complete = true;
  file = std::move(read);
  return true;
}

bool read_lines(ByteSource source, const ReaderLimits& limits, SolutionFile& file, Recorder& recorder) {
  if (source.file() == nullptr && read_in_pieces(source.text(), limits, file)) return true;
  // A regular file not yet read from is read in pieces where there are threads.
  if (source.file() != nullptr && limits.threads != 1 && limits.pool != nullptr && std::ftell(source.file()) == 0) {
    const std::size_t size = source.known_size();
    if (size != 0 && read_file_in_pieces(fileno(source.file()), size, limits, file, limits.pool)) {
      return true;
    }
  }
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
