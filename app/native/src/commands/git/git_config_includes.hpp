#pragma once
// The files a repository's own config pulls in (include.path and
// includeIf.<condition>.path), checked before a run that reaches a remote.
// git reads an included file wherever it leads, also a device, a pipe or a
// socket: /dev/stdin makes git's https transport read its own protocol pipe
// as configuration, and a named pipe holds every git that opens it, so the
// run would wait until its time limit. So does a config file that is one.
#include "git.hpp"

#include <optional>
#include <string>

namespace plim {

// git's own bound on includes within includes.
inline constexpr int CONFIG_INCLUDE_DEPTH_MAX = 10;

// INVALID_ARGUMENT naming the repository's config file or its work tree's
// when either is anything but a file, or the first include of the
// repository's own config (those two files, and the files they include)
// that names anything but a file or a folder, with `not_done` ("nothing
// was pushed");
// the failure of reading that config; or nothing. Whether an includeIf's
// condition holds does not matter. The repository in `folder` (its checked
// root) is found without running git where it can be, so a pipe it names
// cannot hold the check itself.
std::optional<GitError> include_refusal(const std::string& folder, const std::string& not_done);

}  // namespace plim
