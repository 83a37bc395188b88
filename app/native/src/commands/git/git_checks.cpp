/*
 * Finds which repository a folder belongs to and whether git can be run at all. The bind check
 * goes from the given folder to the repository's top, and from there on asks git about that top
 * rather than the folder. Both checks return a GitResult, which the command rows at the end turn
 * into an Outcome, errors through git_failure and values through to_json.
 */
#include "git_checks.hpp"
#include "git_commands.hpp"
#include "git_parsers.hpp"
#include "utf8.hpp"

#include <cstdlib>
#include <filesystem>

namespace plim {

namespace {
}  // namespace

Json to_json(const GitBind& bind) {
  return {{"root", bind.root},
          {"currentBranch", nullable(bind.current_branch)},
          {"originUrl", nullable(bind.origin_url)}};
}

Json to_json(const GitEnvCheck& check) {
  return {{"found", check.found}, {"version", nullable(check.version)}, {"banner", nullable(check.banner)}};
}

GitResult<GitBind> git_bind_check(ShellServices& shell, const std::string& path,
                                  const std::optional<std::string>& expected_remote_url) {
  auto plim = read_plim_repo_path(shell);
  if (!plim) return plim.error();
  auto folder = check_project_folder(path, *plim);
  if (!folder) return folder.error();

  auto top = run_git(*folder, GitOp::top_level());
  if (!top) {
    // When git ran but named no top folder, any nonzero exit is reported as NOT_A_REPO. Other
    // codes, such as git not being found, pass through unchanged so the page sees the real cause.
    auto code = top.error().code;
    if (code == GitErrorCode::NOT_A_REPO || code == GitErrorCode::NONZERO_EXIT)
      return GitError::make(GitErrorCode::NOT_A_REPO,
                            *folder + " is not inside a git repository. Clone the project first, "
                                      "or pick the folder that holds it.");
    return top.error();
  }
  std::string root = trim_whitespace(to_utf8_lossy(top->out));
  // With a null buffer realpath allocates its answer, hence the free. When it fails, root keeps
  // the spelling git printed.
  if (char* resolved = ::realpath(root.c_str(), nullptr)) {
    root = resolved;
    std::free(resolved);
  }
  // The top can lie above the folder checked earlier, so the guard is asked about the root itself.
  if (auto refused = plim_clone_guard(root, *plim)) return *refused;

  // Two layers: a failed run is an error, while an empty optional inside a good result is a valid
  // answer and is passed on in the GitBind.
  auto branch = git_text_or_none(root, GitOp::current_branch());
  if (!branch) return branch.error();
  auto origin = origin_url(root);
  if (!origin) return origin.error();

  if (expected_remote_url) {
    const std::string expected = trim_whitespace(*expected_remote_url);
    if (!expected.empty()) {
      // An expected URL that does not normalize is not compared, and the bind succeeds. When it
      // does normalize, a missing origin leaves `have` empty, which differs from `want`, so the
      // answer is REMOTE_MISMATCH with "not set".
      if (auto want = normalize_remote(expected)) {
        std::optional<std::string> have = *origin ? normalize_remote(**origin) : std::nullopt;
        if (have != want)
          return GitError::make(GitErrorCode::REMOTE_MISMATCH,
                                "This folder's origin is " + (*origin ? **origin : std::string("not set")) +
                                    " but the project record says " + expected +
                                    ". Bind the repository the project is actually in, or fix the "
                                    "project's repo URL.");
      }
    }
  }
  return GitBind{root, *branch, *origin};
}

GitResult<GitEnvCheck> git_env_check() {
  std::error_code ec;
  std::string tmp = std::filesystem::temp_directory_path(ec).string();
  if (ec) tmp = "/tmp";
  // temp_directory_path may answer with a trailing slash from TMPDIR.
  while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
  auto run = run_git(tmp, GitOp::version());
  if (!run) {
    // A missing git is an answer here, not a failure: found stays false and both texts stay empty.
    if (run.error().code == GitErrorCode::GIT_NOT_FOUND) return GitEnvCheck{};
    return run.error();
  }
  GitEnvCheck check;
  check.found = true;
  check.banner = trim_whitespace(to_utf8_lossy(run->out));
  check.version = version_word(*check.banner);
  return check;
}

std::vector<CommandSpec> git_checks_commands() {
  return {
      git_command("git_bind_check",
                  {{"path", ArgType::Text}, {"expectedRemoteUrl", ArgType::OptionalText}},
                  [](const Args& args, CommandContext& ctx) {
                    auto bind = git_bind_check(ctx.shell, args.text("path"),
                                               args.optional_text("expectedRemoteUrl"));
                    if (!bind) return git_failure(bind.error());
                    return Outcome::success(to_json(*bind));
                  }),
      git_command("git_env_check", {}, [](const Args&, CommandContext&) {
        auto check = git_env_check();
        if (!check) return git_failure(check.error());
        return Outcome::success(to_json(*check));
      }),
  };
}

}  // namespace plim
