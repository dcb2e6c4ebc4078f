#pragma once
// vestra-report's command line.

#include <string>
#include <vector>

#include "model/finding.hpp"

namespace vestra::cli {

struct Options {
  std::vector<std::string> solutions;  // files or folders, as given; none means Result.txt
  std::string catalogue;               // the catalogue file
  bool json = false;                   // write JSON documents
  std::string json_file;               // where: "-" for standard output
  std::string format;                  // the format on standard output; empty: text (or JSON with --json)
  Mode mode = Mode::kAll;
  bool quiet = false;                  // no text report
  bool verbose = false;                // every finding in the text and gcc reports, runs of identical ones too
  int jobs = 0;                        // verifications at once; 0: one per processor
  bool list_codes = false;             // print the message reference instead
  std::vector<int> ships;              // verify these ships alone (1-based IDs); empty: the whole file
  std::string explain;                 // print this code's entry of the reference instead
  std::string html_file;               // the HTML page of the solution; empty for none
  std::string plot_file;               // the trajectory plot as SVG; empty for none
  std::string dump_dir;                // the re-integrated states as CSV files; empty for none
  std::string oem_dir;                 // the re-integrated states as OEM files; empty for none
  bool publish = false;                // the page and the plot name files by name alone
  bool watch = false;                  // verify again whenever a solution or the catalogue changes
  bool progress = false;               // a progress line on standard error for a long batch (a terminal's)
  bool out_terminal = false;           // standard output is a terminal: --watch clears the screen before each
                                       // report, and the progress line is taken away before a report's lines
};

// What the command line asks for.
struct Command {
  enum class Kind { kRun, kHelp, kVersion, kUsageError } kind = Kind::kRun;
  Options options;
  std::string text;  // the help or version text, or the usage error
};

// Reads the arguments (argv[0] is the program).
Command parse_command_line(int argc, const char* const* argv);

}  // namespace vestra::cli
