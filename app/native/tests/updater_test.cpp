// The updater service against a feed on 127.0.0.1, with keys made here:
// Debian's minisign for the usual (prehashed) form, OpenSSL for the legacy one.
#include "minisign.hpp"
#include "self_install.hpp"
#include "update_manifest.hpp"
#include "updater.hpp"

#include "child_process.hpp"
#include "local_http_server.hpp"
#include "minisign_tool.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "fd_write.hpp"
#include "unique_fd.hpp"
#include "wait.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace plim {
namespace {

namespace fs = std::filesystem;
using test::CannedResponse;
using test::LocalHttpServer;
using test::RecordedRequest;
using test::TempDir;
using test::read_file;
using test::write_file;
using test::MinisignKeys;
using test::minisign_keys;
using test::minisign_sign;
using test::release_sign;

std::string base64(const std::string& bytes) { return test::base64_encode(bytes); }

// The legacy form ("Ed": the signature over the bytes themselves), made with OpenSSL.
struct OpenSslSigner {
  EVP_PKEY* key = nullptr;
  // The same eight bytes go into pubkey() and signature(), so the two name one key. A test that
  // wants a key-id mismatch has to change one side alone.
  std::string key_id = "\x01\x02\x03\x04\x05\x06\x07\x08";
  // The key starts null, so EVP_PKEY_keygen allocates it, and this struct then owns it until the
  // destructor frees it.
  OpenSslSigner() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
  }
  ~OpenSslSigner() { EVP_PKEY_free(key); }
  // Ed25519 takes no separate digest, hence the null digest argument, and it signs in one call
  // instead of update and final steps. `len` goes in as the room in `sig`, 64 bytes, which is
  // exactly the length of such a signature.
  std::string sign(const std::string& message) const {
    std::string sig(64, '\0');
    std::size_t len = sig.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    return sig;
  }
  // The decoded key is 2 + 8 + 32 = 42 bytes: algorithm, key id, raw key. It is encoded as the
  // second line of a key file, and then that whole file text is encoded again, because the updater
  // takes its key as one base64 string.
  std::string pubkey() const {
    std::string raw(32, '\0');
    std::size_t len = raw.size();
    EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &len);
    return base64("untrusted comment: minisign public key\n" + base64("Ed" + key_id + raw) + "\n");
  }
  // Returns the plain four-line text; Feed::manifest_for adds the outer base64. The last line
  // signs the 64 raw signature bytes followed by the trusted comment, which ties the comment to
  // this one package: changing either breaks that second signature.
  std::string signature(const std::string& data, const std::string& trusted) const {
    std::string sig = sign(data);
    return "untrusted comment: signature\n" + base64("Ed" + key_id + sig) + "\ntrusted comment: " + trusted +
           "\n" + base64(sign(sig + trusted)) + "\n";
  }
};

// The native failure texts the page's classifier is tested on.
Json failure_fixture() {
  std::ifstream in(fs::path(PLIM_TEST_PAGES).parent_path() / "support" / "updater_failures.json");
  return Json::parse(in);
}

// Finds the first entry whose case is `name` and compares its text with `actual`. With a {reason}
// in the entry, just the part before it is compared, since what follows comes from the system: for
// "cannot write: {reason}" the first 14 characters must match and at least one more must follow.
void expect_fixture_text(const std::string& name, const std::string& actual, const std::string& url = "") {
  static const Json fixture = failure_fixture();
  for (const auto& f : fixture["failures"]) {
    if (f["case"] != name) continue;
    std::string detail = f["detail"];
    // The url goes in before {reason} is looked for, so the offset found there already counts the
    // real address. The 5 is the length of "{url}". Without a `url` argument the placeholder is
    // simply removed.
    if (auto at = detail.find("{url}"); at != std::string::npos) detail.replace(at, 5, url);
    if (auto at = detail.find("{reason}"); at != std::string::npos) {
      EXPECT_EQ(actual.substr(0, at), detail.substr(0, at)) << name;
      EXPECT_GT(actual.size(), at) << name;
    } else {
      EXPECT_EQ(actual, detail) << name;
    }
    return;
  }
  // A misspelt or removed case name has to fail here; otherwise the loop would end without having
  // compared anything.
  ADD_FAILURE() << "no fixture entry for " << name;
}

// A feed on 127.0.0.1: /latest.json answers `manifest` (with `feed_status`), /pkg the package.
struct Feed {
  // The handler reads these fields when a request arrives, so a test can change them between cases
  // on one running server, as long as it does so before the call that asks.
  std::string manifest;
  int feed_status = 200;
  std::string package;
  int package_status = 200;
  bool chunked = false;
  // Declared last so that it is destroyed first, while the fields its handler reads still exist.
  // The handler holds `this`, so a Feed has to stay where it was built.
  LocalHttpServer server{[this](const RecordedRequest& r) {
    if (r.target == "/latest.json") return CannedResponse{feed_status, manifest, {}};
    if (r.target == "/pkg") {
      CannedResponse res{package_status, package, {}};
      res.chunked = chunked;
      return res;
    }
    return CannedResponse{404, "", {}};
  }};

  // `version` is just what the feed claims. What the package was signed as sits in the trusted
  // comment inside `signature`, and the tests set the two apart on purpose. The signature text is
  // passed in plain and encoded here.
  std::string manifest_for(const std::string& version, const std::string& signature) {
    return Json{{"version", version},
                          {"notes", "Faster board."},
                          {"pub_date", "2026-12-01T10:00:00Z"},
                          {"platforms", {{"linux-x86_64", {{"url", server.url("/pkg")}, {"signature", base64(signature)}}}}}}
        .dump();
  }
  // The running version is 0.8.0 for every updater made here, so a manifest must name something
  // newer to be an offer. The final `true` admits the local server's address, which is not https.
  Updater updater(const std::string& pubkey) {
    return Updater({{server.url("/latest.json")}, pubkey, "0.8.0", true});
  }
};

TEST(UpdateManifest, VersionOrder) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // `order` is the exact return value, not just its sign. Pre-release parts made of digits compare
  // as numbers, so rc.2 comes before rc.10, and they rank below parts with letters, so "alpha" and
  // "0a" both come after "1". Build metadata after the plus has no say.
  for (const Case& c : std::vector<Case>{{"0.8.0", "0.8.0", 0},
                                         {"v0.9.0", "0.8.0", 1},
                                         {"0.8.1", "0.8.0", 1},
                                         {"0.10.0", "0.9.0", 1},
                                         {"0.9.0-rc.1", "0.9.0", -1},
                                         {"0.9.0-rc.2", "0.9.0-rc.10", -1},
                                         {"0.9.0-alpha", "0.9.0-1", 1},
                                         {"0.9.0+build.7", "0.9.0", 0},
                                         {"0.9.0-rc.0", "0.9.0-rc.1", -1},
                                         {"0.9.0-0a", "0.9.0-1", 1},
                                         {"0.9.0+build.007", "0.9.0", 0}}) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    auto a = parse_semver(c.a), b = parse_semver(c.b);
    // Fatal, because the next line dereferences both results.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(compare_semver(*a, *b), c.order);
  }
  // Leading zeros are refused in the three main numbers and in all-digit pre-release parts, such
  // as "rc.01". They pass in "0a", which is not a number, and in "+build.007", as the table above
  // shows.
  for (const char* bad : {"", "1.2", "1.2.3.4", "01.2.3", "v", "1.2.x", "1.2.3-", "banana", "0.8.0-rc.01",
                          "0.8.0-00", "0.8.0-rc.1.007"})
    EXPECT_FALSE(parse_semver(bad)) << bad;

  // A feed spelling a running pre-release with a leading zero offers nothing to install.
  auto offered = read_manifest(R"({"version":"0.8.0-rc.01","platforms":{}})", "0.8.0-rc.1");
  // The manifest also lacks any platform, yet the message expected is about the version: the
  // version is judged first.
  ASSERT_TRUE(std::holds_alternative<std::string>(offered));
  EXPECT_NE(std::get<std::string>(offered).find("not semver"), std::string::npos);
}

TEST(Updater, CheckAgainstTheFeed) {
  TempDir dir;
  auto keys = minisign_keys(dir, "release");
  Feed feed;
  // A real signature, though check() does not look at the package; the request count at the end of
  // this test shows that /pkg was not asked for.
  const std::string sig = minisign_sign(dir, keys, "package");
  const std::string feed_url = feed.server.url("/latest.json");
  struct Case {
    const char* name;
    std::string manifest;
    int status;
    const char* offered;  // the version offered, or null for none
    const char* fixture;  // the fixture entry its failure is, or null when it succeeds
  };
  // With `offered` and `fixture` both null, the check succeeds and finds nothing to install. The
  // "v prefix" row expects the version back without its v. The "missing target" row names a newer
  // version, so that the absent platform is the reason it fails.
  const std::vector<Case> cases = {
      {"current", feed.manifest_for("0.8.0", sig), 200, nullptr, nullptr},
      {"older", feed.manifest_for("0.7.9", sig), 200, nullptr, nullptr},
      {"newer", feed.manifest_for("0.9.0", sig), 200, "0.9.0", nullptr},
      {"v prefix", feed.manifest_for("v0.9.1", sig), 200, "0.9.1", nullptr},
      {"404", "", 404, nullptr, "feed answers 404"},
      {"500", "", 500, nullptr, "feed answers 500"},
      {"broken json", "{\"version\": signature", 200, nullptr, "broken json"},
      {"missing field", R"({"notes":"x","platforms":{}})", 200, nullptr, "missing field"},
      {"not semver", R"({"version":"banana","platforms":{}})", 200, nullptr, "version not semver"},
      {"missing target", R"({"version":"0.9.0","platforms":{"darwin-x86_64":{}}})", 200, nullptr, "missing target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    feed.manifest = c.manifest;
    feed.feed_status = c.status;
    Updater updater = feed.updater(keys.pubkey);
    // Three outcomes share this variant: a string is a failure, a null Json means no update, and a
    // Json object is the offer. The branches below take them in that order.
    auto r = updater.check();
    if (c.fixture) {
      ASSERT_TRUE(std::holds_alternative<std::string>(r));
      expect_fixture_text(c.fixture, std::get<std::string>(r));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Json>(r)) << std::get<std::string>(r);
    const Json& offer = std::get<Json>(r);
    if (!c.offered) {
      EXPECT_TRUE(offer.is_null());
      continue;
    }
    EXPECT_EQ(offer["version"], c.offered);
    EXPECT_EQ(offer["currentVersion"], "0.8.0");
    EXPECT_EQ(offer["notes"], "Faster board.");
    EXPECT_EQ(offer["date"], "2026-12-01T10:00:00Z");
    EXPECT_TRUE(offer["handle"].is_number_integer());
  }

  // An empty endpoint list is a failure with a text of its own, not a quiet "no update".
  Updater none({{}, keys.pubkey, "0.8.0", true});
  expect_fixture_text("no endpoint configured", std::get<std::string>(none.check()));

  // Nothing listens on the port of a server that has gone.
  std::string gone_url;
  {
    LocalHttpServer gone([](const RecordedRequest&) { return CannedResponse{}; });
    gone_url = gone.url("/latest.json");
  }
  Updater offline({{gone_url}, keys.pubkey, "0.8.0", true});
  expect_fixture_text("feed unreachable", std::get<std::string>(offline.check()), gone_url);

  // Outside the test seam only https is asked.
  Updater shipped({{feed_url}, keys.pubkey, "0.8.0", false});
  expect_fixture_text("no endpoint configured", std::get<std::string>(shipped.check()));
  // One request per case, 10 in all. This also proves that the shipped-mode updater did not
  // contact the feed, even though it was given the feed's address, and that no check went on to
  // fetch the package.
  EXPECT_EQ(feed.server.requests().size(), cases.size() + 0u);
}

// Checks, then downloads; the events and the result of the download.
struct Downloaded {
  // Holds the failure of whichever step failed, the check or the download; empty means that both
  // succeeded. After a failed check `handle` stays 0 and `events` stays empty.
  std::optional<std::string> error;
  std::vector<Json> events;
  long handle = 0;
};

// Meant for feeds that make an offer or fail outright. When the check finds nothing newer there is
// no handle to read, so a manifest used with this helper needs a version above the running one.
Downloaded check_and_download(Updater& updater) {
  Downloaded d;
  auto r = updater.check();
  if (auto* e = std::get_if<std::string>(&r)) {
    d.error = *e;
    return d;
  }
  d.handle = std::get<Json>(r)["handle"].get<long>();
  d.error = updater.download(d.handle, [&](const Json& e) { d.events.push_back(e); });
  return d;
}

TEST(Updater, DownloadVerifiesBeforeItCounts) {
  TempDir dir;
  auto keys = minisign_keys(dir, "release");
  auto stranger = minisign_keys(dir, "stranger");
  OpenSslSigner legacy;
  std::string package(5000, '\0');
  // The cast keeps the low byte, so the content is binary with zero bytes in it: text handling
  // anywhere on the way would cut or change it.
  for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 7);
  const std::string good = release_sign(dir, keys, package, "0.9.0");
  std::string tampered_comment = good;
  // 13 is the length of "version:0.9.0", so the text keeps its size. The signature over the
  // package still holds after this; just the one covering the trusted comment can catch the
  // change.
  tampered_comment.replace(tampered_comment.find("version:0.9.0"), 13, "version:0.9.9");
  const std::string legacy_comment = release_trusted_comment("tolvaran-plim", "linux-x86_64", "0.9.0");
  std::string flipped = package;
  // One bit changes and the length stays 5000, so neither the announced length nor the byte count
  // can reveal it, and the signature has to.
  flipped[1234] ^= 0x01;

  struct Case {
    const char* name;
    std::string served;
    std::string signature;
    std::string pubkey;
    bool chunked;
    const char* fixture;  // null: verified
  };
  const std::vector<Case> cases = {
      {"prehashed, announced length", package, good, keys.pubkey, false, nullptr},
      {"prehashed, chunked", package, good, keys.pubkey, true, nullptr},
      {"legacy made with OpenSSL", package, legacy.signature(package, legacy_comment), legacy.pubkey(), false, nullptr},
      {"flipped byte", flipped, good, keys.pubkey, false, "flipped byte"},
      {"other key", package, release_sign(dir, stranger, package, "0.9.0"), keys.pubkey, false, "other key"},
      {"tampered trusted comment", package, tampered_comment, keys.pubkey, false, "tampered trusted comment"},
      {"legacy, flipped byte", flipped, legacy.signature(package, legacy_comment), legacy.pubkey(), false, "flipped byte"},
      {"no public key", package, good, "", false, "no public key"},
  };
  Feed feed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    feed.manifest = feed.manifest_for("0.9.0", c.signature);
    feed.package = c.served;
    feed.chunked = c.chunked;
    // A new updater for each case, so that no handle or verified package carries over from the
    // case before.
    Updater updater = feed.updater(c.pubkey);
    Downloaded d = check_and_download(updater);
    const fs::path target = dir / "tolvaran-plim";
    // Written again for each case, so the later comparison shows whether this case's install
    // touched the file.
    write_file(target, "old build");
    if (c.fixture) {
      ASSERT_TRUE(d.error);
      expect_fixture_text(c.fixture, *d.error);
      // The bytes were dropped: nothing is installable.
      expect_fixture_text("unverified handle", *updater.install(d.handle, target.string()));
      EXPECT_EQ(read_file(target), "old build");
      continue;
    }
    ASSERT_FALSE(d.error) << *d.error;
    // The least a good download reports is Started, one Progress and Finished; the checks below
    // index the list relying on that.
    ASSERT_GE(d.events.size(), 3u);
    EXPECT_EQ(d.events.front()["event"], "Started");
    EXPECT_EQ(d.events.back()["event"], "Finished");
    // A chunked answer carries no total, so the field has to be absent; a made-up 0 would mislead
    // whoever draws the progress.
    if (c.chunked) EXPECT_FALSE(d.events.front()["data"].contains("contentLength"));
    else EXPECT_EQ(d.events.front()["data"]["contentLength"], package.size());
    std::size_t sum = 0;
    // Starts at 1 and stops before the last entry, so Started and Finished are left out. What
    // remains must all be Progress, and the chunk lengths must add up to the 5000 bytes served.
    for (std::size_t i = 1; i + 1 < d.events.size(); ++i) {
      EXPECT_EQ(d.events[i]["event"], "Progress");
      sum += d.events[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(sum, package.size());
  }

  feed.manifest = feed.manifest_for("0.9.0", good);
  // The manifest is good again, so the check passes and the failure comes from the download, which
  // is why its text names the package's address and not the feed's.
  feed.package_status = 404;
  Updater updater = feed.updater(keys.pubkey);
  expect_fixture_text("package answers 404", *check_and_download(updater).error, feed.server.url("/pkg"));
}

// A good signature over an old or foreign build: the feed offers 0.9.0 (or
// 9.9.9) but the package was signed as something else, or as nothing.
TEST(Updater, ThePackageMustBeSignedAsTheOfferedRelease) {
  TempDir dir;
  auto keys = minisign_keys(dir, "release");
  const std::string package = "#!/bin/sh\necho build\n";
  struct Case {
    const char* name;
    std::string offered;
    std::string signature;
    const char* refusal;  // null: accepted
  };
  // Each signature here is made with the accepted key, so every refusal rests on the trusted
  // comment alone: product, target and version must all equal what the feed offers. Naming the
  // version twice is refused even though the first of the two matches.
  const std::vector<Case> cases = {
      {"signed as offered", "0.9.0", release_sign(dir, keys, package, "0.9.0"), nullptr},
      {"an old build offered as new", "9.9.9", release_sign(dir, keys, package, "0.7.0"),
       "signature verification failed: the package was signed as tolvaran-plim 0.7.0 for linux-x86_64, not as the "
       "tolvaran-plim 9.9.9 for linux-x86_64 the feed offers"},
      {"the running build replayed", "0.9.0", release_sign(dir, keys, package, "0.8.0"),
       "signature verification failed: the package was signed as tolvaran-plim 0.8.0 for linux-x86_64, not as the "
       "tolvaran-plim 0.9.0 for linux-x86_64 the feed offers"},
      {"another product", "0.9.0",
       minisign_sign(dir, keys, package, "product:other-app target:linux-x86_64 version:0.9.0"),
       "signature verification failed: the package was signed as other-app 0.9.0 for linux-x86_64, not as the "
       "tolvaran-plim 0.9.0 for linux-x86_64 the feed offers"},
      {"another target", "0.9.0",
       minisign_sign(dir, keys, package, "product:tolvaran-plim target:darwin-aarch64 version:0.9.0"),
       "signature verification failed: the package was signed as tolvaran-plim 0.9.0 for darwin-aarch64, not as the "
       "tolvaran-plim 0.9.0 for linux-x86_64 the feed offers"},
      {"a comment that names no release", "0.9.0", minisign_sign(dir, keys, package, "file:package"),
       "signature verification failed: the trusted comment does not name the product the package was signed as"},
      {"a version named twice", "0.9.0",
       minisign_sign(dir, keys, package, "product:tolvaran-plim target:linux-x86_64 version:0.9.0 version:0.7.0"),
       "signature verification failed: the trusted comment names its version twice"},
  };
  Feed feed;
  feed.package = package;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    feed.manifest = feed.manifest_for(c.offered, c.signature);
    Updater updater = feed.updater(keys.pubkey);
    Downloaded d = check_and_download(updater);
    const fs::path target = dir / "tolvaran-plim";
    write_file(target, "old build");
    if (!c.refusal) {
      ASSERT_FALSE(d.error) << *d.error;
      // Installing right here shows that acceptance carries through to the file; the refused cases
      // below must leave the same file as it was.
      ASSERT_FALSE(updater.install(d.handle, target.string()));
      EXPECT_EQ(read_file(target), package);
      continue;
    }
    ASSERT_TRUE(d.error);
    EXPECT_EQ(*d.error, c.refusal);
    // The space after "signed as" matters. The text for a comment that names no release ends in
    // "signed as", and without the space it would be compared with the wrong entry. The refusal
    // for a repeated version matches neither branch and is checked by the exact comparison above.
    if (std::string(c.refusal).find("signed as ") != std::string::npos)
      expect_fixture_text("signed as another release", *d.error);
    else if (std::string(c.refusal).find("does not name the") != std::string::npos)
      expect_fixture_text("signed as no release", *d.error);
    expect_fixture_text("unverified handle", *updater.install(d.handle, target.string()));
    EXPECT_EQ(read_file(target), "old build");
  }
  // The feed's own comparison: an offer not newer than the running build is no offer.
  feed.manifest = feed.manifest_for("0.8.0", release_sign(dir, keys, package, "0.8.0"));
  EXPECT_TRUE(std::get<Json>(feed.updater(keys.pubkey).check()).is_null());
}

// The cap holds for an announced length above it (nothing is read) and for
// a chunked answer that only grows past it; the package never sits in memory.
TEST(Updater, APackageLargerThanTheCapIsRefused) {
  TempDir dir;
  auto keys = minisign_keys(dir, "release");
  // 102400 bytes against a cap of 65536, signed correctly, so size is the sole reason to refuse
  // it.
  const std::string package(100 * 1024, 'p');
  Feed feed;
  feed.manifest = feed.manifest_for("0.9.0", release_sign(dir, keys, package, "0.9.0"));
  feed.package = package;
  for (bool chunked : {false, true}) {
    SCOPED_TRACE(chunked ? "chunked" : "announced");
    feed.chunked = chunked;
    // The settings are spelled out here because Feed::updater leaves the last two, the product
    // name and the cap in bytes, at their defaults.
    Updater updater({{feed.server.url("/latest.json")}, keys.pubkey, "0.8.0", true, "tolvaran-plim", 64 * 1024});
    Downloaded d = check_and_download(updater);
    ASSERT_TRUE(d.error);
    EXPECT_EQ(*d.error, "the update package is invalid: it is larger than the 65536 bytes an update may be (url " +
                            feed.server.url("/pkg") + ")");
    expect_fixture_text("package too large", *d.error);
    // Adds up what reached the caller before the refusal. The chunked answer may hand on some
    // bytes, up to the cap; the announced one must hand on none.
    std::size_t handed_on = 0;
    for (const auto& e : d.events)
      if (e["event"] == "Progress") handed_on += e["data"]["chunkLength"].get<std::size_t>();
    EXPECT_LE(handed_on, 64u * 1024);
    if (!chunked) {
      EXPECT_EQ(handed_on, 0u) << "the announced length alone refuses it";
    }
  }
  // The cap is inclusive: a package of exactly 102400 bytes passes a cap of 102400. The feed still
  // answers in chunks after the loop, so this runs the path that counts bytes as they arrive.
  Updater roomy({{feed.server.url("/latest.json")}, keys.pubkey, "0.8.0", true, "tolvaran-plim", package.size()});
  EXPECT_FALSE(check_and_download(roomy).error);
}

TEST(Updater, InstallsOnlyAVerifiedPackageAndKeepsTheOldFileWhole) {
  TempDir dir;
  auto keys = minisign_keys(dir, "release");
  const std::string package = "#!/bin/sh\necho new build\n";
  Feed feed;
  feed.manifest = feed.manifest_for("0.9.0", release_sign(dir, keys, package, "0.9.0"));
  feed.package = package;
  // A folder of its own, apart from the key and signature files in `dir`, so that counting its
  // entries below shows whether the install left anything behind.
  const fs::path app = dir / "app";
  fs::create_directories(app);
  const fs::path target = app / "tolvaran-plim";
  write_file(target, "old build");

  Updater updater = feed.updater(keys.pubkey);
  auto offer = std::get<Json>(updater.check());
  const long handle = offer["handle"].get<long>();
  // Found but not downloaded: refused, nothing touched.
  expect_fixture_text("unverified handle", *updater.install(handle, target.string()));
  EXPECT_EQ(read_file(target), "old build");

  ASSERT_FALSE(updater.download(handle, [](const Json&) {}));
  ASSERT_FALSE(updater.install(handle, target.string()));
  EXPECT_EQ(read_file(target), package);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file-type bits and keeps the permission, setuid, setgid and sticky bits.
  // The new build must be executable whatever mode the old file had.
  EXPECT_EQ(st.st_mode & 07777, 0755);
  EXPECT_EQ(std::distance(fs::directory_iterator(app), fs::directory_iterator()), 1);

  // Closing gives up the verified package, so a handle that installed a moment ago is now answered
  // like one that was never downloaded.
  updater.close(handle);
  expect_fixture_text("unverified handle", *updater.install(handle, target.string()));
}

// A double press on Restart asks for two installs of one verified update at
// once: one puts the package in place, the other is refused while it runs,
// and the executable is the verified package byte for byte.
TEST(Updater, OneInstallAtATimeTheSecondRefused) {
  TempDir dir;
  auto keys = minisign_keys(dir, "release");
  std::string package(3 * (1 << 20) + 17, '\0');  // many read buffers
  // i * 131 alone repeats every 256 bytes. Mixing in i >> 11 changes the pattern from one
  // 2048-byte block to the next, so a block that is lost or lands in the wrong place shows up in
  // the comparison.
  for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>((i * 131) ^ (i >> 11));
  Feed feed;
  feed.manifest = feed.manifest_for("0.9.0", release_sign(dir, keys, package, "0.9.0"));
  feed.package = package;
  const fs::path app = dir / "app";
  fs::create_directories(app);
  const fs::path target = app / "tolvaran-plim";
  write_file(target, "old build");

  // The first install is held inside its write until the second has answered.
  std::mutex mu;
  // `mu` guards the two flags and the counter. The flags make a two-way handshake: the install
  // thread reports that it is writing, and the main thread reports that the second install has
  // returned.
  std::condition_variable cv;
  bool first_writing = false, second_answered = false;
  int writes = 0;
  UpdaterSettings settings{{feed.server.url("/latest.json")}, keys.pubkey, "0.8.0", true};
  // Stands in for the write step and then does the real copy. It captures locals by reference;
  // they are declared before the updater, so they outlive it.
  settings.write_executable = [&](const std::string& to, int fd) {
    std::unique_lock lock(mu);
    if (writes++ == 0) {
      first_writing = true;
      cv.notify_all();
      // Bounded, so that if the second install waited for the first instead of being refused, the
      // test would go on and fail at its assertions rather than hang.
      cv.wait_for(lock, test::ceiling(), [&] { return second_answered; });
    }
    // Released before the copy, so the lock covers just the handshake and does not itself keep two
    // copies from overlapping.
    lock.unlock();
    return install_executable_from(to, fd);
  };
  Updater updater(std::move(settings));
  const long handle = std::get<Json>(updater.check())["handle"].get<long>();
  ASSERT_FALSE(updater.download(handle, [](const Json&) {}));

  std::optional<std::string> first;
  // `first` is written on this thread and read after join(), which is what makes the unlocked read
  // sound.
  std::thread running([&] { first = updater.install(handle, target.string()); });
  {
    std::unique_lock lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, test::ceiling(), [&] { return first_writing; }));
  }
  // Called while the first install is known to be inside its write, so the overlap does not depend
  // on timing.
  const std::optional<std::string> second = updater.install(handle, target.string());
  {
    std::lock_guard lock(mu);
    second_answered = true;
  }
  cv.notify_all();
  running.join();

  EXPECT_FALSE(first) << *first;
  ASSERT_TRUE(second) << "both reported success";
  expect_fixture_text("install already running", *second);
  // The refusal comes before the write step: the second call did not reach the hook at all.
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(read_file(target) == package) << "the executable is not the verified package";
  EXPECT_EQ(std::distance(fs::directory_iterator(app), fs::directory_iterator()), 1);
  // Once it has finished, an install may run again (a relaunch that failed).
  EXPECT_FALSE(updater.install(handle, target.string()));
  // The verified package survived the first install and could be copied again. `writes` was
  // already past 0, so the hook did not wait this time.
  EXPECT_TRUE(read_file(target) == package);
}

// Whoever else reads the package's descriptor meanwhile, an install copies
// it whole: its reads never depend on the descriptor's shared offset.
TEST(SelfInstall, AReadOfThePackageInTheMiddleOfAnotherLeavesBothWhole) {
  TempDir dir;
  // 5 * 65536 + 3 = 327683 bytes. The 3 extra bytes keep the length from being a multiple of a
  // power-of-two buffer, so the end of the file is tested with a short read.
  std::string package(5 * (1 << 16) + 3, '\0');
  for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 7 + (i >> 9));
  write_file(dir / "package", package);
  UniqueFd fd(::open((dir / "package").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(fd.ok());
  std::string outer, inner;
  const bool outer_ok = read_pieces(fd.get(), [&](std::string_view piece) {
    // True for the first piece alone, so the nested read runs once, from start to end, while the
    // outer one is part-way. `piece` is appended after the nested read, which also checks that the
    // inner call leaves the outer call's data intact.
    if (outer.empty()) {
      // Returning true asks for the next piece; the comma expression appends first and then yields
      // true.
      EXPECT_TRUE(read_pieces(fd.get(), [&](std::string_view p) { return inner.append(p), true; }));
    }
    outer.append(piece);
    return true;
  });
  EXPECT_TRUE(outer_ok);
  EXPECT_TRUE(inner == package) << inner.size() << " of " << package.size() << " bytes";
  EXPECT_TRUE(outer == package) << outer.size() << " of " << package.size() << " bytes";

  const fs::path target = dir / "tolvaran-plim";
  write_file(target, "old build");
  // A copy that began at the current offset would find 0 bytes here and install an empty file.
  ASSERT_EQ(::lseek(fd.get(), 0, SEEK_END), static_cast<off_t>(package.size()));  // another reader left it at the end
  ASSERT_FALSE(install_executable_from(target.string(), fd.get()));
  EXPECT_TRUE(read_file(target) == package);
}

// A kill during an install leaves the half-written new build beside the
// executable; the next start removes it once its process is gone.
TEST(SelfInstall, AStartClearsOnlyWhatAKilledInstallLeft) {
  TempDir dir;
  const fs::path target = dir / "tolvaran-plim";
  write_file(target, "build");
  // The id of a process that has already been killed, so a leftover carrying it has no living
  // owner.
  const std::string dead = std::to_string(test::killed_process_id());
  // Has to stay alive until the clean-up has run, since its id in a file name is what marks that
  // file as still in use.
  test::BackgroundChild live({"/bin/sleep", "60"});
  // The name is a dot, the executable's name, ".update-", the id of the installing process, a dash
  // and a suffix. With id 4321 it reads ".tolvaran-plim.update-4321-k3j9x0a1b2".
  const fs::path partial = dir / (".tolvaran-plim.update-" + dead + "-k3j9x0a1b2");
  // Each of these misses one condition for removal: the first belongs to a running process, the
  // second carries no process id, and the third belongs to another executable although its process
  // is dead.
  const std::vector<fs::path> kept = {dir / (".tolvaran-plim.update-" + std::to_string(live.pid()) + "-q8w7e6r5t4"),
                                      dir / ".tolvaran-plim.update-q8w7e6r5t4",  // names no process
                                      dir / (".other.update-" + dead + "-a")};
  write_file(partial, std::string(4096, 'x'));
  for (const auto& p : kept) write_file(p, "keep");
  remove_stale_install_files(target.string());
  EXPECT_FALSE(fs::exists(partial));
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_EQ(read_file(target), "build");
}

TEST(SelfInstall, AFailedWriteLeavesTheOldFileByteIdentical) {
  TempDir dir;
  const fs::path target = dir / "tolvaran-plim";
  write_file(target, "old build");
  // The file-size limit makes the write fail even for root, where folder modes do not.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default this signal ends the process when a write crosses the limit. Ignored, it lets the
  // write return an error, which is what the install has to handle.
  auto previous = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Lowers the soft limit alone; the hard limit stays, so the saved value can be put back without
  // privileges. The install then asks for 1048576 bytes where 1024 are allowed.
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto error = install_executable(target.string(), std::string(1 << 20, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  // The limit and the signal apply to the whole process, so both are restored before the first
  // assertion that could leave the test early.
  ASSERT_TRUE(error);
  expect_fixture_text("unwritable target", *error);
  EXPECT_EQ(read_file(target), "old build");
  // One entry means that the partly written new build was removed too, not just that the old file
  // survived.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // Fails at an earlier point than the case above: without the folder no file can be created
  // beside the target. Both failures are held to the same fixture entry.
  auto missing = install_executable((dir / "no-such-folder" / "tolvaran-plim").string(), "x");
  ASSERT_TRUE(missing);
  expect_fixture_text("unwritable target", *missing);
}

}  // namespace
}  // namespace plim
