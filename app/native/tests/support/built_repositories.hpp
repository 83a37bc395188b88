#pragma once
// Repositories that take a dozen git commands to build, built once per test
// program and copied for every case that starts from them.
#include <filesystem>
#include <functional>
#include <string>

namespace plim::test {

// Fills `to` (made if missing; what it holds stays) with the repositories
// `build` makes in an empty folder. `build` runs once for each `name` and
// git's inputs at hand (the environment, the system's and the user's git
// config, which git runs) per build of the test program, whose processes
// share what it made (kept beside the program); every later call gets a
// copy, so each case still starts from a folder of its own. A copy is what
// `build` would have made there: every file as it is, except that each
// absolute path of the folder it was built in names `to` instead (a local
// clone's remote URL, a submodule's, a reflog's; not inside git's
// compressed objects, where only a blob no ref reaches can hold one, such
// as the first .gitmodules `git submodule add` stages), and each work
// tree's index is refreshed, as git left it, for the copied files.
void copy_of_built_repositories(const std::string& name,
                                const std::function<void(const std::filesystem::path&)>& build,
                                const std::filesystem::path& to);

}  // namespace plim::test
