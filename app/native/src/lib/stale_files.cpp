/*
 * Deletes leftover temporary files by reading a process id out of each name and asking the kernel
 * whether that process still exists. remove_stale_files opens the folder and hands
 * remove_stale_files_at a parser built on owner_pid. Failures end the work quietly, since neither
 * function returns a result.
 */
#include "stale_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace plim {

namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

// Signal 0 sends nothing and only tests for existence. Any error but ESRCH, such as EPERM for
// another user's process, counts as still alive. Ids of 0 and below are excluded because kill
// would address process groups.
bool process_has_ended(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

std::optional<pid_t> owner_pid(std::string_view name, std::string_view prefix, AfterPid after) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view rest = name.substr(prefix.size());
  const std::size_t dash = rest.find('-');
  const std::string_view digits = rest.substr(0, dash);
  // Nine digits at most, so the largest id, 999999999, fits both std::stol and a 32-bit pid_t.
  if (!all_digits(digits) || digits.size() > 9) return std::nullopt;
  switch (after) {
    case AfterPid::Nothing:
      if (dash != std::string_view::npos) return std::nullopt;
      break;
    case AfterPid::DashDigits:
      if (dash == std::string_view::npos || !all_digits(rest.substr(dash + 1))) return std::nullopt;
      break;
    case AfterPid::DashAny:
      // With prefix "tmp-", the name "tmp-412-a" gives 412, while "tmp-412" and "tmp-412-" are
      // refused.
      if (dash == std::string_view::npos || dash + 1 == rest.size()) return std::nullopt;
      break;
  }
  return static_cast<pid_t>(std::stol(std::string(digits)));
}

void remove_stale_files_at(int folder_fd, const std::function<std::optional<pid_t>(std::string_view)>& pid_of) {
  // A duplicate, because closedir closes the descriptor it was given.
  int listing = ::fcntl(folder_fd, F_DUPFD_CLOEXEC, 0);
  if (listing < 0) return;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return;
  }
  ::rewinddir(dir);
  // Names are collected first and unlinked after the listing closes, so the folder does not change
  // under readdir.
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    auto pid = pid_of(name);
    if (!pid || *pid == ::getpid() || !process_has_ended(*pid)) continue;
    struct stat st;
    if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      stale.push_back(name);
  }
  ::closedir(dir);
  for (const auto& name : stale) ::unlinkat(folder_fd, name.c_str(), 0);
}

void remove_stale_files(const std::filesystem::path& folder, const std::string& prefix) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  remove_stale_files_at(fd, [&](std::string_view name) { return owner_pid(name, prefix, AfterPid::DashAny); });
  ::close(fd);
}

}  // namespace plim
