/*
 * Runs a fake `claude` against a temporary project and checks the preflight rows, the project
 * checks, a run's life from start to end, report reading and the command table. The fixture points
 * PATH and HOME at temporary folders, then passes its shell and executor to qa_start, which
 * answers with a receipt while the run goes on. Tests poll qa_status until the state is no longer
 * "running". Environment variables choose what the fake does, so a test sets them before the start
 * and lets that run end before it changes them. Run ids stay registered after a run ends, so ids
 * are built from the test's name.
 */
#include "command_registry.hpp"
#include "wait.hpp"
#include "commands/claude/qa.hpp"
#include "child_process.hpp"
#include "fake_shell.hpp"
#include "git_repo.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <signal.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using plim::Json;
using plim::QaErrorCode;
namespace fs = std::filesystem;

// A project root (a folder with a .git entry), the fake `claude` first on
// PATH and a HOME of its own, so no real install is ever found.
class Qa : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into strings because the pointer getenv returns may not survive the setenv calls
    // below. An unset variable is kept as an empty string.
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    saved_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    // The link carries the plain name `claude`, which is what a search along PATH looks for, and
    // its folder comes first there.
    fs::create_symlink(PLIM_FAKE_CLAUDE, bin_ / "claude");
    ::setenv("PATH", (bin_.path().string() + ":/usr/bin:/bin").c_str(), 1);
    ::setenv("HOME", home_.path().c_str(), 1);
    fs::create_directory(project_ / ".git");
    // Resolved once here because the expected messages quote the root; a temporary folder reached
    // through a symlink would otherwise spell it differently.
    root_ = fs::canonical(project_.path()).string();
    shell.store = &store;
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a mode left set would reach the next test.
    // The chmod below gives back the write permission the preflight test takes away, before the
    // TempDir members are destroyed.
    for (const char* name : {"FAKE_CLAUDE_MODE", "FAKE_CLAUDE_STDIN", "FAKE_CLAUDE_PIDFILE"})
      ::unsetenv(name);
    ::setenv("PATH", saved_path_.c_str(), 1);
    ::setenv("HOME", saved_home_.c_str(), 1);
    ::chmod(project_.path().c_str(), 0755);
  }

  // The test's name plus the tail must fit in 64 bytes of letters, digits, - and _, or qa_start
  // refuses the id. Keep that in mind when naming a new test.
  std::string id(const std::string& tail) {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + tail;
  }
  // With the default timeout the run is meant to end by itself or by an abort; a test of the time
  // limit passes a short one.
  plim::QaResult<plim::QaStartReceipt> start(const std::string& run_id,
                                             std::chrono::milliseconds timeout = plim::test::ceiling()) {
    return plim::qa_start(shell, executor, root_, run_id, timeout);
  }
  // The final state once the worker recorded it.
  Json wait_end(const std::string& run_id) {
    // Stays null while the run is live or its status can't be read, so null is the sign to go on
    // polling.
    Json end;
    const bool ended = plim::test::eventually([&] {
      auto status = plim::qa_status(run_id);
      if (status && (*status)["state"]["kind"] != "running") end = *status;
      return !end.is_null();
    });
    // A run that does not end in time is recorded as a failure without stopping the test, and the
    // caller gets a null value.
    if (ended) return end;
    ADD_FAILURE() << "run " << run_id << " did not end";
    return Json();
  }

  plim::test::TempDir bin_{"plim-bin-"};
  plim::test::TempDir home_{"plim-home-"};
  plim::test::TempDir project_{"plim-project-"};
  std::string root_;
  plim::test::FakeShell shell;
  plim::test::MemorySettingsStore store;
  // Declared after the folders, the shell and the store, so it is destroyed before them. Moved
  // higher, it would outlive things its workers were given.
  plim::Executor executor;
  std::string saved_path_, saved_home_;
};

// An array keeps the rows in the order they came, so one comparison checks order and content
// together.
Json rows_json(const std::vector<plim::QaPreflightRow>& rows) {
  Json out = Json::array();
  for (const auto& r : rows) out.push_back(r.to_json());
  return out;
}

// Three states of one project are checked in turn: no report yet, an old report, and a read-only
// root without the internal test file.
TEST_F(Qa, PreflightAnswersFiveRowsInOrderWithTheirDetails) {
  plim::test::write_file(project_ / "INTERNAL-TEST.md", "- [x] build green\n");
  // The fixture's PATH lists /usr/bin before /bin, so the same order decides which path the row
  // should name.
  const std::string git = fs::exists("/usr/bin/git") ? "/usr/bin/git" : "/bin/git";
  EXPECT_EQ(rows_json(plim::qa_preflight_rows(root_, std::nullopt)),
            Json::parse(R"J([
      {"key":"path","ok":true,"detail":")J" + root_ + R"J("},
      {"key":"git","ok":true,"detail":")J" + git + R"J("},
      {"key":"claude","ok":true,"detail":"2.1.47 (Claude Code)"},
      {"key":"internal_test","ok":true,"detail":"INTERNAL-TEST.md is present at the root."},
      {"key":"report_location","ok":true,"detail":"No QA-REPORT.md yet; the project root is writable."}])J"));

  plim::test::write_file(project_ / "QA-REPORT.md", "old");
  auto rows = plim::qa_preflight_rows(root_, std::nullopt);
  EXPECT_EQ(rows[4].detail, "QA-REPORT.md exists and is writable (a run will supersede it).");

  // Both files go before the chmod, since removing a name needs write permission on the folder
  // that holds it.
  fs::remove(project_ / "QA-REPORT.md");
  fs::remove(project_ / "INTERNAL-TEST.md");
  ::chmod(project_.path().c_str(), 0555);
  rows = plim::qa_preflight_rows(root_, std::nullopt);
  EXPECT_FALSE(rows[3].ok);
  EXPECT_EQ(rows[3].detail,
            "INTERNAL-TEST.md is missing. tr-qa only accepts a project that has passed the "
            "developer's internal test floor, and that file is its record.");
  EXPECT_FALSE(rows[4].ok);
  EXPECT_EQ(rows[4].detail, "The project root is read-only, so QA-REPORT.md cannot be written.");
}

// A bad path blocks the two rows that look inside the project (3 and 4), while the git and claude
// rows are still worked out.
TEST_F(Qa, PreflightOnAnUnusablePathStillChecksBothPrograms) {
  auto rows = plim::qa_preflight_rows("/nonexistent/project", std::nullopt);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].key, "path");
  EXPECT_FALSE(rows[0].ok);
  EXPECT_EQ(rows[0].detail,
            "Nothing exists at /nonexistent/project (No such file or directory). The folder may "
            "have been moved.");
  EXPECT_TRUE(rows[1].ok);
  EXPECT_EQ(rows[2].detail, "2.1.47 (Claude Code)");  // run in the temporary folder
  for (int i : {3, 4}) EXPECT_EQ(rows[i].detail, "Blocked until the project path is valid.");

  // With the link gone, neither the fixture's bin folder nor its empty HOME offers a `claude`. The
  // check looks for the sentence inside the detail and leaves the rest of the text open.
  fs::remove(bin_ / "claude");
  rows = plim::qa_preflight_rows(root_, std::nullopt);
  EXPECT_FALSE(rows[2].ok);
  EXPECT_NE(rows[2].detail.find("claude was not found."), std::string::npos) << rows[2].detail;
}

TEST_F(Qa, ProjectChecksRefuseInOrder) {
  // Three layouts: a folder without .git, one whose .git is a file as in a linked worktree, and
  // one repository that holds another.
  plim::test::TempDir plain{"plim-plain-"};
  plim::test::write_file(plain / "file.txt", "x");
  plim::test::TempDir worktree{"plim-worktree-"};
  plim::test::write_file(worktree / ".git", "gitdir: /elsewhere\n");
  plim::test::TempDir outer{"plim-outer-"};
  fs::create_directories(outer / "plim" / ".git");
  fs::create_directories(outer / ".git");
  const std::string plim_root = fs::canonical(outer / "plim").string();
  struct Case {
    std::string path;
    std::optional<std::string> plim;
    // Empty means that the path must be accepted.
    std::optional<QaErrorCode> code;
  };
  // White space alone counts as an empty path. The last row names a Plim clone that does not
  // exist, and that must not refuse an ordinary project.
  const Case cases[] = {
      {"  \t", std::nullopt, QaErrorCode::PATH_EMPTY},
      {"/nonexistent/x", std::nullopt, QaErrorCode::PATH_NOT_FOUND},
      {(plain / "file.txt").string(), std::nullopt, QaErrorCode::PATH_NOT_A_DIRECTORY},
      {plain.path().string(), std::nullopt, QaErrorCode::NOT_A_GIT_REPO},
      {worktree.path().string(), std::nullopt, std::nullopt},  // a .git file passes
      {plim_root, plim_root, QaErrorCode::INSIDE_PLIM_REPO},
      {outer.path().string(), plim_root, std::nullopt},  // containing the clone is not inside it
      {root_, std::string("/nonexistent/plim"), std::nullopt},
  };
  for (const auto& c : cases) {
    auto result = plim::check_qa_project(c.path, c.plim);
    if (c.code) {
      // Asserted, not just expected, because error() is read next and needs a refused result.
      ASSERT_FALSE(result) << c.path;
      EXPECT_EQ(result.error().code, *c.code) << c.path;
    } else {
      EXPECT_TRUE(result) << c.path << ": " << result.error().message;
    }
  }
  EXPECT_EQ(plim::check_qa_project(plim_root, plim_root).error().message,
            "That folder is inside the tolvaran-plim repo (" + plim_root +
                "). QA sessions run against client project repos — the Plim repo is only ever "
                "changed through a pull request.");
}

TEST_F(Qa, AFreshRunStreamsItsLinesFeedsThePromptAndExitsZero) {
  plim::test::TempDir logs{"plim-logs-"};
  // The fake writes what it got on standard input here, which lets the test compare the prompt
  // byte for byte.
  const std::string saved = (logs / "stdin").string();
  ::setenv("FAKE_CLAUDE_STDIN", saved.c_str(), 1);
  auto receipt = start(id("a"));
  ASSERT_TRUE(receipt) << receipt.error().message;
  Json wire = receipt->to_json();
  // Without an earlier report the key is left out altogether, not sent as null.
  EXPECT_FALSE(wire.contains("preRunReportMtimeMs"));  // no report before the run
  EXPECT_EQ(wire["event"], "qa://" + id("a"));
  EXPECT_GT(wire["startedAtMs"].get<std::int64_t>(), 0);

  // Waiting comes first: the saved prompt, the report and the emitted lines are complete once the
  // run has ended.
  Json end = wait_end(id("a"));
  EXPECT_EQ(end["state"], Json::parse(R"({"kind":"exited","code":0})"));
  EXPECT_EQ(plim::test::read_file(saved), plim::QA_KICKOFF_PROMPT);
  EXPECT_TRUE(fs::exists(project_ / "QA-REPORT.md"));
  // The worker emits into the same list from another thread, so it is read under the shell's
  // mutex.
  std::lock_guard lock(shell.mu);
  ASSERT_GE(shell.emitted.size(), 4u);
  bool saw_stderr = false;
  for (const auto& e : shell.emitted) {
    EXPECT_EQ(e.event, "qa://" + id("a"));
    // Each stderr line overwrites the flag, so the last one must be the expected text.
    if (e.payload["stream"] == "stderr") saw_stderr = e.payload["text"] == "fake claude: working";
  }
  EXPECT_TRUE(saw_stderr);
  // An empty string means that no fault was found in the sequence numbers.
  EXPECT_EQ(plim::test::seq_numbering_fault(shell.emitted), "");
}

TEST_F(Qa, AnExistingReportGivesItsTimeOnTheReceipt) {
  plim::test::write_file(project_ / "QA-REPORT.md", "old");
  ::setenv("FAKE_CLAUDE_MODE", "old", 1);
  auto receipt = start(id("a"));
  ASSERT_TRUE(receipt);
  struct stat st;
  ASSERT_EQ(::stat((project_ / "QA-REPORT.md").c_str(), &st), 0);
  // Seconds and nanoseconds become whole milliseconds, rounded down: 12 s and 345678900 ns give
  // 12345. stat runs after the start, so this relies on mode `old` leaving the report's time
  // alone.
  EXPECT_EQ(receipt->to_json()["preRunReportMtimeMs"],
            st.st_mtim.tv_sec * 1000 + st.st_mtim.tv_nsec / 1000000);
  // Nothing is checked here; the wait keeps the run from outliving the test's folders.
  wait_end(id("a"));
}

TEST_F(Qa, EndsOfARunMapOntoItsFinalState) {
  struct Case {
    const char* mode;
    const char* state;
  };
  // The `signal` row expects -1, which no ordinary exit can give, as those codes lie between 0 and
  // 255.
  const Case cases[] = {
      {"exit3", R"({"kind":"exited","code":3})"},
      {"signal", R"({"kind":"exited","code":-1})"},
      {"none", R"({"kind":"exited","code":0})"},
  };
  for (const auto& c : cases) {
    ::setenv("FAKE_CLAUDE_MODE", c.mode, 1);
    // All these runs share one root, so each must end before the next can start; the wait below
    // sees to that.
    ASSERT_TRUE(start(id(c.mode)));
    EXPECT_EQ(wait_end(id(c.mode))["state"], Json::parse(c.state)) << c.mode;
  }
  ::setenv("FAKE_CLAUDE_MODE", "hang", 1);
  ASSERT_TRUE(start(id("timeout"), 1s));
  Json end = wait_end(id("timeout"));
  EXPECT_EQ(end["state"], Json::parse(R"({"kind":"aborted","reason":"timeout"})"));
  // The session never ends by itself, so the state above says the limit
  // stopped it; and not before the limit.
  EXPECT_GE(end["elapsedSeconds"].get<int>(), 1);
}

TEST_F(Qa, OneLiveRunPerRootAndRunIdsAreNeverReused) {
  plim::test::TempDir logs{"plim-logs-"};
  const std::string pidfile = (logs / "pid").string();
  ::setenv("FAKE_CLAUDE_MODE", "hang", 1);
  ::setenv("FAKE_CLAUDE_PIDFILE", pidfile.c_str(), 1);
  ASSERT_TRUE(start(id("first")));

  auto second = start(id("second"));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, QaErrorCode::RUN_ALREADY_LIVE);
  EXPECT_EQ(second.error().message,
            "A QA run is already in flight for " + root_ +
                ". Wait for it to finish, or abort it first — two sessions in one working tree "
                "would fight over the same report and the same git index.");
  // A refused start must leave no record behind under its id.
  EXPECT_EQ(plim::qa_status(id("second")).error().code, QaErrorCode::RUN_NOT_FOUND);

  // Abort kills the whole group, the grandchild included.
  const pid_t grandchild = plim::test::await_pid_file(pidfile);
  // Waiting for the pid file makes sure the grandchild exists before the abort; otherwise its
  // absence afterwards would prove nothing.
  ASSERT_GT(grandchild, 0);
  ASSERT_TRUE(plim::qa_abort(id("first")));
  EXPECT_EQ(wait_end(id("first"))["state"], Json::parse(R"({"kind":"aborted","reason":"abort"})"));
  EXPECT_TRUE(plim::test::process_gone(grandchild));
  // Aborting again changes nothing.
  EXPECT_EQ((*plim::qa_abort(id("first")))["state"]["reason"], "abort");

  // The first run is over, yet its id stays taken, and the check below shows that the refusal left
  // its record unchanged.
  auto reused = start(id("first"));
  ASSERT_FALSE(reused);
  EXPECT_EQ(reused.error().code, QaErrorCode::RUN_ID_TAKEN);
  EXPECT_EQ(reused.error().message,
            "Run id \"" + id("first") + "\" is already registered in this app session.");
  EXPECT_EQ((*plim::qa_status(id("first")))["state"]["kind"], "aborted");

  ::setenv("FAKE_CLAUDE_MODE", "none", 1);
  ASSERT_TRUE(start(id("after")));  // the root is free once the first run ended
  wait_end(id("after"));
}

TEST_F(Qa, ARunNoWorkerCanTakeIsRefusedAndLeavesTheRootFree) {
  // One blocking thread and no waiting places: once that thread is busy, the next blocking task
  // must be refused.
  plim::Executor busy(/*task_cap=*/1, /*blocking_cap=*/1, /*waiting_cap=*/0);
  // Declared after `busy`, so an early return from a failed assertion destroys the promise first.
  // That also makes the future ready and lets the blocked thread go.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // An empty answer means the task was accepted. The future is shared because the lambda holds a
  // copy of it.
  ASSERT_FALSE(busy.spawn_blocking([released] { released.wait(); }));

  auto refused = plim::qa_start(shell, busy, root_, id("refused"), 30s);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, QaErrorCode::SPAWN_SETUP_FAILED);
  // The id does have a record, but not a running one; a record left running would hold the root
  // and fail the start below.
  EXPECT_NE(plim::qa_status(id("refused"))->at("state").at("kind"), "running");
  release.set_value();

  ASSERT_TRUE(start(id("next")));  // not refused as a second live run for the root
  EXPECT_EQ(wait_end(id("next"))["state"]["kind"], "exited");
}

// The missing program shows up in the run's final state, not in the answer to start, so callers
// must watch the state even after a good receipt.
TEST_F(Qa, AMissingClaudeStillAnswersTheReceiptAndTheRunFails) {
  fs::remove(bin_ / "claude");
  auto receipt = start(id("a"));
  ASSERT_TRUE(receipt);
  Json end = wait_end(id("a"));
  EXPECT_EQ(end["state"]["kind"], "failed");
  EXPECT_EQ(end["state"]["code"], "BinNotFound");
}

TEST_F(Qa, StartRefusesBadRunIdsBeforeAnythingElse) {
  struct Case {
    std::string run_id;
    std::string reason;
  };
  const Case cases[] = {
      {"", "it is empty"},
      {std::string(65, '.'), "it is longer than 64 bytes"},
      {"a.b", "only letters, digits, - and _ are allowed"},
  };
  for (const auto& c : cases) {
    // The empty project path would be refused too, so getting INVALID_RUN_ID shows that the id is
    // checked first. Likewise the 65 dots break two rules, and the length is the one reported.
    auto refused = plim::qa_start(shell, executor, "", c.run_id, 1s);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, QaErrorCode::INVALID_RUN_ID);
    EXPECT_EQ(refused.error().message,
              "Run id \"" + c.run_id + "\" is not usable: " + c.reason + ".");
  }
  // The id and the project are good now, so what fails is the reading of the settings.
  shell.store = nullptr;
  auto refused = start(id("store"));
  EXPECT_EQ(refused.error().code, QaErrorCode::STORE_UNREADABLE);
  EXPECT_EQ(refused.error().message,
            "Could not read the app settings to check the Plim repo path: the settings store is "
            "not available");
  EXPECT_EQ(plim::qa_status(id("store")).error().code, QaErrorCode::RUN_NOT_FOUND);
}

TEST_F(Qa, ReportReadingKeepsToTheRootAndTheCap) {
  EXPECT_EQ(plim::read_qa_report(root_).error().message,
            "No QA-REPORT.md exists at " + root_ + " yet.");

  const std::string report = root_ + "/QA-REPORT.md";
  // Exactly at the cap is still accepted; the next file is one byte longer, 2 * 1024 * 1024 + 1 =
  // 2097153, and is refused.
  plim::test::write_file(report, std::string(plim::QA_REPORT_MAX_BYTES, 'a'));
  auto read = plim::read_qa_report(root_);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->bytes, plim::QA_REPORT_MAX_BYTES);
  EXPECT_EQ(read->contents.size(), plim::QA_REPORT_MAX_BYTES);
  EXPECT_GT(read->mtime_ms, 0);

  plim::test::write_file(report, std::string(plim::QA_REPORT_MAX_BYTES + 1, 'a'));
  EXPECT_EQ(plim::read_qa_report(root_).error().message,
            report + " is 2097153 bytes, over the 2 MiB cap. That is not a QA report.");

  // The byte 0xFF can't occur in UTF-8, so it comes back as U+FFFD, the three bytes EF BF BD.
  plim::test::write_file(report, "bad \xff byte");
  EXPECT_EQ(plim::read_qa_report(root_)->contents, "bad \xEF\xBF\xBD byte");

  plim::test::TempDir outside{"plim-outside-"};
  plim::test::write_file(outside / "QA-REPORT.md", "elsewhere");
  const std::string target = fs::canonical(outside / "QA-REPORT.md").string();
  // create_symlink fails when the name exists, so the old report has to go first.
  fs::remove(report);
  fs::create_symlink(target, report);
  auto escaped = plim::read_qa_report(root_);
  EXPECT_EQ(escaped.error().code, QaErrorCode::REPORT_OUTSIDE_ROOT);
  EXPECT_EQ(escaped.error().message,
            "QA-REPORT.md at " + root_ + " resolves outside the project (" + target +
                "). A report is only ever read from inside the validated root.");

  fs::remove(report);
  fs::create_directory(report);
  EXPECT_EQ(plim::read_qa_report(root_).error().message, report + " is not a regular file.");
}

TEST_F(Qa, CommandsAnswerThroughTheDispatcher) {
  auto table = plim::build_command_table();
  // The id holds a space, which a start would refuse, yet asking for its status is answered as an
  // unknown run.
  auto [ok, answer] = plim::test::invoke_and_wait(table, shell, "qa_status", {{"runId", "never started"}});
  EXPECT_FALSE(ok);
  EXPECT_EQ(answer, Json::parse(R"({"code":"RUN_NOT_FOUND",
      "message":"No QA run \"never started\" exists in this app session."})"));

  std::tie(ok, answer) = plim::test::invoke_and_wait(table, shell, "qa_preflight", {{"projectPath", root_}});
  ASSERT_TRUE(ok);
  ASSERT_EQ(answer.size(), 5u);
  EXPECT_EQ(answer[2]["key"], "claude");

  plim::test::write_file(project_ / "QA-REPORT.md", "## Run 1\n");
  std::tie(ok, answer) = plim::test::invoke_and_wait(table, shell, "qa_read_report", {{"projectPath", root_}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(answer["contents"], "## Run 1\n");
  // Two hashes, a space, "Run", a space, "1" and the line end make 9 bytes.
  EXPECT_EQ(answer["bytes"], 9);
}

}  // namespace
