#pragma once
// The front end compiled into the executable: brotli-compressed files in one
// blob, looked up by request path and decompressed when served.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace plim::shell {

struct AssetEntry {
  const char* path;  // request path, e.g. "/index.html"; nullptr ends the table
  std::size_t offset;
  std::size_t size;      // compressed
  std::size_t raw_size;  // decompressed
};

struct AssetTable {
  const AssetEntry* entries = nullptr;  // sorted by path
  std::size_t count = 0;
  const unsigned char* blob = nullptr;

  const AssetEntry* find(std::string_view path) const;
  // The file's bytes; nothing for an unknown path or a damaged entry.
  std::optional<std::string> read(std::string_view path) const;
};

// The table's files, each decoded at most once and then held for the run.
// A thread decodes them all while the page's process is still starting, so
// the first screen's requests find their bytes ready; a request for a file
// not decoded yet decodes it there and then, and the thread skips it.
class DecodedAssets {
 public:
  explicit DecodedAssets(AssetTable table);
  ~DecodedAssets();
  DecodedAssets(const DecodedAssets&) = delete;
  DecodedAssets& operator=(const DecodedAssets&) = delete;

  // Starts decoding every file on a thread of its own (once).
  void decode_all_in_background();
  // The file's bytes, shared; null for an unknown path or a damaged entry.
  std::shared_ptr<const std::string> get(std::string_view path);

 private:
  struct Slot {
    std::once_flag once;
    std::shared_ptr<const std::string> bytes;
  };
  std::shared_ptr<const std::string> decoded(std::size_t index);

  AssetTable table_;
  std::unique_ptr<Slot[]> slots_;
  std::thread worker_;
};

// Defined by the source the build step generates for each executable.
AssetTable embedded_assets();

// The content type of a served file, by its extension.
std::string content_type_for(std::string_view path);

// A request path as the asset table names it: percent-decoded, "/" for the
// index, no query or fragment. Nothing when the path cannot name an asset
// (encoded NUL, "..").
std::optional<std::string> asset_path_for(std::string_view request_path);

}  // namespace plim::shell
