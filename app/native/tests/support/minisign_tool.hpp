#pragma once
// Keys and signatures made by Debian's minisign, for the updater's tests.
#include "temp_dir.hpp"

#include <string>

namespace plim::test {

struct MinisignKeys {
  std::filesystem::path secret;
  // The public-key file in Base64, as the built-in configuration holds it.
  std::string pubkey;
};

std::string base64_encode(const std::string& bytes);

// A new key pair without a password, its files named `name` inside `dir`.
MinisignKeys minisign_keys(const TempDir& dir, const std::string& name);

// The signature file (prehashed form) of `data` with the trusted comment given.
std::string minisign_sign(const TempDir& dir, const MinisignKeys& keys, const std::string& data,
                          const std::string& trusted_comment = "file:package");

// The signature file of `data` as a release of `version` is signed: by the
// release script (scripts/sign-update.sh), decoded from what it prints.
std::string release_sign(const TempDir& dir, const MinisignKeys& keys, const std::string& data,
                         const std::string& version);

}  // namespace plim::test
