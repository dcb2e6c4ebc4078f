#pragma once
// vestra-report --watch: the report made again whenever a solution file or the
// catalogue changes, until Ctrl-C.

#include <iosfwd>

#include "cli/options.hpp"

namespace vestra::cli {

// Runs the command, then again after every change to the files it reads (a
// burst of changes, as an editor's save, is one change: the files are read once
// they have been quiet for a moment). The folders that hold them are watched,
// so that a file replaced by another (an editor that writes a new file and
// renames it over the old one) is seen too. Ends with status 0 on SIGINT or
// SIGTERM; with the command's status when the command line is wrong, and with
// status 3 when the folders cannot be watched.
int watch(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace vestra::cli
