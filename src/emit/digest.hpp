#pragma once
// SHA-256 from OpenSSL's libcrypto, for the writers (the page's hashes of its
// own script and style) and the provenance of the documents (the files'
// digests). vestra-verify links none of it.

#include <string>
#include <string_view>

namespace vestra::emit {

// SHA-256 of bytes: the 32 bytes of the digest; empty if libcrypto fails.
std::string sha256_raw(std::string_view bytes);

// The digest in lower-case hex; empty if libcrypto fails.
std::string sha256_hex(std::string_view bytes);

// The digest in base64 with its padding (44 characters); empty if libcrypto fails.
std::string sha256_base64(std::string_view bytes);

}  // namespace vestra::emit
