#pragma once
// Brief interviews: a conversational Claude Code session with no tools, run
// in a fresh empty folder, that asks the client manager the brief's questions
// and proposes a draft. Five commands (preflight, start, send, status, abort)
// and the process-wide registry of interviews, ended ones included.
#include "dispatcher.hpp"
#include "run_records.hpp"

#include "json.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plim {

// In this order.
enum class InterviewErrorCode {
  INVALID_RUN_ID,
  INVALID_BRIEF_ID,
  INVALID_PROMPT,
  RUN_ALREADY_LIVE,
  RUN_ID_TAKEN,
  RUN_NOT_FOUND,
  RUN_NOT_LIVE,
  SEND_FAILED,
  WORKDIR_FAILED,
  SPAWN_SETUP_FAILED,
};

const char* interview_error_code_name(InterviewErrorCode code);

struct InterviewError {
  InterviewErrorCode code;
  std::string message;
  Json to_json() const;  // {code, message}
};

template <typename T>
using InterviewResult = Expected<T, InterviewError>;

inline constexpr std::size_t INTERVIEW_QUEUE_CAPACITY = 32;
inline constexpr const char* INTERVIEW_WORKDIR_PREFIX = "tolvaran-brief-";

struct InterviewStartReceipt {
  std::string run_id;
  std::string brief_id;
  std::string event;
  std::int64_t started_at_ms = 0;
  Json to_json() const;
};

// "brief://" followed by the run id.
std::string interview_event_name(const std::string& run_id);

// The system temporary folder joined with "tolvaran-brief-" and the run id.
std::string interview_workdir(const std::string& run_id);

// Removes `path` with everything in it, only when it is the work folder of
// `run_id` under the current temporary folder. Failures are ignored.
void remove_interview_workdir(const std::string& path, const std::string& run_id);

// Removes the work folders of interviews whose application was killed: our
// own names in the temporary folder, owned by this user, whose lock no live
// process holds (a running interview holds its folder's lock). Called at start.
void remove_stale_interview_workdirs();

// The one "claude" row; `timeout` is the version check's limit.
std::vector<InterviewPreflightRow> interview_preflight_rows(std::chrono::milliseconds timeout);

// Starts an interview (its worker on the executor's blocking pool) and answers
// at once. `timeout` is the session's ceiling; the command passes
// INTERVIEW_RUN_TIMEOUT.
InterviewResult<InterviewStartReceipt> interview_start(ShellServices& shell, Executor& executor,
                                                       const std::string& brief_id,
                                                       const std::string& run_id,
                                                       const std::string& kickoff,
                                                       std::chrono::milliseconds timeout);

InterviewResult<Json> interview_send(const std::string& run_id, const std::string& text);
InterviewResult<Json> interview_status(const std::string& run_id);
InterviewResult<Json> interview_abort(const std::string& run_id);

void register_interview_commands(CommandTable& table);

}  // namespace plim
