#pragma once
// The one way out of the verifier: every message line goes through report::line,
// every fatal end through report::fatal. Both paths are replaceable so that tests
// and later tools that reuse the library can capture the lines and take over the
// exit.

#include <string>
#include <string_view>

namespace vestra::report {

// Receives one message line without its line break.
using Sink = void (*)(std::string_view line);
// Ends the run with a status. A replacement must not return (throwing is fine).
using ExitHandler = void (*)(int status);

// Writes the line, ends it with '\n' and flushes.
void line(std::string_view text);

// Prints the line, then ends the run with the status.
[[noreturn]] void fail(std::string_view text, int status);

// Ends the run with the status, printing nothing.
[[noreturn]] void fatal(int status);

// Install a replacement; passing nullptr restores the default (stdout / std::exit).
// Each returns the previous one.
Sink set_sink(Sink sink);
ExitHandler set_exit_handler(ExitHandler handler);

// Writes raw bytes as one line (used for the one message that is not ASCII).
void raw_line(const char* bytes, std::size_t size);

}  // namespace vestra::report

namespace vestra::text {

// A double as the standard output stream writes it by default: six significant
// digits, %g rules ("1e+06", "0.6", "nan" or "-nan").
std::string g6(double value);

// A double with 17 significant digits, %g rules (the score file's masses).
std::string g17(double value);

}  // namespace vestra::text
