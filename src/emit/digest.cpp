/*
 * Hashes bytes with SHA-256 through libcrypto and writes the digest raw, in hex or in base64. Both
 * encoders start from sha256_raw(), whose empty string on failure they pass on as empty.
 */
#include "emit/digest.hpp"

#include <openssl/evp.h>

namespace vestra::emit {

std::string sha256_raw(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha256(), nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(digest), n);
}

std::string sha256_hex(std::string_view bytes) {
  const std::string raw = sha256_raw(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * raw.size());
  for (const char c : raw) {
    const auto b = static_cast<unsigned char>(c);
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

std::string sha256_base64(std::string_view bytes) {
  const std::string raw = sha256_raw(bytes);
  if (raw.empty()) return {};
  // Four characters for every three bytes begun: 32 bytes give 4 * 11 = 44. EVP_EncodeBlock() also
  // writes a closing NUL, which falls on the string's own terminator.
  std::string out(4 * ((raw.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0u);
  return out;
}

}  // namespace vestra::emit
