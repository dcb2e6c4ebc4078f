/*
 * Formats where a report comes from as one line of text: the build, the kernel, both judged files,
 * the start time and the duration. File names and the revision pass through one_line, so a line
 * break inside them cannot split the record.
 */
#include "report/provenance.hpp"

#include <cstdio>

namespace vestra::report {

namespace {

std::string file_part(const char* what, const FileDigest& f) {
  std::string s = std::string(what) + " " + one_line(f.name) + " " + std::to_string(f.bytes) + " bytes sha256 ";
  s += f.sha256.empty() ? "unknown" : f.sha256;
  return s;
}

}  // namespace

std::string provenance_line(const Provenance& p) {
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.3f", p.elapsed_s);
  return "vestra-report " + p.version + " (" + one_line(p.revision) + ", " + p.compiler + ", " + p.build_type + ", " +
         p.kernel + " kernel); " + file_part("solution", p.solution) + "; " + file_part("catalogue", p.catalogue) +
         "; started " + p.started_at + ", " + elapsed + " s";
}

std::string one_line(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    // The backslash is escaped too: a name that spells out \x0a comes out as \x5cx0a and cannot be
    // taken for an escaped line feed.
    if (u < 0x20 || u == 0x7f || c == '\\') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace vestra::report
