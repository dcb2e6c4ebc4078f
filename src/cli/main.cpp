// vestra-report: reports on solution files (see --help).

#include <unistd.h>

#include <iostream>

#include "cli/batch.hpp"
#include "cli/options.hpp"
#include "cli/watch.hpp"
#include "report/document.hpp"

// The reference requests, --list-codes and --explain, go to run() even with --watch, since their
// output has no solution to wait on.
int main(int argc, char** argv) {
  using vestra::cli::Command;
  const Command cmd = vestra::cli::parse_command_line(argc, argv);
  switch (cmd.kind) {
    case Command::Kind::kHelp:
    case Command::Kind::kVersion:
      std::cout << cmd.text;
      return vestra::report::kStatusValid;
    case Command::Kind::kUsageError:
      std::cerr << "vestra-report: " << cmd.text << "\nTry 'vestra-report --help'.\n";
      return vestra::report::kStatusUsage;
    case Command::Kind::kRun:
      break;
  }
  // Copied because the two terminal flags come from the process's own descriptors, not from the
  // parser; both must be set before watch() or run() reads them.
  vestra::cli::Options options = cmd.options;
  options.progress = ::isatty(STDERR_FILENO) == 1;
  options.out_terminal = ::isatty(STDOUT_FILENO) == 1;
  if (options.watch && !options.list_codes && options.explain.empty()) {
    return vestra::cli::watch(options, std::cout, std::cerr);
  }
  return vestra::cli::run(options, std::cout, std::cerr);
}
