#include "self_install.hpp"
#include "fd_write.hpp"
#include "stale_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string_view>
#include <vector>

namespace plim {

namespace {

std::string install_failed(const std::string& why) { return "install failed: " + why; }
std::string reason() { return std::strerror(errno); }

// The new build's name beside the executable carries this process's id, so
// a later start can tell a killed install's leftover from a running one.
std::string update_prefix(const std::filesystem::path& exe) { return "." + exe.filename().string() + ".update-"; }

std::string random_suffix() {
  static const char* alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  std::string out;
  for (int i = 0; i < 10; ++i) out += alphabet[rd() % 36];
  return out;
}

// Writes the new build through `write_body` into a fresh file beside the
// executable and renames it over it.
template <typename W>
std::optional<std::string> install_with(const std::string& target, W&& write_body) {
  namespace fs = std::filesystem;
  const fs::path exe(target);
  const fs::path folder = exe.parent_path();
  if (target.empty() || folder.empty()) return install_failed("the application's own path is unknown");

  // O_EXCL: never write through a file or link someone else put there.
  fs::path fresh;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    fresh = folder / (update_prefix(exe) + std::to_string(::getpid()) + "-" + random_suffix());
    fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return install_failed("could not create a file beside " + target + ": " + reason());

  auto abandon = [&](const std::string& why) {
    ::close(fd);
    ::unlink(fresh.c_str());
    return install_failed(why);
  };
  if (!write_body(fd)) return abandon("could not write " + fresh.string() + ": " + reason());
  if (::fchmod(fd, 0755) != 0) return abandon("could not make " + fresh.string() + " executable: " + reason());
  if (::fsync(fd) != 0) return abandon("could not flush " + fresh.string() + ": " + reason());
  if (::close(fd) != 0) {
    ::unlink(fresh.c_str());
    return install_failed("could not close " + fresh.string() + ": " + reason());
  }
  if (::rename(fresh.c_str(), exe.c_str()) != 0) {
    std::string why = "could not rename the new build over " + target + ": " + reason();
    ::unlink(fresh.c_str());
    return install_failed(why);
  }
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    // The rename has happened; a folder that cannot be synced leaves it to the system's flush.
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> install_executable(const std::string& target, const std::string& bytes) {
  return install_with(target, [&](int out) { return write_all(out, bytes); });
}

std::optional<std::string> install_executable_from(const std::string& target, int fd) {
  return install_with(target, [&](int out) {
    return read_pieces(fd, [&](std::string_view piece) { return write_all(out, piece); });
  });
}

void remove_stale_install_files(const std::string& target) {
  const std::filesystem::path exe(target);
  if (target.empty() || exe.parent_path().empty()) return;
  remove_stale_files(exe.parent_path(), update_prefix(exe));
}

}  // namespace plim
