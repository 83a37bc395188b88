/*
 * Checks a package against a minisign signature and a configured public key, with OpenSSL doing
 * the cryptography. The two entry points differ in where the bytes come from, memory or a
 * descriptor; each passes `verify_with` a function that yields the signed message. `verify_with`
 * parses key and signature, matches their key ids, then checks the package's signature and the one
 * over the trusted comment. An empty optional means success; otherwise it holds the sentence
 * saying what failed.
 */
#include "minisign.hpp"
#include "fd_write.hpp"
#include "text.hpp"

#include <openssl/evp.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace plim {

namespace {

// A two-byte algorithm mark comes before these fields, so a decoded key is 2 + 8 + 32 = 42 bytes
// and a decoded signature 2 + 8 + 64 = 74. The parsers refuse other sizes.
constexpr std::size_t KEY_ID_LEN = 8;
constexpr std::size_t ED25519_KEY_LEN = 32;
constexpr std::size_t ED25519_SIG_LEN = 64;
constexpr const char* TRUSTED_PREFIX = "trusted comment: ";

std::string signature_failed(const std::string& why) { return "signature verification failed: " + why; }

// Blank lines are dropped, so the parsers' indexes count lines with text. Apart from a closing
// carriage return a line keeps its spaces, which matters for the trusted comment: its exact bytes
// are signed.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!trim_ascii(line).empty()) out.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

struct PublicKey {
  std::string key_id;
  std::string key;
};

struct Signature {
  bool prehashed = false;
  std::string key_id;
  std::string sig;
  std::string trusted_comment;
  std::string global_sig;
};

// A key file's plain text is refused, as its spaces and line breaks are not Base64;
// `parse_signature` takes plain text as well as Base64.
std::optional<PublicKey> parse_public_key(const std::string& configured) {
  std::string text(trim_ascii(configured));
  // The configuration holds the whole key file in Base64; a bare key line is accepted too.
  if (auto file = base64_decode(text); file && file->find("untrusted comment:") != std::string::npos) {
    auto ls = lines(*file);
    if (ls.size() < 2) return std::nullopt;
    text = trim_ascii(ls[1]);
  }
  auto raw = base64_decode(text);
  if (!raw || raw->size() != 2 + KEY_ID_LEN + ED25519_KEY_LEN || raw->compare(0, 2, "Ed") != 0)
    return std::nullopt;
  return PublicKey{raw->substr(2, KEY_ID_LEN), raw->substr(2 + KEY_ID_LEN)};
}

std::optional<Signature> parse_signature(const std::string& given) {
  std::string text = given;
  if (text.find("untrusted comment:") == std::string::npos) {
    auto decoded = base64_decode(std::string(trim_ascii(given)));
    if (!decoded) return std::nullopt;
    text = *decoded;
  }
  auto ls = lines(text);
  // The order is fixed: untrusted comment, signature, trusted comment, global signature.
  if (ls.size() < 4 || ls[0].rfind("untrusted comment:", 0) != 0 || ls[2].rfind(TRUSTED_PREFIX, 0) != 0)
    return std::nullopt;
  auto raw = base64_decode(std::string(trim_ascii(ls[1])));
  auto global = base64_decode(std::string(trim_ascii(ls[3])));
  if (!raw || raw->size() != 2 + KEY_ID_LEN + ED25519_SIG_LEN || !global || global->size() != ED25519_SIG_LEN)
    return std::nullopt;
  Signature s;
  const std::string alg = raw->substr(0, 2);
  // "ED" marks a signature over the BLAKE2b-512 digest, "Ed" one over the package's own bytes;
  // `verify_with` passes the choice to `message_for`.
  if (alg == "ED") s.prehashed = true;
  else if (alg != "Ed") return std::nullopt;
  s.key_id = raw->substr(2, KEY_ID_LEN);
  s.sig = raw->substr(2 + KEY_ID_LEN);
  s.trusted_comment = ls[2].substr(std::strlen(TRUSTED_PREFIX));
  s.global_sig = *global;
  return s;
}

bool ed25519_holds(const std::string& key, const std::string& sig, const std::string& message) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(key.data()), key.size()),
      EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 does its own hashing, so the digest argument must be null and the whole message goes
  // into one call. A mismatch and a library error both count as not holding.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::optional<std::string> blake2b512(const std::string& data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(data.data(), data.size(), out, &len, EVP_blake2b512(), nullptr) != 1) return std::nullopt;
  return std::string(reinterpret_cast<char*>(out), len);
}

std::optional<std::string> blake2b512_of_file(int fd) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1) return std::nullopt;
  // The file goes through in pieces, so memory use does not grow with its size; a failed update
  // stops the reading.
  if (!read_pieces(fd, [&](std::string_view p) { return EVP_DigestUpdate(ctx.get(), p.data(), p.size()) == 1; }))
    return std::nullopt;
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), out, &len) != 1) return std::nullopt;
  return std::string(reinterpret_cast<char*>(out), len);
}

// The checks shared by both sources of the package; `message_for` gives
// what the signature covers (the digest or the bytes), nothing when the
// package cannot be read.
template <typename M>
std::optional<std::string> verify_with(M&& message_for, const std::string& signature, const std::string& public_key,
                                       std::string* trusted_comment) {
  if (trim_ascii(public_key).empty()) return signature_failed("this build has no public key to verify updates with");
  auto key = parse_public_key(public_key);
  if (!key) return signature_failed("this build's public key is not a minisign key");
  auto sig = parse_signature(signature);
  if (!sig) return signature_failed("the feed's signature is not a minisign signature");
  // Compared before `message_for` runs, so a package signed under another key is refused without
  // being read or hashed. An equal id proves nothing by itself; the signature check below decides.
  if (sig->key_id != key->key_id)
    return signature_failed("the package was signed by another key than this build's public key");
  std::optional<std::string> message = message_for(sig->prehashed);
  if (!message) return signature_failed("the package's digest could not be computed");
  if (!ed25519_holds(key->key, sig->sig, *message)) return signature_failed("the package does not match its signature");
  // The global signature covers the 64 signature bytes followed by the comment, so a comment taken
  // from another signature fails here.
  if (!ed25519_holds(key->key, sig->global_sig, sig->sig + sig->trusted_comment))
    return signature_failed("the trusted comment does not match its global signature");
  // Written after both checks; on failure the caller's string is left as it was.
  if (trusted_comment) *trusted_comment = sig->trusted_comment;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> base64_decode(const std::string& text) {
  // Empty text is a failure here, not an empty result.
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::size_t pad = 0;
  while (pad < 2 && text[text.size() - 1 - pad] == '=') ++pad;
  // `EVP_DecodeBlock` tolerates white space around the text, so the alphabet is checked first;
  // this also refuses an "=" ahead of the closing padding.
  for (std::size_t i = 0; i + pad < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '/') return std::nullopt;
  }
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // The decoder counts padding as zero bytes: "TWE=" gives n = 3 with pad = 1, and cutting to 2
  // leaves "Ma".
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

std::optional<std::string> minisign_verify(const std::string& data, const std::string& signature,
                                           const std::string& public_key, std::string* trusted_comment) {
  return verify_with(
      [&](bool prehashed) -> std::optional<std::string> { return prehashed ? blake2b512(data) : data; }, signature,
      public_key, trusted_comment);
}

std::optional<std::string> minisign_verify_file(int fd, const std::string& signature,
                                                const std::string& public_key, std::string* trusted_comment) {
  return verify_with(
      [&](bool prehashed) -> std::optional<std::string> {
        if (prehashed) return blake2b512_of_file(fd);
        // Without a digest the signature needs the whole message at once, so the file is held in
        // memory.
        std::string bytes;
        if (!read_pieces(fd, [&](std::string_view p) {
          bytes.append(p);
          return true;
        })) return std::nullopt;
        return bytes;
      },
      signature, public_key, trusted_comment);
}

}  // namespace plim
