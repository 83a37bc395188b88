#pragma once
// Writing a whole buffer to a file descriptor, and reading a file back from
// its start a buffer at a time.

#include <cerrno>
#include <string_view>
#include <vector>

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

// Calls `piece` with the file's bytes from its start, a buffer at a time,
// until the end or until `piece` answers false; false when reading fails or
// `piece` stopped it.
template <typename F>
bool read_pieces(int fd, F&& piece) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return false;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return false;
  }
}

}  // namespace plim
