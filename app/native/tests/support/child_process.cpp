/*
 * Runs programs as child processes for tests and answers questions about process ids without being
 * fooled by an id that was reused. run_child forks, feeds stdin, drains both output streams
 * through one poll loop, then reaps the child; BackgroundChild leaves one running until it is
 * killed. The id helpers share the mutex-guarded map seen_at: note_seen records the tick at which
 * an id was learnt, and later checks compare a process's start time from /proc with it. An id has
 * to be noted first for that comparison to tell strangers apart.
 */
#include "child_process.hpp"
#include "wait.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <signal.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace plim::test {

ChildResult run_child(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env,
                      const std::string& stdin_text, const ChildWatch& watch) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps these descriptors out of the program that is started; only the copies dup2
  // makes on 0, 1 and 2 survive. A child that inherited in[1] would hold its own stdin open and
  // never read its end.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  // Both arrays only borrow pointers, so env_strings is filled completely first: growing it later
  // could move the strings. A null pointer ends each array, as execve requires.
  std::vector<char*> cargv, cenv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  for (auto& e : env_strings) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execve(cargv[0], cargv.data(), cenv.data());
    // Reached only when execve failed. _exit skips the exit handlers and stream buffers copied
    // from the test process.
    _exit(127);
  }
  // The parent drops the child's ends, since a write end left open here would keep the reads below
  // from ever reaching end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (!stdin_text.empty()) {
    ssize_t n = write(in[1], stdin_text.data(), stdin_text.size());
    (void)n;
  }
  close(in[1]);
  // Noted before the callback gets the id, so another thread can use the id helpers on it at once.
  note_seen(pid);
  if (watch.started) watch.started(pid);

  ChildResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  // Without a limit this is simply the current time, and the loop never consults it.
  const auto end = std::chrono::steady_clock::now() + watch.limit.value_or(std::chrono::milliseconds(0));
  while (open_count > 0) {
    int wait_ms = -1;
    if (watch.limit && !result.ended_by_test) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        // What the child started may hold its streams open: only what
        // is there already is read.
        ::kill(pid, SIGKILL);
        result.ended_by_test = true;
      }
      wait_ms = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    const int ready = poll(fds, 2, result.ended_by_test ? 0 : wait_ms);
    if (ready < 0 && errno != EINTR) break;
    // After the kill, poll no longer waits: zero ready streams means that everything already
    // written has been read.
    if (ready == 0 && result.ended_by_test) break;
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream drops out while the other is still
        // read.
        fds[i].fd = -1;
        --open_count;
      } else {
        sinks[i]->append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (auto& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

BackgroundChild::BackgroundChild(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  if (pid_ < 0) throw std::runtime_error("fork failed");
}

BackgroundChild::~BackgroundChild() { kill_and_reap(); }

void BackgroundChild::kill_and_reap() {
  // Also keeps kill from being called with -1, which would signal every process the caller may
  // signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Makes a second call do nothing, so the destructor can follow an explicit kill without touching
  // an id that may belong to another process by then.
  pid_ = -1;
}

pid_t killed_process_id() {
  BackgroundChild child({"/bin/sleep", "60"});
  const pid_t pid = child.pid();
  child.kill_and_reap();
  return pid;
}

namespace {

std::mutex seen_mu;
std::map<pid_t, unsigned long long> seen_at;  // id -> clock ticks since boot when learnt

unsigned long long ticks_since_boot() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  const long hz = ::sysconf(_SC_CLK_TCK);
  // Seconds and nanoseconds are converted apart, rounding down: at 100 ticks a second, 12.345 s
  // gives 1200 + 34 = 1234.
  return static_cast<unsigned long long>(now.tv_sec) * hz + static_cast<unsigned long long>(now.tv_nsec) * hz / 1000000000ULL;
}

struct StatLine {
  char state = '?';
  unsigned long long start = 0;  // clock ticks since boot
};

std::optional<StatLine> stat_line(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string content;
  if (!stat || !std::getline(stat, content)) return std::nullopt;
  // The fields follow the command name, which may itself hold spaces or ')'.
  const auto close = content.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(content.substr(close + 2));
  StatLine line;
  rest >> line.state;
  std::string field;
  // The state is field 3 of the line; skipping the 18 fields 4 to 21 leaves the start time, field
  // 22, next.
  for (int i = 0; i < 18 && rest >> field; ++i) {  // ppid .. itrealvalue
  }
  rest >> line.start;
  return line;
}

// The process under `pid` now is the one the test learnt (or one it never
// noted, taken at its word).
bool still_the_one_seen(pid_t pid, const StatLine& now) {
  std::lock_guard lock(seen_mu);
  const auto at = seen_at.find(pid);
  // With an id noted at tick 1234, a process that started at 1230 is the known one, and one that
  // started at 1300 is a stranger.
  return at == seen_at.end() || now.start <= at->second;
}

}  // namespace

void note_seen(pid_t pid) {
  if (pid <= 0) return;
  std::lock_guard lock(seen_mu);
  // The kernel counts a start in whole ticks of the same clock, rounded down.
  seen_at[pid] = ticks_since_boot();
}

bool process_running(pid_t pid) {
  if (pid <= 0) return false;
  const auto line = stat_line(pid);
  return line && line->state != 'Z' && line->state != 'X' && still_the_one_seen(pid, *line);
}

bool process_gone(pid_t pid) {
  return eventually([pid] { return !process_running(pid); });
}

void kill_if_running(pid_t pid, int signal) {
  if (pid <= 0) return;
  // Held through a descriptor first, so the check below and the signal are
  // about one process.
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  // No descriptor means that no such process could be opened, so there is nothing to signal.
  if (fd < 0) return;
  if (process_running(pid)) ::syscall(SYS_pidfd_send_signal, static_cast<int>(fd), signal, nullptr, 0);
  ::close(static_cast<int>(fd));
}

bool group_may_live(pid_t group) {
  // An id stays taken while its group has members; a stranger holding it
  // means the group the test knew is gone.
  if (group <= 0) return false;
  const auto line = stat_line(group);
  // With no stat line the leader has been reaped, yet other members may live on, so the answer
  // stays yes.
  return !line || still_the_one_seen(group, *line);
}

void kill_group_if_running(pid_t group) {
  if (group_may_live(group)) ::kill(-group, SIGKILL);
}

pid_t await_pid_file(const std::filesystem::path& path) {
  pid_t pid = -1;
  eventually([&] {
    std::ifstream in(path);
    std::string line;
    // Only a line that ended was written whole.
    if (!std::getline(in, line) || in.eof()) return false;
    try {
      pid = static_cast<pid_t>(std::stol(line));
    } catch (const std::exception&) {
      return false;
    }
    return pid > 0;
  });
  // After a timeout pid is still -1, which note_seen ignores.
  note_seen(pid);
  return pid;
}

bool drop_ptrace_capability() {
  if (::prctl(PR_CAPBSET_DROP, CAP_SYS_PTRACE, 0, 0, 0) != 0) return false;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  // Version 3 of the interface splits the capabilities over two 32-bit words. capget fills both,
  // so the bits not cleared below go back unchanged.
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  const unsigned bit = 1u << CAP_SYS_PTRACE;  // in the first word
  data[0].effective &= ~bit;
  data[0].permitted &= ~bit;
  data[0].inheritable &= ~bit;
  return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace plim::test
