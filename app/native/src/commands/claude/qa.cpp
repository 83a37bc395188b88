/*
 * Checks that a folder is a project QA may run in, starts a QA session there as a child process,
 * and reads the report it leaves. Each command that takes a project path puts it through
 * check_qa_project again, and the canonical root it returns is what the later steps use. qa_start
 * registers the run and gives it to a pool worker, which streams the output as events and records
 * the end. Status and abort need only the run id, looked up in a process-wide registry under its
 * mutex. Reading a report does not depend on a run, so it works for one left by an earlier
 * session.
 */
#include "qa.hpp"
#include "claude.hpp"
#include "command_error.hpp"
#include "commands/proc/streamed_run.hpp"
#include "paths.hpp"
#include "utf8.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

// Sent as the run's input in Print mode. No queue is attached to a QA run, so a question from the
// session could not be answered; hence the instruction to record and continue.
const char* const QA_KICKOFF_PROMPT =
    "Run the tr-qa skill for the project in the current working directory. Follow the "
    "repository's tr-qa law exactly as written: spawn the adversarial QA dimensions it "
    "prescribes and verify every finding before you record it. Write the versioned QA-REPORT.md "
    "at the project root. Work non-interactively: when a step cannot proceed, record that in the "
    "report and continue.";

namespace {

// Indexed by the numeric value of QaErrorCode, so the order here must follow the enum's; a new
// code needs its name at the same position.
constexpr std::array<const char*, 16> QA_CODE_NAMES = {
    "PATH_EMPTY",          "PATH_NOT_FOUND",    "PATH_NOT_A_DIRECTORY", "NOT_A_GIT_REPO",
    "INSIDE_PLIM_REPO",    "INVALID_RUN_ID",    "RUN_ALREADY_LIVE",     "RUN_ID_TAKEN",
    "RUN_NOT_FOUND",       "REPORT_MISSING",    "REPORT_NOT_A_FILE",    "REPORT_OUTSIDE_ROOT",
    "REPORT_TOO_LARGE",    "REPORT_UNREADABLE", "STORE_UNREADABLE",     "SPAWN_SETUP_FAILED",
};

QaError qa_error(QaErrorCode code, std::string message) { return {code, std::move(message)}; }

// Milliseconds since the epoch; none before it or beyond a signed 64-bit value.
std::optional<std::int64_t> mtime_ms(const struct stat& st) {
  const std::int64_t secs = st.st_mtim.tv_sec;
  if (secs < 0) return std::nullopt;
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  // Leaves room for the largest millisecond part, 999, so the sum below cannot overflow: the
  // greatest accepted value is 9223372036854774 seconds.
  if (secs > (max - 999) / 1000) return std::nullopt;
  // The nanoseconds are cut, not rounded: 12 s and 345678900 ns give 12345.
  return secs * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// A root of "/" already ends in the separator; without this case the result would begin with two.
std::string join(const std::string& root, const char* name) {
  return root == "/" ? "/" + std::string(name) : root + "/" + name;
}

// Follows links and gives false for any failure, not just for a missing file.
bool stat_follow(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// One run of the registry: its root beside the shared entry.
struct QaRunEntry {
  // The canonical path, so two spellings of one folder, or a link to it, compare equal at
  // registration.
  std::string root;
  std::shared_ptr<RunEntry> run;
};

// `mu` guards the map; the RunEntry inside is shared with the worker and is used without this
// lock.
struct QaRuns {
  std::mutex mu;
  std::map<std::string, QaRunEntry> runs;
};

// Since entries stay, status answers for ended runs, and a run id is used up for the life of the
// process.
QaRuns& qa_runs() {
  static QaRuns registry;  // QA_RUNS: entries are never removed
  return registry;
}

QaResult<std::shared_ptr<RunEntry>> register_run(const std::string& run_id,
                                                 const std::string& root) {
  auto& registry = qa_runs();
  // Held over both tests and the insertion. Otherwise two starts for one project could each find
  // it free and both go ahead.
  std::lock_guard lock(registry.mu);
  if (registry.runs.count(run_id))
    return qa_error(QaErrorCode::RUN_ID_TAKEN,
                    "Run id " + quote_literal(run_id) + " is already registered in this app session.");
  // Only a run still going blocks the project. The roots are compared as whole strings, so a
  // repository nested inside another counts as a separate project.
  for (const auto& [id, entry] : registry.runs)
    if (entry.root == root && entry.run->is_running())
      return qa_error(QaErrorCode::RUN_ALREADY_LIVE,
                      "A QA run is already in flight for " + root +
                          ". Wait for it to finish, or abort it first — two sessions in one "
                          "working tree would fight over the same report and the same git index.");
  auto entry = std::make_shared<RunEntry>(run_id);
  registry.runs.emplace(run_id, QaRunEntry{root, entry});
  return entry;
}

// The id's form is not checked here: a malformed one was never registered and is answered as not
// found.
QaResult<std::shared_ptr<RunEntry>> find_run(const std::string& run_id) {
  auto& registry = qa_runs();
  std::lock_guard lock(registry.mu);
  auto it = registry.runs.find(run_id);
  if (it == registry.runs.end())
    return qa_error(QaErrorCode::RUN_NOT_FOUND,
                    "No QA run " + quote_literal(run_id) + " exists in this app session.");
  return it->second.run;
}

// Nothing when there is no report yet or its time cannot be given in milliseconds; the receipt
// then leaves the field out.
std::optional<std::int64_t> pre_run_report_mtime(const std::string& root) {
  struct stat st;
  if (!stat_follow(join(root, QA_REPORT_FILE), st)) return std::nullopt;
  return mtime_ms(st);
}

// Only finds the program and shows its path, without running it. The claude row comes from a
// version check instead.
QaPreflightRow program_row(const char* key, ProcProgram program) {
  auto found = resolve_program(program);
  if (!found) return {key, false, found.error().message};
  return {key, true, to_utf8_lossy(*found)};
}

QaPreflightRow report_location_row(const std::string& root) {
  const std::string file = QA_REPORT_FILE;
  const std::string report = join(root, QA_REPORT_FILE);
  struct stat st;
  // lstat also finds a link whose target is gone. It then goes to the open below, which fails, so
  // the row says the name exists but cannot be written.
  if (::lstat(report.c_str(), &st) == 0 || stat_follow(report, st)) {
    // Opening for append without creating or truncating tests the right to write and leaves the
    // report as it was. Non-blocking, because opening a fifo that has no reader would otherwise
    // hang the preflight.
    int fd = ::open(report.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
      return {"report_location", false,
              file + " exists but cannot be written (" + std::strerror(errno) + ")."};
    ::close(fd);
    return {"report_location", true, file + " exists and is writable (a run will supersede it)."};
  }
  struct stat rs;
  // One write bit of the three is enough: 0755 passes, 0555 does not. The answer comes from the
  // mode alone; no trial file is created.
  if (stat_follow(root, rs) && (rs.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
    return {"report_location", true, "No " + file + " yet; the project root is writable."};
  return {"report_location", false,
          "The project root is read-only, so " + file + " cannot be written."};
}

}  // namespace

const char* qa_error_code_name(QaErrorCode code) {
  return QA_CODE_NAMES[static_cast<std::size_t>(code)];
}

Json QaError::to_json() const { return command_error(qa_error_code_name(code), message); }

Json QaStartReceipt::to_json() const {
  Json j = Json::object();
  j["runId"] = run_id;
  j["event"] = event;
  j["startedAtMs"] = started_at_ms;
  // Left out, not null, when there was no earlier report, so a reader has to test for the key.
  if (pre_run_report_mtime_ms) j["preRunReportMtimeMs"] = *pre_run_report_mtime_ms;
  return j;
}

Json QaReport::to_json() const {
  Json j = Json::object();
  j["contents"] = contents;
  j["mtimeMs"] = mtime_ms;
  j["bytes"] = bytes;
  return j;
}

// Three outcomes: an error, a path, or readable settings with no path stored. An unreadable store
// must be an error, because taking it for "no path" would skip the Plim check in check_qa_project
// without a word.
QaResult<std::optional<std::string>> qa_read_plim_repo_path(ShellServices& shell) {
  auto setting = read_plim_repo_setting(shell);
  if (!setting.readable)
    return qa_error(QaErrorCode::STORE_UNREADABLE,
                    "Could not read the app settings to check the Plim repo path: " + setting.error);
  return setting.path;
}

// The checks run from general to particular, and each relies on the one before, so the first
// failure names the real cause. On success the result is the canonical root, which callers must
// use in place of the path they were given.
QaResult<std::string> check_qa_project(const std::string& path,
                                       const std::optional<std::string>& plim) {
  if (is_blank(path))
    return qa_error(QaErrorCode::PATH_EMPTY,
                    "No project folder was given. Pick the project repo's root folder and try again.");
  std::string reason;
  // Resolves links and relative parts, so the later comparison with the Plim clone and with other
  // runs' roots is between real locations.
  auto root = canonical_path(path, &reason);
  if (!root)
    return qa_error(QaErrorCode::PATH_NOT_FOUND, "Nothing exists at " + to_utf8_lossy(path) + " (" +
                                                     reason + "). The folder may have been moved.");
  const std::string shown = to_utf8_lossy(*root);
  struct stat st;
  if (!stat_follow(*root, st) || !S_ISDIR(st.st_mode))
    return qa_error(QaErrorCode::PATH_NOT_A_DIRECTORY, shown + " is a file, not a folder.");
  // An entry of either kind will do: in a linked worktree or a submodule .git is a file, not a
  // folder.
  if (!stat_follow(join(*root, ".git"), st))
    return qa_error(QaErrorCode::NOT_A_GIT_REPO,
                    shown + " has no .git entry, so it is not a git repository. QA runs against a "
                            "project's repo root.");
  if (plim) {
    // The clone is resolved too, so a link cannot hide that both are the same place. The clone
    // itself and folders below it are refused. A stored path that no longer resolves is passed
    // over.
    if (auto clone = canonical_path(*plim); clone && at_or_below(*root, *clone))
      return qa_error(QaErrorCode::INSIDE_PLIM_REPO,
                      "That folder is inside the tolvaran-plim repo (" + to_utf8_lossy(*clone) +
                          "). QA sessions run against client project repos — the Plim repo is only "
                          "ever changed through a pull request.");
  }
  return *root;
}

// Answers with five rows in a fixed order, whatever fails. A bad project path is a failed row, not
// an error, and the git and claude rows are still worked out.
std::vector<QaPreflightRow> qa_preflight_rows(const std::string& project_path,
                                              const std::optional<std::string>& plim) {
  auto root = check_qa_project(project_path, plim);
  QaPreflightRow path_row, internal_row, report_row;
  if (root) {
    path_row = {"path", true, to_utf8_lossy(*root)};
    struct stat st;
    const std::string file = INTERNAL_TEST_FILE;
    // A folder of that name does not count as the record.
    if (stat_follow(join(*root, INTERNAL_TEST_FILE), st) && S_ISREG(st.st_mode))
      internal_row = {"internal_test", true, file + " is present at the root."};
    else
      internal_row = {"internal_test", false,
                      file + " is missing. tr-qa only accepts a project that has passed the "
                             "developer's internal test floor, and that file is its record."};
    report_row = report_location_row(*root);
  } else {
    // These two checks need a valid root, so they are marked failed without being tried.
    const std::string blocked = "Blocked until the project path is valid.";
    path_row = {"path", false, root.error().message};
    internal_row = {"internal_test", false, blocked};
    report_row = {"report_location", false, blocked};
  }
  // The version check runs in the project when there is one, else in the temporary folder.
  return {path_row, program_row("git", ProcProgram::Git),
          claude_version_row(root ? *root : system_temp_folder(), PREFLIGHT_TIMEOUT), internal_row,
          report_row};
}

QaResult<QaStartReceipt> qa_start(ShellServices& shell, Executor& executor,
                                  const std::string& project_path, const std::string& run_id,
                                  std::chrono::milliseconds timeout) {
  // Checked first, because the id becomes part of the event name and the registry key.
  if (auto reason = parse_run_id(run_id))
    return qa_error(QaErrorCode::INVALID_RUN_ID,
                    "Run id " + quote_literal(run_id) + " is not usable: " + *reason + ".");
  auto plim = qa_read_plim_repo_path(shell);
  if (!plim) return plim.error();
  // Repeated even after a good preflight, since the folder or the stored Plim path may have
  // changed in between.
  auto root = check_qa_project(project_path, *plim);
  if (!root) return root.error();
  auto setup_failed = [](const ProcError& error) {
    return qa_error(QaErrorCode::SPAWN_SETUP_FAILED, "Could not set up the QA run: " + error.message);
  };
  auto cwd = validate_cwd(*root);
  if (!cwd) return setup_failed(cwd.error());
  // The constant goes through the same check as any other text; a version that grew too large
  // would be refused here, before a run is registered.
  auto prompt = Prompt::parse(QA_KICKOFF_PROMPT);
  if (!prompt) return setup_failed(prompt.error());
  ProcSpec spec = claude_spec(ClaudeMode::print(*prompt), *cwd);
  // Replaces the default of 1800 seconds; the command passes 5400.
  spec.timeout = timeout;
  // Read before the session can start, so it is the time of the old report. A different time in a
  // later read shows that the file has changed since.
  auto before = pre_run_report_mtime(*root);
  // Comes after the checks because a registered id cannot be given back. Up to here a refusal
  // leaves nothing behind.
  auto entry = register_run(run_id, *root);
  if (!entry) return entry.error();

  const std::string event = std::string(QA_EVENT_PREFIX) + run_id;
  LineSink sink = emit_proc_line(shell, event);
  // Returns a reason only when no worker was taken. The worker has its own share of the entry, so
  // status and abort act on the same run while it goes on.
  auto refused = executor.spawn_blocking([run = *entry, spec = std::move(spec), sink = std::move(sink)] {
    // run_qa_session: every output line goes out as it comes; the end is recorded once.
    run->finish(final_run_state(run_streamed(spec, sink, run->control())));
  });
  if (refused) {
    // No worker will ever end this run: record the end here so the project is free again.
    ProcError error{ProcErrorKind::SpawnFailed, *refused, {}, {}};
    (*entry)->finish(final_run_state(error));
    // The id remains registered with the failed end, so the next try needs a new one.
    return setup_failed(error);
  }
  return QaStartReceipt{run_id, event, (*entry)->started_at_ms(), before};
}

QaResult<Json> qa_status(const std::string& run_id) {
  auto entry = find_run(run_id);
  if (!entry) return entry.error();
  // The status form is shared with interviews; a QA run has no brief, so that field is passed
  // empty.
  return status_wire(run_id, std::nullopt, (*entry)->snapshot());
}

QaResult<Json> qa_abort(const std::string& run_id) {
  auto entry = find_run(run_id);
  if (!entry) return entry.error();
  // Asks for the stop but records no end: the worker does that when run_streamed returns, so this
  // snapshot may still show the run as live. A run that has already ended is not refused here.
  abort_run(*(*entry)->control());
  return status_wire(run_id, std::nullopt, (*entry)->snapshot());
}

// `root` must be the canonical path from check_qa_project, because the resolved report is compared
// with it.
QaResult<QaReport> read_qa_report(const std::string& root) {
  const std::string shown_root = to_utf8_lossy(root);
  const std::string file = QA_REPORT_FILE;
  // Links are followed here, so the report may be a link as long as its target lies inside the
  // root. A link with no target counts as a missing report.
  auto resolved = canonical_path(join(root, QA_REPORT_FILE));
  if (!resolved)
    return qa_error(QaErrorCode::REPORT_MISSING, "No " + file + " exists at " + shown_root + " yet.");
  const std::string report = to_utf8_lossy(*resolved);
  if (!at_or_below(*resolved, root))
    return qa_error(QaErrorCode::REPORT_OUTSIDE_ROOT,
                    file + " at " + shown_root + " resolves outside the project (" + report +
                        "). A report is only ever read from inside the validated root.");
  auto unreadable = [&](int err) {
    return qa_error(QaErrorCode::REPORT_UNREADABLE,
                    report + " could not be read (" + std::strerror(err) + ").");
  };
  // The checks and the read go through one descriptor, opened without following
  // a link, so the file cannot be swapped between them. Non-blocking so a fifo
  // cannot hang the open; the regular-file check refuses it after.
  int fd = ::open(resolved->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return unreadable(errno);
  // Closes the descriptor on each of the returns below. It is made after the failed-open test, so
  // it never holds -1.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return unreadable(errno);
  if (!S_ISREG(st.st_mode))
    return qa_error(QaErrorCode::REPORT_NOT_A_FILE, report + " is not a regular file.");
  auto too_large = [&](std::uint64_t bytes) {
    return qa_error(QaErrorCode::REPORT_TOO_LARGE, report + " is " + std::to_string(bytes) +
                                                       " bytes, over the 2 MiB cap. That is not a "
                                                       "QA report.");
  };
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // Refuses a file already too large before any of it is read.
  if (size > QA_REPORT_MAX_BYTES) return too_large(size);
  std::string contents;
  // One byte over the cap, so a file that grows after fstat can be noticed: with 2 MiB, 2097152
  // bytes, the loop reads up to 2097153, and reaching that last byte proves it is too long.
  contents.resize(QA_REPORT_MAX_BYTES + 1);
  std::size_t got = 0;
  while (got < contents.size()) {
    // A read may return less than asked, so it goes on from `got` until the end of the file or a
    // full buffer.
    ssize_t n = ::read(fd, contents.data() + got, contents.size() - got);
    if (n < 0) {
      // A signal interrupted the read before any byte came; it is tried again, not reported as
      // unreadable.
      if (errno == EINTR) continue;
      return unreadable(errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > QA_REPORT_MAX_BYTES) return too_large(got);  // it grew while being read
  contents.resize(got);
  // `size` is what fstat gave before the read, so it can differ from the length of the contents if
  // the file changed or invalid UTF-8 was replaced. A time that cannot be expressed becomes 0.
  return QaReport{to_utf8_lossy(contents), mtime_ms(st).value_or(0), size};
}

void register_qa_commands(CommandTable& table) {
  // Holds no state and is copied into each handler, since the handlers outlive this function.
  auto failure = [](const QaError& error) { return Outcome::failure(error.to_json()); };
  table.add({"qa_preflight", {{"projectPath", ArgType::Text}}, Placement::Pool,
             UnfinishedFamily::Preflight, [failure](const Args& args, CommandContext& ctx) {
               auto plim = qa_read_plim_repo_path(ctx.shell);
               // The one way this command fails as a whole; other problems come back as rows.
               if (!plim) return failure(plim.error());
               Json rows = Json::array();
               for (const auto& row : qa_preflight_rows(args.text("projectPath"), *plim))
                 rows.push_back(row.to_json());
               return Outcome::success(rows);
             }});
  table.add({"qa_start", {{"projectPath", ArgType::Text}, {"runId", ArgType::Text}}, Placement::Task,
             UnfinishedFamily::Generic, [failure](const Args& args, CommandContext& ctx) {
               auto receipt = qa_start(ctx.shell, ctx.executor, args.text("projectPath"),
                                       args.text("runId"), QA_RUN_TIMEOUT);
               if (!receipt) return failure(receipt.error());
               return Outcome::success(receipt->to_json());
             }});
  table.add({"qa_status", {{"runId", ArgType::Text}}, Placement::Task, UnfinishedFamily::Generic,
             [failure](const Args& args, CommandContext&) {
               auto status = qa_status(args.text("runId"));
               if (!status) return failure(status.error());
               return Outcome::success(*status);
             }});
  table.add({"qa_abort", {{"runId", ArgType::Text}}, Placement::Task, UnfinishedFamily::Generic,
             [failure](const Args& args, CommandContext&) {
               auto status = qa_abort(args.text("runId"));
               if (!status) return failure(status.error());
               return Outcome::success(*status);
             }});
  table.add({"qa_read_report", {{"projectPath", ArgType::Text}}, Placement::Task,
             UnfinishedFamily::Generic, [failure](const Args& args, CommandContext& ctx) {
               auto plim = qa_read_plim_repo_path(ctx.shell);
               if (!plim) return failure(plim.error());
               // The root is worked out afresh from the given path, so a report is read only from
               // a folder that passes the same checks as a run.
               auto root = check_qa_project(args.text("projectPath"), *plim);
               if (!root) return failure(root.error());
               auto report = read_qa_report(*root);
               if (!report) return failure(report.error());
               return Outcome::success(report->to_json());
             }});
}

}  // namespace plim
