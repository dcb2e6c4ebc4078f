#pragma once
// The facts of a document's provenance that the writers do not know: digests
// (OpenSSL's libcrypto), the build, the kernel that runs, the clock.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "emit/digest.hpp"
#include "report/document.hpp"
#include "report/provenance.hpp"

namespace vestra::emit {

// The catalogue file as judged: read again (a regular file, at most max_bytes)
// for its digest; sha256 empty when it cannot be read whole.
report::FileDigest digest_file(const std::string& path, std::size_t max_bytes);

// The solution of a document examined with keep_text: its size and, when the
// bytes were held, their digest.
report::FileDigest digest_document(const report::Document& document);

// "avx" or "portable": the kernel the re-integration uses on this processor.
std::string kernel_name();

// t in UTC as ISO 8601 to the second: "2027-01-02T15:04:12Z".
std::string iso_utc(std::chrono::system_clock::time_point t);

// The build's facts and the run's: everything but the two files and elapsed_s.
report::Provenance run_provenance(std::chrono::system_clock::time_point started);

}  // namespace vestra::emit
