#pragma once
// The asteroid catalogue: 60000 element sets, row k of the asteroid with ID
// k + 1 (element 0 unused, then a [AU], e, i, Omega, omega, M0 [deg] at MJD
// 64328).

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vestra {

using AsteroidRow = std::array<double, 7>;

namespace detail {
struct CatalogueAccess;
}  // namespace detail

// Loaded once; copies share the rows, which never change; any number of
// verifications may read it at the same time.
class Catalogue {
 public:
  // An empty catalogue (no row).
  Catalogue() = default;

  // Loads the catalogue file at path: a header line, then 60000 records of
  // eight numbers. Throws load_error with ErrorA00 when the file cannot be
  // opened (or is not a regular file), or when a record is short or malformed
  // (its number is the finding's line).
  static Catalogue load(const std::string& path);
  // The same from the text of a catalogue file.
  static Catalogue from_text(std::string_view text);
  // A catalogue of the given rows (row k: asteroid ID k + 1).
  static Catalogue from_rows(std::span<const AsteroidRow> rows);

  // Row k: asteroid ID k + 1; empty before a load.
  std::span<const AsteroidRow> rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }

 private:
  friend struct detail::CatalogueAccess;
  std::shared_ptr<const void> owner_;  // holds the rows
  std::span<const AsteroidRow> rows_;
};

}  // namespace vestra
