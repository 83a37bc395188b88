#pragma once
// Writing a whole buffer to a file descriptor.

#include <cerrno>
#include <string_view>

#include <unistd.h>

namespace plim {

// Writes all of `bytes`, again after a signal interrupted it; false on any
// other failure, with errno saying which.
inline bool write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace plim
