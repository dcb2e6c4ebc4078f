/*
 * Compiles the header's inline scan once for outside callers, alongside the library conversion it
 * falls back to.
 */
#include "input/decimal_scan.hpp"

namespace vestra::input {

const char* scan_decimal_outlined(const char* p, const char* e, double& value) { return scan_decimal(p, e, value); }

const char* scan_decimal_in_full(const char* p, const char* e, double& value) {
#if VESTRA_HAVE_FAST_FLOAT
  const auto r = fast_float::from_chars(p, e, value);
#else
  const auto r = std::from_chars(p, e, value, std::chars_format::general);
#endif
  // A 65-byte number converts without error, so value is already overwritten when the length check
  // refuses it.
  if (r.ec != std::errc() || r.ptr - p > kMaxScannedBytes) return nullptr;
  return r.ptr;
}

}  // namespace vestra::input
