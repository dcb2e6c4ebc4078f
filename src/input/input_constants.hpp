#pragma once
// Limits and fixed values of the solution file and catalogue readers.

#include <cstddef>
#include <cstdint>

#include "astro/asteroid_table.hpp"

namespace vestra::input {

// Solution file lines.
inline constexpr std::size_t kMinLineBytes = 12;           // bytes: a line of 11 bytes or fewer is rejected
inline constexpr std::size_t kMaxLineBytes = 1u << 20;     // bytes: a longer line is rejected unread
inline constexpr std::int64_t kMaxLines = 2147483646;      // lines: 2^31 - 2; the next line is rejected
inline constexpr std::size_t kReadBlockBytes = 64u << 10;  // bytes per fread of either file
// bytes: a text in memory read by several threads is cut into pieces of at
// least this (a thread reads about 150 ns a line; handing it work costs tens
// of microseconds)
inline constexpr std::size_t kMinPieceBytes = 64u << 10;
// bytes per pread of a thread that reads a piece of a file: up to 8 threads
// read at once, so their blocks together stay within two of one reader's
inline constexpr std::size_t kPieceBlockBytes = 16u << 10;

// Field counts of the two kinds of line.
inline constexpr int kThrustLineFields = 6;
inline constexpr int kEventLineFields = 10;

// Event IDs of rendezvous.
inline constexpr int kFirstAsteroidId = 1;
inline constexpr int kLastAsteroidId = kAsteroidTableRows;

// Thrust lines between two events: none (a coast) or at least this many.
inline constexpr int kMinThrustLines = 4;

// Earth events (unloading recognition; an excess speed of at most mission::kMaxVinf unloads).
inline constexpr double kFlybyMassTolerance = 0.001;     // kg: largest |dm| of a fast Earth flyby

// bytes: the most of the catalogue's header line kept for a look at it
inline constexpr std::size_t kCatalogueHeaderBytes = 4096;

// Catalogue records: a number, then the seven row values.
inline constexpr int kCatalogueValuesPerRecord = 8;

}  // namespace vestra::input
