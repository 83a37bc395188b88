#pragma once
// A desktop handler for web addresses that only records what it was asked
// to open, one line each, installed in a throwaway home whose data folder
// is `home`/data.
#include <filesystem>
#include <map>
#include <string>

namespace plim::test {

// Returns the variables the application needs to find it (its XDG_CONFIG_HOME).
std::map<std::string, std::string> install_recording_browser(const std::filesystem::path& home,
                                                             const std::filesystem::path& record);

}  // namespace plim::test
