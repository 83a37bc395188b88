#pragma once
// The local branches of a working copy, and the switch between them.
#include "git_parsers.hpp"

namespace plim {

// The answer of switch, push and pull.
struct GitSyncResult {
  std::string branch;
  bool set_upstream = false;
};
Json to_json(const GitSyncResult& result);

GitResult<GitBranches> git_branches(ShellServices& shell, const std::string& path);
GitResult<GitSyncResult> git_switch(ShellServices& shell, const std::string& path,
                                    const std::string& branch, bool create);

// The DIRTY_WORKTREE sentence for `n` uncommitted changes, and what the
// status ran without when it switched filters off.
std::string dirty_worktree_sentence(std::size_t n, const std::vector<std::string>& filters_off = {});

}  // namespace plim
