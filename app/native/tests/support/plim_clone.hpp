#pragma once
// A folder shaped like a clone of the Plim repository: every marker the
// validator looks for, and HEAD on main at `head_sha` as a loose ref.
#include <filesystem>
#include <string>

namespace plim::test {

void write_plim_clone(const std::filesystem::path& root, const std::string& head_sha);

}  // namespace plim::test
