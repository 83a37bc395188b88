/*
 * Runs each interview as a child process in its own locked temporary folder and answers the
 * commands about it. interview_start makes and locks the folder, registers the run, then hands the
 * session to a pool worker, which records the end and removes the folder. Send, status and abort
 * look the entry up by run id and reach the session through the entry's queue and control. The
 * registry mutex guards the map only; the shared entries are used after it is released. A start-up
 * sweep uses the same folder names and locks to tell leftovers from folders in use.
 */
#include "brief_interview.hpp"
#include "claude.hpp"
#include "command_error.hpp"
#include "commands/proc/streamed_run.hpp"
#include "unique_fd.hpp"
#include "utf8.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

namespace {

namespace fs = std::filesystem;

// Indexed by the enum's numeric value, so the order must be that of InterviewErrorCode:
// RUN_ID_TAKEN is the fifth enumerator, value 4, and reads element 4. A reordering on one side
// still compiles and sends wrong names.
constexpr std::array<const char*, 10> INTERVIEW_CODE_NAMES = {
    "INVALID_RUN_ID", "INVALID_BRIEF_ID", "INVALID_PROMPT", "RUN_ALREADY_LIVE", "RUN_ID_TAKEN",
    "RUN_NOT_FOUND",  "RUN_NOT_LIVE",     "SEND_FAILED",    "WORKDIR_FAILED",   "SPAWN_SETUP_FAILED",
};

InterviewError interview_error(InterviewErrorCode code, std::string message) {
  return {code, std::move(message)};
}

// One interview of the registry. The state and the elapsed seconds frozen at
// the end live in `run` under its own lock.
struct InterviewRunEntry {
  // Compared at registration to allow one live interview for a brief.
  std::string brief_id;
  std::shared_ptr<RunEntry> run;
  std::shared_ptr<InputQueue> queue;  // the sending end; the run's writer receives
  // Kept for the worker, which hands it back for removal when the session ends.
  std::string workdir;
  // The folder's lock, held until it is removed: while it is held a start-up
  // sweep of another run of the application leaves the folder alone.
  std::shared_ptr<UniqueFd> workdir_hold;
};

// `mu` covers the map. Entries are shared pointers, so a caller can keep using one after letting
// the lock go.
struct InterviewRuns {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<InterviewRunEntry>> runs;
};

// Built on first use. Because entries stay, a run id cannot be used twice in one process, and
// status still answers for an interview that has ended.
InterviewRuns& interview_runs() {
  static InterviewRuns registry;  // INTERVIEW_RUNS: entries are never removed
  return registry;
}

// The run-id test, the live-brief test and the insertion are one step under
// the registry lock; each entry's state lock is taken inside it.
InterviewResult<std::shared_ptr<InterviewRunEntry>> register_interview(
    const std::string& run_id, const std::string& brief_id, std::shared_ptr<InputQueue> queue,
    const std::string& workdir, std::shared_ptr<UniqueFd> workdir_hold) {
  auto& registry = interview_runs();
  std::lock_guard lock(registry.mu);
  // Ended runs count here too. While a run's folder still exists, a second start with its id
  // already fails at mkdir, so this answer is for an id whose folder is gone.
  if (registry.runs.count(run_id))
    return interview_error(InterviewErrorCode::RUN_ID_TAKEN,
                           "Run id " + quote_literal(run_id) +
                               " is already registered in this app session.");
  // Ended entries are passed over: with r1 ended and r2 live for one brief, r3 is refused because
  // of r2 and accepted once r2's end is recorded.
  for (const auto& [id, entry] : registry.runs)
    if (entry->brief_id == brief_id && entry->run->is_running())
      return interview_error(
          InterviewErrorCode::RUN_ALREADY_LIVE,
          "An interview is already open for this brief. Finish or stop it first — two sessions "
          "proposing a draft for the same brief would overwrite each other.");
  // From its insertion the run counts as live for its brief, before a worker has begun it. Whoever
  // registers must therefore see that an end is recorded.
  auto entry = std::make_shared<InterviewRunEntry>(
      InterviewRunEntry{brief_id, std::make_shared<RunEntry>(run_id), std::move(queue), workdir,
                        std::move(workdir_hold)});
  registry.runs.emplace(run_id, entry);
  return entry;
}

// parse_run_id gives a reason for a bad id and nothing for a good one, so a malformed id is told
// apart from one that is merely unknown.
InterviewResult<std::shared_ptr<InterviewRunEntry>> find_interview(const std::string& run_id) {
  if (auto reason = parse_run_id(run_id))
    return interview_error(InterviewErrorCode::INVALID_RUN_ID,
                           "Run id " + quote_literal(run_id) + " is not usable: " + *reason + ".");
  auto& registry = interview_runs();
  std::lock_guard lock(registry.mu);
  auto it = registry.runs.find(run_id);
  if (it == registry.runs.end())
    return interview_error(InterviewErrorCode::RUN_NOT_FOUND,
                           "No interview " + quote_literal(run_id) + " exists in this app session.");
  return it->second;
}

Json interview_snapshot(const InterviewRunEntry& entry) {
  return status_wire(entry.run->run_id(), entry.brief_id, entry.run->snapshot());
}

// run_interview_session: the session to its end, its final state, then the folder.
void run_interview_session(const std::shared_ptr<InterviewRunEntry>& entry, const ProcSpec& spec,
                           const LineSink& sink) {
  // Blocks this worker until the process is over. The queue is passed as a plain pointer; the
  // worker's own share of the entry keeps it alive.
  auto result = run_process(spec, sink, entry->run->control(), entry->queue.get());
  // The end is recorded before the folder is removed, so the brief is free without waiting for the
  // deletion. A new interview has another run id and so another folder.
  entry->run->finish(final_run_state(result ? std::nullopt : std::optional(result.error())));
  remove_interview_workdir(entry->workdir, entry->run->run_id());
  // The entry stays in the registry, so without this the descriptor would stay open as long as the
  // process. It comes after the removal, since an unlocked folder is open to another process's
  // sweep. interview_start has a share of its own until it returns, so the lock ends with the
  // later of the two.
  entry->workdir_hold.reset();
}

// Opens the folder and takes its lock without waiting. The lock belongs to
// the open descriptor, so it ends with this process however it ends; a
// folder that was replaced before the lock was taken is not the one made.
UniqueFd hold_folder(const std::string& folder) {
  // Close-on-exec matters for the lock as well: a started program that inherited the descriptor
  // would share the lock and keep it after this process had ended.
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.ok() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return UniqueFd();
  struct stat held, named;
  // Device and inode show whether the name still means the locked folder. If a sweep removed inode
  // 71 before the lock was taken and the name now belongs to inode 90, a lock on 71 protects
  // nothing. lstat keeps a link put in its place from being followed.
  if (::fstat(fd.get(), &held) != 0 || ::lstat(folder.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
      held.st_ino != named.st_ino) {
    // A mismatch sets no errno of its own, and interview_start puts errno in its message.
    errno = ENOENT;
    return UniqueFd();
  }
  return fd;
}

// Used both when the folder is refused as a working directory and when the executor takes no
// worker.
InterviewError setup_failed(const ProcError& error) {
  return interview_error(InterviewErrorCode::SPAWN_SETUP_FAILED,
                         std::string("Could not set up the interview: ") +
                             proc_error_kind_name(error.kind) + ": " + error.message);
}

}  // namespace

const char* interview_error_code_name(InterviewErrorCode code) {
  return INTERVIEW_CODE_NAMES[static_cast<std::size_t>(code)];
}

Json InterviewError::to_json() const {
  return command_error(interview_error_code_name(code), message);
}

Json InterviewStartReceipt::to_json() const {
  Json j = Json::object();
  j["runId"] = run_id;
  j["briefId"] = brief_id;
  j["event"] = event;
  j["startedAtMs"] = started_at_ms;
  return j;
}

std::string interview_event_name(const std::string& run_id) {
  return std::string(BRIEF_EVENT_PREFIX) + run_id;
}

// The id goes into the path as it stands, so callers that take one from outside check it with
// parse_run_id first.
std::string interview_workdir(const std::string& run_id) {
  return (fs::path(system_temp_folder()) / (INTERVIEW_WORKDIR_PREFIX + run_id)).string();
}

void remove_interview_workdir(const std::string& path, const std::string& run_id) {
  const std::string expected = interview_workdir(run_id);
  // The normal form is compared as text, so a doubled slash makes no difference and links are not
  // resolved. The expected path is worked out anew: if the temporary folder has changed since the
  // start, nothing matches and nothing is removed.
  if (path != expected && fs::path(path).lexically_normal() != fs::path(expected).lexically_normal())
    return;
  const std::string last = fs::path(path).filename().string();
  const std::string prefix = INTERVIEW_WORKDIR_PREFIX;
  // A second guard on the last component. A run id of "a/b" would pass the comparison above, but
  // its last component is "b", without the prefix, so nothing is deleted.
  if (last.empty() || !is_valid_utf8(last) || last.size() < prefix.size() ||
      last.compare(0, prefix.size(), prefix) != 0)
    return;
  std::error_code ec;
  // Looks at the name itself, so a dangling link still counts as present. remove_all then deletes
  // a link, not what it points to.
  if (!fs::exists(fs::symlink_status(path, ec))) return;
  fs::remove_all(path, ec);
}

void remove_stale_interview_workdirs() {
  const std::string prefix = INTERVIEW_WORKDIR_PREFIX;
  std::error_code ec;
  // The error-code forms keep the sweep from throwing: an unreadable temporary folder or a failed
  // step ends the loop, and start-up goes on.
  for (fs::directory_iterator it(system_temp_folder(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The bare prefix, 15 characters, carries no id and is skipped; "tolvaran-brief-a1" has 17 and
    // gives the id "a1".
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string run_id = name.substr(prefix.size());
    // A returned reason means the id is not one interview_start would have accepted, so the folder
    // is not ours.
    if (parse_run_id(run_id)) continue;
    struct stat st;
    // lstat reports a link as a link, so one pointing at a folder is skipped along with plain
    // files and other users' folders.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // Taken only when no live process holds it; kept while the folder goes.
    UniqueFd held = hold_folder(it->path().string());
    // A folder locked by a running interview gives no descriptor and is left. Otherwise `held`
    // lives to the end of this pass, so the lock covers the whole removal.
    if (held.ok()) remove_interview_workdir(it->path().string(), run_id);
  }
}

// An interview has no project, so the version check runs in the temporary folder.
std::vector<InterviewPreflightRow> interview_preflight_rows(std::chrono::milliseconds timeout) {
  return {claude_version_row(system_temp_folder(), timeout)};
}

InterviewResult<InterviewStartReceipt> interview_start(ShellServices& shell, Executor& executor,
                                                       const std::string& brief_id,
                                                       const std::string& run_id,
                                                       const std::string& kickoff,
                                                       std::chrono::milliseconds timeout) {
  // Both ids are checked before anything is created, so these returns have nothing to undo.
  if (auto reason = parse_run_id(run_id))
    return interview_error(InterviewErrorCode::INVALID_RUN_ID,
                           "Run id " + quote_literal(run_id) + " is not usable: " + *reason + ".");
  if (auto reason = parse_run_id(brief_id))
    return interview_error(InterviewErrorCode::INVALID_BRIEF_ID,
                           "Brief id " + quote_literal(brief_id) + " is not usable: " + *reason + ".");

  // That one folder, never its parents, and never one that exists already.
  // Owner-only: the temporary folder is shared with every user of the machine.
  const std::string workdir = interview_workdir(run_id);
  // mkdir tests and creates in one step, so two processes cannot both get the same folder. This
  // failure does not go through `refuse`: an existing folder may belong to a live interview and
  // must not be deleted.
  if (::mkdir(workdir.c_str(), 0700) != 0)
    return interview_error(InterviewErrorCode::WORKDIR_FAILED,
                           "The interview needs an empty folder to run in and " +
                               to_utf8_lossy(workdir) + " could not be created (" +
                               std::strerror(errno) +
                               "). Start another interview — a fresh run id gets a fresh folder.");
  // For failures between the folder's creation and the hand-over to a worker: the folder goes and
  // the error is passed on.
  auto refuse = [&](InterviewError error) {
    remove_interview_workdir(workdir, run_id);
    return error;
  };
  // Taken straight after mkdir, because until then a sweep by another process may claim the
  // folder. If one has done so, this fails at once instead of waiting.
  auto hold = std::make_shared<UniqueFd>(hold_folder(workdir));
  if (!hold->ok())
    return refuse(interview_error(InterviewErrorCode::WORKDIR_FAILED,
                                  "The interview needs an empty folder to run in and " + to_utf8_lossy(workdir) +
                                      " could not be created (" + std::strerror(errno) +
                                      "). Start another interview — a fresh run id gets a fresh folder."));

  auto cwd = validate_cwd(workdir);
  if (!cwd) return refuse(setup_failed(cwd.error()));
  auto prompt = Prompt::parse(kickoff);
  if (!prompt)
    return refuse(interview_error(InterviewErrorCode::INVALID_PROMPT,
                                  "That message cannot be sent: " + prompt.error().message));
  ProcSpec spec = claude_spec(ClaudeMode::interview(*prompt), *cwd);
  // Replaces the 1800 seconds set by claude_spec; the command passes 3600.
  spec.timeout = timeout;
  // The kickoff travels in the spec's input, not through the queue, so the whole capacity of 32 is
  // left for later messages.
  auto queue = std::make_shared<InputQueue>(INTERVIEW_QUEUE_CAPACITY);
  // The last check before the hand-over, because an entry cannot be taken out again. An attempt
  // refused earlier leaves its run id unused.
  auto entry = register_interview(run_id, brief_id, queue, workdir, hold);
  if (!entry) return refuse(entry.error());

  const std::string event = interview_event_name(run_id);
  LineSink sink = emit_proc_line(shell, event);
  // Returns nothing when a worker was taken, otherwise the reason. The worker copies the shared
  // entry, so the run outlives this call.
  auto spawned = executor.spawn_blocking(
      [run = *entry, spec = std::move(spec), sink = std::move(sink)] {
        run_interview_session(run, spec, sink);
      });
  if (spawned) {
    // No worker will ever end this run: record the end here so the brief is free again.
    ProcError error{ProcErrorKind::SpawnFailed, *spawned, {}, {}};
    (*entry)->run->finish(final_run_state(error));
    (*entry)->queue->receiver_done();
    remove_interview_workdir(workdir, run_id);
    // The ended entry keeps its place in the registry, so another try needs a fresh run id.
    return setup_failed(error);
  }
  return InterviewStartReceipt{run_id, brief_id, event, (*entry)->run->started_at_ms()};
}

InterviewResult<Json> interview_send(const std::string& run_id, const std::string& text) {
  auto entry = find_interview(run_id);
  if (!entry) return entry.error();
  // The session may still end just after this test; the Closed answer below covers that case.
  if (!(*entry)->run->is_running())
    return interview_error(InterviewErrorCode::RUN_NOT_LIVE,
                           "This interview has ended, so there is nothing to send to. Start a new one.");
  auto parsed = Prompt::parse(text);  // parse_interview_text
  if (!parsed)
    return interview_error(InterviewErrorCode::INVALID_PROMPT,
                           "That message cannot be sent: " + parsed.error().message);
  // queue_interview_message, offered without waiting (send_to_session).
  switch ((*entry)->queue->try_send(stream_json_user_message(*parsed))) {
    // Sent means queued, not read: the snapshot returned says nothing of the session's answer.
    case InputQueue::Offer::Sent:
      break;
    case InputQueue::Offer::Full:
      return interview_error(InterviewErrorCode::SEND_FAILED,
                             "The session has not read the messages already queued for it, so "
                             "this one was not sent. Wait for it to answer.");
    case InputQueue::Offer::Closed:
      return interview_error(InterviewErrorCode::SEND_FAILED,
                             "The session is no longer running, so there is nothing to send to.");
  }
  return interview_snapshot(**entry);
}

InterviewResult<Json> interview_status(const std::string& run_id) {
  auto entry = find_interview(run_id);
  if (!entry) return entry.error();
  return interview_snapshot(**entry);
}

InterviewResult<Json> interview_abort(const std::string& run_id) {
  auto entry = find_interview(run_id);
  if (!entry) return entry.error();
  (*entry)->queue->send_end();
  // Nothing is recorded here: the worker sets the final state once run_process returns, so the
  // snapshot below need not show the end yet. An interview that has already ended is accepted as
  // well, unlike in interview_send.
  abort_run(*(*entry)->run->control());
  return interview_snapshot(**entry);
}

void register_interview_commands(CommandTable& table) {
  auto failure = [](const InterviewError& error) { return Outcome::failure(error.to_json()); };
  // Captured by value, as `failure` is in here, because the handlers run long after this function
  // has returned.
  auto answer = [failure](const InterviewResult<Json>& result) {
    return result ? Outcome::success(*result) : failure(result.error());
  };
  table.add({"interview_preflight", {}, Placement::Pool, UnfinishedFamily::Preflight,
             [](const Args&, CommandContext&) {
               Json rows = Json::array();
               for (const auto& row : interview_preflight_rows(PREFLIGHT_TIMEOUT))
                 rows.push_back(row.to_json());
               return Outcome::success(rows);
             }});
  table.add({"interview_start",
             {{"briefId", ArgType::Text}, {"runId", ArgType::Text}, {"kickoff", ArgType::Text}},
             Placement::Task, UnfinishedFamily::Generic,
             [failure](const Args& args, CommandContext& ctx) {
               // The brief id comes before the run id. Both are strings, so a swap would compile.
               auto receipt = interview_start(ctx.shell, ctx.executor, args.text("briefId"),
                                              args.text("runId"), args.text("kickoff"),
                                              INTERVIEW_RUN_TIMEOUT);
               if (!receipt) return failure(receipt.error());
               return Outcome::success(receipt->to_json());
             }});
  table.add({"interview_send", {{"runId", ArgType::Text}, {"text", ArgType::Text}}, Placement::Task,
             UnfinishedFamily::Generic, [answer](const Args& args, CommandContext&) {
               return answer(interview_send(args.text("runId"), args.text("text")));
             }});
  table.add({"interview_status", {{"runId", ArgType::Text}}, Placement::Task,
             UnfinishedFamily::Generic, [answer](const Args& args, CommandContext&) {
               return answer(interview_status(args.text("runId")));
             }});
  table.add({"interview_abort", {{"runId", ArgType::Text}}, Placement::Task,
             UnfinishedFamily::Generic, [answer](const Args& args, CommandContext&) {
               return answer(interview_abort(args.text("runId")));
             }});
}

}  // namespace plim
