/*
 * Forwards notices through one process-wide function pointer, which is never null because a null
 * argument selects stdout_writer; neither the swap nor the call takes a lock.
 */
#include "astro/notice.hpp"

#include <cstdio>

namespace vestra::astro {
namespace {

void stdout_writer(const char* bytes, std::size_t size) {
  std::fwrite(bytes, 1, size, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

NoticeWriter g_writer = &stdout_writer;

}  // namespace

void notice(const char* bytes, std::size_t size) { g_writer(bytes, size); }

NoticeWriter set_notice_writer(NoticeWriter writer) {
  NoticeWriter old = g_writer;
  g_writer = writer ? writer : &stdout_writer;
  return old;
}

}  // namespace vestra::astro
