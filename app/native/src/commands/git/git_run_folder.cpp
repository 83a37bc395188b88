/*
 * Picks the base for temporary folders and creates new files that hold a given text.
 */
#include "git_run_folder.hpp"
#include "fd_write.hpp"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace plim {

std::string run_folder_base() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && tmp[0] == '/') return tmp;
  return "/tmp";
}

bool write_new_file(const std::string& path, const std::string& text, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return false;
  const bool written = write_all(fd, text);
  // close may overwrite errno, and callers build their message from the write's error.
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return written;
}

}  // namespace plim
