#pragma once
// The asteroid catalogue reader: fills a table of AsteroidRow (astro/asteroid_table.hpp).
//
// The file holds a header line, read and discarded, then 60000 records of eight
// whitespace-separated numbers: the asteroid's number (discarded), a value no
// computation uses, a [AU], e, i, Omega, omega and M0 [deg]. Row k of the table
// belongs to the k-th record, that is to asteroid ID k + 1.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <vestra/catalogue.hpp>

#include "astro/asteroid_table.hpp"
#include "input/byte_source.hpp"
#include "input/input_constants.hpp"
#include "input/large_array.hpp"
#include "model/finding.hpp"

namespace vestra::parallel {
class WorkerPool;
}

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

// Catalogue::load without the exception: false, with error set to ErrorA00,
// where it throws. block_bytes: the reading blocks (tests use small blocks);
// header, when given, gets the start of the header line as
// read_catalogue_records keeps it.
bool read_catalogue(const std::string& path, Catalogue& out, Finding& error,
                    std::size_t block_bytes = input::kReadBlockBytes, std::string* header = nullptr);
// The same, the file read in pieces of whole lines on the pool's threads and
// the calling thread at the same time (pool null: the calling thread alone).
// A file whose pieces are not each a run of plain records of one line each is
// read from its start as above, so the rows and the error are that reading's.
bool read_catalogue(const std::string& path, Catalogue& out, Finding& error, parallel::WorkerPool* pool,
                    std::string* header = nullptr);

}  // namespace vestra
