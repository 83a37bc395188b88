#pragma once
// Putting a new build in place of the running executable: the bytes go to a
// new file beside it and are renamed over it, so the old file stays whole
// until the rename, and the folder is synced so the rename survives a crash.
#include <optional>
#include <string>

namespace plim {

// Nothing on success; otherwise "install failed: " and the system's reason.
std::optional<std::string> install_executable(const std::string& target, const std::string& bytes);
// The same with the new build read from the open file `fd`, from its start.
std::optional<std::string> install_executable_from(const std::string& target, int fd);

// Removes the new-build files a killed install left beside `target`: only
// names this code makes, and only those whose process has ended.
void remove_stale_install_files(const std::string& target);

}  // namespace plim
