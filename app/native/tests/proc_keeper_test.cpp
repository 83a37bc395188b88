// How the runner starts and stops its child: a start that fails says why,
// and a stop leaves nothing of a git run, also what forks away once its
// parent has ended, and only after git's handler had its grace to tidy up.
#include "wait.hpp"
#include "commands/proc/proc.hpp"
#include "commands/proc/streamed_run.hpp"
#include "child_process.hpp"
#include "first_on_path.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A fake `git` first on PATH; `run_and_stop` stops it once it has said it is ready.
class KeptRun : public ::testing::Test {
 protected:
  void SetUp() override { first_on_path_.emplace(bin_.path()); }
  void TearDown() override { first_on_path_.reset(); }

  fs::path file(const std::string& name) const { return work_.path() / name; }

  // Runs `body` as git, stops the run once `ready` holds a pid, and
  // returns the run's answer once it ended.
  plim::Expected<plim::ProcOutput, plim::ProcError> run_and_stop(const std::string& body, const fs::path& ready) {
    const fs::path git = bin_.path() / "git";
    plim::test::write_file(git, "#!/bin/sh\n" + body + "\n");
    ::chmod(git.c_str(), 0755);
    plim::ProcSpec spec;
    spec.cwd = work_.path().string();
    // The test stops the run itself: its limit must never be what ends it.
    spec.timeout = std::chrono::hours(1);
    auto control = plim::RunControl::create();
    std::atomic<bool> ended{false};
    std::optional<plim::Expected<plim::ProcOutput, plim::ProcError>> result;
    std::thread run([&] {
      result.emplace(plim::run_captured(spec, control));
      ended = true;
    });
    started_ = plim::test::await_pid_file(ready);
    plim::abort_run(*control);
    const bool ended_in_time = plim::test::eventually([&] { return ended.load(); });
    if (!ended_in_time) plim::test::kill_if_running(started_);  // lets the run go, so the failure shows
    run.join();
    EXPECT_TRUE(ended_in_time);
    return std::move(*result);
  }

  // The process recorded in `pid_file` has ended; it is killed if not, so
  // a failing case leaves nothing behind.
  void expect_ended(const fs::path& pid_file, const std::string& what) {
    const pid_t pid = plim::test::await_pid_file(pid_file);
    ASSERT_GT(pid, 0) << what << " never started";
    const bool gone = plim::test::process_gone(pid);
    if (!gone) plim::test::kill_if_running(pid);
    EXPECT_TRUE(gone) << what << " outlived the stop";
  }

  plim::test::TempDir bin_{"plim-stop-bin-"};
  plim::test::TempDir work_{"plim-stop-work-"};
  std::optional<plim::test::FirstOnPath> first_on_path_;
  pid_t started_ = 0;
};

// git ends at once on SIGTERM; what it leaves forks away only after git has
// gone, when no walk of git's tree could find it any more.
TEST_F(KeptRun, WhatForksAwayAfterGitEndedIsStoppedToo) {
  const std::string git_pid = file("git.pid").string();
  const std::string late_pid = file("late.pid").string();
  const std::string fifo = file("held").string();
  struct Case {
    const char* name;
    std::string body;
  };
  // Each records what it forks with a shell's own echo, before it ends.
  const Case cases[] = {
      // A daemon of its own session waits for git's end (the pipe only git
      // writes to closes) and then forks once and ends.
      {"a daemon that forks after its parent ended",
       "trap 'exit 0' TERM\nmkfifo " + fifo + "\n"
       "setsid sh -c 'cat " + fifo + " > /dev/null; sleep 300 < /dev/null > /dev/null 2>&1 & echo $! > " + late_pid +
           "' < /dev/null > /dev/null 2>&1 &\n"
       "exec 4> " + fifo + "\n"
       "echo $$ > " + git_pid + "\nsleep 100000 4>&- &\nwait $!"},
      // The handler starts a program of a session of its own and ends
      // without waiting for it.
      {"a TERM handler that starts a setsid'd program and exits at once",
       "trap 'setsid sh -c \"exec sleep 300\" < /dev/null > /dev/null 2>&1 & echo $! > " + late_pid +
           "; exit 0' TERM\n"
       "echo $$ > " + git_pid + "\nsleep 100000 &\nwait $!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& f : {fs::path(git_pid), fs::path(late_pid), fs::path(fifo)}) fs::remove(f);
    auto result = run_and_stop(c.body, git_pid);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, plim::ProcErrorKind::Killed);
    EXPECT_EQ(result.error().message, "git was stopped.");
    EXPECT_TRUE(plim::test::process_gone(started_));
    expect_ended(late_pid, "what forked away");
  }
}

// git's handler needs a while and a program of its own to tidy up (as git
// waits for what it started before it removes its locks): the stop lets it,
// neither killing nor pausing the run meanwhile, and then nothing is left.
TEST_F(KeptRun, AHandlerThatTidiesForAWhileGetsItsGrace) {
  const fs::path git_pid = file("git.pid");
  const fs::path tidier_pid = file("tidier.pid");
  const fs::path tidied = file("tidied");
  auto result = run_and_stop("trap 'sleep 0.4 & echo $! > " + tidier_pid.string() + "; wait $!; echo done > " +
                                 tidied.string() + "; exit 0' TERM\n"
                                 "echo $$ > " + git_pid.string() + "\nsleep 100000 &\nwait $!",
                             git_pid);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, plim::ProcErrorKind::Killed);
  EXPECT_EQ(plim::test::read_file(tidied), "done\n");
  EXPECT_TRUE(plim::test::process_gone(started_));
  expect_ended(tidier_pid, "the tidying program");
}

// A program that leaves a daemon of a session of its own and a double-forked
// program behind, and ends with exit code 3: a run that ends its leftovers
// has ended both by the time it answers, with the program's own exit code;
// a run that does not leaves them running.
TEST_F(KeptRun, ARunThatEndsItsLeftoversLeavesNothingAndReportsTheProgramsExit) {
  const fs::path daemon_pid = file("daemon.pid");
  const fs::path orphan_pid = file("orphan.pid");
  const fs::path git = bin_.path() / "git";
  plim::test::write_file(git, "#!/bin/sh\n"
                              "setsid sleep 300 < /dev/null > /dev/null 2>&1 & echo $! > " + daemon_pid.string() + "\n"
                              "( sleep 300 < /dev/null > /dev/null 2>&1 & echo $! > " + orphan_pid.string() + " )\n"
                              "exit 3\n");
  ::chmod(git.c_str(), 0755);
  for (const bool end_leftovers : {true, false}) {
    SCOPED_TRACE(end_leftovers ? "ending its leftovers" : "leaving its leftovers");
    for (const auto& f : {daemon_pid, orphan_pid}) fs::remove(f);
    plim::ProcSpec spec;
    spec.cwd = work_.path().string();
    spec.timeout = 120s;
    spec.end_leftovers = end_leftovers;
    auto result = plim::run_captured(spec, plim::RunControl::create());
    std::vector<pid_t> left;
    for (const auto& f : {daemon_pid, orphan_pid}) left.push_back(plim::test::await_pid_file(f));
    std::vector<bool> running;
    for (pid_t pid : left) running.push_back(pid > 0 && plim::test::process_running(pid));
    // Whatever the case found, nothing of it outlives the test.
    for (pid_t pid : left)
      plim::test::kill_if_running(pid);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, plim::ProcErrorKind::NonzeroExit);
    EXPECT_EQ(result.error().exit_code, std::optional<int>(3)) << result.error().message;
    ASSERT_GT(left[0], 0);
    ASSERT_GT(left[1], 0);
    EXPECT_EQ(running, std::vector<bool>(2, !end_leftovers)) << "daemon, double-forked program";
  }
}

// The step that failed before the program ran is the one reported, whether
// the keeper took it or the program's own exec.
TEST_F(KeptRun, AStartThatFailsSaysWhy) {
  const fs::path git = bin_.path() / "git";
  plim::test::write_file(git, "not a program\n");
  ::chmod(git.c_str(), 0755);
  struct Case {
    const char* name;
    std::string cwd;
    int error;
  };
  const Case cases[] = {
      {"a program the system cannot run", work_.path().string(), ENOEXEC},
      {"a run folder that has gone", (work_.path() / "gone").string(), ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plim::ProcSpec spec;
    spec.cwd = c.cwd;
    spec.timeout = plim::test::ceiling();
    auto result = plim::run_captured(spec, plim::RunControl::create());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, plim::ProcErrorKind::SpawnFailed);
    EXPECT_EQ(result.error().message,
              "Could not start " + git.string() + " (" + std::strerror(c.error) + ").");
  }
}

// The keeper holds a copy of the application's memory and is not dumpable,
// so what the application reads of it through /proc is closed to it
// without ptrace rights, as for any user but root. git's askpass exchange
// must judge the run's git itself, not the keeper, and answer still.
TEST_F(KeptRun, TheTokenIsStillAnsweredWithoutPtraceRights) {
  const fs::path exec = work_.path() / "exec";
  fs::create_directories(exec);
  fs::copy_file("/bin/sh", exec / "git-remote-https");
  fs::permissions(exec / "git-remote-https", fs::perms::owner_all);
  const fs::path git = bin_.path() / "git";
  plim::test::write_file(git, "#!/bin/sh\nexport GIT_DIR=.git\n\"" + (exec / "git-remote-https").string() +
                                  "\" -c '\"$GIT_ASKPASS\" \"$1\"' transport "
                                  "\"Password for 'https://x-access-token@github.com': \"\n");
  ::chmod(git.c_str(), 0755);
  fs::create_directories(work_.path() / ".git");
  plim::ProcSpec spec;
  spec.cwd = work_.path().string();
  spec.timeout = plim::test::ceiling();
  spec.askpass = plim::AskpassCredentials{PLIM_EXE, "tok123", exec.string(), (work_.path() / ".git").string()};
  const fs::path answer = work_.path() / "answer";
  const pid_t app = ::fork();
  ASSERT_GE(app, 0);
  if (app == 0) {
    if (!plim::test::drop_ptrace_capability()) ::_exit(2);
    auto result = plim::run_captured(spec, plim::RunControl::create());
    plim::test::write_file(answer, result ? result->out : result.error().message);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(app, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the capability could not be dropped";
  EXPECT_EQ(plim::test::read_file(answer), "tok123\n");
}

}  // namespace
