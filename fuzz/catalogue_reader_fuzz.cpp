// Any bytes as a catalogue: the reader must load 60000 valid records or end with
// its ErrorA00 line, never crash or read out of bounds.

#include "astro/asteroid_table.hpp"
#include "fuzz_support.hpp"
#include "input/catalogue.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    vestra::fuzz::install();
    return true;
  }();
  (void)ready;
  const std::string& path = vestra::fuzz::write_input(data, size);
  try {
    ReadAsteroidsData(path.c_str());
  } catch (const vestra::fuzz::Ended&) {
  }
  clear_info();
  return 0;
}
