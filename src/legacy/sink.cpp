/*
 * Routes message lines and the end of the run through two replaceable function pointers. Callers
 * print with line or raw_line and end with fail or fatal; print_first and end_on_first do the same
 * for the first finding of a Recorder. The pointers are shared by the whole process and are never
 * null, because the setters put the default in place of nullptr.
 */
#include "legacy/sink.hpp"

#include <cstdio>
#include <cstdlib>

#include "astro/notice.hpp"
#include "report/message_text.hpp"

namespace vestra::legacy {
namespace {

void stdout_sink(std::string_view text) {
  // A string_view need not end in a zero byte, so the size is passed explicitly.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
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

// Looks up g_sink at each call, so the library's notice reaches whichever sink is installed at
// that moment.
void notice_to_sink(const char* bytes, std::size_t size) { g_sink(std::string_view(bytes, size)); }

Sink set_sink(Sink sink) {
  Sink old = g_sink;
  g_sink = sink ? sink : &stdout_sink;
  // The library's one notice follows the sink it replaces.
  astro::set_notice_writer(sink ? &notice_to_sink : nullptr);
  return old;
}

ExitHandler set_exit_handler(ExitHandler handler) {
  ExitHandler old = g_exit;
  g_exit = handler ? handler : &exit_process;
  return old;
}

bool print_first(const Recorder& recorder) {
  if (recorder.findings().empty()) return true;
  line(report::message_text(recorder.findings().front()));
  return false;
}

void end_on_first(const Recorder& recorder) {
  // Without findings control returns to the caller, which may then report success.
  if (recorder.findings().empty()) return;
  const Finding& f = recorder.findings().front();
  fail(report::message_text(f), f.status());
}

}  // namespace vestra::legacy
