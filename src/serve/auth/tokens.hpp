#pragma once
// Tokens of the service: made from the operating system's random source,
// shown once, kept only as SHA-256 digests, and compared in constant time.

#include <optional>
#include <string>
#include <string_view>

namespace vestra::serve::auth {

// A new token: "vst_" and 64 hexadecimal digits (32 random bytes); nullopt when
// the random source fails.
std::optional<std::string> new_token();

// The SHA-256 digest of the bytes, in lowercase hexadecimal.
std::string sha256_hex(std::string_view bytes);

// Whether two digests are equal, in time that does not depend on where they differ.
bool same_digest(std::string_view a, std::string_view b);

// The token of an "Authorization: Bearer TOKEN" header; empty when the header
// is not of that form.
std::string bearer_token(std::string_view authorization);

// The standard base64 of the bytes (the digests of a Content-Security-Policy).
std::string base64(std::string_view bytes);

// The SHA-256 digest of the bytes, raw.
std::string sha256_raw(std::string_view bytes);

}  // namespace vestra::serve::auth
