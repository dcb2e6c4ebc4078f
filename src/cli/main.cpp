// vestra-report: reports on solution files (see --help).

#include <iostream>

#include "cli/batch.hpp"
#include "cli/options.hpp"
#include "report/document.hpp"

int main(int argc, char** argv) {
  using vestra::cli::Command;
  // Parsing reports its problems in cmd, so a bad command line ends below before a catalogue or
  // solution is opened.
  const Command cmd = vestra::cli::parse_command_line(argc, argv);
  switch (cmd.kind) {
    case Command::Kind::kHelp:
    case Command::Kind::kVersion:
      // The text brings its own final line break, whereas a usage error gets one added below.
      std::cout << cmd.text;
      return vestra::report::kStatusValid;
    case Command::Kind::kUsageError:
      std::cerr << "vestra-report: " << cmd.text << "\nTry 'vestra-report --help'.\n";
      return vestra::report::kStatusUsage;
    case Command::Kind::kRun:
      break;
  }
  return vestra::cli::run(cmd.options, std::cout, std::cerr);
}
