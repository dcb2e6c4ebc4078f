#pragma once
// The asteroid catalogue reader: fills a table of AsteroidRow (astro/asteroid_table.hpp).
//
// The file holds a header line, read and discarded, then 60000 records of eight
// whitespace-separated numbers: the asteroid's number (discarded), a value no
// computation uses, a [AU], e, i, Omega, omega and M0 [deg]. Row k of the table
// belongs to the k-th record, that is to asteroid ID k + 1.

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "astro/asteroid_table.hpp"
#include "input/byte_source.hpp"
#include "input/input_constants.hpp"
#include "input/large_array.hpp"
#include "model/finding.hpp"

namespace vestra::input {

// What the catalogue reader does with an open file, for any number of rows: skips
// the header line, then reads one record into each row in order, and stops at
// the first record that is short or malformed. Returns 0 when every row was
// read, otherwise that record's 1-based number (the rows before it are filled,
// the others keep their values). The file stays open.
int read_catalogue_records(std::FILE* file, std::size_t block_bytes, std::span<AsteroidRow> rows);
// header, when given, gets the start of the header line (at most
// kCatalogueHeaderBytes, without its line feed).
int read_catalogue_records(ByteSource source, std::size_t block_bytes, std::span<AsteroidRow> rows,
                           std::string* header = nullptr);

}  // namespace vestra::input

namespace vestra {

// The asteroid catalogue, loaded once; any number of verifications may read it
// at the same time.
class Catalogue {
 public:
  // Loads the file at path. On failure returns false and sets error to ErrorA00:
  // the file cannot be opened (or is not a regular file), or its record
  // error.line is short or malformed. header, when given, gets the start of
  // the header line as read_catalogue_records keeps it.
  static bool load(const std::string& path, Catalogue& out, Finding& error,
                   std::size_t block_bytes = input::kReadBlockBytes, std::string* header = nullptr);
  // The same from the text of a catalogue file.
  static bool from_text(std::string_view text, Catalogue& out, Finding& error);
  // A catalogue of the given rows (row k: asteroid ID k + 1).
  static Catalogue from_rows(const std::vector<AsteroidRow>& rows) {
    Catalogue c;
    c.rows_.assign(rows.begin(), rows.end());
    return c;
  }

  // Row k: asteroid ID k + 1; empty before a load.
  std::span<const AsteroidRow> rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }

 private:
  bool fill(input::ByteSource source, std::size_t block_bytes, Finding& error, std::string* header = nullptr);
  std::vector<AsteroidRow, input::LargeArrayAllocator<AsteroidRow>> rows_;  // on huge pages where the system offers them
};

}  // namespace vestra
