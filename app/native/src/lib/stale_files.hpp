#pragma once
// Temporary files of our own names that a killed process left behind. Each
// such name carries the id of the process that made it; a file is removed
// only once that process has ended, never while it may still be writing.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace plim {

// True when no process with this id exists any more.
bool process_has_ended(pid_t pid);

// What may follow the process id in a temporary name.
enum class AfterPid {
  Nothing,     // the id ends the name
  DashDigits,  // "-" and a counter
  DashAny,     // "-" and anything
};

// The process id written right after `prefix` at the start of `name`, when
// the rest of the name has the expected form.
std::optional<pid_t> owner_pid(std::string_view name, std::string_view prefix, AfterPid after);

// Removes the regular files directly in the open folder `folder_fd` whose
// names `pid_of` recognises and whose process has ended. Links and folders
// are never touched.
void remove_stale_files_at(int folder_fd, const std::function<std::optional<pid_t>(std::string_view)>& pid_of);

// The same for a folder path, for names of `prefix`, the id and "-" and anything.
void remove_stale_files(const std::filesystem::path& folder, const std::string& prefix);

}  // namespace plim
