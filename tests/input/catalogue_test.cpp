// The catalogue reader: rows by position, layout freedom, and every way a
// catalogue can be short or malformed.

#include "input/catalogue.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "astro/asteroid_table.hpp"
#include "legacy/asteroid_table.hpp"
#include "legacy/input_entry_points.hpp"
#include "parallel/worker_pool.hpp"
#include "support/support.hpp"

namespace {

using vestra::testing::capture;
using vestra::testing::default_catalogue;
using vestra::testing::TempDir;

// Holds no line break: catalogue_text adds one, and the header-only cases use the text bare. The
// loading tests swap in a header of numbers, an empty one and a very long one and expect the same
// rows.
const std::string kHeader = "ID H a(AU) e i(deg) Omega(deg) omega(deg) M(deg)";

// The default catalogue's record lines as write_catalogue writes them.
const std::vector<std::string>& record_lines() {
  // Built once, on the first call, and shared by the tests after that, so callers alter copies of
  // it and not the list itself. Record n is at index n - 1.
  static const std::vector<std::string> lines = [] {
    TempDir dir;
    vestra::testing::write_catalogue(dir / "c.txt", default_catalogue());
    const std::string text = vestra::testing::read_file(dir / "c.txt");
    std::vector<std::string> out;
    std::size_t start = text.find('\n') + 1;  // after the header
    // Relies on every record ending in a line break. Without one, find would return npos, end + 1
    // would wrap to 0 and the loop would start again from the header.
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      out.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }();
  return lines;
}

// The separator follows every record, the last one too, so with the default the text ends in a
// line break and cutting one character gives the case without it.
std::string catalogue_text(const std::vector<std::string>& records, const std::string& separator = "\n",
                           const std::string& header = kHeader) {
  std::string text = header + "\n";
  for (const auto& r : records) {
    text += r;
    text += separator;
  }
  return text;
}

// Record line with its j-th value (0 the number, 1 the unused value, 2 a, ...) replaced.
std::string with_value(const std::string& line, int j, const std::string& value) {
  // Splits at single spaces, so values must be exactly one space apart: two in a row would give an
  // empty part and shift the count. For example, with_value("7 0 2.5", 2, "x") gives "7 0 x".
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.find(' ', start);
    parts.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // at() throws if the line has no j-th value, so a wrong index in a test cannot pass as an
  // unchanged line.
  parts.at(static_cast<std::size_t>(j)) = value;
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? " " : "") + parts[i];
  return out;
}

// The record counts from 1, as in the reader's messages, and only a copy of the shared lines is
// changed. For example, tampered(3, 7, "1e-400") edits lines[2], and the value ends up in
// t_eles_asteroids[2][6].
std::vector<std::string> tampered(int record, int j, const std::string& value) {
  std::vector<std::string> lines = record_lines();
  lines.at(static_cast<std::size_t>(record - 1)) = with_value(lines[static_cast<std::size_t>(record - 1)], j, value);
  return lines;
}

// Runs the reader on a temporary file and returns its output and exit status. The rows themselves
// stay in the global t_eles_asteroids, so a test compares them before calling clear_info.
vestra::testing::Outcome load(const std::string& text, std::size_t block = vestra::input::kReadBlockBytes) {
  TempDir dir;
  const auto file = dir / "VESTRA_Asteroids_Data.txt";
  vestra::testing::write_file(file, text);
  return capture([&] {
    vestra::legacy::read_asteroids_data(file.c_str(), block);
    return true;
  });
}

std::vector<AsteroidRow> expected_table() {
  vestra::testing::load_catalogue_table(default_catalogue());
  // Must be copied before clear_info empties the global table. Leaving the table empty also means
  // that rows found there later come from the load under test.
  std::vector<AsteroidRow> table = t_eles_asteroids;
  clear_info();
  return table;
}

// Stricter than ==, since 0.0 and -0.0 differ in their bits. The sizes are compared first so that
// memcmp never reads past the shorter table.
bool same_bits(const std::vector<AsteroidRow>& a, const std::vector<AsteroidRow>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(AsteroidRow)) == 0;
}

TEST(ReadAsteroidsData, LoadsEveryRowExactly) {
  const std::vector<AsteroidRow> expected = expected_table();
  // Every case must give the same table, with no output and no exit. Blocks of 5 bytes end inside
  // values, which must then be joined across reads. The header of eight numbers has as many values
  // as a record, so taking it for data would shift every row by one.
  struct Case {
    const char* name;
    std::string text;
    std::size_t block;
  } const cases[] = {
      {"one record a line", catalogue_text(record_lines()), vestra::input::kReadBlockBytes},
      {"small blocks", catalogue_text(record_lines()), 5},
      {"CRLF line ends, blocks of an odd size", catalogue_text(record_lines(), "\r\n"), 4093},
      {"records run on one line", catalogue_text(record_lines(), " \t "), 4096},
      {"no line break after the last record", catalogue_text(record_lines()).substr(0, catalogue_text(record_lines()).size() - 1),
       vestra::input::kReadBlockBytes},
      {"a header of numbers", catalogue_text(record_lines(), "\n", "1 2 3 4 5 6 7 8"), vestra::input::kReadBlockBytes},
      {"an empty header", catalogue_text(record_lines(), "\n", ""), vestra::input::kReadBlockBytes},
      {"a long header", catalogue_text(record_lines(), "\n", std::string(3u << 20, 'h')), 1000},
      {"data after the last record", catalogue_text(record_lines()) + "junk 1 2 3\n", vestra::input::kReadBlockBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto o = load(c.text, c.block);
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(o.exit_status.has_value());
    EXPECT_TRUE(same_bits(t_eles_asteroids, expected));
    clear_info();
  }
}

TEST(ReadAsteroidsData, RowsFollowThePositionNotTheNumber) {
  const std::vector<AsteroidRow> expected = expected_table();
  std::vector<std::string> lines = record_lines();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // The numbers run 60000, 1.0, 59998, 1.0 and so on: out of order, repeated and not always
    // written as integers. A reader that placed rows by number would fill the wrong ones.
    lines[k] = with_value(lines[k], 0, k % 2 ? "1.0" : std::to_string(60000 - k));
  }
  const auto o = load(catalogue_text(lines));
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(same_bits(t_eles_asteroids, expected));
  clear_info();
}

TEST(ReadAsteroidsData, ValuesThatAreNumbers) {
  // An underflowing angle reads as 0; an eccentricity of 0 or -0 passes.
  std::vector<std::string> lines = tampered(3, 7, "1e-400");
  // Index 3 is record 4, and value 3 is checked below as column 2: from a onwards, a value's
  // column is one less than its place in the line.
  lines[3] = with_value(lines[3], 3, "0");
  lines[4] = with_value(lines[4], 3, "-0.0");
  lines[5] = with_value(lines[5], 2, "+2.5");
  const auto o = load(catalogue_text(lines));
  EXPECT_EQ(o.out, "");
  // Stops the test on a failed load, before the lines below index into an empty or short table.
  ASSERT_EQ(t_eles_asteroids.size(), 60000u);
  EXPECT_EQ(t_eles_asteroids[2][6], 0.0);
  EXPECT_EQ(t_eles_asteroids[3][2], 0.0);
  // 0.0 == -0.0 holds, so this accepts either sign of zero.
  EXPECT_EQ(t_eles_asteroids[4][2], 0.0);
  EXPECT_EQ(t_eles_asteroids[5][1], 2.5);
  clear_info();
}

TEST(ReadAsteroidsData, ShortOrMalformedCataloguesEndWithStatus1) {
  auto malformed = [](int k) {
    return "ErrorA00: The file of Asteroid Data is incomplete or malformed (record " + std::to_string(k) + ").\n";
  };
  std::vector<std::string> short_lines = record_lines();
  short_lines.pop_back();
  std::vector<std::string> cut = record_lines();
  cut.resize(123);
  // Drops the last value of record 123 with the space before it. The 122 records ahead are whole,
  // so the error must name 123.
  cut.back() = cut.back().substr(0, cut.back().rfind(' '));
  // Each case expects the first record that cannot be read, which is record 1 when there is none
  // at all. Some faults would pass a lenient parser: 0x1p3 is a number to strtod, and 1.5-2.5
  // could be taken as two values. The NUL case gives its length explicitly, since a plain literal
  // would end at the NUL.
  struct Case {
    const char* name;
    std::string text;
    int record;
  } const cases[] = {
      {"zero bytes", "", 1},
      {"header only", kHeader, 1},
      {"header and a line break", kHeader + "\n", 1},
      {"59999 records", catalogue_text(short_lines), 60000},
      {"cut inside record 123", catalogue_text(cut), 123},
      {"letters for a", catalogue_text(tampered(5, 2, "abc")), 5},
      {"digits then letters", catalogue_text(tampered(6, 4, "12abc")), 6},
      {"NaN", catalogue_text(tampered(7, 5, "nan")), 7},
      {"infinity", catalogue_text(tampered(8, 6, "inf")), 8},
      {"overflow", catalogue_text(tampered(9, 7, "1e400")), 9},
      {"NaN in the unused value", catalogue_text(tampered(10, 1, "nan")), 10},
      {"letters for the number", catalogue_text(tampered(11, 0, "x")), 11},
      {"a of 0", catalogue_text(tampered(12, 2, "0")), 12},
      {"a below 0", catalogue_text(tampered(13, 2, "-1.5")), 13},
      {"e below 0", catalogue_text(tampered(14, 3, "-0.1")), 14},
      {"a hexadecimal value", catalogue_text(tampered(15, 4, "0x1p3")), 15},
      {"two numbers run together", catalogue_text(tampered(16, 4, "1.5-2.5")), 16},
      {"the last record", catalogue_text(tampered(60000, 2, "0.0")), 60000},
      {"a NUL byte", catalogue_text(tampered(17, 5, std::string("1\0", 2))), 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto o = load(c.text);
    EXPECT_EQ(o.out, malformed(c.record));
    // Asserted because the next line dereferences the optional.
    ASSERT_TRUE(o.exit_status.has_value());
    EXPECT_EQ(*o.exit_status, 1);
    // Whatever rows a failed load leaves must not carry over into the next case.
    clear_info();
  }
}

TEST(ReadAsteroidsData, MissingFileEndsWithStatus1) {
  TempDir dir;
  const auto o = capture([&] {
    // Nothing was written to the directory, so the open itself fails, and the message differs from
    // the one for a malformed file.
    ReadAsteroidsData((dir / "VESTRA_Asteroids_Data.txt").c_str());
    return true;
  });
  EXPECT_EQ(o.out, "ErrorA00: The file of Asteroid Data cannot be found.\n");
  ASSERT_TRUE(o.exit_status.has_value());
  EXPECT_EQ(*o.exit_status, 1);
}

// The reader's entry for an open file and any number of rows (the fuzz target
// reads a few rows with it): the rows it fills are the full reader's, and a bad
// record is named by its number with the later rows left as they were.
TEST(ReadCatalogueRecords, ReadsAnyNumberOfRowsAsTheFullReaderDoes) {
  const std::vector<AsteroidRow> expected = expected_table();
  const std::vector<std::string> first_five(record_lines().begin(), record_lines().begin() + 5);
  std::vector<std::string> bad_third = first_five;
  bad_third[2] = with_value(bad_third[2], 3, "-0.5");
  AsteroidRow untouched;
  // A marker in every column, so that any write to a row that should be left alone shows up in the
  // comparison.
  untouched.fill(-7.25);
  struct Case {
    const char* name;
    std::string text;
    std::size_t rows;
    int record;  // 0: every row read
  } const cases[] = {
      {"five rows of five records", catalogue_text(first_five), 5, 0},
      {"three rows of five records", catalogue_text(first_five), 3, 0},
      {"six rows of five records", catalogue_text(first_five), 6, 6},
      {"a bad third record", catalogue_text(bad_third), 5, 3},
      {"no row", "", 0, 0},
  };
  for (const auto& c : cases) {
    // Blocks of one byte put every value and line end across reads, while the full block size
    // takes these short texts in one go.
    for (std::size_t block : {std::size_t{1}, std::size_t{7}, vestra::input::kReadBlockBytes}) {
      SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
      std::FILE* f = std::tmpfile();
      ASSERT_NE(f, nullptr);
      std::fwrite(c.text.data(), 1, c.text.size(), f);
      // Required between writing and reading the same stream, and it puts the reader at the
      // header.
      std::rewind(f);
      std::vector<AsteroidRow> rows(c.rows, untouched);
      EXPECT_EQ(vestra::input::read_catalogue_records(f, block, rows), c.record);
      std::fclose(f);
      // The failing row counts as untouched too. With record 3 bad, rows 0 and 1 are filled and
      // rows 2 to 4 keep the marker, although the a of record 3 was valid; with six rows and five
      // records, 6 is returned and five rows are filled.
      const std::size_t filled = c.record == 0 ? c.rows : static_cast<std::size_t>(c.record) - 1;
      for (std::size_t k = 0; k < c.rows; ++k) {
        SCOPED_TRACE(k);
        const AsteroidRow& want = k < filled ? expected[k] : untouched;
        EXPECT_EQ(std::memcmp(rows[k].data(), want.data(), sizeof(AsteroidRow)), 0);
      }
    }
  }
}

// A catalogue read in pieces on the worker pool gives what reading it from its
// start gives: the rows (bits), the header, the result and the failing record,
// for catalogues of one record a line (taken from the pieces) and of every
// other layout or fault (read from the start).
TEST(CatalogueInPieces, EveryCatalogueLoadsAsReadFromItsStart) {
  vestra::parallel::WorkerPool* const pool = vestra::parallel::process_pool();
  if (pool == nullptr) GTEST_SKIP() << "one processor: no catalogue is read in pieces";
  const std::vector<std::string>& lines = record_lines();
  std::vector<std::string> two_on_a_line = lines;
  // Appended before the erase, so record 102 moves up to the line of record 101. The sequence of
  // values stays the same over one line fewer.
  two_on_a_line[100] += " " + two_on_a_line[101];
  two_on_a_line.erase(two_on_a_line.begin() + 101);
  std::vector<std::string> split = lines;
  // Breaks record 40001 after its number, so lines and records no longer match from there on.
  split[40000].replace(split[40000].find(' '), 1, "\n");
  std::vector<std::string> blank = lines;
  blank.insert(blank.begin() + 25000, "   ");
  // No expected result is listed: the read from the start supplies it for each case, failures
  // included.
  struct Case {
    const char* name;
    std::string text;
  } const cases[] = {
      {"one record a line", catalogue_text(lines)},
      {"no line break after the last record", catalogue_text(lines).substr(0, catalogue_text(lines).size() - 1)},
      {"CR LF line ends", catalogue_text(lines, "\r\n")},
      {"tabs and blanks around the values", catalogue_text(lines, " \t\n", std::string(5000, 'H'))},
      {"text after the last record", catalogue_text(lines) + "60001 not a record\n"},
      {"two records on a line", catalogue_text(two_on_a_line)},
      {"a record over two lines", catalogue_text(split)},
      {"a blank line among the records", catalogue_text(blank)},
      {"a bad value", catalogue_text(tampered(30000, 4, "0.5x"))},
      {"a value that is not finite", catalogue_text(tampered(59999, 7, "inf"))},
      {"a that is not positive", catalogue_text(tampered(12345, 2, "0"))},
      {"a record short", catalogue_text(std::vector<std::string>(lines.begin(), lines.end() - 1))},
      {"a header alone", kHeader + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto file = dir / "VESTRA_Asteroids_Data.txt";
    vestra::testing::write_file(file, c.text);
    vestra::Catalogue whole;
    vestra::Finding whole_error;
    std::string whole_header;
    const bool loaded = vestra::read_catalogue(file.string(), whole, whole_error, vestra::input::kReadBlockBytes,
                                               &whole_header);
    vestra::Catalogue pieces;
    vestra::Finding pieces_error;
    std::string pieces_header;
    // The overload taking the pool must agree on success or failure as well as on the rows. On
    // failure the finding's id and line are compared too, so a fault met in a late piece is
    // reported as the plain read reports it.
    EXPECT_EQ(vestra::read_catalogue(file.string(), pieces, pieces_error, pool, &pieces_header), loaded);
    EXPECT_EQ(pieces_error.id, whole_error.id);
    EXPECT_EQ(pieces_error.line, whole_error.line);
    EXPECT_EQ(pieces_header, whole_header);
    ASSERT_EQ(pieces.rows().size(), whole.rows().size());
    // An empty vector may return a null data(), which memcmp must not be given even for zero
    // bytes.
    if (!whole.empty()) {
      EXPECT_EQ(std::memcmp(pieces.rows().data(), whole.rows().data(), whole.rows().size() * sizeof(AsteroidRow)), 0);
    }
  }
}

TEST(ClearInfo, ReleasesTheTable) {
  vestra::testing::load_catalogue_table(default_catalogue());
  ASSERT_EQ(t_eles_asteroids.size(), 60000u);
  clear_info();
  EXPECT_TRUE(t_eles_asteroids.empty());
  // Zero capacity shows that the memory is given back, which vector's clear() alone would not do.
  EXPECT_EQ(t_eles_asteroids.capacity(), 0u);
  // A second call on an already empty table must do no harm.
  clear_info();
  EXPECT_TRUE(t_eles_asteroids.empty());
}

}  // namespace
