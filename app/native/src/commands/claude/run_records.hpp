#pragma once
// The records every streamed `claude` run family shares (QA reviews, brief
// interviews): the run-id rule with its reasons, a run's state and the status
// record built from it, a preflight row, the `claude --version` check, and
// the registry entry whose state only the run's worker ever writes.
#include "commands/proc/proc.hpp"

#include "json.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace plim {

// The reason a run id (or brief id) is refused, or nothing when it is usable:
// 1 to 64 bytes, each an ASCII letter, digit, "-" or "_".
std::optional<std::string> parse_run_id(const std::string& id);

// Serialised tagged on `kind`: running | exited {code} | aborted {reason} |
// failed {code, message}.
struct RunState {
  enum class Kind { Running, Exited, Aborted, Failed };
  Kind kind = Kind::Running;
  int exit_code = 0;     // Exited
  std::string reason;    // Aborted: "abort" or "timeout"
  std::string code;      // Failed: the process error kind's name
  std::string message;   // Failed: the process error's sentence

  static RunState running() { return {}; }
  static RunState exited(int code) { return {Kind::Exited, code, {}, {}, {}}; }
  static RunState aborted(std::string why) { return {Kind::Aborted, 0, std::move(why), {}, {}}; }
  static RunState failed(std::string code, std::string message) {
    return {Kind::Failed, 0, {}, std::move(code), std::move(message)};
  }
  Json to_json() const;
};
using InterviewRunState = RunState;
using QaRunState = RunState;

// How a finished run's outcome reads: success exited 0, Timeout aborted
// "timeout", Killed aborted "abort", NonzeroExit exited with its code (-1
// after a signal), any other kind failed with the kind's name.
RunState final_run_state(const std::optional<ProcError>& outcome);

// {key, ok, detail}.
struct PreflightRow {
  std::string key;
  bool ok = false;
  std::string detail;
  Json to_json() const;
};
using InterviewPreflightRow = PreflightRow;
using QaPreflightRow = PreflightRow;

// Row "claude": the program looked up and `claude --version` run in `folder`;
// ok with the trimmed version text, else the lookup's sentence or
// "{path} was found, but `claude --version` failed: {reason}".
PreflightRow claude_version_row(const std::string& folder, std::chrono::milliseconds timeout);

// The system's temporary folder, without a trailing slash.
std::string system_temp_folder();

// Wall-clock milliseconds since the epoch: 0 before it, saturating above.
std::int64_t wall_clock_ms();

// One registered run. The registry, the command handlers and the worker
// share it; the worker alone writes the final state, once.
class RunEntry {
 public:
  explicit RunEntry(std::string run_id);

  struct Snapshot {
    RunState state;
    std::uint64_t elapsed_seconds = 0;
    std::int64_t started_at_ms = 0;
  };

  const std::string& run_id() const { return run_id_; }
  std::int64_t started_at_ms() const { return started_at_ms_; }
  const std::shared_ptr<RunControl>& control() const { return control_; }

  bool is_running() const;
  // Records the end and freezes the elapsed seconds.
  void finish(RunState final_state);
  Snapshot snapshot() const;

 private:
  std::string run_id_;
  std::int64_t started_at_ms_;
  std::chrono::steady_clock::time_point started_;
  std::shared_ptr<RunControl> control_ = RunControl::create();
  mutable std::mutex mu_;
  RunState state_;
  std::uint64_t elapsed_at_end_ = 0;
};

// {runId, briefId (interviews only), state, elapsedSeconds, startedAtMs}.
Json status_wire(const std::string& run_id, const std::optional<std::string>& brief_id,
                           const RunEntry::Snapshot& snapshot);

}  // namespace plim
