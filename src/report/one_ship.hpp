#pragma once
// One ship of a solution verified on its own: the file that ship alone would
// be, and the report on that file told in the lines and ship IDs of the whole
// file.

#include <string>
#include <string_view>
#include <vector>

#include "report/document.hpp"

namespace vestra::report {

// The 0-based lines [first, end) of one ship, and the bytes [first_byte,
// end_byte) of the text they take (without the line break after the last).
struct ShipLines {
  long long first = 0;
  long long end = 0;
  std::size_t first_byte = 0;
  std::size_t end_byte = 0;
};

// The lines of each ship as the reader counts them: a ship runs from its first
// line (the first line read that carries the next ship ID) to the line before
// the next ship's first line; the last ship runs to the end of the text, so a
// final line break and what follows it belong to it. The text is read on the
// calling thread, or in pieces on the worker pool too (threads as for examine).
std::vector<ShipLines> ship_lines(std::string_view text, int threads = 1);

// The text of the file that would hold this ship alone: its lines byte for
// byte, except the ship ID the reader reads, n, which becomes n - (ship - 1):
// the ship's own ID becomes 1 and a wrong ID stays wrong by as much. The
// reader reads the first field as atoi does, so "2.0" is ship 2 and becomes
// "1.0"; a field without leading digits reads 0 and stays. No line break follows the last line unless the whole file has one
// there. Reads only the ship's bytes of the text.
std::string one_ship_text(std::string_view text, const ShipLines& lines, int ship);

// Tells a document made from one_ship_text in the whole file's terms: every
// line number moves by the ship's first line and every ship ID by ship - 1;
// the verdict's line and message and the hints are made again, the hints from
// the whole file's text.
void renumber(Document& document, const ShipLines& lines, int ship, const LoadedCatalogue& catalogue,
              std::string_view whole_text);

// Ship ship (1-based) of the solution text verified on its own: the document
// of one_ship_text, renumbered. vestra-report --ship and the Python module's
// verify_ship both make it here.
Document examine_ship(const LoadedCatalogue& catalogue, std::string_view text, const ShipLines& lines, int ship,
                      const std::string& name, Mode mode, int threads = 1);

}  // namespace vestra::report
