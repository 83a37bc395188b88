/*
 * Adds the command rows of every git family to the dispatcher's table, in the order listed.
 */
#include "git_commands.hpp"

namespace plim {

void register_git_commands(CommandTable& table) {
  for (auto family : {git_status_commands, git_diff_commit_commands, git_branches_commands,
                      git_checks_commands, git_pr_url_commands, git_network_commands})
    for (auto& spec : family()) table.add(std::move(spec));
}

}  // namespace plim
