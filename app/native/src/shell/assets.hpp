#pragma once
// The front end compiled into the executable: brotli-compressed files in one
// blob, looked up by request path and decompressed when served.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// Defined by the source the build step generates for each executable.
AssetTable embedded_assets();

// The content type of a served file, by its extension.
std::string content_type_for(std::string_view path);

// A request path as the asset table names it: percent-decoded, "/" for the
// index, no query or fragment. Nothing when the path cannot name an asset
// (encoded NUL, "..").
std::optional<std::string> asset_path_for(std::string_view request_path);

}  // namespace plim::shell
