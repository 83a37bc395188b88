#pragma once
// What every streamed run shares: the run-id rule, the event names, the stop
// of a run and the one line sink, which carries each output line to the page.
#include "proc.hpp"
#include "shell_services.hpp"

#include "json.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace plim {

inline constexpr std::size_t RUN_ID_MAX_BYTES = 64;
inline constexpr const char* GIT_LINE_EVENT_PREFIX = "git://line/";
inline constexpr const char* QA_EVENT_PREFIX = "qa://";
inline constexpr const char* BRIEF_EVENT_PREFIX = "brief://";

// 1 to 64 ASCII letters, digits, "-" and "_". Each family refuses with its own record.
bool is_valid_run_id(const std::string& run_id);

// Letters, digits, "-", "/", ":" and "_" only: what the shell accepts as an event name.
bool is_valid_event_name(const std::string& name);

// {seq, stream, text}.
Json proc_line_json(const ProcLine& line);

// Sets the stop flag; the running child's group is killed (a git run's is
// ended by its runner: SIGTERM, then SIGKILL to all it started). Never
// fails; repeatable.
void abort_run(RunControl& control);

// The sink that emits each line under `event_name`. Lines of an unusable
// name are dropped; emission failures are ignored, never retried.
LineSink emit_proc_line(ShellServices& shell, std::string event_name);

// One numbering of the lines of a run made of several children, one after
// the other: each step's lines go on from where the step before ended, so
// the page sees one run.
class StepNumbering {
 public:
  explicit StepNumbering(LineSink sink);
  // The sink for the next step; the step before has returned.
  LineSink next_step();

 private:
  struct Count {
    std::atomic<std::uint64_t> lines{0};
  };
  LineSink sink_;
  std::uint64_t first_ = 0;
  std::shared_ptr<Count> step_;
};

}  // namespace plim
