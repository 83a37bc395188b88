#pragma once
// QA review runs: a headless Claude Code session in a client project's
// working copy that applies the studio's tr-qa procedure and writes
// QA-REPORT.md at the project root. Five commands (preflight, start, status,
// abort, read the report) and the process-wide registry of runs.
#include "dispatcher.hpp"
#include "run_records.hpp"

#include "json.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plim {

// In this order.
enum class QaErrorCode {
  PATH_EMPTY,
  PATH_NOT_FOUND,
  PATH_NOT_A_DIRECTORY,
  NOT_A_GIT_REPO,
  INSIDE_PLIM_REPO,
  INVALID_RUN_ID,
  RUN_ALREADY_LIVE,
  RUN_ID_TAKEN,
  RUN_NOT_FOUND,
  REPORT_MISSING,
  REPORT_NOT_A_FILE,
  REPORT_OUTSIDE_ROOT,
  REPORT_TOO_LARGE,
  REPORT_UNREADABLE,
  STORE_UNREADABLE,
  SPAWN_SETUP_FAILED,
};

const char* qa_error_code_name(QaErrorCode code);

struct QaError {
  QaErrorCode code;
  std::string message;
  Json to_json() const;  // {code, message}
};

template <typename T>
using QaResult = Expected<T, QaError>;

inline constexpr std::size_t QA_REPORT_MAX_BYTES = 2097152;
inline constexpr const char* QA_REPORT_FILE = "QA-REPORT.md";
inline constexpr const char* INTERNAL_TEST_FILE = "INTERNAL-TEST.md";
extern const char* const QA_KICKOFF_PROMPT;

struct QaStartReceipt {
  std::string run_id;
  std::string event;
  std::int64_t started_at_ms = 0;
  std::optional<std::int64_t> pre_run_report_mtime_ms;
  Json to_json() const;
};

struct QaReport {
  std::string contents;
  std::int64_t mtime_ms = 0;
  std::uint64_t bytes = 0;
  Json to_json() const;
};

// QA's own reading of the `plim_repo_path` setting.
QaResult<std::optional<std::string>> qa_read_plim_repo_path(ShellServices& shell);

// The canonical project root, or the first refusal of the folder checks.
QaResult<std::string> check_qa_project(const std::string& path,
                                       const std::optional<std::string>& plim);

// The five rows, in the order path, git, claude, internal_test, report_location.
std::vector<QaPreflightRow> qa_preflight_rows(const std::string& project_path,
                                              const std::optional<std::string>& plim);

// Starts a run (its worker on the executor's blocking pool) and answers at
// once. `timeout` is the session's ceiling; the command passes QA_RUN_TIMEOUT.
QaResult<QaStartReceipt> qa_start(ShellServices& shell, Executor& executor,
                                  const std::string& project_path, const std::string& run_id,
                                  std::chrono::milliseconds timeout);

QaResult<Json> qa_status(const std::string& run_id);
QaResult<Json> qa_abort(const std::string& run_id);

// QA-REPORT.md of a checked root, read through the one descriptor it checked.
QaResult<QaReport> read_qa_report(const std::string& root);

void register_qa_commands(CommandTable& table);

}  // namespace plim
