#pragma once
// The updater service, free of the toolkit: asks the release feed, holds a
// found package's bytes under a handle, verifies them against this build's
// public key before a download counts as done, and installs only a verified
// package in place of the executable. The shell's plug-in adapts it to the page.
#include "json.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "self_install.hpp"
#include "unique_fd.hpp"
#include "update_manifest.hpp"

namespace plim {

// Every check of an empty or silent feed ends in this one sentence.
inline constexpr const char* NO_RELEASE_SENTENCE = "Could not fetch a valid release JSON from the remote";
// The largest package a download accepts, announced or counted (the build is
// about 36 MB): a feed cannot fill the disk or hold the download open for ever.
inline constexpr std::uint64_t MAX_UPDATE_PACKAGE_BYTES = 256ull * 1024 * 1024;

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;           // minisign public-key file in Base64; empty: nothing verifies
  std::string current_version;  // this build's
  // Test executable only: plain http to 127.0.0.1 besides https.
  bool allow_loopback_http = false;
  std::string product = UPDATER_PRODUCT;  // what a package's signature must name
  std::uint64_t max_package_bytes = MAX_UPDATE_PACKAGE_BYTES;
  // Puts the verified package (an open file) in place of the executable;
  // nothing on success, else the reason. Tests wrap it to hold an install open.
  std::function<std::optional<std::string>(const std::string& target, int package)> write_executable =
      install_executable_from;
};

class Updater {
 public:
  explicit Updater(UpdaterSettings settings);

  // Null when this build is the newest; otherwise the offer with its new
  // handle {handle, version, currentVersion, notes, date}. The error text on failure.
  std::variant<Json, std::string> check();

  // Downloads the handle's package into an unnamed temporary file (nothing
  // is left behind if the process dies), reporting {event: Started|Progress|Finished, data}
  // to `emit`; verified before it returns (signature, and the product, target
  // and version it was signed as), the file dropped when not.
  std::optional<std::string> download(long handle, const std::function<void(const Json&)>& emit);

  // Writes the verified package over `target` (the executable as installed).
  // One install runs at a time: another asked for meanwhile is refused and
  // changes nothing.
  std::optional<std::string> install(long handle, const std::string& target);

  // Forgets the handle and its bytes; an unknown handle is no failure.
  void close(long handle);

 private:
  struct Pending {
    ReleaseManifest release;
    std::shared_ptr<UniqueFd> package;  // the verified package's file
    bool downloading = false;
    bool verified = false;
  };
  bool url_allowed(const std::string& url) const;

  UpdaterSettings settings_;
  std::mutex mu_;
  long next_handle_ = 1;
  std::map<long, Pending> pending_;
  bool installing_ = false;
};

}  // namespace plim
