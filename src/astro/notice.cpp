/*
 * Passes each notice to one process-wide writer, swapped atomically.
 */
#include "astro/notice.hpp"

#include <atomic>

namespace vestra::astro {
namespace {

std::atomic<NoticeWriter> g_writer{nullptr};

}  // namespace

void notice(const char* bytes, std::size_t size) {
  // A single load keeps a concurrent reset from nulling the pointer between test and call.
  if (const NoticeWriter writer = g_writer.load()) writer(bytes, size);
}

NoticeWriter set_notice_writer(NoticeWriter writer) { return g_writer.exchange(writer); }

}  // namespace vestra::astro
