#include "proc_supervisor.hpp"

#include "fd_write.hpp"
#include "proc.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <dirent.h>
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace plim {

namespace {

// --- the process table ------------------------------------------------------

struct ProcEntry {
  pid_t pid = 0;
  pid_t ppid = 0;
  pid_t group = 0;
  unsigned long long start = 0;  // since boot, in clock ticks: tells a reused id apart
  bool zombie = false;
};

std::optional<ProcEntry> read_stat(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buf[1024];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf - 1)) < 0 && errno == EINTR) {
  }
  ::close(fd);
  if (n <= 0) return std::nullopt;
  buf[n] = '\0';
  // The command name in parentheses may itself hold spaces or ')'.
  std::string text(buf, static_cast<std::size_t>(n));
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::vector<std::string> fields;
  std::size_t at = close + 1;
  while (at < text.size() && fields.size() < 20) {
    while (at < text.size() && text[at] == ' ') ++at;
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) fields.push_back(text.substr(at, end - at));
    at = end;
  }
  // state, ppid, pgrp, ... and the 22nd field of the line, the start time.
  if (fields.size() < 20) return std::nullopt;
  ProcEntry e;
  e.pid = pid;
  e.zombie = fields[0] == "Z" || fields[0] == "X";
  e.ppid = static_cast<pid_t>(std::atol(fields[1].c_str()));
  e.group = static_cast<pid_t>(std::atol(fields[2].c_str()));
  e.start = std::strtoull(fields[19].c_str(), nullptr, 10);
  return e;
}

std::vector<ProcEntry> process_table() {
  std::vector<ProcEntry> table;
  DIR* dir = ::opendir("/proc");
  if (!dir) return table;
  while (dirent* d = ::readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(d->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    if (auto e = read_stat(static_cast<pid_t>(pid))) table.push_back(*e);
  }
  ::closedir(dir);
  return table;
}

// One process held for signalling: through a process descriptor, which
// can never reach a later holder of the same id; by id on a kernel without.
struct Held {
  pid_t pid = 0;
  int pidfd = -1;
  void signal(int sig) const {
#ifdef SYS_pidfd_send_signal
    if (pidfd >= 0) {
      ::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0);
      return;
    }
#endif
    ::kill(pid, sig);
  }
};

// The process the table saw, still the same one; nullopt once it is gone.
std::optional<Held> hold(const ProcEntry& seen) {
  Held held{seen.pid, -1};
#ifdef SYS_pidfd_open
  // Gone already; any other refusal (no such call, no descriptor left)
  // leaves the id, checked below.
  long fd = ::syscall(SYS_pidfd_open, seen.pid, 0);
  if (fd < 0 && errno == ESRCH) return std::nullopt;
  held.pidfd = fd < 0 ? -1 : static_cast<int>(fd);
#endif
  // Read after the descriptor was taken: the same start time means the
  // descriptor is of the process the table saw.
  auto now = read_stat(seen.pid);
  if (!now || now->start != seen.start) {
    if (held.pidfd >= 0) ::close(held.pidfd);
    return std::nullopt;
  }
  return held;
}

constexpr int MAX_WALKS = 64;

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
  kill_process_trees(groups);
  ::_exit(0);
}

}  // namespace

namespace {

struct Caught {
  Held held;
  unsigned long long start = 0;  // tells a later holder of the same id apart
  bool stopped = false;
};

struct TreeWalk {
  bool more = false;          // something was caught or stopped that was not before
  bool group_running = false;  // a process of one of the groups still runs
};

// One walk of the process table: every process of `groups`, every
// descendant of one, and of one caught before, is held in `caught`. With
// `stop`, each is stopped (SIGSTOP) too, so it starts nothing more and its
// children stay its own.
TreeWalk walk_trees(const std::set<pid_t>& groups, std::map<pid_t, Caught>& caught, bool stop) {
  const pid_t self = ::getpid();
  const std::vector<ProcEntry> table = process_table();
  std::multimap<pid_t, const ProcEntry*> children;
  std::vector<const ProcEntry*> todo;
  TreeWalk walk;
  // A process caught on an earlier walk may have ended since, and its id
  // gone to another process that is none of ours.
  auto caught_before = [&](const ProcEntry& e) {
    auto at = caught.find(e.pid);
    return at != caught.end() && at->second.start == e.start;
  };
  for (const auto& e : table) {
    if (e.zombie) continue;
    children.emplace(e.ppid, &e);
    if (groups.count(e.group)) walk.group_running = true;
    if (groups.count(e.group) || caught_before(e)) todo.push_back(&e);
  }
  std::set<pid_t> seen;
  while (!todo.empty()) {
    const ProcEntry* e = todo.back();
    todo.pop_back();
    if (e->pid == self || !seen.insert(e->pid).second) continue;
    auto [from, to] = children.equal_range(e->pid);
    for (auto it = from; it != to; ++it) todo.push_back(it->second);
    auto at = caught.find(e->pid);
    if (at != caught.end() && at->second.start != e->start) {
      if (at->second.held.pidfd >= 0) ::close(at->second.held.pidfd);
      caught.erase(at);
      at = caught.end();
    }
    if (at == caught.end()) {
      auto held = hold(*e);
      if (!held) continue;
      at = caught.emplace(e->pid, Caught{*held, e->start}).first;
      walk.more = true;
    }
    if (stop && !at->second.stopped) {
      at->second.held.signal(SIGSTOP);
      at->second.stopped = true;
      walk.more = true;
    }
  }
  return walk;
}

// Stops everything of the trees, walking again until nothing new turns up,
// then SIGKILL to all of it.
void kill_caught(const std::set<pid_t>& groups, std::map<pid_t, Caught>& caught) {
  for (int walk = 0; walk < MAX_WALKS; ++walk)
    if (!walk_trees(groups, caught, true).more) break;
  for (const auto& [pid, c] : caught) c.held.signal(SIGKILL);
  for (pid_t group : groups) ::killpg(group, SIGKILL);
}

void let_go(std::map<pid_t, Caught>& caught) {
  for (auto& [pid, c] : caught)
    if (c.held.pidfd >= 0) ::close(c.held.pidfd);
  caught.clear();
}

// The caught process has ended: gone, or a zombie, which runs nothing more.
bool caught_ended(pid_t pid, const Caught& c) {
  auto now = read_stat(pid);
  return !now || now->start != c.start || now->zombie;
}

// Waits up to `limit` until every caught process has ended. A killed
// process normally ends at once; one held in the kernel (a hung mount)
// ends when it leaves it, and is not waited for beyond the limit.
void await_caught_ended(const std::map<pid_t, Caught>& caught, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  auto all_ended = [&] {
    for (const auto& [pid, c] : caught)
      if (!caught_ended(pid, c)) return false;
    return true;
  };
  while (!all_ended() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(WAIT_POLL_INTERVAL);
}

}  // namespace

void kill_process_trees(const std::set<pid_t>& groups) {
  if (groups.empty()) return;
  std::map<pid_t, Caught> caught;
  kill_caught(groups, caught);
  let_go(caught);
}

void end_process_tree(pid_t group, std::chrono::milliseconds grace) {
  if (group <= 0) return;
  const std::set<pid_t> groups{group};
  std::map<pid_t, Caught> caught;
  // Held before the group hears of it, and walked again while it ends: a
  // process that left the group lives on under init once what it descends
  // from has ended, out of any walk. None is stopped meanwhile: git may wait
  // for a program it started to end before it removes its locks.
  walk_trees(groups, caught, false);
  ::killpg(group, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < until) {
    if (!walk_trees(groups, caught, false).group_running) break;
    std::this_thread::sleep_for(WAIT_POLL_INTERVAL);
  }
  kill_caught(groups, caught);
  await_caught_ended(caught, grace);
  let_go(caught);
}

bool supervisor_watching() {
  std::lock_guard lock(pipe_mu);
  if (supervisor_pipe < 0) return false;
  // The write end of a pipe whose reader has gone polls as an error.
  pollfd p{supervisor_pipe, POLLOUT, 0};
  return ::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
}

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

int supervisor_list_fd() { return supervisor_watching() ? supervisor_pipe : -1; }

void supervisor_watch(pid_t group) { tell('+', group); }
void supervisor_forget(pid_t group) { tell('-', group); }

}  // namespace plim
