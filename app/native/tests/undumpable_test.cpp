// The running application's memory is closed to the user's other programs.
//
// The suite runs as root, whose CAP_SYS_PTRACE opens any process's memory,
// so every process here runs without it (drop_ptrace_capability).
#include "child_process.hpp"
#include "temp_dir.hpp"
#include "virtual_display.hpp"
#include "wait.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Starts `argv` with exactly `env`, without CAP_SYS_PTRACE.
pid_t start_without_ptrace(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> args, vars;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& v : env) vars.push_back(const_cast<char*>(v.c_str()));
  vars.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    if (plim::test::drop_ptrace_capability()) ::execve(args[0], args.data(), vars.data());
    ::_exit(127);
  }
  return pid;
}

enum class MemoryOpen { Opened, Refused, Failed };

// Whether a process without CAP_SYS_PTRACE can open `pid`'s memory.
MemoryOpen open_memory_of(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/mem";
  const pid_t prober = ::fork();
  if (prober == 0) {
    if (!plim::test::drop_ptrace_capability()) ::_exit(3);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::_exit(fd >= 0 ? 0 : errno == EACCES || errno == EPERM ? 1 : 2);
  }
  int status = 0;
  ::waitpid(prober, &status, 0);
  if (!WIFEXITED(status)) return MemoryOpen::Failed;
  return WEXITSTATUS(status) == 0 ? MemoryOpen::Opened
         : WEXITSTATUS(status) == 1 ? MemoryOpen::Refused
                                    : MemoryOpen::Failed;
}

std::string proc_first_line(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The process runs and is no zombie.
bool alive_not_zombie(pid_t pid) {
  const std::string stat = proc_first_line("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

// The application has forked its supervisor, which it does right after its
// first step, so that step is behind it.
bool has_supervisor(pid_t app) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = proc_first_line(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || proc_first_line(entry.path() / "comm") != "plim-supervisor") continue;
    if (std::atol(stat.c_str() + close + 4) == app) return true;
  }
  return false;
}

TEST(Undumpable, NoOtherProgramOfTheUserOpensTheRunningApplicationsMemory) {
  plim::test::VirtualDisplay display;
  ASSERT_TRUE(display.failure().empty()) << display.failure();
  plim::test::TempDir home{"plim-undumpable-"};
  fs::create_directories(home.path() / "run");
  fs::permissions(home.path() / "run", fs::perms::owner_all);
  const std::vector<std::string> env = {
      "PATH=/usr/local/bin:/usr/bin:/bin",          "HOME=" + home.path().string(),
      "XDG_DATA_HOME=" + (home.path() / "data").string(),
      "XDG_CACHE_HOME=" + (home.path() / "cache").string(),
      "XDG_RUNTIME_DIR=" + (home.path() / "run").string(), "DISPLAY=" + display.name()};

  // Another program of the user, an ordinary dumpable one: its memory opens,
  // so a refusal below is the application's own doing.
  const pid_t other = start_without_ptrace({"/bin/sleep", "300"}, env);
  const pid_t app = start_without_ptrace({PLIM_EXE}, env);
  ASSERT_GT(other, 0);
  ASSERT_GT(app, 0);
  EXPECT_TRUE(plim::test::eventually([&] { return alive_not_zombie(other); }));
  const bool started = plim::test::eventually([&] { return has_supervisor(app); });
  EXPECT_TRUE(started) << "the application never got as far as its supervisor";
  if (started) {
    EXPECT_EQ(open_memory_of(other), MemoryOpen::Opened);
    EXPECT_EQ(open_memory_of(app), MemoryOpen::Refused);
    EXPECT_TRUE(alive_not_zombie(app)) << "the application ended before it was asked";
  }
  for (pid_t pid : {app, other}) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
}

}  // namespace
