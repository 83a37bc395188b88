#pragma once
// The address of the page that opens a pull request for the current branch.
#include "git.hpp"

namespace plim {

inline constexpr const char* GITHUB_WEB_HOST = "github.com";

GitResult<std::string> git_pr_url(ShellServices& shell, const std::string& path);

}  // namespace plim
