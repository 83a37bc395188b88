// The suite's process helpers on a busy machine, where ids wrap within
// minutes: a process that was given an id the test learnt earlier is a
// stranger, neither counted as the first one nor signalled.
#include "support/child_process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child under exactly `pid`, made by asking the kernel for the id after
// the one it handed last; 0 when another process took it first.
pid_t start_sleep() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}

pid_t child_under(pid_t pid) {
  std::ofstream last("/proc/sys/kernel/ns_last_pid");
  if (!last) return 0;
  last << (pid - 1) << std::flush;
  if (!last) return 0;
  const pid_t child = start_sleep();
  if (child == pid) return child;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  return 0;
}

void end(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

TEST(ProcessIdentity, AStrangerUnderALearntIdIsNeitherCountedNorSignalled) {
  // The ordinary case: the process the test learnt runs, and is ended.
  const pid_t id = start_sleep();
  ASSERT_GT(id, 0);
  plim::test::note_seen(id);
  EXPECT_TRUE(plim::test::process_running(id));
  plim::test::kill_if_running(id);
  int status = 0;
  ASSERT_EQ(::waitpid(id, &status, 0), id);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  // The first one is reaped; a later process takes its id (in a later tick
  // of the clock the kernel counts start times in).
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  pid_t stranger = 0;
  for (int tries = 0; tries < 20 && stranger == 0; ++tries) stranger = child_under(id);
  if (stranger == 0) GTEST_SKIP() << "the id was always taken by another process first (or ns_last_pid is not writable)";
  EXPECT_FALSE(plim::test::process_running(id));
  EXPECT_TRUE(plim::test::process_gone(id));
  EXPECT_FALSE(plim::test::group_may_live(id)) << "the stranger's own group";
  plim::test::kill_if_running(id);
  plim::test::kill_group_if_running(id);
  EXPECT_EQ(::waitpid(stranger, &status, WNOHANG), 0) << "the stranger was signalled";
  end(stranger);
}
