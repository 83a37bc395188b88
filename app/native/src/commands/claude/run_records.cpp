/*
 * Maps the outcome of a streamed `claude` process to a run state, keeps that state behind a mutex
 * for the threads that share the run, and turns it into JSON. final_run_state gives the value that
 * RunEntry::finish stores; readers take a snapshot, and status_wire serialises the copy without
 * holding the lock. The `claude --version` row, the temporary folder and the clock are helpers
 * around this.
 */
#include "run_records.hpp"
#include "claude.hpp"
#include "commands/proc/streamed_run.hpp"
#include "utf8.hpp"

#include <filesystem>
#include <limits>

namespace plim {

// The length sentence is fixed text, so it has to change together with RUN_ID_MAX_BYTES.
std::optional<std::string> parse_run_id(const std::string& id) {
  if (id.empty()) return "it is empty";
  if (id.size() > RUN_ID_MAX_BYTES) return "it is longer than 64 bytes";
  if (!is_valid_run_id(id)) return "only letters, digits, - and _ are allowed";
  return std::nullopt;
}

// Only the current kind's fields are written. `code` is a number under exited but a string under
// failed, so a reader must look at `kind` first.
Json RunState::to_json() const {
  Json j = Json::object();
  switch (kind) {
    case Kind::Running:
      j["kind"] = "running";
      break;
    case Kind::Exited:
      j["kind"] = "exited";
      j["code"] = exit_code;
      break;
    case Kind::Aborted:
      j["kind"] = "aborted";
      j["reason"] = reason;
      break;
    case Kind::Failed:
      j["kind"] = "failed";
      j["code"] = code;
      j["message"] = message;
      break;
  }
  return j;
}

RunState final_run_state(const std::optional<ProcError>& outcome) {
  if (!outcome) return RunState::exited(0);
  switch (outcome->kind) {
    case ProcErrorKind::Timeout: return RunState::aborted("timeout");
    case ProcErrorKind::Killed: return RunState::aborted("abort");
    case ProcErrorKind::NonzeroExit: return RunState::exited(outcome->exit_code.value_or(-1));
    default: return RunState::failed(proc_error_kind_name(outcome->kind), outcome->message);
  }
}

Json PreflightRow::to_json() const {
  Json j = Json::object();
  j["key"] = key;
  j["ok"] = ok;
  j["detail"] = detail;
  return j;
}

PreflightRow claude_version_row(const std::string& folder, std::chrono::milliseconds timeout) {
  auto found = resolve_program(ProcProgram::Claude);
  if (!found) return {"claude", false, found.error().message};
  auto failed = [&](const ProcError& error) {
    return PreflightRow{"claude", false,
                        to_utf8_lossy(*found) + " was found, but `claude --version` failed: " +
                            error.message};
  };
  // Checked before the spec is built, because claude_spec takes the validated folder.
  auto cwd = validate_cwd(folder);
  if (!cwd) return failed(cwd.error());
  ProcSpec spec = claude_spec(ClaudeMode::version(), *cwd);
  spec.timeout = timeout;
  auto run = run_captured(spec, RunControl::create());
  if (!run) return failed(run.error());
  return {"claude", true, trim_whitespace(to_utf8_lossy(run->out))};
}

std::string system_temp_folder() {
  std::error_code ec;
  // On error the returned path is empty and ec is set; either one leads to the fallback. The trim
  // below turns "/var/tmp/" into "/var/tmp" but leaves "/" whole.
  std::string tmp = std::filesystem::temp_directory_path(ec).string();
  if (ec || tmp.empty()) tmp = "/tmp";
  while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
  return tmp;
}

std::int64_t wall_clock_ms() {
  using namespace std::chrono;
  auto since = system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  auto secs = duration_cast<seconds>(since);
  auto nanos = duration_cast<nanoseconds>(since - secs).count();
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  // Leaves room for the up to 999 ms added below. 1700000000 s and 123456789 ns give
  // 1700000000123.
  if (secs.count() > (max - 999) / 1000) return max;
  return secs.count() * 1000 + nanos / 1000000;
}

// Two clocks are read: the wall clock for the reported start, the steady one so that clock changes
// do not distort the elapsed time.
RunEntry::RunEntry(std::string run_id)
    : run_id_(std::move(run_id)),
      started_at_ms_(wall_clock_ms()),
      started_(std::chrono::steady_clock::now()) {}

bool RunEntry::is_running() const {
  std::lock_guard lock(mu_);
  return state_.kind == RunState::Kind::Running;
}

void RunEntry::finish(RunState final_state) {
  auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::steady_clock::now() - started_);
  // State and elapsed time change under one lock, so no snapshot pairs a final state with the
  // initial 0 seconds.
  std::lock_guard lock(mu_);
  state_ = std::move(final_state);
  elapsed_at_end_ = static_cast<std::uint64_t>(elapsed.count());
}

RunEntry::Snapshot RunEntry::snapshot() const {
  std::lock_guard lock(mu_);
  Snapshot out{state_, elapsed_at_end_, started_at_ms_};
  // While running, the seconds are counted afresh and rounded down: 59.9 s reads 59.
  if (state_.kind == RunState::Kind::Running)
    out.elapsed_seconds = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                         started_)
            .count());
  return out;
}

Json status_wire(const std::string& run_id, const std::optional<std::string>& brief_id,
                           const RunEntry::Snapshot& snapshot) {
  Json j = Json::object();
  j["runId"] = run_id;
  if (brief_id) j["briefId"] = *brief_id;
  j["state"] = snapshot.state.to_json();
  j["elapsedSeconds"] = snapshot.elapsed_seconds;
  j["startedAtMs"] = snapshot.started_at_ms;
  return j;
}

}  // namespace plim
