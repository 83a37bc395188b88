#include "proc.hpp"
#include "askpass.hpp"
#include "askpass_channel.hpp"
#include "fd_write.hpp"
#include "proc_supervisor.hpp"
#include "text.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plim {

const std::vector<std::string> SCRUBBED_GIT_ENV = {
    "GIT_DIR",           "GIT_WORK_TREE",
    "GIT_INDEX_FILE",    "GIT_OBJECT_DIRECTORY",
    "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_CONFIG",
    "GIT_CONFIG_COUNT",  "GIT_CONFIG_PARAMETERS",
};

const std::vector<std::string> SCRUBBED_SECRET_ENV = {
    "GIT_TRACE",       "GIT_TRACE_CURL", "GIT_TRACE_PACKET", "GIT_TRACE_REDACT",
    "GIT_CURL_VERBOSE", "GIT_ASKPASS",   "SSH_ASKPASS",    "SSLKEYLOGFILE",
    "GIT_SSL_NO_VERIFY",
};

const std::vector<std::string> SYSTEM_PROGRAM_FOLDERS = {"/opt/homebrew/bin", "/usr/local/bin",
                                                         "/usr/bin", "/bin"};

namespace {

std::atomic<ReaderPause> reader_pause{nullptr};
std::atomic<StartPause> start_pause{nullptr};

// --- Unicode white space -------------------------------------------------

// Decodes the code point at i of valid UTF-8; advances i.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

// Characters a quoted literal writes as \u{..}: controls, invisible spaces and
// format characters.
bool needs_escape(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  if (c != 0x20 && is_unicode_space(c)) return true;
  return c == 0xAD || (c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD || c == 0x70F ||
         c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         (c >= 0xE000 && c <= 0xF8FF);
}

// --- environment ----------------------------------------------------------

using EnvList = std::vector<std::pair<std::string, std::string>>;

// A copy of the application's environment, taken per run. The application
// never changes its own environment, so this is stable.
EnvList environment_snapshot() {
  EnvList env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    auto eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    env.emplace_back(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
  }
  return env;
}

std::optional<std::string> env_get(const EnvList& env, const std::string& name) {
  for (const auto& [k, v] : env)
    if (k == name) return v;
  return std::nullopt;
}

void env_remove(EnvList& env, const std::string& name) {
  env.erase(std::remove_if(env.begin(), env.end(), [&](const auto& kv) { return kv.first == name; }),
            env.end());
}

void env_set(EnvList& env, const std::string& name, const std::string& value) {
  for (auto& kv : env)
    if (kv.first == name) {
      kv.second = value;
      return;
    }
  env.emplace_back(name, value);
}

// `askpass_address`: the run's askpass socket, empty without credentials.
EnvList child_environment(const ProcSpec& spec, EnvList env, const std::string& askpass_address) {
  for (const auto& name : SCRUBBED_GIT_ENV) env_remove(env, name);
  for (const auto& name : SCRUBBED_SECRET_ENV) env_remove(env, name);
  if (spec.program == ProcProgram::Claude) {
    env_remove(env, "CLAUDECODE");
  } else {
    env_set(env, "GIT_TERMINAL_PROMPT", "0");
    env_set(env, "GIT_OPTIONAL_LOCKS", "0");
    // git's messages in its own English, which the app reads (a failure's
    // kind, a refused push's submodules) whatever language the user's
    // locale asks for: "C" first in LANGUAGE ends the search for a
    // translation. Only the messages: character set, dates and the rest of
    // the locale stay the user's, for git and what it starts.
    env_set(env, "LANGUAGE", "C");
    env_remove(env, ASKPASS_MODE_ENV);
    env_remove(env, ASKPASS_CHANNEL_ENV);
    env_remove(env, "TR_ASKPASS_TOKEN");
    if (!spec.git_config.empty()) {
      env_set(env, "GIT_CONFIG_COUNT", std::to_string(spec.git_config.size()));
      for (std::size_t i = 0; i < spec.git_config.size(); ++i) {
        env_set(env, "GIT_CONFIG_KEY_" + std::to_string(i), spec.git_config[i].first);
        env_set(env, "GIT_CONFIG_VALUE_" + std::to_string(i), spec.git_config[i].second);
      }
    }
    if (spec.git_transports) env_set(env, "GIT_ALLOW_PROTOCOL", *spec.git_transports);
    if (spec.reflog_action) env_set(env, "GIT_REFLOG_ACTION", *spec.reflog_action);
    if (spec.askpass) {
      env_set(env, "GIT_ASKPASS", spec.askpass->helper);
      env_set(env, ASKPASS_MODE_ENV, "1");
      env_set(env, ASKPASS_CHANNEL_ENV, askpass_address);
    }
  }
  return env;
}

// --- file descriptors -----------------------------------------------------

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    reset();
    fd = std::exchange(o.fd, -1);
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Pipes are close-on-exec from birth, so a child started by a concurrent run
// never inherits the ends of another run.
bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end = Fd(fds[0]);
  write_end = Fd(fds[1]);
  return true;
}

// Waits until `fd` is ready for `events` or `cancel` fires. False when cancelled.
bool wait_ready(int fd, short events, int cancel) {
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {cancel, POLLIN, 0}};
    int n = ::poll(p, 2, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (p[1].revents) return false;
    if (p[0].revents) return true;
  }
}

// --- shared state of one run's threads ------------------------------------

struct RunShared {
  LineSink sink;
  std::atomic<std::uint64_t> seq{0};
  std::atomic<bool> run_over{false};
  // eventfd, fired once the grace is over: the writer gives up, and each
  // reader takes what its pipe still holds and stops.
  int cancel_fd = -1;
  std::mutex tail_mu;
  std::string stderr_tail;  // the last non-blank line
  std::string stderr_recent;  // streamed runs: the last STDERR_TAIL_MAX_BYTES

  std::mutex done_mu;
  std::condition_variable done_cv;
  int readers_done = 0;

  ~RunShared() {
    if (cancel_fd >= 0) ::close(cancel_fd);
  }
  void reader_finished() {
    std::lock_guard lock(done_mu);
    ++readers_done;
    done_cv.notify_all();
  }
  void cancel() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(cancel_fd, &one, sizeof one);
  }
};

struct Capture {
  std::string bytes;
  bool cut = false;  // the stream held more than CAPTURE_MAX_BYTES
};

void hand_on(RunShared& shared, ProcStream stream, std::string& pending) {
  std::size_t end = pending.size();
  while (end > 0 && pending[end - 1] == '\r') --end;
  std::string text = to_utf8_lossy(std::string_view(pending).substr(0, end));
  pending.clear();
  if (stream == ProcStream::Stderr) {
    std::lock_guard lock(shared.tail_mu);
    if (!is_blank(text)) shared.stderr_tail = text;
    shared.stderr_recent.append(text).push_back('\n');
    if (shared.stderr_recent.size() > STDERR_TAIL_MAX_BYTES)
      shared.stderr_recent.erase(0, shared.stderr_recent.size() - STDERR_TAIL_MAX_BYTES);
  }
  ProcLine line{shared.seq.fetch_add(1), stream, std::move(text)};
  try {
    shared.sink(std::move(line));
  } catch (...) {
    // A sink that throws loses its line; the reader keeps draining the pipe.
  }
}

// What a reader's next wait ended with.
enum class Readiness { Readable, GraceOver, Failed };

Readiness wait_readable(int fd, int grace_over) {
  for (;;) {
    pollfd p[2] = {{fd, POLLIN, 0}, {grace_over, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Readiness::Failed;
    }
    if (p[1].revents) return Readiness::GraceOver;
    if (p[0].revents) return Readiness::Readable;
  }
}

// Bytes waiting in the pipe now; 0 when that cannot be told.
std::size_t bytes_waiting(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Reads a child's output pipe to its end. The end normally comes when the
// last writer closes it; a descendant that outlived the child can keep it
// open, so once the grace after the reap is over (`cancel_fd` fires) the
// reader stops waiting. It does not drop what is already there: output in
// the pipe was written before the grace ended, and a reader merely behind
// (a slow sink, a starved core) must still deliver all of it. So it reads
// exactly the bytes the pipe held at that moment, and no more, which ends
// even if a descendant keeps writing. The grace is thus wall time after the
// reap whatever the reader is doing; a slow reader loses nothing by it.
// `read_out`: a captured stream handed on as it arrives instead of being kept.
Capture read_stream(std::shared_ptr<RunShared> shared, int fd, ProcStream stream,
                    const OutputReader& read_out = {}) {
  Capture capture;
  std::string pending;
  std::vector<char> buf(READ_CHUNK_BYTES);
  const bool streaming = static_cast<bool>(shared->sink);
  auto take = [&](std::string_view chunk) {
    if (!streaming && read_out) {
      read_out(chunk);
      return;
    }
    if (!streaming) {
      // The bytes past the cap are drained, so the child never blocks; that
      // there were any is what makes the capture cut.
      const std::size_t room = CAPTURE_MAX_BYTES - capture.bytes.size();
      if (chunk.size() > room) capture.cut = true;
      capture.bytes.append(chunk.substr(0, room));
      return;
    }
    std::size_t start = 0;
    for (std::size_t nl; (nl = chunk.find('\n', start)) != std::string_view::npos; start = nl + 1) {
      pending.append(chunk.substr(start, nl - start));
      hand_on(*shared, stream, pending);
    }
    pending.append(chunk.substr(start));
    if (pending.size() > LINE_MAX_BYTES) hand_on(*shared, stream, pending);
  };
  // One read into `buf`: the bytes read, 0 at the end, -1 on an error.
  auto read_some = [&](std::size_t most) -> ssize_t {
    for (;;) {
      ssize_t n = ::read(fd, buf.data(), std::min(buf.size(), most));
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  };
  for (;;) {
    if (ReaderPause pause = reader_pause.load()) pause(stream);
    Readiness ready = wait_readable(fd, shared->cancel_fd);
    if (ready == Readiness::Failed) break;
    if (ready == Readiness::GraceOver) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      for (std::size_t left = bytes_waiting(fd); left > 0;) {
        ssize_t n = read_some(left);
        if (n <= 0) break;
        take(std::string_view(buf.data(), static_cast<std::size_t>(n)));
        left -= static_cast<std::size_t>(n);
      }
      break;
    }
    ssize_t n = read_some(buf.size());
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) break;
    take(std::string_view(buf.data(), static_cast<std::size_t>(n)));
  }
  if (streaming && !pending.empty()) hand_on(*shared, stream, pending);
  if (!streaming && stream == ProcStream::Stderr) {
    std::lock_guard lock(shared->tail_mu);
    shared->stderr_tail = trim_whitespace(to_utf8_lossy(capture.bytes));
  }
  ::close(fd);
  return capture;
}

// Writes all of `data`; false on a write error or when cancelled.
bool write_all(int fd, std::string_view data, int cancel) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        if (!wait_ready(fd, POLLOUT, cancel)) return false;
        continue;
      }
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void write_input(std::shared_ptr<RunShared> shared, int fd, std::optional<std::string> input,
                 InputQueue* queue) {
  // A child that stops reading makes our writes fail with EPIPE; the signal
  // that comes with it must not reach the application, so it is blocked here
  // and taken back before the thread ends.
  sigset_t pipe_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, nullptr);

  bool ok = true;
  if (input) ok = write_all(fd, *input, shared->cancel_fd);
  if (queue && ok) {
    std::string text;
    while (!shared->run_over.load()) {
      auto got = queue->receive(text, STDIN_POLL_INTERVAL);
      if (got == InputQueue::Received::Timeout) continue;
      if (got == InputQueue::Received::End) break;
      if (!write_all(fd, text, shared->cancel_fd)) break;
    }
  }
  ::close(fd);
  if (queue) queue->receiver_done();
  timespec zero{0, 0};
  while (sigtimedwait(&pipe_set, nullptr, &zero) > 0) {
  }
}

// The child's exit, observed without reaping it, so its id stays reserved
// until the slot has been cleared.
enum class Check { Running, Ended, Failed };
Check check_child(pid_t pid, int& err) {
  for (;;) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      err = errno;
      return Check::Failed;
    }
    return info.si_pid == 0 ? Check::Running : Check::Ended;
  }
}

bool reap(pid_t pid, int& status, int& err) {
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) return true;
    if (errno == EINTR) continue;
    err = errno;
    return false;
  }
}

// Sleeps one poll interval (less near the deadline); wakes early when the
// child ends, through a process file descriptor when the kernel has them,
// or when `note_fd` (-1: none) has something to read.
void pause_for_child(int pidfd, int note_fd, std::chrono::steady_clock::time_point deadline) {
  auto now = std::chrono::steady_clock::now();
  auto wait = std::min<std::chrono::steady_clock::duration>(WAIT_POLL_INTERVAL, deadline - now);
  if (wait <= std::chrono::steady_clock::duration::zero()) return;
  // Rounded up, so a sub-millisecond remainder does not spin.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait);
  if (pidfd >= 0 || note_fd >= 0) {
    pollfd p[2] = {{pidfd, POLLIN, 0}, {note_fd, POLLIN, 0}};  // poll skips a negative one
    ::poll(p, 2, static_cast<int>(ms.count()));
  } else {
    std::this_thread::sleep_for(ms);
  }
}

// The program's wait status, once the keeper's note of it has come.
std::optional<int> noted_program_status(int note_fd) {
  if (note_fd < 0) return std::nullopt;
  int status = 0;
  ssize_t n;
  while ((n = ::read(note_fd, &status, sizeof status)) < 0 && errno == EINTR) {
  }
  if (n != static_cast<ssize_t>(sizeof status)) return std::nullopt;
  return status;
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  return -1;
}

// --- starting a child ------------------------------------------------------------

// What the started child needs, prepared before it exists: between fork and
// exec it may only make async-signal-safe calls.
struct ChildStart {
  const char* path;
  char* const* argv;
  char* const* envp;
  const char* cwd;
  int in_fd;  // -1: the null device
  int out_fd;
  int err_fd;
  pid_t parent;
  int report_fd = -1;  // close-on-exec: the program's id and any failing step's error (StartNote)
  int supervisor_fd = -1;  // the supervisor's list; -1: none watches
  // ProcSpec::end_leftovers: where the keeper writes the program's wait
  // status once it has ended, and then stays; -1: it ends with the program.
  int ended_fd = -1;
};

// Writes "+{pid}\n" for this process to the supervisor's list in one write,
// which a pipe keeps whole beside the application's own entries. Only system
// calls: it runs between fork and exec.
bool enter_on_supervisor_list(int list) {
  char line[24];
  char digits[16];
  long pid = ::syscall(SYS_getpid);
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + pid % 10);
    pid /= 10;
  } while (pid > 0);
  int len = 0;
  line[len++] = '+';
  while (n > 0) line[len++] = digits[--n];
  line[len++] = '\n';
  if (::write(list, line, static_cast<std::size_t>(len)) == len) return true;
  // A supervisor that has gone raised SIGPIPE, held by the blocked mask; it
  // must not end the child once the mask is cleared.
  if (errno == EPIPE) {
    sigset_t pipe_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    timespec zero{0, 0};
    ::sigtimedwait(&pipe_set, nullptr, &zero);
  }
  return false;
}

// What the keeper and its program tell the application through the report
// pipe, one write each: the program's id once it has been forked, or the
// error of the step that failed.
struct StartNote {
  pid_t program = 0;
  int error = 0;
};

// Sends the failing step's error to the application and ends the process.
[[noreturn]] void report_start_failure(int report) {
  const StartNote note{0, errno};
  [[maybe_unused]] auto n = ::write(report, &note, sizeof note);
  ::_exit(127);
}

void close_descriptors(unsigned from, unsigned to) {
  if (from > to) return;
  if (::syscall(SYS_close_range, from, to, 0) != 0)
    for (unsigned fd = from; fd <= std::min(to, 1023u); ++fd) ::close(static_cast<int>(fd));
}

// Every descriptor from 3 up but `a` and `b` (-1: none).
void close_descriptors_but(int a, int b) {
  const int low = std::min(a, b) < 3 ? std::max(a, b) : std::min(a, b);
  const int high = std::max(a, b);
  unsigned from = 3;
  for (int keep : {low, high}) {
    if (keep < 3 || static_cast<unsigned>(keep) < from) continue;
    close_descriptors(from, static_cast<unsigned>(keep) - 1);
    from = static_cast<unsigned>(keep) + 1;
  }
  close_descriptors(from, ~0U);
}

// In the keeper: the application sent SIGTERM, so the run is being stopped.
volatile sig_atomic_t keeper_stopping = 0;
pid_t keeper_application = 0;

void keeper_note_term(int, siginfo_t* info, void*) {
  if (info->si_pid == keeper_application) keeper_stopping = 1;
}

// Ends the keeper as its program ended: with its exit code, or by the same
// signal (which leaves no core: the keeper is not dumpable and has no core
// size left).
[[noreturn]] void end_as(int status) {
  if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
  const int sig = WTERMSIG(status);
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  ::sigaction(sig, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::kill(::getpid(), sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + sig);
}

// The program itself, a child of the keeper: the keeper's SIGTERM handler
// and blocked mask go, and it dies with the keeper.
[[noreturn]] void program_main(const ChildStart& start, int report, pid_t keeper) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  if (::sigaction(SIGTERM, &action, nullptr) != 0) report_start_failure(report);
  // Orphans of the program's tree re-parent to the program while it runs,
  // and to the keeper once it has ended.
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) report_start_failure(report);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != keeper) report_start_failure(report);
  sigset_t none;
  sigemptyset(&none);
  if (::sigprocmask(SIG_SETMASK, &none, nullptr) != 0) report_start_failure(report);
  ::execve(start.path, start.argv, start.envp);
  report_start_failure(report);
}

// The runner's child: a keeper of our own, forked from the application,
// which starts the program as its child and ends as it ended. It leads the
// run's session and group and is a child subreaper, so whatever the program
// started, also what forks away after its parent has ended, stays its
// descendant, where a stop's walk of the tree finds it. On a normal end it
// goes as soon as the program has ended (what the program left running goes
// on); once the application's SIGTERM said the run is stopped, it stays,
// reaping what re-parents to it, until nothing of its tree is left, so the
// stop ends early when everything ended and otherwise catches all of it.
// A run that ends its leftovers has it stay so too once the program ended,
// after telling the application the program's status (`ended_fd`).
//
// A fork of a threaded process: only async-signal-safe calls from here on.
[[noreturn]] void keeper_main(const ChildStart& start) {
  // Moved above the standard descriptors first, which the dups below replace.
  const int report = ::fcntl(start.report_fd, F_DUPFD_CLOEXEC, 3);
  if (report < 0) ::_exit(127);
  int ended = start.ended_fd < 0 ? -1 : ::fcntl(start.ended_fd, F_DUPFD_CLOEXEC, 3);
  if (start.ended_fd >= 0 && ended < 0) report_start_failure(report);
  // A copy of the application's memory: no program of the user may read it.
  if (::prctl(PR_SET_DUMPABLE, 0) != 0) report_start_failure(report);
  // A supervisor ends the keeper and its whole tree, which it can only walk
  // while the keeper still lives, so a watched keeper carries no parent-death
  // signal; it is on the supervisor's list before it runs anything. Without
  // a supervisor, a killed application takes the keeper and with it the
  // program along: the keeper dies with its parent thread, and a parent that
  // died before this line is caught by the check after.
  const bool watched = start.supervisor_fd >= 0 && enter_on_supervisor_list(start.supervisor_fd);
  if (!watched && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != start.parent))
    report_start_failure(report);
  // The keeper leads a new session, so its id is its process-group id and a
  // group kill reaches everything it started.
  if (::setsid() < 0) report_start_failure(report);
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) report_start_failure(report);
  // The application's handlers must not run here, and its ignored SIGPIPE
  // must not reach the program. Every signal stays blocked until the
  // program has been started.
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action {};
    if (sig == SIGKILL || sig == SIGSTOP || ::sigaction(sig, nullptr, &action) != 0) continue;
    if (action.sa_handler == SIG_DFL || (action.sa_handler == SIG_IGN && sig != SIGPIPE)) continue;
    action = {};
    action.sa_handler = SIG_DFL;
    ::sigaction(sig, &action, nullptr);
  }
  int in = start.in_fd >= 0 ? start.in_fd : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (in < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(start.out_fd, STDOUT_FILENO) < 0 ||
      ::dup2(start.err_fd, STDERR_FILENO) < 0 || ::chdir(start.cwd) != 0)
    report_start_failure(report);
  // Nothing else of the application's: neither its files nor another run's pipes.
  close_descriptors_but(report, ended);

  keeper_application = start.parent;
  struct sigaction on_term {};
  on_term.sa_sigaction = keeper_note_term;
  on_term.sa_flags = SA_SIGINFO;
  sigfillset(&on_term.sa_mask);
  if (::sigaction(SIGTERM, &on_term, nullptr) != 0) report_start_failure(report);
  const pid_t keeper = ::getpid();
  const pid_t program = ::_Fork();
  if (program < 0) report_start_failure(report);
  if (program == 0) program_main(start, report, keeper);
  const StartNote started{program, 0};
  [[maybe_unused]] auto sent = ::write(report, &started, sizeof started);
  // The pipes are the program's and its descendants' alone.
  ::close(report);
  for (int fd = 0; fd <= 2; ++fd) ::close(fd);
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::sigprocmask(SIG_UNBLOCK, &term, nullptr);

  int program_status = 0;
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(-1, &status, __WALL);
    if (got == program) {
      program_status = status;
      if (ended >= 0) {
        // Stays, reaping, until the application has ended what is left.
        [[maybe_unused]] auto told = ::write(ended, &status, sizeof status);
        ::close(std::exchange(ended, -1));
        continue;
      }
      if (!keeper_stopping) break;
    } else if (got < 0 && errno != EINTR) {
      break;  // no child left: nothing of the tree lives on
    }
  }
  end_as(program_status);
}

// Forks the keeper, which starts the program. Returns once the program runs
// (or its start failed): the report pipe closes when the program's exec
// succeeds. The keeper's id, or -1 with the failing step's error; `program`
// is the program's own id.
pid_t start_child(ChildStart& start, pid_t& program, int& err) {
  Fd report_read, report_write;
  if (!make_pipe(report_read, report_write)) {
    err = errno;
    return -1;
  }
  start.parent = ::getpid();
  start.report_fd = report_write.fd;
  // No signal may be handled in the child before its handlers are reset.
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t pid = ::_Fork();
  if (pid == 0) keeper_main(start);
  err = pid < 0 ? errno : 0;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  report_write.reset();
  if (pid < 0) return -1;
  program = 0;
  for (;;) {
    StartNote note;
    const ssize_t n = ::read(report_read.fd, &note, sizeof note);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof note)) break;
    if (note.error != 0) err = note.error;
    if (note.program > 0) program = note.program;
  }
  // A keeper that ended before it could say anything (killed) started nothing.
  if (err == 0 && program == 0) err = ESRCH;
  if (err != 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return pid;
}

// The groups of every child started and not yet reaped, so that the
// application's exit can stop them.
struct RunningGroups {
  std::mutex mu;
  std::vector<pid_t> groups;
  bool closing = false;
};

RunningGroups& running_groups() {
  static auto* groups = new RunningGroups();  // outlives every static destructor
  return *groups;
}

void track_group(pid_t group) {
  supervisor_watch(group);
  RunningGroups& r = running_groups();
  std::lock_guard lock(r.mu);
  // Started while the application is already stopping its children.
  if (r.closing) kill_process_group(group);
  r.groups.push_back(group);
}

// Before the reap, so no id is kept after it may have been reused.
void untrack_group(pid_t group) {
  RunningGroups& r = running_groups();
  std::lock_guard lock(r.mu);
  std::erase(r.groups, group);
  supervisor_forget(group);
}

bool group_alive(pid_t group) { return ::killpg(group, 0) == 0 || errno != ESRCH; }

std::string not_found_sentence(const std::string& name, const std::vector<std::string>& folders) {
  std::string listed;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    if (i) listed += ", ";
    listed += folders[i];
  }
  return name +
         " was not found. This app looked on its own PATH — which is not the PATH your shell "
         "sets up, because an app opened from the desktop's app launcher never reads your "
         "shell's startup files — and then in these known install folders: " +
         listed + ". If " + name +
         " runs in your terminal, it is installed somewhere else: install it into one of those "
         "folders, or open the app from a terminal that can already see it.";
}

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

const char* program_name(ProcProgram program) {
  return program == ProcProgram::Git ? "git" : "claude";
}

const char* proc_error_kind_name(ProcErrorKind kind) {
  switch (kind) {
    case ProcErrorKind::BinNotFound: return "BinNotFound";
    case ProcErrorKind::CwdNotAbsolute: return "CwdNotAbsolute";
    case ProcErrorKind::CwdNotFound: return "CwdNotFound";
    case ProcErrorKind::CwdNotADirectory: return "CwdNotADirectory";
    case ProcErrorKind::InvalidArgument: return "InvalidArgument";
    case ProcErrorKind::SpawnFailed: return "SpawnFailed";
    case ProcErrorKind::Timeout: return "Timeout";
    case ProcErrorKind::Killed: return "Killed";
    case ProcErrorKind::NonzeroExit: return "NonzeroExit";
    case ProcErrorKind::IoFailed: return "IoFailed";
    case ProcErrorKind::OutputTooLong: return "OutputTooLong";
  }
  return "IoFailed";
}

const char* proc_stream_name(ProcStream stream) {
  return stream == ProcStream::Stdout ? "stdout" : "stderr";
}

void set_reader_pause_for_tests(ReaderPause pause) { reader_pause.store(pause); }
void set_start_pause_for_tests(StartPause pause) { start_pause.store(pause); }

// --- RunControl -------------------------------------------------------------

void RunControl::stop() {
  stopped_.store(true);
  std::lock_guard lock(mu_);
  if (child_ && !gentle_) kill_process_group(*child_);
}

void RunControl::register_child(pid_t pid, bool gentle) {
  bool stop_first = stopped_.load();
  std::lock_guard lock(mu_);
  if (stop_first && !gentle) kill_process_group(pid);
  child_ = pid;
  gentle_ = gentle;
}

void RunControl::kill_child() {
  std::lock_guard lock(mu_);
  if (child_) kill_process_group(*child_);
}

void RunControl::clear_child() {
  std::lock_guard lock(mu_);
  child_.reset();
}

// --- InputQueue ---------------------------------------------------------------

InputQueue::Offer InputQueue::try_send(std::string text) {
  std::lock_guard lock(mu_);
  if (ended_ || receiver_gone_) return Offer::Closed;
  if (items_.size() >= capacity_) return Offer::Full;
  items_.push_back(std::move(text));
  cv_.notify_all();
  return Offer::Sent;
}

void InputQueue::receiver_done() {
  std::lock_guard lock(mu_);
  receiver_gone_ = true;
  items_.clear();
  cv_.notify_all();
}

void InputQueue::send_end() {
  std::lock_guard lock(mu_);
  ended_ = true;
  cv_.notify_all();
}

void InputQueue::close() { send_end(); }

InputQueue::Received InputQueue::receive(std::string& text, std::chrono::milliseconds wait) {
  std::unique_lock lock(mu_);
  if (!cv_.wait_for(lock, wait, [this] { return !items_.empty() || ended_; }))
    return Received::Timeout;
  if (!items_.empty()) {
    text = std::move(items_.front());
    items_.pop_front();
    return Received::Text;
  }
  return Received::End;
}

// --- text helpers ---------------------------------------------------------------

std::string trim_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t i = begin;
    if (!is_unicode_space(next_code_point(text, i))) break;
    begin = i;
  }
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    if (!is_unicode_space(next_code_point(text, i))) end = i;
  }
  return std::string(text.substr(begin, end - begin));
}

bool is_blank(std::string_view text) { return trim_whitespace(text).empty(); }

bool has_space_or_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = next_code_point(text, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_unicode_space(c)) return true;
  }
  return false;
}

std::string quote_literal(std::string_view raw) {
  const std::string text = to_utf8_lossy(raw);
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    char32_t c = next_code_point(text, i);
    switch (c) {
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (needs_escape(c)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
      out += buf;
    } else {
      out.append(text, start, i - start);
    }
  }
  out += "\"";
  return out;
}

// --- lookup and checks -------------------------------------------------------------

bool is_executable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

std::vector<std::string> program_folders(const std::optional<std::string>& home) {
  std::vector<std::string> folders;
  if (home && !home->empty() && (*home)[0] == '/') {
    folders.push_back(*home + "/.local/bin");
    folders.push_back(*home + "/.claude/local");
  }
  folders.insert(folders.end(), SYSTEM_PROGRAM_FOLDERS.begin(), SYSTEM_PROGRAM_FOLDERS.end());
  return folders;
}

Expected<std::string, ProcError> find_program(const std::string& name,
                                              const std::optional<std::string>& path_var,
                                              const std::optional<std::string>& home,
                                              const std::vector<std::string>& fixed_folders) {
  if (path_var) {
    std::size_t start = 0;
    while (start <= path_var->size()) {
      std::size_t colon = path_var->find(':', start);
      if (colon == std::string::npos) colon = path_var->size();
      std::string entry = path_var->substr(start, colon - start);
      start = colon + 1;
      if (entry.empty()) continue;
      std::string candidate = entry + (entry.back() == '/' ? "" : "/") + name;
      if (is_executable(candidate)) return candidate;
    }
  }
  std::vector<std::string> considered;
  if (home && !home->empty() && (*home)[0] == '/') {
    considered.push_back(*home + "/.local/bin");
    considered.push_back(*home + "/.claude/local");
  }
  considered.insert(considered.end(), fixed_folders.begin(), fixed_folders.end());
  for (const auto& folder : considered) {
    if (folder.empty() || folder[0] != '/' || !is_folder(folder)) continue;
    std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
    if (is_executable(candidate)) return candidate;
  }
  return ProcError{ProcErrorKind::BinNotFound, not_found_sentence(name, considered), {}, {}};
}

Expected<std::string, ProcError> resolve_program(ProcProgram program) {
  EnvList env = environment_snapshot();
  return find_program(program_name(program), env_get(env, "PATH"), env_get(env, "HOME"),
                      SYSTEM_PROGRAM_FOLDERS);
}

Expected<std::string, ProcError> validate_cwd(const std::string& path) {
  if (path.empty())
    return ProcError{ProcErrorKind::CwdNotAbsolute, "No folder was given to run in.", {}, {}};
  if (path[0] != '/')
    return ProcError{ProcErrorKind::CwdNotAbsolute,
                     path + " is a relative path. The folder to run in must be absolute — a "
                            "desktop app has no meaningful current directory.",
                     {}, {}};
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved)
    return ProcError{ProcErrorKind::CwdNotFound,
                     "Nothing exists at " + path + " (" + os_error(errno) + ").", {}, {}};
  std::string real(resolved);
  std::free(resolved);
  if (!is_folder(real))
    return ProcError{ProcErrorKind::CwdNotADirectory, real + " is a file, not a folder.", {}, {}};
  return real;
}

std::optional<std::string> kill_process_group(pid_t group) {
  if (group <= 0) return std::string("not a process group");
  if (::killpg(group, SIGKILL) == 0 || errno == ESRCH) return std::nullopt;
  return os_error(errno);
}

void stop_running_children(std::chrono::milliseconds grace) {
  std::vector<pid_t> groups;
  {
    RunningGroups& r = running_groups();
    std::lock_guard lock(r.mu);
    r.closing = true;
    groups = r.groups;
  }
  if (groups.empty()) return;
  for (pid_t g : groups) ::killpg(g, SIGTERM);
  auto wait_gone = [&](std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      bool any = std::any_of(groups.begin(), groups.end(), group_alive);
      if (!any || std::chrono::steady_clock::now() >= until) return !any;
      std::this_thread::sleep_for(WAIT_POLL_INTERVAL);
    }
  };
  if (wait_gone(grace)) return;
  for (pid_t g : groups) kill_process_group(g);
  wait_gone(grace);
}

ProcError exit_failure_message(const std::string& name, int wait_status, const std::string& tail) {
  ProcError error{ProcErrorKind::NonzeroExit, {}, {}, {}};
  std::string how;
  if (WIFEXITED(wait_status)) {
    error.exit_code = WEXITSTATUS(wait_status);
    how = "exit code " + std::to_string(WEXITSTATUS(wait_status));
  } else {
    how = "a signal";
  }
  std::string said = trim_whitespace(tail);
  error.message = name + " ended with " + how + "." + (said.empty() ? "" : " It said: " + said);
  return error;
}

// --- the run -----------------------------------------------------------------------

namespace {

// Why a run whose capture was cut is refused: `out`, standard output was cut
// (otherwise standard error).
std::string too_long_sentence(const std::string& name, bool out) {
  return name + " wrote more than " + std::to_string(CAPTURE_MAX_BYTES / (1024 * 1024)) +
         " MiB on its standard " + (out ? "output" : "error") +
         ", more than this app reads, so its answer was not used.";
}

}  // namespace

Expected<ProcOutput, ProcError> run_process(const ProcSpec& spec, const LineSink& sink,
                                            const std::shared_ptr<RunControl>& control,
                                            InputQueue* queue) {
  const std::string name = program_name(spec.program);
  auto fail = [](ProcErrorKind kind, std::string message) {
    return ProcError{kind, std::move(message), {}, {}};
  };
  // Whichever way the run ends, even before a writer started, nothing
  // offered to the queue afterwards is reported as sent.
  struct WriterEnd {
    InputQueue* queue;
    ~WriterEnd() {
      if (queue) queue->receiver_done();
    }
  } writer_end{queue};
  if (control->stopped()) return fail(ProcErrorKind::Killed, STOPPED_BEFORE_START);

  EnvList snapshot = environment_snapshot();
  auto program = find_program(name, env_get(snapshot, "PATH"), env_get(snapshot, "HOME"),
                              SYSTEM_PROGRAM_FOLDERS);
  if (!program) return program.error();
  const std::string& path = *program;

  const bool piped_input = spec.input.has_value() || queue != nullptr;
  Fd in_read, in_write, out_read, out_write, err_read, err_write;
  // The keeper's note that the program ended, for a run that ends its leftovers.
  Fd ended_read, ended_write;
  if ((piped_input && !make_pipe(in_read, in_write)) || !make_pipe(out_read, out_write) ||
      !make_pipe(err_read, err_write) || (spec.end_leftovers && !make_pipe(ended_read, ended_write)))
    return fail(ProcErrorKind::SpawnFailed, "Could not start " + path + " (" + os_error(errno) + ").");
  if (ended_read.fd >= 0) ::fcntl(ended_read.fd, F_SETFL, ::fcntl(ended_read.fd, F_GETFL) | O_NONBLOCK);

  // The token stays here until git's https transport asks for it
  // (askpass_channel.hpp); the child inherits only the socket's path.
  std::unique_ptr<AskpassChannel> askpass;
  if (spec.askpass && spec.program == ProcProgram::Git) {
    std::string why;
    askpass = AskpassChannel::open(*spec.askpass, path, why);
    if (!askpass) return fail(ProcErrorKind::SpawnFailed, "Could not start " + path + " (" + why + ").");
  }
  EnvList env = child_environment(spec, std::move(snapshot), askpass ? askpass->address() : std::string());
  std::vector<std::string> env_text;
  env_text.reserve(env.size());
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_text;
  argv_text.push_back(path);
  argv_text.insert(argv_text.end(), spec.args.begin(), spec.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  ChildStart start{path.c_str(), argv.data(), envp.data(), spec.cwd.c_str(),
                   piped_input ? in_read.fd : -1, out_write.fd, err_write.fd, 0};
  start.supervisor_fd = supervisor_list_fd();
  start.ended_fd = ended_write.fd;
  int spawn_err = 0;
  pid_t program_pid = 0;
  const pid_t pid = start_child(start, program_pid, spawn_err);
  if (pid < 0) {
    // ENOENT also comes from a run folder that vanished; only a missing
    // program is "vanished".
    if (spawn_err == ENOENT && !is_executable(path))
      return fail(ProcErrorKind::BinNotFound, path + " vanished between being found and being run.");
    return fail(ProcErrorKind::SpawnFailed, "Could not start " + path + " (" + os_error(spawn_err) + ").");
  }
  if (StartPause pause = start_pause.load()) pause();
  track_group(pid);
  if (askpass) askpass->serve(program_pid);
  in_read.reset();
  out_write.reset();
  err_write.reset();
  ended_write.reset();

  // git gets the chance to remove its lock files; claude is killed outright.
  const bool gentle = spec.program == ProcProgram::Git;
  control->register_child(pid, gentle);
  // Only this thread reaps the child, so its id (and group id) cannot be
  // reused while it is being stopped, with or without the slot's lock.
  auto stop_child = [&] {
    if (gentle) end_process_tree(pid, GIT_STOP_GRACE);
    else control->kill_child();
  };

  auto shared = std::make_shared<RunShared>();
  shared->sink = sink;
  shared->cancel_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

  std::thread writer, out_reader, err_reader;
  Capture out_capture, err_capture;
  try {
    if (piped_input) {
      ::fcntl(in_write.fd, F_SETFL, ::fcntl(in_write.fd, F_GETFL) | O_NONBLOCK);
      writer = std::thread(write_input, shared, std::exchange(in_write.fd, -1), spec.input, queue);
    }
    out_reader = std::thread([shared, fd = std::exchange(out_read.fd, -1), &out_capture, &spec] {
      out_capture = read_stream(shared, fd, ProcStream::Stdout, spec.read_out);
      shared->reader_finished();
    });
    err_reader = std::thread([shared, fd = std::exchange(err_read.fd, -1), &err_capture] {
      err_capture = read_stream(shared, fd, ProcStream::Stderr);
      shared->reader_finished();
    });
  } catch (const std::system_error& e) {
    // No thread to drain a pipe: the child cannot run sensibly. Stop it.
    control->kill_child();
    shared->cancel();
    control->clear_child();
    untrack_group(pid);
    int status = 0, err = 0;
    reap(pid, status, err);
    if (writer.joinable()) writer.join();
    if (out_reader.joinable()) out_reader.join();
    if (err_reader.joinable()) err_reader.join();
    return fail(ProcErrorKind::SpawnFailed, "Could not start " + path + " (" + e.what() + ").");
  }

  // The grace starts at the reap; readers that are merely behind lose
  // nothing when it ends (see read_stream).
  auto join_all = [&] {
    {
      std::unique_lock lock(shared->done_mu);
      if (!shared->done_cv.wait_for(lock, READER_GRACE, [&] { return shared->readers_done == 2; }))
        shared->cancel();
    }
    if (writer.joinable()) {
      shared->cancel();  // the child is gone; nothing more goes to its input
      writer.join();
    }
    out_reader.join();
    err_reader.join();
  };

  const int pidfd = open_pidfd(pid);
  auto deadline = std::chrono::steady_clock::now() + spec.timeout;
  if (spec.deadline) deadline = std::min(deadline, *spec.deadline);
  bool timed_out = false;
  std::optional<int> program_status;  // as the keeper noted it
  for (;;) {
    int err = 0;
    Check state = check_child(pid, err);
    if (state == Check::Ended) break;
    if (state == Check::Failed) {
      control->kill_child();
      control->clear_child();
      untrack_group(pid);
      int status = 0, reap_err = 0;
      reap(pid, status, reap_err);
      if (pidfd >= 0) ::close(pidfd);
      shared->run_over.store(true);
      shared->cancel();
      join_all();
      return fail(ProcErrorKind::IoFailed, "Lost track of " + path + " while it ran (" + os_error(err) + ").");
    }
    if ((program_status = noted_program_status(ended_read.fd))) {
      end_process_tree(pid, GIT_STOP_GRACE);
      break;
    }
    if (control->stopped()) {
      stop_child();
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      timed_out = true;
      stop_child();
      break;
    }
    pause_for_child(pidfd, ended_read.fd, deadline);
  }
  if (pidfd >= 0) ::close(pidfd);
  shared->run_over.store(true);

  // The slot lets go of the id before the reap frees it for reuse.
  control->clear_child();
  untrack_group(pid);
  int status = 0, reap_err = 0;
  if (!reap(pid, status, reap_err)) {
    shared->cancel();
    join_all();
    return fail(ProcErrorKind::IoFailed, "Could not reap " + path + " (" + os_error(reap_err) + ").");
  }
  join_all();
  // The keeper's own end is the program's, but for a keeper the tree's end
  // killed: the program's status is then the one it noted.
  if (!program_status) program_status = noted_program_status(ended_read.fd);
  if (program_status) status = *program_status;

  if (control->stopped()) return fail(ProcErrorKind::Killed, name + " was stopped.");
  if (timed_out) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(spec.timeout).count();
    return fail(ProcErrorKind::Timeout, name + " ran longer than " + std::to_string(seconds) +
                                            " seconds and was stopped, along with everything it "
                                            "started.");
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    const bool cut = out_capture.cut || err_capture.cut;
    if (cut && spec.long_output == LongOutput::Refused)
      return fail(ProcErrorKind::OutputTooLong, too_long_sentence(name, out_capture.cut));
    return ProcOutput{std::move(out_capture.bytes), std::move(err_capture.bytes), cut};
  }

  std::string tail, recent;
  {
    std::lock_guard lock(shared->tail_mu);
    tail = shared->stderr_tail;
    recent = shared->stderr_recent;
  }
  if (tail.empty()) tail = to_utf8_lossy(err_capture.bytes);
  ProcError error = exit_failure_message(name, status, tail);
  error.captured_out = std::move(out_capture.bytes);
  if (recent.empty()) {
    recent = to_utf8_lossy(err_capture.bytes);
    if (recent.size() > STDERR_TAIL_MAX_BYTES) recent.erase(0, recent.size() - STDERR_TAIL_MAX_BYTES);
  }
  error.stderr_tail = std::move(recent);
  return error;
}

Expected<ProcOutput, ProcError> run_captured(const ProcSpec& spec,
                                             const std::shared_ptr<RunControl>& control) {
  return run_process(spec, LineSink{}, control, nullptr);
}

std::optional<ProcError> run_streamed(const ProcSpec& spec, const LineSink& sink,
                                      const std::shared_ptr<RunControl>& control) {
  auto result = run_process(spec, sink, control, nullptr);
  if (result) return std::nullopt;
  return result.error();
}

}  // namespace plim
