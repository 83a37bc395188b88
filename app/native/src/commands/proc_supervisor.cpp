#include "proc_supervisor.hpp"

#include "fd_write.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>

namespace plim {

namespace {

constexpr int LIST_FD = 3;

int supervisor_pipe = -1;  // the application's end; written under `pipe_mu`
std::mutex pipe_mu;

void tell(char what, pid_t group) {
  if (group <= 0) return;
  std::lock_guard lock(pipe_mu);
  if (supervisor_pipe < 0) return;
  // A supervisor that is gone cannot be helped; the application carries on.
  plim::write_all(supervisor_pipe, std::string(1, what) + std::to_string(group) + "\n");
}

// The supervisor's whole life: it holds nothing of the application but the
// list's pipe, and it outlives the application only until it has cleaned up.
[[noreturn]] void supervise(int list) {
  // A terminal's Ctrl-C or hang-up reaches the whole foreground group; the
  // supervisor stays to end what the application leaves running.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(sig, SIG_IGN);
  ::prctl(PR_SET_NAME, "plim-supervisor");
  // Holding the application's output pipes open would keep whoever reads them waiting.
  int null = ::open("/dev/null", O_RDWR);
  if (null >= 0)
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
  if (list != LIST_FD) {
    ::dup2(list, LIST_FD);
    ::close(list);
  }
  if (::syscall(SYS_close_range, LIST_FD + 1, ~0U, 0) != 0)
    for (int fd = LIST_FD + 1; fd < 1024; ++fd) ::close(fd);

  std::set<pid_t> groups;
  std::string pending;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(LIST_FD, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (line.size() < 2) continue;
      const pid_t group = static_cast<pid_t>(std::atol(line.c_str() + 1));
      if (group <= 0) continue;
      if (line[0] == '+') groups.insert(group);
      else if (line[0] == '-') groups.erase(group);
    }
  }
  for (pid_t group : groups) ::killpg(group, SIGKILL);
  ::_exit(0);
}

}  // namespace

void start_group_supervisor() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[1]);
    supervise(fds[0]);
  }
  ::close(fds[0]);
  if (pid < 0) {
    ::close(fds[1]);
    return;
  }
  std::lock_guard lock(pipe_mu);
  supervisor_pipe = fds[1];
}

void supervisor_watch(pid_t group) { tell('+', group); }
void supervisor_forget(pid_t group) { tell('-', group); }

}  // namespace plim
