#pragma once
// Checking a package against a minisign signature: the signature's key id
// must be the public key's, its Ed25519 signature must hold over the
// package (or, for the prehashed form, over the package's BLAKE2b-512
// digest), and the trusted comment must hold under its global signature.
#include <optional>
#include <string>

namespace plim {

// Nothing when `signature` (a minisign signature file, as text or in
// Base64) verifies `data` under `public_key` (a minisign public-key file
// in Base64, or its key line alone); otherwise why not, in words that
// always name the signature.
// On success `trusted_comment`, when given, receives the comment the
// signature vouches for.
std::optional<std::string> minisign_verify(const std::string& data, const std::string& signature,
                                           const std::string& public_key, std::string* trusted_comment = nullptr);

// The same for the package held in the open file `fd`, read from its start.
// The usual (prehashed) form is hashed as it is read; the legacy form signs
// the bytes themselves and is read whole.
std::optional<std::string> minisign_verify_file(int fd, const std::string& signature,
                                                const std::string& public_key, std::string* trusted_comment = nullptr);

// Standard Base64 (padding required); nothing when the text is not that.
std::optional<std::string> base64_decode(const std::string& text);

}  // namespace plim
