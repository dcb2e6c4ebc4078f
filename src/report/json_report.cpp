#include "report/json_report.hpp"

#include "report/json_members.hpp"
#include "report/json_writer.hpp"

namespace vestra::report {

namespace {

// What a check's JSON takes, at most in practice, and the rest of a document.
inline constexpr std::size_t kCheckBytes = 640;
inline constexpr std::size_t kDocumentBytes = std::size_t{64} << 10;

}  // namespace

std::string json_document(const Document& d) { return json_document(d, nullptr); }

std::string json_document(const Document& d, const Provenance* provenance) {
  std::string out;
  append_json_document(out, d, provenance);
  return out;
}

void append_json_document(std::string& out, const Document& d, const Provenance* provenance) {
  // About 480 bytes a check: room reserved at once instead of the copies of a
  // string that doubles (pages reserved and not written are not memory used).
  out.reserve(out.size() + (d.report.findings.size() + d.report.checks.size()) * kCheckBytes + kDocumentBytes);
  JsonWriter w(out);
  write_json_document(w, d, provenance);
}

}  // namespace vestra::report
