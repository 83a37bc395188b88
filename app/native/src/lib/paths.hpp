#pragma once
// Path checks shared by the command families that confine work to a folder.
#include <optional>
#include <string>

namespace plim {

class ShellServices;

// The `plim_repo_path` setting as each family reads it before touching a
// folder: a JSON string gives the path, anything else none. `error` is the
// store's text when the store cannot be opened; each family words its own refusal.
struct PlimRepoSetting {
  bool readable = true;
  std::string error;
  std::optional<std::string> path;
};
PlimRepoSetting read_plim_repo_setting(ShellServices& shell);

// The canonical form (links and relative parts resolved), or nothing with
// the system's error text.
std::optional<std::string> canonical_path(const std::string& path, std::string* error = nullptr);

// The path an open descriptor names now (what the kernel reports for it), or
// nothing with the system's error text.
std::optional<std::string> fd_path(int fd, std::string* error = nullptr);

// `path` equals `base` or lies below it, compared by whole components
// (both already canonical).
bool at_or_below(const std::string& path, const std::string& base);

}  // namespace plim
