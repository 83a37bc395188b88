#pragma once
// Putting a new build in place of the running executable: the bytes go to a
// new file beside it and are renamed over it, so the old file stays whole
// until the rename, and the folder is synced so the rename survives a crash.
#include <optional>
#include <string>

namespace plim {

// Nothing on success; otherwise "install failed: " and the system's reason.
std::optional<std::string> install_executable(const std::string& target, const std::string& bytes);

}  // namespace plim
