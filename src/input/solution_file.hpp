#pragma once
// The solution file as read: the values of every line that passed its checks,
// and where the event lines of each kind and the ships begin. Reading, the
// whole-file structure checks and the building of the ship records are three
// steps over it, each recording its findings.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "input/byte_source.hpp"
#include "input/input_constants.hpp"
#include "input/large_array.hpp"
#include "model/finding.hpp"
#include "model/records.hpp"

namespace vestra::parallel {
class WorkerPool;
}  // namespace vestra::parallel

namespace vestra::input {

// The reader's limits; tests lower them to reach them with small files.
struct ReaderLimits {
  std::size_t block_bytes = kReadBlockBytes;
  std::size_t max_line_bytes = kMaxLineBytes;
  std::int64_t max_lines = kMaxLines;
  // Every line split by the tokenizer and its fields converted afterwards,
  // also the plain lines that are otherwise converted as they are scanned
  // (the same values; tests compare the two).
  bool literal_fields = false;
  // Threads that read a text in memory or a regular file: 1 the calling
  // thread alone; 0 one per processor (at most parallel::kMaxThreads), or at
  // most this many. A text or file of two pieces or more is then cut into
  // pieces of at least min_piece_bytes, read at the same time; what is read is
  // the same with any number. The other threads are those of pool (none: the
  // calling thread alone; a pool busy with other work: the calling thread
  // alone too).
  int threads = 1;
  parallel::WorkerPool* pool = nullptr;
  std::size_t min_piece_bytes = kMinPieceBytes;
};

// Values kept of each line: an event line keeps epoch, position, velocity and
// mass (8 values), a thrust line epoch and thrust (4 values), one after the
// other in file order. The thrust lines between two event lines therefore
// follow the values of the earlier one.
inline constexpr std::size_t kEventValues = 8;
inline constexpr std::size_t kThrustValues = 4;

// Line indices. A blank line fails its check and holds no values; the lines
// after it are indexed as if the file did not hold it, so that every check
// after reading sees the same lines, with or without blank lines among them
// (every-violation mode goes on past blank lines). file_line gives a line's
// index in the file.
struct EventLine {
  int line;            // line index, blank lines left out
  int id;              // event ID
  std::size_t values;  // offset of its values
};

// A run of blank lines before the line of index `line` (blank lines left out):
// `blanks` is every blank line before that line, this run's included.
struct BlankRun {
  int line;
  int blanks;

  bool operator==(const BlankRun&) const = default;
};

// Positions (into the event lines) of the lines of one kind.
using KindList = std::vector<std::uint32_t>;

// The values of every line kept, in file order (on huge pages where the
// system offers them).
using ValueStore = std::vector<double, LargeArrayAllocator<double>>;

struct SolutionFile {
  // Shared with the ship records built from the file: their thrust lines view
  // these values, which stay alive as long as one of them does.
  std::shared_ptr<ValueStore> values = std::make_shared<ValueStore>();
  std::vector<EventLine> events;
  KindList launch, venus, earth, mars, rendezvous;
  std::vector<int> ship_starts;  // line index of each ship's first line
  std::vector<BlankRun> blank_runs;  // by line; empty when no line is blank
  std::int64_t lines_read = 0;       // in the file, blank lines included
  bool complete = false;  // every line was read and passed its checks

  int num_ships() const { return static_cast<int>(ship_starts.size()); }
  StateStruct state_of(const EventLine& e) const;
  // The index in the file of the line of index line (blank lines left out);
  // the same index when no blank line comes before it.
  long long file_line(long long line) const;
};

// Reads every line of source into file. A line that fails a check records its
// one finding and is left out; a file with no byte records ErrorA02, a line too
// long ends the reading, and so does the first failing line when the recorder
// stops. Returns false when anything was recorded.
// A source in memory is first read as read_in_pieces reads it.
bool read_lines(ByteSource source, const ReaderLimits& limits, SolutionFile& file, Recorder& recorder);

// Reads a text in memory cut into pieces of whole lines, on the process's
// worker pool and the calling thread at the same time (limits.threads, at least
// limits.min_piece_bytes a piece). True when every line passed: file then holds
// what read_lines would. False, with file as it was, when the text is to be read
// line by line: too short for two pieces, no pool (one processor, or busy with
// other work), or a line that failed its checks somewhere.
bool read_in_pieces(std::string_view text, const ReaderLimits& limits, SolutionFile& file);

// The same for the regular file open as fd, of size bytes, on the pool's
// threads and the calling thread (pool null: not read in pieces): each piece
// is read with pread into a block of its own thread, and its values written
// straight to their place among the file's (the pieces' lines and fields are
// counted first). True when every line passed: file then holds what read_lines
// would. False, with file as it was, when it is to be read line by line.
bool read_file_in_pieces(int fd, std::uint64_t size, const ReaderLimits& limits, SolutionFile& file,
                         parallel::WorkerPool* pool);

// The whole-file checks of a file read completely: as many launch pairs as
// ships (A13), each ship starting with its two launch lines (A14, A15), and the
// pairs of Venus, Earth and Mars flybys and of rendezvous (A16 to A23). False
// when any fails.
bool check_structure(const SolutionFile& file, Recorder& recorder);

// One ShipClass per ship, with its mining groups; per pair of event lines the
// epoch order (Error005), an Earth event's recognition (Error806) and the
// number of thrust lines before it (ErrorA03). An arc with too few thrust lines
// is left out of the ship. False when anything was recorded.
bool build_ships(const SolutionFile& file, std::vector<ShipClass>& ships, Recorder& recorder);

// True for the event IDs of an event line: -4, -3, -2, 0 and 1 to 60000.
constexpr bool is_event_id(int id) {
  return id == -4 || id == -3 || id == -2 || id == 0 || (id >= kFirstAsteroidId && id <= kLastAsteroidId);
}

}  // namespace vestra::input
