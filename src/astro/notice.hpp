#pragma once
// The one line the astrodynamics library itself has to say (the parabolic
// anomaly notice of f0dt2ft, library code that no verification calls). It
// goes to the writer a front end gives, if any: without one the library is
// silent, as it never prints.

#include <cstddef>

namespace vestra::astro {

using NoticeWriter = void (*)(const char* bytes, std::size_t size);

// Hands the line (without its line break) to the writer, if one was given.
void notice(const char* bytes, std::size_t size);

// nullptr: silent again; returns the previous writer.
NoticeWriter set_notice_writer(NoticeWriter writer);

}  // namespace vestra::astro
