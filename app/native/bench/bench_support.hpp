#pragma once
// What the git benchmarks share: a shell with no settings and nothing on
// screen, and git status run directly (posix_spawn, one pipe drained, waitpid).
#include "commands/git.hpp"
#include "settings_store.hpp"
#include "shell_services.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plim::bench {

class NoSettings : public plim::SettingsStore {
 public:
  std::optional<plim::Json> get(const std::string&) override { return std::nullopt; }
  void set(const std::string&, plim::Json) override {}
  bool remove(const std::string&) override { return false; }
  std::optional<std::string> save() override { return std::nullopt; }
};

class BenchShell : public plim::ShellServices {
 public:
  plim::ShellResult emit(const std::string&, const plim::Json&) override { return plim::ShellResult::success(); }
  std::optional<plim::DialogPick> pick_file(const std::string&, const std::vector<plim::FileFilter>&) override {
    return std::nullopt;
  }
  std::optional<plim::DialogPick> pick_folder(const std::string&, const std::optional<std::string>&) override {
    return std::nullopt;
  }
  plim::ShellResult grant_read_scope(const std::string&) override { return plim::ShellResult::success(); }
  std::optional<std::string> home_dir(std::string*) override { return std::nullopt; }
  std::optional<std::string> executable_path() override { return std::nullopt; }
  plim::SettingsStore* settings(std::string*) override { return &store; }
  NoSettings store;
};

// The same git invocation, started and drained directly: posix_spawn, one
// pipe read to its end, waitpid.
inline std::size_t raw_git_status(const std::string& repo) {
  int fds[2];
  if (::pipe(fds) != 0) std::exit(2);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addchdir_np(&actions, repo.c_str());
  std::vector<std::string> args = plim::git_op_args(plim::GitOp::status());
  args.insert(args.begin(), "git");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (::posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), environ) != 0) std::exit(2);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::size_t total = 0;
  char buf[16384];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) total += static_cast<std::size_t>(n);
  ::close(fds[0]);
  int status;
  ::waitpid(pid, &status, 0);
  return total;
}

}  // namespace plim::bench
