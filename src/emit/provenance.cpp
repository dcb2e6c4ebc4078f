/*
 * Collects what a document says about its own making: digests of the two files, the build's
 * constants, the kernel in use and the time of the start. run_provenance fills its record through
 * kernel_name and iso_utc and leaves the files to the two digest functions, where a digest is set
 * only when the whole text was at hand.
 */
#include "emit/provenance.hpp"

#include <ctime>

#include "emit/build_info.hpp"
#include "emit/revision.hpp"
#include "input/regular_file.hpp"
#include "trajectory/lane_block.hpp"
#include "trajectory/lanes.hpp"
#include "vestra/version.hpp"

namespace vestra::emit {

report::FileDigest digest_file(const std::string& path, std::size_t max_bytes) {
  report::FileDigest f;
  f.name = path;
  input::InputFile file = input::InputFile::open(path);
  if (!file.is_open()) return f;
  f.bytes = file.size();
  std::string text;
  // The size is set again from the bytes read, so that it and the digest describe the same content
  // even if the file changed after it was opened. When the reading fails, the size found at
  // opening stays, without a digest.
  if (file.read_all(max_bytes, text)) {
    f.bytes = text.size();
    f.sha256 = sha256_hex(text);
  }
  return f;
}

report::FileDigest digest_document(const report::Document& d) {
  report::FileDigest f;
  f.name = d.solution;
  f.bytes = d.file_bytes;
  if (d.text_whole) f.sha256 = sha256_hex(d.text);
  return f;
}

std::string kernel_name() {
  const trajectory::lanes::LaneKernel* avx = trajectory::lanes::avx_kernel();
  // It is not enough that an AVX kernel exists: the verification must have chosen that same
  // object, so the two addresses are compared.
  return avx != nullptr && avx == &trajectory::verification_kernel() ? "avx" : "portable";
}

std::string iso_utc(std::chrono::system_clock::time_point t) {
  const std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&s, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

report::Provenance run_provenance(std::chrono::system_clock::time_point started) {
  report::Provenance p;
  p.version = kVersion;
  p.revision = VESTRA_SOURCE_REVISION;
  p.compiler = VESTRA_COMPILER;
  p.build_type = VESTRA_BUILD_TYPE;
  p.kernel = kernel_name();
  p.started_at = iso_utc(started);
  return p;
}

}  // namespace vestra::emit
