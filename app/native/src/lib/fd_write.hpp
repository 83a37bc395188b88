#pragma once
// Writing a whole buffer to a file descriptor, and reading a file back from
// its start a buffer at a time.

#include <cerrno>
#include <string_view>
#include <sys/types.h>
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
// `piece` stopped it. It reads at explicit offsets and never moves the
// descriptor's own offset, which every holder of the descriptor shares: two
// readers of one file at once each read it whole.
template <typename F>
bool read_pieces(int fd, F&& piece) {
  std::vector<char> buffer(1 << 16);
  off_t offset = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    offset += n;
    if (!piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return false;
  }
}

}  // namespace plim
