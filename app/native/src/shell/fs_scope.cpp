/*
 * Keeps the set of paths that may be read and does the reads. Grants are stored as canonical paths
 * under one mutex: folder trees, which admit whatever lies below them, and exact entries, which
 * admit only themselves. A scoped_ function first has the scope resolve and judge the requested
 * path, then opens the resolved form, confirms the descriptor and works on that. Refusals come
 * back as text in the variant, except in the existence test, which turns them into false.
 */
#include "shell/fs_scope.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plim::shell {

namespace fs = std::filesystem;

namespace {

// Compares whole components, not characters: for root /a/doc, the path /a/docs/x fails at "doc"
// against "docs", while /a/doc/x passes. A path equal to the root counts as within, one shorter
// than the root does not. Both must be canonical, since ".." is compared as plain text.
bool within(const fs::path& path, const fs::path& root) {
  auto p = path.begin(), r = root.begin();
  for (; r != root.end(); ++r, ++p) {
    if (r->empty() && std::next(r) == root.end()) return true;  // trailing "/"
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

std::string outside(const std::string& path) {
  return "Reading " + path + " is not allowed: it is outside the folders and files this window may read.";
}

std::string read_error(const std::string& path, int err) {
  return "Cannot read " + path + ": " + std::strerror(err) + ".";
}

// Opens what `resolved` (a canonical path) names without following any
// link on the way, and confirms the descriptor is the checked file: a
// component swapped for a link between the check and the open is refused
// as outside, never followed. The kernel refuses links during the walk;
// where it cannot, the confirmation alone catches the swap.
int open_checked(const fs::path& resolved, int flags, std::string* error, const std::string& shown) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_NO_SYMLINKS;
  int fd = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, resolved.c_str(), &how, sizeof how));
  // Kernels without openat2 answer ENOSYS. O_NOFOLLOW then guards the last component only, and it
  // is left off for O_PATH, where it would open a swapped-in link itself instead of failing;
  // following that link makes the descriptor's path differ from `resolved` below.
  if (fd < 0 && errno == ENOSYS)
    fd = ::open(resolved.c_str(), flags | ((flags & O_PATH) ? 0 : O_NOFOLLOW) | O_CLOEXEC);
  if (fd < 0) {
    *error = errno == ELOOP || errno == EXDEV ? outside(shown) : read_error(shown, errno);
    return -1;
  }
  char buf[PATH_MAX + 1];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(link.c_str(), buf, PATH_MAX);
  // readlink adds no terminating NUL, so the length comes from n. A file moved or deleted since
  // the check also shows a different path here and is refused.
  if (n < 0 || fs::path(std::string(buf, static_cast<std::size_t>(n))) != resolved) {
    ::close(fd);
    *error = outside(shown);
    return -1;
  }
  return fd;
}

// Whether `path` as given names a link at its last step. Told only for a
// link that itself lies inside the scope, so nothing is said about a path
// that was swapped to lead outside.
bool names_a_link_inside(const FsScope& scope, const std::string& path) {
  // With O_PATH and O_NOFOLLOW the descriptor stands for the link itself, so fstat sees a link and
  // /proc gives the place where the link lies, not its target.
  int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  char buf[PATH_MAX + 1];
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  bool is_link = ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode);
  ssize_t n = is_link ? ::readlink(link.c_str(), buf, PATH_MAX) : -1;
  ::close(fd);
  return n > 0 && scope.contains(fs::path(std::string(buf, static_cast<std::size_t>(n))));
}

}  // namespace

ShellResult FsScope::allow_folder_recursive(const std::string& folder) {
  if (folder.empty() || folder.find('\0') != std::string::npos)
    return ShellResult::failure("no read scope can be made of an empty path");
  fs::path given(folder);
  if (!given.is_absolute())
    return ShellResult::failure("no read scope can be made of the relative path " + folder);
  // Only the folder as resolved is granted: read lexically, "<dir>/<link>/.."
  // would name <dir> while it resolves somewhere else entirely.
  std::error_code ec;
  fs::path resolved = fs::canonical(given, ec);
  if (ec) return ShellResult::failure("no read scope can be made of " + folder + ": " + ec.message());
  std::lock_guard lock(mu_);
  trees_.insert(resolved);
  return ShellResult::success();
}

void FsScope::allow_picked(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) return;
  std::lock_guard lock(mu_);
  exact_.insert(resolved);
}

// Takes mu_ itself, and the mutex is not recursive, so it must not be called with the lock held.
bool FsScope::contains(const fs::path& resolved) const {
  std::lock_guard lock(mu_);
  if (exact_.count(resolved)) return true;
  for (const auto& root : trees_)
    if (within(resolved, root)) return true;
  return false;
}

std::variant<fs::path, std::string> FsScope::check(const std::string& path, bool must_exist) const {
  if (path.empty() || path.find('\0') != std::string::npos || !fs::path(path).is_absolute())
    return std::string("Reading " + path + " is not allowed: only absolute paths can be read.");
  std::error_code ec;
  // weakly_canonical resolves the part that exists and appends the rest, so a missing /a/b/new can
  // still be compared with a grant on /a.
  fs::path resolved = must_exist ? fs::canonical(path, ec) : fs::weakly_canonical(path, ec);
  if (ec) {
    // A missing file is reported as such only inside what may be read.
    fs::path near = fs::weakly_canonical(path, ec);
    if (!ec && contains(near)) return read_error(path, ENOENT);
    return outside(path);
  }
  if (!contains(resolved)) return outside(path);
  return resolved;
}

std::vector<std::string> FsScope::describe() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const auto& t : trees_) out.push_back((t / "**").string());
  for (const auto& e : exact_) out.push_back(e.string());
  return out;
}

std::variant<FileBytes, std::string> scoped_read_file(const FsScope& scope, const std::string& path) {
  auto checked = scope.check(path);
  if (auto* err = std::get_if<std::string>(&checked)) return std::variant<FileBytes, std::string>(*err);
  std::string error;
  int fd = open_checked(std::get<fs::path>(checked), O_RDONLY, &error, path);
  if (fd < 0) return std::variant<FileBytes, std::string>(error);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::variant<FileBytes, std::string>("Cannot read " + path + ": it is not a file.");
  }
  std::string data;
  // The size is only a hint for the allocation; the loop runs until read returns 0, so a file that
  // reports size 0 is still taken to its end.
  data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close may overwrite errno.
      int err = errno;
      ::close(fd);
      return std::variant<FileBytes, std::string>(read_error(path, err));
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return FileBytes{std::move(data)};
}

std::variant<FsStat, std::string> scoped_stat(const FsScope& scope, const std::string& path) {
  auto checked = scope.check(path);
  if (auto* err = std::get_if<std::string>(&checked)) return *err;
  std::string error;
  int fd = open_checked(std::get<fs::path>(checked), O_PATH, &error, path);
  if (fd < 0) return error;
  struct stat st {};
  int failed = ::fstat(fd, &st) != 0 ? errno : 0;
  ::close(fd);
  if (failed) return read_error(path, failed);
  FsStat out;
  out.is_file = S_ISREG(st.st_mode);
  out.is_directory = S_ISDIR(st.st_mode);
  // Asked with the path as given: the checked path is already resolved, so the other fields
  // describe a link's target.
  out.is_symlink = names_a_link_inside(scope, path);
  out.size = static_cast<std::uint64_t>(st.st_size);
  // Whole milliseconds: 1700000000 s and 123456789 ns give 1700000000123.
  out.mtime_ms = st.st_mtim.tv_sec * 1000ll + st.st_mtim.tv_nsec / 1000000;
  // Drops the file type bits: 0100644 becomes 0644.
  out.mode = st.st_mode & 07777;
  return out;
}

std::variant<std::vector<DirEntry>, std::string> scoped_read_dir(const FsScope& scope,
                                                                 const std::string& path) {
  auto checked = scope.check(path);
  if (auto* err = std::get_if<std::string>(&checked)) return *err;
  std::string error;
  int fd = open_checked(std::get<fs::path>(checked), O_RDONLY | O_DIRECTORY, &error, path);
  if (fd < 0) return error;
  // On success the stream owns fd and closedir closes it; only the failure branch closes it by
  // hand.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int err = errno;
    ::close(fd);
    return read_error(path, err);
  }
  std::vector<DirEntry> out;
  while (dirent* d = ::readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    DirEntry e;
    e.name = name;
    struct stat st {};
    // Looked up relative to the open folder, not by path. An entry whose lookup fails is still
    // listed, with its flags false.
    if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      e.is_symlink = S_ISLNK(st.st_mode);
      // The second lookup follows the link, so a link to a folder has both is_symlink and
      // is_directory set.
      if (e.is_symlink) ::fstatat(fd, d->d_name, &st, 0);
      e.is_file = S_ISREG(st.st_mode);
      e.is_directory = S_ISDIR(st.st_mode);
    }
    out.push_back(std::move(e));
  }
  ::closedir(dir);
  return out;
}

bool scoped_exists(const FsScope& scope, const std::string& path) {
  auto checked = scope.check(path, false);
  if (std::holds_alternative<std::string>(checked)) return false;
  std::string error;
  int fd = open_checked(std::get<fs::path>(checked), O_PATH, &error, path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace plim::shell
