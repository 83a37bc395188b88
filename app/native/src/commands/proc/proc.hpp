#pragma once
// The process runner: the one place in the application that starts child
// processes, and only `git` or `claude`. A run blocks its caller until the
// child has ended and been reaped; every failure is one ProcError whose
// message is a sentence for the user.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <sys/types.h>

namespace plim {

// A value or the reason there is none.
template <typename T, typename E>
class Expected {
 public:
  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Expected(E error) : v_(std::in_place_index<1>, std::move(error)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  E& error() { return std::get<1>(v_); }
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

enum class ProcProgram { Git, Claude };

// "git" or "claude": what is searched for and what messages call the program.
const char* program_name(ProcProgram program);

// What git's askpass prompt is answered with (network git operations only).
struct AskpassCredentials {
  std::string helper;  // the application's own executable
  std::string token;
  // git's exec path (`git --exec-path`): the token is answered only to a
  // helper that git's https transport from there started.
  std::string git_exec_path;
  // The run's own git folder (a clone's, before it exists): the token is
  // answered only to a transport working for it, not for a submodule's.
  std::string git_dir;
};

// Standard output handed on chunk by chunk as it arrives, none of it kept:
// for an answer its caller reads as it streams, under limits of its own.
// Called from the run's standard-output reader thread only.
using OutputReader = std::function<void(std::string_view)>;

// What a captured stream longer than CAPTURE_MAX_BYTES gives. An answer cut
// short is never taken as whole: by default the run fails (OutputTooLong). A
// caller that can use the beginning of a long answer asks for it by name,
// and `ProcOutput::truncated` then says it was cut.
enum class LongOutput { Refused, BoundedBeginning };

struct ProcSpec {
  std::vector<std::string> args;  // after the program; each one argv entry, no shell
  std::string cwd;                // absolute; callers pass it through validate_cwd first
  std::optional<std::string> input;
  std::optional<AskpassCredentials> askpass;
  // Config entries git reads with command-line priority (git only); passed
  // in the environment, where a key may hold any character.
  std::vector<std::pair<std::string, std::string>> git_config;
  // The only transports git may use, colon-separated, whatever any config
  // says (git only; GIT_ALLOW_PROTOCOL). None: git's own rules.
  std::optional<std::string> git_transports;
  // What git's reflog says moved a ref (git only; GIT_REFLOG_ACTION). None:
  // git's own words for the command.
  std::optional<std::string> reflog_action;
  std::chrono::milliseconds timeout{0};  // whole seconds in the application's callers
  // For one step of a longer run: the run ends here at the latest too. Its
  // timeout sentence still names `timeout`, the limit of the whole.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  ProcProgram program = ProcProgram::Git;
  LongOutput long_output = LongOutput::Refused;  // captured runs only
  // Captured runs only: standard output goes here instead of being kept.
  OutputReader read_out;
  // Nothing the program started outlives the run: once the program has
  // ended, whatever of its tree still lives (also what left its group) is
  // ended as a stop ends it, SIGTERM, GIT_STOP_GRACE, then SIGKILL, and the
  // run returns only after all of it has gone. The run's outcome is still
  // the program's own exit. Otherwise what it leaves running goes on.
  bool end_leftovers = false;
};

struct ProcOutput {
  std::string out;  // captured standard output; empty when streamed or read as it came
  std::string err;  // captured standard error; empty when streamed
  // A capture was longer than CAPTURE_MAX_BYTES and only its beginning is
  // kept; only ever set for LongOutput::BoundedBeginning.
  bool truncated = false;
};

// In this order; the name is what run states carry as a failed run's code.
enum class ProcErrorKind {
  BinNotFound,
  CwdNotAbsolute,
  CwdNotFound,
  CwdNotADirectory,
  InvalidArgument,
  SpawnFailed,
  Timeout,
  Killed,
  NonzeroExit,
  IoFailed,
  OutputTooLong,  // a captured stream passed CAPTURE_MAX_BYTES (LongOutput::Refused)
};

const char* proc_error_kind_name(ProcErrorKind kind);

struct ProcError {
  ProcErrorKind kind;
  std::string message;            // complete sentences, shown as they stand
  std::optional<int> exit_code;   // NonzeroExit after a normal exit only
  // For NonzeroExit in capture mode: what the child wrote on standard output.
  // git writes some refusals ("nothing to commit") there rather than on stderr.
  std::string captured_out;
  // For NonzeroExit: the last STDERR_TAIL_MAX_BYTES of standard error. The
  // message quotes only its last line, which after a rejected push is a
  // "hint:"; the lines that say why come before it.
  std::string stderr_tail;
};

// The stop handle of one run, shared by the caller, a registry and the runner.
// The child slot holds the child's process id (= its group id) only while the
// child has not been reaped, so a kill through it can never reach a reused id.
class RunControl {
 public:
  static std::shared_ptr<RunControl> create() { return std::make_shared<RunControl>(); }

  bool stopped() const { return stopped_.load(); }
  // Sets the flag and kills the running child's group, if any; a git child
  // is ended by its runner instead, SIGTERM first. Never fails.
  void stop();

  // Runner side.
  // Records the started child; kills it at once when a stop came first.
  // A child whose runner ends it gently (`gentle`) is left to the runner,
  // which sees the stop at its next look at the child.
  void register_child(pid_t pid, bool gentle = false);
  // Kills the group when the slot holds a child.
  void kill_child();
  void clear_child();

 private:
  std::atomic<bool> stopped_{false};
  std::mutex mu_;
  std::optional<pid_t> child_;
  bool gentle_ = false;
};

enum class ProcStream { Stdout, Stderr };
const char* proc_stream_name(ProcStream stream);

struct ProcLine {
  std::uint64_t seq = 0;  // one counter per run over both streams, from 0
  ProcStream stream = ProcStream::Stdout;
  std::string text;  // without newline and trailing CRs, valid UTF-8
};

// Called from both reader threads, possibly at once: must be thread-safe.
using LineSink = std::function<void(ProcLine)>;

// A bounded queue of texts for a child's standard input, ended by an
// end-of-input mark or by the sending side closing. The writer marks its own
// end, so a sender learns when nothing it offers will be written any more.
class InputQueue {
 public:
  explicit InputQueue(std::size_t capacity) : capacity_(capacity) {}

  enum class Offer { Sent, Full, Closed };
  // Sender side, never waiting. Full when `capacity` texts are still untaken;
  // Closed once the input was ended or the writer has stopped taking texts.
  Offer try_send(std::string text);
  // The end-of-input mark: the child's standard input closes once the texts
  // before it are written.
  void send_end();
  // The sending side is gone (same effect as the mark, for the receiver).
  void close();

  // Receiver side.
  enum class Received { Text, Timeout, End };
  Received receive(std::string& text, std::chrono::milliseconds wait);
  // The writer has ended (input closed, a write failed or the run is over):
  // texts still queued are dropped and later offers answer Closed.
  void receiver_done();

 private:
  std::size_t capacity_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> items_;
  bool ended_ = false;
  bool receiver_gone_ = false;
};

inline constexpr std::size_t READ_CHUNK_BYTES = 16384;
inline constexpr std::size_t LINE_MAX_BYTES = 65535;
inline constexpr std::size_t CAPTURE_MAX_BYTES = 8388608;
inline constexpr std::size_t STDERR_TAIL_MAX_BYTES = 65536;
inline constexpr std::chrono::milliseconds WAIT_POLL_INTERVAL{20};
inline constexpr std::chrono::milliseconds STDIN_POLL_INTERVAL{100};
// How long the readers keep listening once the child has been reaped: a
// descendant that outlived it may still hold a pipe open. What was in a pipe
// when the grace ended is still read; only later output is not waited for.
inline constexpr std::chrono::milliseconds READER_GRACE{2000};

// Removed from every child's environment, in this order.
extern const std::vector<std::string> SCRUBBED_GIT_ENV;
// Also removed from every child: the settings of a user's shell that make
// git write its traffic (and with it a token) to a trace or its TLS keys to a
// key log, that turn off checking the server a token is sent to, and an
// inherited prompt helper that would be asked for credentials instead of ours.
extern const std::vector<std::string> SCRUBBED_SECRET_ENV;

// The Killed sentence of a run that a stop reached before its child started.
inline constexpr const char* STOPPED_BEFORE_START = "The run was stopped before it started.";

// Runs one child to its end. Without a sink both streams are captured; with
// one both are streamed line by line and nothing is captured.
Expected<ProcOutput, ProcError> run_process(const ProcSpec& spec, const LineSink& sink,
                                            const std::shared_ptr<RunControl>& control,
                                            InputQueue* queue);

Expected<ProcOutput, ProcError> run_captured(const ProcSpec& spec,
                                             const std::shared_ptr<RunControl>& control);

// Success or the run's failure; the (empty) output is dropped.
std::optional<ProcError> run_streamed(const ProcSpec& spec, const LineSink& sink,
                                      const std::shared_ptr<RunControl>& control);

// The program's full path: PATH first, then the known install folders.
Expected<std::string, ProcError> resolve_program(ProcProgram program);

// The lookup itself, over given values (PATH, HOME, the known folders).
Expected<std::string, ProcError> find_program(const std::string& name,
                                              const std::optional<std::string>& path_var,
                                              const std::optional<std::string>& home,
                                              const std::vector<std::string>& fixed_folders);

// PROGRAM_FOLDERS for a HOME value: the two home folders only when HOME is an
// absolute path.
std::vector<std::string> program_folders(const std::optional<std::string>& home);
extern const std::vector<std::string> SYSTEM_PROGRAM_FOLDERS;

// A regular file (links followed) with an execute bit set.
bool is_executable(const std::string& path);

// The canonical folder to run in, or CwdNotAbsolute / CwdNotFound / CwdNotADirectory.
Expected<std::string, ProcError> validate_cwd(const std::string& path);

// SIGKILL to the group; "no such process" counts as success. The error text otherwise.
std::optional<std::string> kill_process_group(pid_t group);

// How long a stopped or timed-out git run has to end on SIGTERM before it is
// killed with everything it started: git removes its lock files on SIGTERM,
// and a lock left behind stops the next git in that repository.
inline constexpr std::chrono::milliseconds GIT_STOP_GRACE{2000};

// At the application's orderly exit: every running child's group gets
// SIGTERM, and SIGKILL when anything of it is left after `grace`. Children
// started from then on are killed at once. An application that is killed
// outright takes each child's whole tree with it through the supervisor
// (proc_supervisor.hpp), or without one at least the child itself.
inline constexpr std::chrono::milliseconds CHILD_STOP_GRACE{1000};
void stop_running_children(std::chrono::milliseconds grace = CHILD_STOP_GRACE);

// Test seam: when set, each reader calls it with its stream before it waits
// for its next read, so a test can hold a reader back as a starved core
// would. Never set by the application.
using ReaderPause = void (*)(ProcStream);
void set_reader_pause_for_tests(ReaderPause pause);
// Test seam: when set, a run calls it right after its child started, before
// the application records the child anywhere. Never set by the application.
using StartPause = void (*)();
void set_start_pause_for_tests(StartPause pause);

// The NonzeroExit error for a wait status (as from waitpid) and a stderr tail.
ProcError exit_failure_message(const std::string& name, int wait_status,
                               const std::string& tail);

// Text helpers shared by the runner's callers.
// Leading and trailing Unicode white space removed (the text is UTF-8).
std::string trim_whitespace(std::string_view text);
bool is_blank(std::string_view text);
// Any Unicode white space or control character (C0, DEL, C1); the text is UTF-8.
bool has_space_or_control(std::string_view text);
// The text as a quoted string literal: backslash, quote, tab, CR, LF and NUL
// as \\ \" \t \r \n \0, other control and invisible characters as \u{hex}.
std::string quote_literal(std::string_view text);

}  // namespace plim
