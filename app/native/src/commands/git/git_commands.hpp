#pragma once
// The git family's dispatcher rows, one function per command unit.
#include "dispatcher.hpp"
#include "git.hpp"

#include <vector>

namespace plim {

std::vector<CommandSpec> git_status_commands();
std::vector<CommandSpec> git_diff_commit_commands();
std::vector<CommandSpec> git_branches_commands();
std::vector<CommandSpec> git_checks_commands();
std::vector<CommandSpec> git_pr_url_commands();
std::vector<CommandSpec> git_network_commands();

inline Outcome git_failure(const GitError& error) { return Outcome::failure(error.to_json()); }

// A row of the family: every git body but the cancel runs on the blocking pool.
inline CommandSpec git_command(std::string name, std::vector<ArgSpec> args, Body body) {
  return CommandSpec{std::move(name), std::move(args), Placement::Pool, UnfinishedFamily::Git,
                     std::move(body)};
}

}  // namespace plim
