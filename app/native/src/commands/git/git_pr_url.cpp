/*
 * Builds the address of the compare page for the branch checked out in a repository and offers it
 * as a command. The checks run in order and the first to fail decides the error: the folder, the
 * origin remote, its host and shape, then the branch.
 */
#include "git_pr_url.hpp"
#include "git_commands.hpp"
#include "git_parsers.hpp"

namespace plim {

GitResult<std::string> git_pr_url(ShellServices& shell, const std::string& path) {
  auto plim = read_plim_repo_path(shell);
  if (!plim) return plim.error();
  auto folder = check_repo_folder(path, *plim);
  if (!folder) return folder.error();

  auto origin = origin_url(*folder);
  if (!origin) return origin.error();
  // A lookup that failed and an origin that is not set are separate answers: the first passes its
  // own error on, the second becomes NO_REMOTE.
  if (!*origin)
    return GitError::make(GitErrorCode::NO_REMOTE,
                          "This repository has no origin remote, so there is no pull request to open.");

  // The closing slash makes the whole host match, not just a longer host name that begins the same
  // way.
  const std::string host_prefix = std::string(GITHUB_WEB_HOST) + "/";
  std::optional<std::pair<std::string, std::string>> repo;
  if (auto normalized = normalize_remote(**origin);
      normalized && normalized->compare(0, host_prefix.size(), host_prefix) == 0) {
    std::string rest = normalized->substr(host_prefix.size());
    auto slash = rest.find('/');
    // Exactly two non-empty parts are wanted: "o/r" passes, while "o" or "o/r/x" leaves `repo`
    // empty and ends in NOT_GITHUB.
    if (slash != std::string::npos && slash > 0 && slash + 1 < rest.size() &&
        rest.find('/', slash + 1) == std::string::npos)
      repo.emplace(rest.substr(0, slash), rest.substr(slash + 1));
  }
  if (!repo)
    return GitError::make(GitErrorCode::NOT_GITHUB,
                          **origin + " is not a " + GITHUB_WEB_HOST +
                              " repository, so this app cannot build a pull request link for it.");

  auto branch = git_text_or_none(*folder, GitOp::current_branch());
  if (!branch) return branch.error();
  if (!*branch)
    return GitError::make(GitErrorCode::DETACHED_HEAD,
                          "This repository is not on a branch, so there is nothing to open a pull "
                          "request for.");
  // Owner and name come out of normalize_remote in lower case; the branch keeps its case.
  return "https://" + std::string(GITHUB_WEB_HOST) + "/" + repo->first + "/" + repo->second +
         "/compare/" + escape_branch_for_url(**branch) + "?expand=1";
}

std::vector<CommandSpec> git_pr_url_commands() {
  return {git_command("git_pr_url", {{"path", ArgType::Text}}, [](const Args& args, CommandContext& ctx) {
    auto url = git_pr_url(ctx.shell, args.text("path"));
    if (!url) return git_failure(url.error());
    return Outcome::success(Json(*url));
  })};
}

}  // namespace plim
