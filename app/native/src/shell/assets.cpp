/*
 * Turns a request path into bytes from a brotli-compressed table. A raw request path goes through
 * asset_path_for first, because the lookup compares whole paths byte for byte and undoes no
 * escapes. AssetTable::read decompresses afresh on each call, while DecodedAssets keeps one slot
 * per table entry, filled by whichever comes first, its background thread or a request. Table
 * entries and slots share one index, and the entry array and blob must outlive both classes' use
 * of them.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace plim::shell {

const AssetEntry* AssetTable::find(std::string_view path) const {
  if (!entries || count == 0) return nullptr;
  const AssetEntry* end = entries + count;
  // Binary search, so the entries must be in ascending byte order of path. The count must leave
  // out a closing null entry, whose path could not be compared.
  const AssetEntry* it = std::lower_bound(
      entries, end, path, [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  return (it != end && it->path == path) ? it : nullptr;
}

namespace {
std::optional<std::string> decode(const AssetEntry* e, const unsigned char* blob) {
  std::string out(e->raw_size, '\0');
  std::size_t size = out.size();
  auto status = BrotliDecoderDecompress(e->size, blob + e->offset, &size,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  // The recorded raw size must match exactly: too small a buffer makes the decoder fail, and too
  // large a one leaves size below raw_size.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || size != e->raw_size) return std::nullopt;
  return out;
}
}  // namespace

std::optional<std::string> AssetTable::read(std::string_view path) const {
  const AssetEntry* e = find(path);
  if (!e) return std::nullopt;
  return decode(e, blob);
}

DecodedAssets::DecodedAssets(AssetTable table)
    : table_(table), slots_(std::make_unique<Slot[]>(table.entries ? table.count : 0)) {}

// The thread works on this object's table and slots, so destruction waits until it has gone
// through the remaining entries.
DecodedAssets::~DecodedAssets() {
  if (worker_.joinable()) worker_.join();
}

void DecodedAssets::decode_all_in_background() {
  if (worker_.joinable() || !table_.entries) return;
  worker_ = std::thread([this] {
    for (std::size_t i = 0; i < table_.count; ++i) decoded(i);
  });
}

std::shared_ptr<const std::string> DecodedAssets::decoded(std::size_t index) {
  Slot& slot = slots_[index];
  // A caller arriving while another thread decodes the same entry waits here, then reads the
  // finished pointer. A damaged entry leaves it null and is not tried again.
  std::call_once(slot.once, [&] {
    if (auto bytes = decode(&table_.entries[index], table_.blob))
      slot.bytes = std::make_shared<const std::string>(std::move(*bytes));
  });
  return slot.bytes;
}

std::shared_ptr<const std::string> DecodedAssets::get(std::string_view path) {
  const AssetEntry* e = table_.find(path);
  return e ? decoded(static_cast<std::size_t>(e - table_.entries)) : nullptr;
}

std::string content_type_for(std::string_view path) {
  static const std::map<std::string, std::string, std::less<>> TYPES = {
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"webmanifest", "application/manifest+json"},
      {"txt", "text/plain; charset=utf-8"},
      {"md", "text/markdown; charset=utf-8"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"avif", "image/avif"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"wasm", "application/wasm"},
      {"pdf", "application/pdf"},
  };
  // Only the last segment counts, so a dot in a directory name gives no extension: "/v1.2/LICENSE"
  // is served as application/octet-stream, "/app.min.JS" as js.
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto it = TYPES.find(ext);
  return it == TYPES.end() ? "application/octet-stream" : it->second;
}

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<std::string> asset_path_for(std::string_view request_path) {
  std::string_view p = request_path;
  // Cut before decoding, so an escaped "%3F" stays in the path as a question mark.
  if (auto cut = p.find_first_of("?#"); cut != std::string_view::npos) p = p.substr(0, cut);
  std::string decoded;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '%') {
      // "%41" gives 4 * 16 + 1 = 65, the letter A; an escape cut short, such as "%4", refuses the
      // whole path.
      int hi = i + 1 < p.size() ? hex_value(p[i + 1]) : -1;
      int lo = i + 2 < p.size() ? hex_value(p[i + 2]) : -1;
      if (hi < 0 || lo < 0) return std::nullopt;
      char c = static_cast<char>(hi * 16 + lo);
      if (c == '\0') return std::nullopt;
      decoded += c;
      i += 2;
    } else {
      decoded += p[i];
    }
  }
  if (decoded.empty() || decoded == "/") return std::string("/index.html");
  if (decoded.front() != '/') decoded.insert(decoded.begin(), '/');
  // The table holds plain paths only; a dot segment can name nothing in it.
  std::size_t start = 1;
  // Runs on the decoded text, so "/a/%2e%2e/b" is refused as "/a/../b" is. Decoding happens once:
  // "%252e" stays "%2e".
  while (start <= decoded.size()) {
    std::size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    std::string_view seg(decoded.data() + start, end - start);
    if (seg == "." || seg == "..") return std::nullopt;
    start = end + 1;
  }
  return decoded;
}

}  // namespace plim::shell
