// Any bytes as the start of a catalogue: the header line, then the records of a
// few rows. The reader must fill every row or name the first record that is
// short or malformed, never crash or read out of bounds, and must do so
// whatever the size of its read blocks. Its verdict and rows are compared with
// an independent reading: C-locale whitespace separates the values, a value is
// a whole decimal number (digits, sign, point, exponent; no hexadecimal form,
// no infinity, no NaN) that strtod reads completely to a finite double, and
// every record has a > 0 and e >= 0.
//
// The catalogue has 60000 records; the same reader entry runs here on kRows
// rows, so that each input costs microseconds instead of a 60000-row table.

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "astro/asteroid_table.hpp"
#include "fuzz_support.hpp"
#include "input/catalogue.hpp"
#include "input/number_parse.hpp"

namespace {

constexpr std::size_t kRows = 4;
using Rows = std::array<AsteroidRow, kRows>;

struct Reading {
  int record = -1;  // 0: every row read; else the first bad record, 1-based
  Rows rows;
};

// Rows the reader did not reach keep this value.
constexpr double kUntouched = -7.25;

Rows untouched_rows() {
  Rows rows;
  for (AsteroidRow& row : rows) row.fill(kUntouched);
  return rows;
}

Reading read_with_blocks(const std::uint8_t* data, std::size_t size, std::size_t block) {
  Reading r;
  r.rows = untouched_rows();
  std::FILE* f = vestra::fuzz::open_bytes(data, size);
  vestra::fuzz::require(f != nullptr, "the input opens as a stream");
  r.record = vestra::input::read_catalogue_records(f, block, r.rows);
  std::fclose(f);
  return r;
}

bool decimal_characters(const std::string& token) {
  for (const char c : token) {
    const bool ok = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    if (!ok) return false;
  }
  return true;
}

Reading reference(const std::uint8_t* data, std::size_t size) {
  Reading r;
  r.rows = untouched_rows();
  const char* p = reinterpret_cast<const char*>(data);
  const char* const e = p + size;
  while (p != e && *p != '\n') ++p;  // the header line, its line feed included
  if (p != e) ++p;
  for (std::size_t k = 0; k < kRows; ++k) {
    double v[8];
    for (double& value : v) {
      while (p != e && vestra::input::is_c_space(*p)) ++p;
      const char* start = p;
      while (p != e && !vestra::input::is_c_space(*p)) ++p;
      const std::string token(start, static_cast<std::size_t>(p - start));
      char* end = nullptr;
      value = token.empty() ? 0.0 : std::strtod(token.c_str(), &end);
      if (token.empty() || !decimal_characters(token) || end != token.c_str() + token.size() ||
          !std::isfinite(value)) {
        r.record = static_cast<int>(k) + 1;
        return r;
      }
    }
    if (!(v[2] > 0.0) || !(v[3] >= 0.0)) {
      r.record = static_cast<int>(k) + 1;
      return r;
    }
    for (std::size_t j = 0; j < 7; ++j) r.rows[k][j] = v[j + 1];
  }
  r.record = 0;
  return r;
}

bool same(const Reading& a, const Reading& b) {
  return a.record == b.record && std::memcmp(a.rows.data(), b.rows.data(), sizeof(Rows)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vestra::fuzz::require;
  // The whole input in one block, as the verifier reads any catalogue of up to
  // a block's size, then blocks of one and of seven bytes.
  const Reading whole = read_with_blocks(data, size, size + 1);
  const Reading single = read_with_blocks(data, size, 1);
  const Reading seven = read_with_blocks(data, size, 7);
  require(whole.record >= 0 && whole.record <= static_cast<int>(kRows), "the verdict names a record of the table");
  require(same(whole, single), "one-byte blocks read as one block does");
  require(same(whole, seven), "seven-byte blocks read as one block does");
  require(same(whole, reference(data, size)), "the reader agrees with the reference reading");
  return 0;
}
