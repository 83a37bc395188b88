#pragma once
// Read-only checks: binding a folder to a project, and whether git runs here.
#include "git.hpp"

#include "json.hpp"

namespace plim {

struct GitBind {
  std::string root;  // the working copy's top folder, canonical
  std::optional<std::string> current_branch;
  std::optional<std::string> origin_url;
};
Json to_json(const GitBind& bind);

struct GitEnvCheck {
  bool found = false;
  std::optional<std::string> version;
  std::optional<std::string> banner;
};
Json to_json(const GitEnvCheck& check);

GitResult<GitBind> git_bind_check(ShellServices& shell, const std::string& path,
                                  const std::optional<std::string>& expected_remote_url);
GitResult<GitEnvCheck> git_env_check();

}  // namespace plim
