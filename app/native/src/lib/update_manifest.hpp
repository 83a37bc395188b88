#pragma once
// The release feed's manifest and the version order that decides whether it
// offers an update. Faults here name the manifest, never a signature: the
// page tells a broken feed from a refused package by those words.
#include <optional>
#include <string>
#include <variant>

namespace plim {

// This machine's entry in the manifest's `platforms`.
inline constexpr const char* UPDATER_TARGET = "linux-x86_64";
// The product a package's signature must name (the package slug).
inline constexpr const char* UPDATER_PRODUCT = "tolvaran-plim";

struct SemVer {
  long major = 0, minor = 0, patch = 0;
  std::string pre;  // dot-separated identifiers; empty for a release
};

// A version as written, with an optional leading "v"; nothing when it is not semver.
std::optional<SemVer> parse_semver(const std::string& text);
// Semver precedence: negative, zero or positive.
int compare_semver(const SemVer& a, const SemVer& b);

struct ReleaseManifest {
  std::string version;  // without a leading "v"
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;        // the package for UPDATER_TARGET
  std::string signature;  // its minisign signature, as the feed gives it
};

// Nothing when the feed's version is not newer than `current`; the fault's
// text when the body is not a manifest this build understands.
using ManifestResult = std::variant<std::optional<ReleaseManifest>, std::string>;
ManifestResult read_manifest(const std::string& body, const std::string& current);

// The trusted comment a release is signed with, so the signature vouches
// for what the package is and not only for its bytes:
// "product:<product> target:<target> version:<version>".
std::string release_trusted_comment(const std::string& product, const std::string& target,
                                    const std::string& version);

// Nothing when the verified `comment` names exactly `product`, `target` and
// the `offered` version and that version is newer than `running`;
// otherwise why the package is refused. A feed cannot then pass off an old
// signed build, or another product's, as the release it announces.
std::optional<std::string> release_identity_refusal(const std::string& comment, const std::string& product,
                                                    const std::string& target, const std::string& offered,
                                                    const std::string& running);

}  // namespace plim
