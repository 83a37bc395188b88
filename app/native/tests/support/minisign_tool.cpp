/*
 * Makes key pairs and signatures for tests by running external programs and collecting what they
 * write or print. minisign_keys() comes first, since both signing functions need the secret key's
 * path from its result. Both write the data to the same file, package, in the given folder, so a
 * later call overwrites an earlier one. A program that fails is reported as a non-fatal test
 * failure, and the function still returns.
 */
#include "minisign_tool.hpp"

#include "child_process.hpp"
#include "minisign.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace plim::test {

namespace fs = std::filesystem;

std::string base64_encode(const std::string& bytes) {
  // Four characters for each started group of three bytes, plus the null EVP_EncodeBlock appends:
  // 4 bytes need 9. The resize below drops that null, leaving 8.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

MinisignKeys minisign_keys(const TempDir& dir, const std::string& name) {
  MinisignKeys k{dir / (name + ".sec"), ""};
  auto r = run_child({"/usr/bin/minisign", "-G", "-W", "-p", (dir / (name + ".pub")).string(), "-s",
                      k.secret.string()},
                     {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  k.pubkey = base64_encode(read_file(dir / (name + ".pub")));
  return k;
}

std::string minisign_sign(const TempDir& dir, const MinisignKeys& keys, const std::string& data,
                          const std::string& trusted_comment) {
  write_file(dir / "package", data);
  // Without this, a failed run could hand back the signature of an earlier call.
  fs::remove(dir / "package.sig");
  auto r = run_child({"/usr/bin/minisign", "-S", "-s", keys.secret.string(), "-m", (dir / "package").string(), "-x",
                      (dir / "package.sig").string(), "-t", trusted_comment},
                     {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return read_file(dir / "package.sig");
}

std::string release_sign(const TempDir& dir, const MinisignKeys& keys, const std::string& data,
                         const std::string& version) {
  write_file(dir / "package", data);
  fs::remove(dir / "package.minisig");
  auto r = run_child({PLIM_SIGN_SCRIPT, keys.secret.string(), (dir / "package").string(), version},
                     {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string printed = r.out;
  while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r')) printed.pop_back();
  auto decoded = plim::base64_decode(printed);
  EXPECT_TRUE(decoded) << "the script printed no Base64: " << r.out;
  return decoded.value_or("");
}

}  // namespace plim::test
