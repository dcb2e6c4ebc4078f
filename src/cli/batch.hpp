#pragma once
// vestra-report's run: the solutions of the command line verified against one
// loaded catalogue on a fixed pool of threads, reported in the order given.

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/options.hpp"

namespace vestra::cli {

// A solution file to verify, and the folder it was found in when a folder was
// given: the file must then lie inside that folder.
struct SolutionArgument {
  std::string path;
  std::string folder;  // empty when the file itself was given
};

// The solution files of the arguments: a folder means the Result.txt inside
// it; no argument means Result.txt of the working folder.
std::vector<SolutionArgument> solution_files(const std::vector<std::string>& arguments);

// Runs the command; reports go to out, problems to err. Returns the exit status.
int run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace vestra::cli
