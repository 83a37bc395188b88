#pragma once
// The running executable's own path, read once at start-up: after an update
// replaces the file, /proc/self/exe names the old inode with " (deleted)",
// while relaunching and git's askpass helper need the path as installed.
#include <optional>
#include <string>

namespace plim {

// Reads the path now; called once, first thing in the application's start-up.
void capture_executable_path();

// The path captured at start-up, or nothing when it could not be read.
std::optional<std::string> executable_path();

}  // namespace plim
