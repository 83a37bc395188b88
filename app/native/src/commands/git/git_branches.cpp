/*
 * Lists a repository's branches and switches between them, and wraps both operations as commands.
 * Each operation first reads the Plim clone's path from the settings store and passes it to the
 * folder check, so git runs only in a folder that passed. A switch then reads the status and stops
 * on uncommitted changes before it looks at the branch name. The first failure ends the call and
 * travels back as a GitError, which the command handlers turn into a failed outcome.
 */
#include "git_branches.hpp"
#include "git_commands.hpp"
#include "git_status.hpp"
#include "utf8.hpp"

namespace plim {

Json to_json(const GitSyncResult& result) {
  return {{"branch", result.branch}, {"setUpstream", result.set_upstream}};
}

// Expects n above zero, as git_switch ensures. With n = 1 it reads "There is 1 uncommitted change
// here", with 3 "There are 3 uncommitted changes here".
std::string dirty_worktree_sentence(std::size_t n, const std::vector<std::string>& filters_off) {
  const bool one = n == 1;
  std::string filters;
  if (!filters_off.empty()) filters = " " + filters_switched_off_sentence(filters_off);
  return std::string("There ") + (one ? "is " : "are ") + std::to_string(n) + " uncommitted change" +
         (one ? "" : "s") + " here. Commit or discard " + (one ? "it" : "them") +
         " before switching branches — this app will not stash your work behind your back." + filters;
}

GitResult<GitBranches> git_branches(ShellServices& shell, const std::string& path) {
  // Two levels of absence: a failed read is an error, while a successful read may hold none when
  // no clone is set, and that none goes on to the folder check.
  auto plim = read_plim_repo_path(shell);
  if (!plim) return plim.error();
  auto folder = check_repo_folder(path, *plim);
  if (!folder) return folder.error();
  auto run = run_git(*folder, GitOp::branches());
  if (!run) return run.error();
  // Ref names are bytes to git and need not be UTF-8, but the result becomes JSON text.
  GitBranches branches = parse_branch_refs(to_utf8_lossy(run->out));
  // An unborn or orphan branch has no ref to list, but HEAD names it, as
  // the status does.
  if (!branches.current) {
    auto unborn = git_text_or_none(*folder, GitOp::current_branch());
    if (!unborn) return unborn.error();
    // Stays none, without an error, when git prints nothing or exits non-zero.
    branches.current = *unborn;
  }
  return branches;
}

GitResult<GitSyncResult> git_switch(ShellServices& shell, const std::string& path,
                                    const std::string& branch, bool create) {
  auto plim = read_plim_repo_path(shell);
  if (!plim) return plim.error();
  auto folder = check_repo_folder(path, *plim);
  if (!folder) return folder.error();

  auto status = read_git_status(*folder);
  if (!status) return status.error();
  // git carries untracked files across a switch, a submodule's among them.
  std::size_t changes = 0;
  // Two modified files, one untracked file and a submodule with only untracked files inside count
  // as 2.
  for (const auto& e : status->entries)
    if (e.kind != ChangeKind::UNTRACKED && !e.submodule_untracked_only) ++changes;
  if (changes > 0)
    return GitError::make(GitErrorCode::DIRTY_WORKTREE,
                          dirty_worktree_sentence(changes, status->filters_switched_off));

  // The trimmed text is both what gets checked and what the result reports, so " dev " comes back
  // as "dev".
  const std::string trimmed = trim_whitespace(branch);
  auto name = BranchName::parse(trimmed);
  if (!name) return classify_git_failure(name.error());
  auto run = run_git(*folder, create ? GitOp::switch_create(*name) : GitOp::switch_to(*name));
  if (!run) return run.error();
  return GitSyncResult{trimmed, false};
}

std::vector<CommandSpec> git_branches_commands() {
  return {
      git_command("git_branches", {{"path", ArgType::Text}},
                  [](const Args& args, CommandContext& ctx) {
                    auto branches = git_branches(ctx.shell, args.text("path"));
                    if (!branches) return git_failure(branches.error());
                    return Outcome::success(to_json(*branches));
                  }),
      git_command("git_switch",
                  {{"path", ArgType::Text}, {"branch", ArgType::Text}, {"create", ArgType::Bool}},
                  [](const Args& args, CommandContext& ctx) {
                    auto result = git_switch(ctx.shell, args.text("path"), args.text("branch"),
                                             args.boolean("create"));
                    if (!result) return git_failure(result.error());
                    return Outcome::success(to_json(*result));
                  }),
  };
}

}  // namespace plim
