#pragma once
// The one line the astrodynamics library itself prints (the parabolic anomaly
// notice of f0dt2ft, library code that no verification calls). It goes through
// a replaceable writer so that a front end can take it over; by default it goes
// to standard output, ended by a line break and flushed.

#include <cstddef>

namespace vestra::astro {

using NoticeWriter = void (*)(const char* bytes, std::size_t size);

void notice(const char* bytes, std::size_t size);

// nullptr restores the default; returns the previous writer.
NoticeWriter set_notice_writer(NoticeWriter writer);

}  // namespace vestra::astro
