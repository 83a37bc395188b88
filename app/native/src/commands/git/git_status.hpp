#pragma once
// The state of a bound working copy: branch, upstream, ahead/behind and changes.
#include "git_parsers.hpp"

namespace plim {

// One status run in an already guarded folder, parsed.
GitResult<GitStatus> read_git_status(const std::string& folder);

// The whole command: settings, guards, run, parse.
GitResult<GitStatus> git_status(ShellServices& shell, const std::string& path);

}  // namespace plim
