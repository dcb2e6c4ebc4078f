/*
 * Makes the service's tokens from OpenSSL's random source, takes a token back out of a request
 * header, and supplies the digests, the digest comparison and the base64 used around them. The
 * functions share no state.
 */
#include "serve/auth/tokens.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "emit/digest.hpp"

namespace vestra::serve::auth {

namespace {

std::string hex(const unsigned char* p, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(2 * n, '0');
  for (std::size_t k = 0; k < n; ++k) {
    out[2 * k] = kDigits[p[k] >> 4];
    out[2 * k + 1] = kDigits[p[k] & 15];
  }
  return out;
}

}  // namespace

std::optional<std::string> new_token() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return std::nullopt;
  return "vst_" + hex(bytes, sizeof bytes);
}

std::string sha256_raw(std::string_view bytes) { return emit::sha256_raw(bytes); }

std::string sha256_hex(std::string_view bytes) { return emit::sha256_hex(bytes); }

bool same_digest(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp needs equal lengths, which this test ensures. Two empty strings do not match
  // either, so an absent digest never equals another absent one.
  if (a.size() != b.size() || a.empty()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string bearer_token(std::string_view authorization) {
  constexpr std::string_view kScheme = "Bearer ";
  if (authorization.size() <= kScheme.size() || authorization.substr(0, kScheme.size()) != kScheme) return {};
  std::string_view t = authorization.substr(kScheme.size());
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return std::string(t);
}

std::string base64(std::string_view bytes) {
  // EVP_EncodeBlock writes four characters for every three bytes begun, and a NUL: 32 bytes need 4
  // * 11 + 1 = 45, and the resize to the returned 44 drops the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace vestra::serve::auth
