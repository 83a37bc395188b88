#pragma once
// What every streamed run shares: the run-id rule, the event names, the stop
// of a run and the one line sink, which carries each output line to the page.
#include "proc.hpp"
#include "shell_services.hpp"

#include "json.hpp"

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

// Sets the stop flag and kills the running child's group. Never fails; repeatable.
void abort_run(RunControl& control);

// The sink that emits each line under `event_name`. Lines of an unusable
// name are dropped; emission failures are ignored, never retried.
LineSink emit_proc_line(ShellServices& shell, std::string event_name);

}  // namespace plim
