#pragma once
// What the git benchmarks share: a shell with no settings and nothing on
// screen, a call through the dispatcher as the page makes it, and git status
// run directly (posix_spawn, one pipe drained, waitpid).
#include "commands/git/git.hpp"
#include "dispatcher.hpp"
#include "settings_store.hpp"
#include "shell_services.hpp"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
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
  std::optional<plim::PickedFolder> take_folder_pick(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  plim::ShellResult grant_read_scope(const std::string&) override { return plim::ShellResult::success(); }
  std::optional<std::string> home_dir(std::string*) override { return std::nullopt; }
  std::optional<std::string> executable_path() override { return std::nullopt; }
  plim::SettingsStore* settings(std::string*) override { return &store; }
  NoSettings store;
};

// One command called through the dispatcher and waited for, its answer
// turned into the text the page receives (the shell's reply envelope);
// the answer's value, or nothing when the command refused.
inline std::optional<plim::Json> call_as_page(plim::Dispatcher& dispatcher, const std::string& name, plim::Json args) {
  struct Waiter : plim::Responder {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    std::optional<plim::Json> value;
    void finish(bool ok, plim::Json v) {
      plim::Json envelope{{"ok", ok}, {ok ? "value" : "error", v}};
      std::string text = envelope.dump(-1, ' ', false, plim::Json::error_handler_t::replace);
      std::lock_guard lock(mu);
      if (ok) value = std::move(v);
      else std::fprintf(stderr, "refused: %s\n", text.substr(0, 300).c_str());
      done = true;
      cv.notify_all();
    }
    void resolve(plim::Json v) override { finish(true, std::move(v)); }
    void reject(plim::Json e) override { finish(false, std::move(e)); }
  };
  auto waiter = std::make_shared<Waiter>();
  if (!dispatcher.invoke_handler(name, std::move(args), waiter)) return std::nullopt;
  std::unique_lock lock(waiter->mu);
  waiter->cv.wait(lock, [&] { return waiter->done; });
  return std::move(waiter->value);
}

// A git run started and drained directly: posix_spawn into a session of
// its own, one pipe read to its end, waitpid; the bytes it wrote.
inline std::size_t raw_git(const std::string& repo, std::vector<std::string> args) {
  // Close-on-exec, as the runner's pipes: a write end inherited by a child
  // that another thread starts meanwhile would hold this run's end of file
  // back until that child exits.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) std::exit(2);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addchdir_np(&actions, repo.c_str());
  // A session of its own, as the runner starts every child: the scheduler
  // shares the processor between sessions, so on a busy machine children
  // left in this one would share one session's time between them.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  args.insert(args.begin(), "git");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (::posix_spawnp(&pid, "git", &actions, &attributes, argv.data(), environ) != 0) std::exit(2);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(fds[1]);
  std::size_t total = 0;
  char buf[16384];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) total += static_cast<std::size_t>(n);
  ::close(fds[0]);
  int status;
  ::waitpid(pid, &status, 0);
  return total;
}

// The same git status invocation as the app's, run directly.
inline std::size_t raw_git_status(const std::string& repo) {
  return raw_git(repo, plim::git_op_args(plim::GitOp::status()));
}

}  // namespace plim::bench
