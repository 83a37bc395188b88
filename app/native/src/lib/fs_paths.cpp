/*
 * Resolves paths through `realpath` and compares paths as plain text.
 */
#include "fs_paths.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plim {

std::optional<std::string> canonical_path(const std::string& path, std::string* error) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) {
    if (error) *error = std::strerror(errno);
    return std::nullopt;
  }
  std::string out(resolved);
  std::free(resolved);
  return out;
}

bool at_or_below(const std::string& path, const std::string& base) {
  if (path == base) return true;
  if (base == "/") return !path.empty() && path[0] == '/';
  // The slash after `base` must be there: "/a/bc" starts with "/a/b" but is not below it.
  return path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/';
}

}  // namespace plim
