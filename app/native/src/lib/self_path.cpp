/*
 * Resolves the /proc/self/exe link at most once per process, whichever function runs first, and
 * keeps that result, even a failed one, for later calls.
 */
#include "self_path.hpp"

#include <filesystem>
#include <mutex>

namespace plim {

namespace {
std::once_flag captured;
std::optional<std::string> path;
}  // namespace

void capture_executable_path() {
  std::call_once(captured, [] {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && !p.empty()) path = p.string();
  });
}

std::optional<std::string> executable_path() {
  capture_executable_path();
  return path;
}

}  // namespace plim
