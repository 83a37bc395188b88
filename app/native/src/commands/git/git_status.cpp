/*
 * Runs git's status in a working copy and turns its output into a GitStatus or an error. The
 * command handler calls git_status, which reads the settings, checks the folder and hands it to
 * read_git_status for the run; a step that fails ends the call with its own error.
 */
#include "git_status.hpp"
#include "git_commands.hpp"

namespace plim {

GitResult<GitStatus> read_git_status(const std::string& folder) {
  // Read as git writes it, so no cap on the answer can cut it short.
  StatusReader reader;
  std::vector<std::string> filters_off;
  auto run = run_git(folder, GitOp::status(), &filters_off,
                     [&reader](std::string_view bytes) { reader.feed(bytes); });
  if (!run) return run.error();
  // A failed run has returned above, so finish is reached only after a run that succeeded.
  auto status = reader.finish();
  if (status) status->filters_switched_off = std::move(filters_off);
  return status;
}

GitResult<GitStatus> git_status(ShellServices& shell, const std::string& path) {
  auto plim = read_plim_repo_path(shell);
  if (!plim) return plim.error();
  auto folder = check_repo_folder(path, *plim);
  if (!folder) return folder.error();
  return read_git_status(*folder);
}

std::vector<CommandSpec> git_status_commands() {
  return {git_command("git_status", {{"path", ArgType::Text}},
                      [](const Args& args, CommandContext& ctx) {
                        auto status = git_status(ctx.shell, args.text("path"));
                        if (!status) return git_failure(status.error());
                        return Outcome::success(to_json(*status));
                      })};
}

}  // namespace plim
