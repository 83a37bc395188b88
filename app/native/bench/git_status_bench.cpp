// git_status through our runner and parser against the same git status run
// directly, in one run, on the repository given as the first argument.
// Prints the median of each and their ratio.
#include "commands/git.hpp"
#include "commands/git_status.hpp"
#include "settings_store.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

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
std::size_t raw_git_status(const std::string& repo) {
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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s REPO [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string repo = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  // Both sides run git with optional locks off, as the runner always does.
  ::setenv("GIT_OPTIONAL_LOCKS", "0", 1);
  BenchShell shell;

  auto ours = plim::git_status(shell, repo);
  if (!ours) {
    std::fprintf(stderr, "git_status failed: %s\n", ours.error().message.c_str());
    return 1;
  }
  raw_git_status(repo);

  using clock = std::chrono::steady_clock;
  std::vector<double> raw_ms, our_ms;
  std::size_t entries = ours->entries.size();
  for (int i = 0; i < rounds; ++i) {
    // Interleaved, so both sides see the same cache and machine load.
    auto t0 = clock::now();
    raw_git_status(repo);
    auto t1 = clock::now();
    auto status = plim::git_status(shell, repo);
    auto t2 = clock::now();
    if (!status) return 1;
    entries = status->entries.size();
    raw_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    our_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  const double raw = median(raw_ms), our = median(our_ms);
  std::printf("git_status: %zu entries, %d rounds\n", entries, rounds);
  std::printf("  raw git status  median %8.2f ms\n", raw);
  std::printf("  git_status      median %8.2f ms\n", our);
  std::printf("  ratio %.3fx (target 1.10x)\n", our / raw);
  return 0;
}
