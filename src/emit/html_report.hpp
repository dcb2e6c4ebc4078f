#pragma once
// The HTML report of a Document: one self-contained page that opens offline in
// any browser. It holds the verdict (the verifier's exact message, the score
// and the fleet rule's headroom), every finding and hint, the trajectory plot
// (emit/trajectory_plot.hpp), a timeline of every ship (coasts, burns with
// their thrust magnitude, events, findings), every measured check with its
// margin in a sortable table, closest calls first, and the mining of every
// asteroid from the miner to the collection.
//
// The page loads nothing: its style and its small script are inline, and its
// Content-Security-Policy allows those two alone (by their digests), so that
// nothing else could run or be fetched even if markup got in. None does: every
// text that comes from an input file is escaped (emit/markup.hpp), and the
// script reads nothing but the page's own attributes. Without the script the
// page shows everything; the script adds the highlighting of a ship and the
// sorting of the table.

#include <cstddef>
#include <span>
#include <string>

#include "report/document.hpp"
#include "trajectory/paths.hpp"

namespace vestra::report {

// The margins table holds at most this many checks, the closest calls first;
// the page says how many it leaves out (the JSON document has every check).
inline constexpr std::size_t kMaxMarginRows = 20000;

struct PageOptions {
  // Paths by file name alone, for a page to be published; else relative to
  // the working folder. Either way the working folder is taken out of every
  // text the page shows.
  bool publish = false;
  std::string working_folder;  // absolute; empty: the process's own
  // A run of identical findings (report/condense.hpp) is one entry that opens
  // to every one; false: an entry for every finding (--verbose).
  bool condensed = true;
};

// The page of a document; paths are trajectory::arc_paths of its ships.
std::string html_report(const Document& document, std::span<const trajectory::ArcPath> paths,
                        const PageOptions& options = {});

}  // namespace vestra::report
