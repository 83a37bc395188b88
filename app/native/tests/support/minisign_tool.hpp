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

// The signature file (prehashed form) of `data`, trusted comment "file:package".
std::string minisign_sign(const TempDir& dir, const MinisignKeys& keys, const std::string& data);

}  // namespace plim::test
