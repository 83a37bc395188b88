#include "minisign_tool.hpp"

#include "child_process.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace plim::test {

namespace fs = std::filesystem;

std::string base64_encode(const std::string& bytes) {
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

std::string minisign_sign(const TempDir& dir, const MinisignKeys& keys, const std::string& data) {
  write_file(dir / "package", data);
  fs::remove(dir / "package.sig");
  auto r = run_child({"/usr/bin/minisign", "-S", "-s", keys.secret.string(), "-m", (dir / "package").string(), "-x",
                      (dir / "package.sig").string(), "-t", "file:package"},
                     {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return read_file(dir / "package.sig");
}

}  // namespace plim::test
