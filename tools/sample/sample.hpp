#pragma once
// The vestra-sample command: options, and the writing of a sample's catalogue and
// solution file into a folder.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "scenarios.hpp"

namespace vestra::sample {

inline constexpr char kCatalogueName[] = "VESTRA_Asteroids_Data.txt";
inline constexpr char kSolutionName[] = "Result.txt";

// Exit statuses of the command.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusFailed = 1;  // the sample could not be built or written, or its files exist
inline constexpr int kStatusUsage = 2;   // unknown option or scenario

struct Options {
  std::string scenario;
  std::filesystem::path out;
  std::uint64_t seed = 1;
  LargeOptions large;
  bool force = false;    // overwrite the files of an earlier sample
  bool help = false;
  bool version = false;
};

// Reads the arguments (without the program name); on a mistake writes the
// reason to error and returns false.
bool parse_options(const std::vector<std::string>& args, Options& options, std::string& error);

// The usage text printed by --help.
std::string usage();

// Builds the scenario and writes both files; returns the exit status. Progress
// goes to out, problems to err.
int run(const Options& options, std::ostream& out, std::ostream& err);

// Builds the scenario into memory (the catalogue ends in t_eles_asteroids).
Sample build(const Options& options);

// Writes the catalogue held in t_eles_asteroids and the solution lines.
void write_catalogue(const std::filesystem::path& file);
void write_solution(const std::filesystem::path& file, const std::vector<SolutionLine>& lines);

}  // namespace vestra::sample
