/*
 * Reduces paths and open descriptors to the kernel's own absolute form, so that folder limits can
 * be tested by comparing text. Failures are handed back as values with an optional error text, not
 * thrown.
 */
#include "paths.hpp"
#include "settings_store.hpp"
#include "shell_services.hpp"

#include <unistd.h>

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

std::optional<std::string> fd_path(int fd, std::string* error) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buf[4096];
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  // readlink cuts a long name silently and adds no terminator, so a result that fills all 4096
  // bytes may be truncated and is refused.
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf) {
    if (error) *error = std::strerror(n < 0 ? errno : ENAMETOOLONG);
    return std::nullopt;
  }
  return std::string(buf, static_cast<std::size_t>(n));
}

PlimRepoSetting read_plim_repo_setting(ShellServices& shell) {
  PlimRepoSetting out;
  SettingsStore* store = shell.settings(&out.error);
  if (!store) {
    out.readable = false;
    return out;
  }
  auto value = store->get(PLIM_REPO_PATH_KEY);
  if (value && value->is_string()) out.path = value->get<std::string>();
  return out;
}

bool at_or_below(const std::string& path, const std::string& base) {
  if (path == base) return true;
  if (base == "/") return !path.empty() && path[0] == '/';
  // For base "/home/a", "/home/ab" shares the prefix, but its character at index 7 is 'b', not
  // '/', so it is outside.
  return path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
         path[base.size()] == '/';
}

}  // namespace plim
