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
std::optional<std::string> minisign_verify(const std::string& data, const std::string& signature,
                                           const std::string& public_key);

// Standard Base64 (padding required); nothing when the text is not that.
std::optional<std::string> base64_decode(const std::string& text);

}  // namespace plim
