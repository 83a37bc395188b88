#pragma once
// Runs a program as a child for tests: argv, a complete environment, and the
// captured output streams and exit status.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/types.h>

namespace plim::test {

struct ChildResult {
  int exit_code = -1;  // -1 when ended by a signal
  std::string out;
  std::string err;
  bool ended_by_test = false;  // still running at `ChildWatch::limit`, so killed
};

// How the test keeps a child in hand: told its id once it runs (to end it
// from another thread), and ending it with SIGKILL once `limit` has passed
// (none: it runs until it ends or the test ends it).
struct ChildWatch {
  std::function<void(pid_t)> started;
  std::optional<std::chrono::milliseconds> limit;
};

// The child also dies with the thread that started it, so a test killed by
// its runner leaves no child behind.
ChildResult run_child(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env,
                      const std::string& stdin_text = "", const ChildWatch& watch = {});

// A program left running in the background; killed with SIGKILL and
// reaped when the object goes, or earlier by `kill_and_reap`.
class BackgroundChild {
 public:
  explicit BackgroundChild(const std::vector<std::string>& argv);
  ~BackgroundChild();
  BackgroundChild(const BackgroundChild&) = delete;
  BackgroundChild& operator=(const BackgroundChild&) = delete;
  pid_t pid() const { return pid_; }
  void kill_and_reap();

 private:
  pid_t pid_ = -1;
};

// The id of a real process that was killed with SIGKILL and reaped: as a
// process that was killed mid-write leaves it in a temporary's name.
pid_t killed_process_id();

// Process ids wrap within minutes on a busy machine, so a test that learnt
// an id (a child's, or one a program wrote to a file) must not take a later
// process given the same id for it, nor signal that one. The helpers below
// note when the test learnt each id; a process under it that started later
// is a stranger, and counts as the first one gone.
void note_seen(pid_t pid);

// The process has not ended: it exists and is not a zombie. Looked at now.
bool process_running(pid_t pid);

// The process has ended: no such process, or only its zombie is left.
// Waits for it up to the suite's ceiling.
bool process_gone(pid_t pid);

// `signal` for the process the test learnt as `pid` (SIGKILL for the whole
// group it leads), only while it still runs; a stranger under the id is
// left alone.
void kill_if_running(pid_t pid, int signal = SIGKILL);
void kill_group_if_running(pid_t group);

// The group the test learnt as `group` may still have members: no stranger
// holds its leader's id.
bool group_may_live(pid_t group);

// The process id a child writes to `path` (as `echo $! > path` does), once
// its whole line is there (noted as seen): the file exists before the shell
// has written into it. -1 when no whole line came within the suite's ceiling.
pid_t await_pid_file(const std::filesystem::path& path);

// For a forked child of the suite, which runs as root: CAP_SYS_PTRACE gone
// from this process and from all it runs (effective, permitted, inheritable
// and bounding set). Between processes of one user that all lack it, the
// kernel then shows one another's memory and /proc links (exe, cwd) exactly
// when the other is dumpable, as between two programs of an ordinary user.
// False when it could not be dropped.
bool drop_ptrace_capability();

}  // namespace plim::test
