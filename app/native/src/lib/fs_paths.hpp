#pragma once
// Path checks shared by the commands that guard folders (git, export).
#include <optional>
#include <string>

namespace plim {

// The canonical absolute path, following links; nothing with the system's
// error text when it does not resolve.
std::optional<std::string> canonical_path(const std::string& path, std::string* error = nullptr);

// `path` equals `base` or lies below it, compared by whole components.
bool at_or_below(const std::string& path, const std::string& base);

}  // namespace plim
