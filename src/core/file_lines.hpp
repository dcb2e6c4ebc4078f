#pragma once
// The checks after reading index the solution's lines as if its blank lines
// were not there (see input::SolutionFile); what they record is given back the
// lines of the file here, once they ran.

#include <span>

#include "core/verify.hpp"

namespace vestra {

// Every line a finding names, as its message names it (a 1-based line, the
// 0-based index of ErrorA03's arc count, the two lines of a "between" message).
void to_file_lines(const input::SolutionFile& file, std::span<Finding> findings);
// Every line field of the ship records and of the mining bookkeeping.
void to_file_lines(const input::SolutionFile& file, std::span<ShipClass> ships);
void to_file_lines(const input::SolutionFile& file, std::span<AsteroidMining> mining);
// The lines the texts of what did not run name.
void to_file_lines(const input::SolutionFile& file, std::span<Skipped> skipped);

}  // namespace vestra
