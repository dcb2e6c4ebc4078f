#pragma once
// The one way out of the entry points that print: every message line goes
// through legacy::line, every fatal end through legacy::fatal. Both are
// replaceable so that tests and tools that run those entry points can capture
// the lines and take over the exit. The verification core never comes here.

#include <cstddef>
#include <string_view>

#include "model/finding.hpp"

namespace vestra::legacy {

// Receives one message line without its line break.
using Sink = void (*)(std::string_view line);
// Ends the run with a status. A replacement must not return (throwing is fine).
using ExitHandler = void (*)(int status);

// Writes the line, ends it with '\n' and flushes.
void line(std::string_view text);

// Writes raw bytes as one line (used for the one message that is not ASCII).
void raw_line(const char* bytes, std::size_t size);

// Prints the line, then ends the run with the status.
[[noreturn]] void fail(std::string_view text, int status);

// Ends the run with the status, printing nothing.
[[noreturn]] void fatal(int status);

// Install a replacement; passing nullptr restores the default (stdout / std::exit).
// Each returns the previous one.
Sink set_sink(Sink sink);
ExitHandler set_exit_handler(ExitHandler handler);

// Prints the first finding the recorder holds, if any; true when there was none.
bool print_first(const Recorder& recorder);

// Prints the first finding and ends the run with its exit status; returns when
// there is none.
void end_on_first(const Recorder& recorder);

}  // namespace vestra::legacy
