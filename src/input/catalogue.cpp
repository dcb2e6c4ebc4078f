#include "input/catalogue.hpp"

#include <sys/stat.h>

#include <vestra/error.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "astro/asteroid_table.hpp"
#include "input/decimal_scan.hpp"
#include "input/file_pieces.hpp"
#include "input/line_reader.hpp"
#include "input/number_parse.hpp"
#include "input/regular_file.hpp"

namespace vestra::input {

namespace {

// Whitespace-separated tokens of a file read in blocks.
class TokenReader {
 public:
  TokenReader(ByteSource source, std::size_t block_bytes)
      : source_(source),
        capacity_(block_bytes == 0 ? 1 : block_bytes),
        buffer_(std::make_unique_for_overwrite<char[]>(capacity_)) {}

  // Skips everything up to and including the first line feed; the start of
  // what it skips, at most keep_bytes of it, into kept when given.
  void skip_line(std::string* kept = nullptr, std::size_t keep_bytes = 0) {
    const auto keep = [&](std::size_t from, std::size_t to) {
      if (kept && kept->size() < keep_bytes) kept->append(buffer_.get() + from, std::min(to - from, keep_bytes - kept->size()));
    };
    for (;;) {
      if (pos_ == len_ && !refill()) return;
      const void* nl = std::memchr(buffer_.get() + pos_, '\n', len_ - pos_);
      if (nl) {
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.get());
        keep(pos_, end);
        pos_ = end + 1;
        return;
      }
      keep(pos_, len_);
      pos_ = len_;
    }
  }

  // The next token as a whole decimal number (parse_decimal_token); false at
  // the end of the file, decimal false when the token is not one. A plain
  // number that ends at whitespace inside the block is converted as it is
  // scanned; every other token (one that may go on into the next block too)
  // is found first and then converted.
  bool next_number(double& value, bool& decimal) {
    for (;;) {
      while (pos_ != len_ && is_c_space(buffer_[pos_])) ++pos_;
      if (pos_ != len_) break;
      if (!refill()) return false;
    }
    const char* const start = buffer_.get() + pos_;
    const char* const end = buffer_.get() + len_;
    const char* stop = scan_decimal(start, end, value);
    if (stop && stop != end && is_c_space(*stop)) {
      pos_ = static_cast<std::size_t>(stop - buffer_.get());
      decimal = true;
      return true;
    }
    std::string_view token;
    next(token);
    decimal = parse_decimal_token(token, value);
    return true;
  }

  // The next token; false at the end of the file.
  bool next(std::string_view& token) {
    for (;;) {
      while (pos_ != len_ && is_c_space(buffer_[pos_])) ++pos_;
      if (pos_ != len_) break;
      if (!refill()) return false;
    }
    const std::size_t start = pos_;
    while (pos_ != len_ && !is_c_space(buffer_[pos_])) ++pos_;
    if (pos_ != len_) {
      token = std::string_view(buffer_.get() + start, pos_ - start);
      return true;
    }
    // The token reaches the end of the block: carry it over.
    carry_.assign(buffer_.get() + start, pos_ - start);
    while (refill()) {
      const std::size_t from = pos_;
      while (pos_ != len_ && !is_c_space(buffer_[pos_])) ++pos_;
      carry_.append(buffer_.get() + from, pos_ - from);
      if (pos_ != len_) break;
    }
    token = carry_;
    return true;
  }

 private:
  bool refill() {
    pos_ = 0;
    len_ = source_.read(buffer_.get(), capacity_);
    return len_ != 0;
  }

  ByteSource source_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;  // left uninitialised: only bytes read are looked at
  std::string carry_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

// Reads one record into values; false when it is short, holds a value that is
// not a finite number, or its a <= 0 or e < 0.
bool read_record(TokenReader& tokens, double (&values)[kCatalogueValuesPerRecord]) {
  for (double& v : values) {
    bool decimal = false;
    if (!tokens.next_number(v, decimal) || !decimal || !std::isfinite(v)) return false;
  }
  return values[2] > 0.0 && values[3] >= 0.0;
}

// ---- a catalogue read in pieces of whole lines ----
//
// A catalogue as its writers write it holds one record a line: the header,
// then lines of eight plain numbers (scan_decimal) separated by whitespace,
// nothing else on the line. Record k is then line k, and each piece of lines
// fills its rows on its own; the tokens read one after the other are the
// same, so are the values. A piece with any other line is not taken.

// One record's line into row; false when it is not a line of one plain record that passes.
bool read_record_line(std::string_view text, AsteroidRow& row) {
  const char* p = text.data();
  const char* const e = p + text.size();
  double values[kCatalogueValuesPerRecord];
  for (double& v : values) {
    while (p != e && is_c_space(*p)) ++p;
    const char* const stop = scan_decimal(p, e, v);
    if (stop == nullptr || (stop != e && !is_c_space(*stop)) || !std::isfinite(v)) return false;
    p = stop;
  }
  for (; p != e; ++p) {
    if (!is_c_space(*p)) return false;
  }
  if (!(values[2] > 0.0 && values[3] >= 0.0)) return false;
  for (int j = 0; j < 7; ++j) row[static_cast<std::size_t>(j)] = values[j + 1];
  return true;
}

// The piece's lines into their rows (line 0, the header, into header when given).
bool read_catalogue_piece(int fd, const FilePiece& piece, std::span<AsteroidRow> rows, std::string* header) {
  LineReader reader(ByteSource(fd, piece.begin, piece.end), kPieceBlockBytes, kMaxLineBytes);
  LineReader::Line line;
  const std::int64_t end = piece.first_line + piece.lines;
  for (std::int64_t index = piece.first_line; index < end; ++index) {
    // The lines after the last record are not read.
    if (index > static_cast<std::int64_t>(rows.size())) return true;
    if (!reader.next(line) || line.too_long) return false;
    if (index == 0) {
      if (header) header->assign(line.text.substr(0, std::min(line.text.size(), kCatalogueHeaderBytes)));
      continue;
    }
    if (!read_record_line(line.text, rows[static_cast<std::size_t>(index - 1)])) return false;
  }
  return true;
}

}  // namespace

int read_catalogue_records(std::FILE* file, std::size_t block_bytes, std::span<AsteroidRow> rows) {
  return read_catalogue_records(ByteSource(file), block_bytes, rows);
}

int read_catalogue_records(ByteSource source, std::size_t block_bytes, std::span<AsteroidRow> rows,
                           std::string* header) {
  TokenReader tokens(source, block_bytes);
  if (header) header->clear();
  tokens.skip_line(header, kCatalogueHeaderBytes);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    double values[kCatalogueValuesPerRecord];
    if (!read_record(tokens, values)) return static_cast<int>(k) + 1;
    AsteroidRow& row = rows[k];
    for (int j = 0; j < 7; ++j) row[static_cast<std::size_t>(j)] = values[j + 1];
  }
  return 0;
}

}  // namespace vestra::input

namespace vestra {

namespace detail {

struct CatalogueAccess {
  // On huge pages where the system offers them.
  using Rows = std::vector<AsteroidRow, input::LargeArrayAllocator<AsteroidRow>>;

  // The catalogue takes the rows and holds them.
  static void adopt(Catalogue& out, std::shared_ptr<Rows> rows) {
    out.rows_ = *rows;
    out.owner_ = std::move(rows);
  }

  static bool fill(input::ByteSource source, std::size_t block_bytes, Catalogue& out, Finding& error,
                   std::string* header = nullptr) {
    auto rows = std::make_shared<Rows>(kAsteroidTableRows, AsteroidRow{});
    const int record = input::read_catalogue_records(source, block_bytes, *rows, header);
    if (record != 0) {
      out = Catalogue{};
      error = Finding{};
      error.id = msg::Id::ErrorA00_malformed;
      error.line = record;
      return false;
    }
    adopt(out, std::move(rows));
    return true;
  }

  // The file read in pieces of whole lines on the pool's threads and the
  // calling thread; false, with out left as it was, when its pieces are not
  // each a run of plain records of one line each (it is then read from its
  // start, so the rows and the error are that reading's).
  static bool fill_in_pieces(int fd, std::uint64_t size, parallel::WorkerPool* pool, Catalogue& out,
                             std::string* header) {
    const int count = input::pieces_for(size, input::kMinPieceBytes, 0, pool);
    if (count < 2) return false;
    const std::vector<input::FilePiece> pieces = input::cut_file(fd, size, count, input::kMaxLineBytes + 1, false,
                                                                 pool);
    if (pieces.empty()) return false;
    const std::int64_t lines = pieces.back().first_line + pieces.back().lines;
    if (lines <= static_cast<std::int64_t>(kAsteroidTableRows)) return false;
    auto rows = std::make_shared<Rows>();
    rows->resize(kAsteroidTableRows);  // every row is written below, or the rows are given up
    std::vector<char> read(pieces.size(), 0);
    std::string first;
    const std::span<AsteroidRow> span(*rows);
    input::for_each_piece(pieces.size(), pool, [&](std::size_t k) {
      read[k] = input::read_catalogue_piece(fd, pieces[k], span, k == 0 && header ? &first : nullptr);
    });
    struct stat info;
    bool whole = ::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) == size;
    for (const char ok : read) whole = whole && ok;
    if (!whole) return false;
    if (header) *header = std::move(first);
    adopt(out, std::move(rows));
    return true;
  }

  static Catalogue of_rows(std::span<const AsteroidRow> rows) {
    auto copy = std::make_shared<Rows>(rows.begin(), rows.end());
    Catalogue c;
    adopt(c, std::move(copy));
    return c;
  }
};

}  // namespace detail

namespace {

bool cannot_open(Catalogue& out, Finding& error) {
  out = Catalogue{};
  error = Finding{};
  error.id = msg::Id::ErrorA00_catalogue;
  return false;
}

}  // namespace

bool read_catalogue(const std::string& path, Catalogue& out, Finding& error, std::size_t block_bytes,
                    std::string* header) {
  // Only a regular file: a FIFO would wait for a writer, a device never end.
  const input::InputFile file = input::InputFile::open(path);
  if (!file.is_open()) return cannot_open(out, error);
  return detail::CatalogueAccess::fill(input::ByteSource(file.stream()), block_bytes, out, error, header);
}

bool read_catalogue(const std::string& path, Catalogue& out, Finding& error, parallel::WorkerPool* pool,
                    std::string* header) {
  const input::InputFile file = input::InputFile::open(path);
  if (!file.is_open()) return cannot_open(out, error);
  if (detail::CatalogueAccess::fill_in_pieces(fileno(file.stream()), file.size(), pool, out, header)) return true;
  return detail::CatalogueAccess::fill(input::ByteSource(file.stream()), input::kReadBlockBytes, out, error, header);
}

Catalogue Catalogue::load(const std::string& path) {
  Catalogue c;
  Finding error;
  if (!read_catalogue(path, c, error)) throw load_error(path, error);
  return c;
}

Catalogue Catalogue::from_text(std::string_view text) {
  Catalogue c;
  Finding error;
  if (!detail::CatalogueAccess::fill(input::ByteSource(text), input::kReadBlockBytes, c, error)) {
    throw load_error("the catalogue's text", error);
  }
  return c;
}

Catalogue Catalogue::from_rows(std::span<const AsteroidRow> rows) { return detail::CatalogueAccess::of_rows(rows); }

}  // namespace vestra
