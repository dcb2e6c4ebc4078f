/*
 * Sends output lines to one replaceable sink and ends the process through one replaceable exit
 * handler, both held in file-wide pointers. fail() hands over its text before the exit starts.
 * Both setters return the previous pointer so that a caller can restore it.
 */
#include "numeric/report.hpp"

#include <cstdio>
#include <cstdlib>

namespace vestra::report {
namespace {

void stdout_sink(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  // Flushing here gets the line out even if abort() follows, which need not flush stdio.
  std::fflush(stdout);
}

void exit_process(int status) { std::exit(status); }

Sink g_sink = &stdout_sink;
ExitHandler g_exit = &exit_process;

}  // namespace

void line(std::string_view text) { g_sink(text); }

void raw_line(const char* bytes, std::size_t size) { g_sink(std::string_view(bytes, size)); }

void fatal(int status) {
  g_exit(status);
  // A replacement handler that returns breaks the contract; never go on.
  std::abort();
}

void fail(std::string_view text, int status) {
  line(text);
  fatal(status);
}

Sink set_sink(Sink sink) {
  Sink old = g_sink;
  g_sink = sink ? sink : &stdout_sink;
  return old;
}

ExitHandler set_exit_handler(ExitHandler handler) {
  ExitHandler old = g_exit;
  g_exit = handler ? handler : &exit_process;
  return old;
}

}  // namespace vestra::report

namespace vestra::text {

std::string g6(double value) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%g", value);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string g17(double value) {
  char buf[64];
  // Seventeen significant digits identify a double exactly, at the price of output such as
  // 0.10000000000000001 for 0.1.
  int n = std::snprintf(buf, sizeof buf, "%.17g", value);
  return std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace vestra::text
