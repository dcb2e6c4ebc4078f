#pragma once
// Where a document comes from: the files it judged (name, size, SHA-256), the
// build that judged them, the re-integration kernel that ran, and when. The
// JSON document carries it as "provenance" and the text report ends with it
// on one line. The caller fills it in (the digests and the clock are not the
// writers' business).

#include <cstdint>
#include <string>
#include <string_view>

namespace vestra::report {

struct FileDigest {
  std::string name;
  std::uint64_t bytes = 0;
  std::string sha256;  // lower-case hex; empty when the bytes were not all held
};

struct Provenance {
  FileDigest solution;
  FileDigest catalogue;
  std::string version;     // the project's version
  std::string revision;    // git describe of the sources built, or "unknown"
  std::string compiler;    // "GNU 12.2.0"
  std::string build_type;  // "RelWithDebInfo"
  std::string kernel;      // the re-integration kernel: "avx" or "portable"
  std::string started_at;  // UTC, ISO 8601 to the second: "2027-01-02T15:04:12Z"
  double elapsed_s = 0;    // from the start of the run to this document
};

// The kernels give the same bits: the record says which ran, not which result.
inline constexpr char kKernelNote[] = "the AVX and portable kernels give the same bits";

// One line, without its line break, for the end of the text report:
// "vestra-report 0.1.0 (v0.1.0-12-gabc, GNU 12.2.0, RelWithDebInfo, avx kernel);
// solution Result.txt 1234 bytes sha256 ab..; catalogue ... ; started ... , 0.12 s".
// The names are escaped as the text report escapes a submission's text.
std::string provenance_line(const Provenance& provenance);

// Text from a submission (a file name, a quoted line) on one line of a
// line-based output: control characters and the backslash as \xNN, so that it
// can neither break the line nor forge another.
std::string one_line(std::string_view s);

}  // namespace vestra::report
