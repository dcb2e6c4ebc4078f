// vestra-sample: writes a catalogue and a valid solution file for a named scenario.

#include <iostream>
#include <string>
#include <vector>

#include "sample.hpp"
#include "vestra/version.hpp"

int main(int argc, char** argv) {
  using namespace vestra::sample;
  const std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  std::string error;
  if (!parse_options(args, options, error)) {
    std::cerr << "vestra-sample: " << error << "\n" << "Try 'vestra-sample --help'.\n";
    return kStatusUsage;
  }
  // Help and version must be answered before run, because parse_options returns early for them,
  // without having checked that a scenario and a folder were given. Both leave the disk untouched
  // and count as success.
  if (options.help) {
    std::cout << usage();
    return kStatusOk;
  }
  if (options.version) {
    std::cout << "vestra-sample " << vestra::kVersion << "\n";
    return kStatusOk;
  }
  return run(options, std::cout, std::cerr);
}
