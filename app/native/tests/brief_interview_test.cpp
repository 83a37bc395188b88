#include "commands/claude/claude.hpp"
#include "wait.hpp"
#include "command_registry.hpp"
#include "commands/claude/brief_interview.hpp"
#include "child_process.hpp"
#include "fake_shell.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using plim::InterviewErrorCode;
using plim::Json;
namespace fs = std::filesystem;

const char* const QUEUE_FULL =
    "The session has not read the messages already queued for it, so this one was not sent. "
    "Wait for it to answer.";
const char* const SESSION_GONE = "The session is no longer running, so there is nothing to send to.";

// The fake `claude` first on PATH, a HOME of its own (so no real install is
// found), a temporary folder of its own and a log folder outside it.
class Interview : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    saved_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    saved_tmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    fs::create_symlink(PLIM_FAKE_CLAUDE, bin_ / "claude");
    ::setenv("PATH", (bin_.path().string() + ":/usr/bin:/bin").c_str(), 1);
    ::setenv("HOME", home_.path().c_str(), 1);
    ::setenv("TMPDIR", tmp_.path().c_str(), 1);
    ::setenv("FAKE_CLAUDE_LOG", log_.path().c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"FAKE_CLAUDE_SCENARIO", "FAKE_CLAUDE_PIDFILE", "FAKE_CLAUDE_LOG"})
      ::unsetenv(name);
    ::setenv("PATH", saved_path_.c_str(), 1);
    ::setenv("HOME", saved_home_.c_str(), 1);
    if (saved_tmp_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", saved_tmp_.c_str(), 1);
  }

  // Run and brief ids are process-wide: each test uses its own.
  std::string id(const std::string& tail) {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + tail;
  }
  plim::InterviewResult<plim::InterviewStartReceipt> start(
      const std::string& run_id, const std::string& brief_id, const std::string& kickoff = "Begin.",
      std::chrono::milliseconds timeout = plim::test::ceiling()) {
    return plim::interview_start(shell, executor, brief_id, run_id, kickoff, timeout);
  }
  Json status(const std::string& run_id) {
    auto answer = plim::interview_status(run_id);
    EXPECT_TRUE(answer) << answer.error().message;
    return answer ? *answer : Json();
  }
  Json wait_end(const std::string& run_id) {
    Json s;
    if (plim::test::eventually([&] { return (s = status(run_id))["state"]["kind"] != "running"; })) return s;
    ADD_FAILURE() << "interview " << run_id << " did not end";
    return Json();
  }
  // The worker records the end first, then removes the folder.
  static bool removed_soon(const fs::path& folder) {
    plim::test::eventually([&] { return !fs::exists(folder); });
    return !fs::exists(folder);
  }
  // Waits until the fake has logged `count` lines of its standard input.
  std::vector<std::string> stdin_lines(std::size_t count) {
    std::vector<std::string> lines;
    plim::test::eventually([&] {
      lines.clear();
      std::ifstream in(log_ / "stdin");
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      return lines.size() >= count;
    });
    return lines;
  }
  std::vector<Json> emitted(const std::string& event) {
    std::lock_guard lock(shell.mu);
    std::vector<Json> out;
    for (const auto& e : shell.emitted)
      if (e.event == event) out.push_back(e.payload);
    return out;
  }
  fs::path workdir(const std::string& run_id) { return tmp_ / ("tolvaran-brief-" + run_id); }

  plim::test::TempDir bin_{"plim-bin-"};
  plim::test::TempDir home_{"plim-home-"};
  plim::test::TempDir tmp_{"plim-tmp-"};
  plim::test::TempDir log_{"plim-log-"};
  plim::test::FakeShell shell;
  plim::Executor executor;
  std::string saved_path_, saved_home_, saved_tmp_;
};

TEST_F(Interview, IdsAreRefusedWithTheirReasonsInOrder) {
  struct Case {
    std::string run_id, brief_id;
    InterviewErrorCode code;
    std::string message;
  };
  const std::string long_id(65, 'a');
  const Case cases[] = {
      {"", "b", InterviewErrorCode::INVALID_RUN_ID, "Run id \"\" is not usable: it is empty."},
      {long_id, "b", InterviewErrorCode::INVALID_RUN_ID,
       "Run id \"" + long_id + "\" is not usable: it is longer than 64 bytes."},
      {"run.1", "b", InterviewErrorCode::INVALID_RUN_ID,
       "Run id \"run.1\" is not usable: only letters, digits, - and _ are allowed."},
      {"a\"b", "", InterviewErrorCode::INVALID_RUN_ID,
       "Run id \"a\\\"b\" is not usable: only letters, digits, - and _ are allowed."},
      {"ok-run", "", InterviewErrorCode::INVALID_BRIEF_ID, "Brief id \"\" is not usable: it is empty."},
      {"ok-run", "brief 1", InterviewErrorCode::INVALID_BRIEF_ID,
       "Brief id \"brief 1\" is not usable: only letters, digits, - and _ are allowed."},
  };
  for (const auto& c : cases) {
    auto refused = start(c.run_id, c.brief_id);
    ASSERT_FALSE(refused) << c.run_id;
    EXPECT_EQ(refused.error().code, c.code) << c.run_id;
    EXPECT_EQ(refused.error().message, c.message);
  }
  EXPECT_TRUE(fs::is_empty(tmp_.path()));
  // The other commands check the run id first too, and know no run they never started.
  for (auto answer : {plim::interview_send("", "hi"), plim::interview_status("run.1"),
                      plim::interview_abort(long_id)})
    EXPECT_EQ(answer.error().code, InterviewErrorCode::INVALID_RUN_ID);
  auto unknown = plim::interview_status(id("never"));
  EXPECT_EQ(unknown.error().to_json(),
            Json({{"code", "RUN_NOT_FOUND"},
                  {"message", "No interview \"" + id("never") + "\" exists in this app session."}}));
}

TEST_F(Interview, TheKickoffGoesFirstThenEachSendAsOneUserLine) {
  const std::string run = id("run");
  const std::string kickoff = "You are running the interview.\nBegin with \"section 1\".";
  auto receipt = start(run, id("brief"), kickoff);
  ASSERT_TRUE(receipt) << receipt.error().message;
  EXPECT_EQ(receipt->to_json()["event"], "brief://" + run);
  EXPECT_EQ(receipt->to_json()["briefId"], id("brief"));
  EXPECT_GT(receipt->started_at_ms, 0);

  // The folder exists for the run only, empty and readable by its owner alone.
  struct stat st;
  ASSERT_EQ(::stat(workdir(run).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto sent = plim::interview_send(run, "  The client is Kettle & Crumb.  ");
  ASSERT_TRUE(sent) << sent.error().message;
  EXPECT_EQ((*sent)["state"]["kind"], "running");
  EXPECT_EQ((*sent)["briefId"], id("brief"));

  auto lines = stdin_lines(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0] + "\n", plim::stream_json_user_message(kickoff));
  EXPECT_EQ(Json::parse(lines[0]),
            Json::parse(R"({"message":{"content":"You are running the interview.\nBegin with \"section 1\".","role":"user"},"type":"user"})"));
  EXPECT_EQ(Json::parse(lines[1])["message"]["content"], "  The client is Kettle & Crumb.  ");

  std::vector<std::string> argv;
  std::ifstream argv_log(log_ / "argv");
  for (std::string arg; std::getline(argv_log, arg);) argv.push_back(arg);
  EXPECT_EQ(argv, (std::vector<std::string>{"--print", "--input-format", "stream-json",
                                            "--output-format", "stream-json", "--verbose", "--tools",
                                            "", "--strict-mcp-config", "--disable-slash-commands"}));
  std::string cwd = plim::test::read_file(log_ / "cwd");
  if (!cwd.empty()) cwd.pop_back();  // the newline
  EXPECT_EQ(fs::canonical(cwd), fs::canonical(workdir(run)));

  // The session's lines reach the page under the run's own event, in order.
  // Waited for by standard-output lines: the two streams' readers hand lines
  // on independently, so a count over both says nothing about either.
  std::vector<Json> stdout_lines;
  plim::test::eventually([&] {
    stdout_lines.clear();
    for (const auto& line : emitted("brief://" + run))
      if (line["stream"] == "stdout") stdout_lines.push_back(Json::parse(line["text"].get<std::string>()));
    return stdout_lines.size() >= 4;
  });
  ASSERT_GE(stdout_lines.size(), 4u);
  EXPECT_EQ(stdout_lines[0]["subtype"], "init");
  EXPECT_EQ(stdout_lines[0]["tools"], Json::array());
  EXPECT_EQ(stdout_lines[3]["message"]["content"][0]["text"].get<std::string>().rfind("[section:2]", 0), 0u);

  // An abort offers the end of input before it stops the run, so a session
  // that reads the end and quits on its own may finish first: either end is
  // the run's own, and nothing is left running or on disk.
  ASSERT_TRUE(plim::interview_abort(run));
  const Json end = wait_end(run)["state"];
  EXPECT_TRUE(end == Json::parse(R"({"kind":"aborted","reason":"abort"})") ||
              end == Json::parse(R"({"kind":"exited","code":0})"))
      << end.dump();
  EXPECT_TRUE(removed_soon(workdir(run)));
}

TEST_F(Interview, RefusedStartsLeaveNoFolderAndIdsAreNeverReused) {
  ::setenv("FAKE_CLAUDE_SCENARIO", "silence", 1);
  const std::string brief = id("brief");

  auto blank = start(id("blank"), brief, " \n\t ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().code, InterviewErrorCode::INVALID_PROMPT);
  EXPECT_EQ(blank.error().message.rfind("That message cannot be sent: prompt ", 0), 0u)
      << blank.error().message;
  EXPECT_FALSE(fs::exists(workdir(id("blank"))));

  ASSERT_TRUE(start(id("first"), brief));
  auto second = start(id("second"), brief);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().code, InterviewErrorCode::RUN_ALREADY_LIVE);
  EXPECT_EQ(second.error().message,
            "An interview is already open for this brief. Finish or stop it first — two sessions "
            "proposing a draft for the same brief would overwrite each other.");
  EXPECT_FALSE(fs::exists(workdir(id("second"))));
  // Another brief is not held up.
  ASSERT_TRUE(start(id("other"), id("other-brief")));

  // The running interview's id: its folder is still there.
  auto reused = start(id("first"), id("third-brief"));
  ASSERT_FALSE(reused);
  EXPECT_EQ(reused.error().code, InterviewErrorCode::WORKDIR_FAILED);
  EXPECT_EQ(reused.error().message,
            "The interview needs an empty folder to run in and " + workdir(id("first")).string() +
                " could not be created (File exists). Start another interview — a fresh run id "
                "gets a fresh folder.");
  EXPECT_TRUE(fs::exists(workdir(id("first"))));  // the refusal removed nothing of the live run

  ASSERT_TRUE(plim::interview_abort(id("first")));
  wait_end(id("first"));
  EXPECT_TRUE(removed_soon(workdir(id("first"))));
  auto taken = start(id("first"), brief);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().code, InterviewErrorCode::RUN_ID_TAKEN);
  EXPECT_EQ(taken.error().message,
            "Run id \"" + id("first") + "\" is already registered in this app session.");
  EXPECT_FALSE(fs::exists(workdir(id("first"))));

  // Once the first has ended, the brief takes a new interview.
  ASSERT_TRUE(start(id("fresh"), brief));
  for (const char* run : {"fresh", "other"}) plim::interview_abort(id(run));
  for (const char* run : {"fresh", "other"}) wait_end(id(run));
}

TEST_F(Interview, AFullQueueIsReportedAtOnceAndTheRunKeepsRunning) {
  // A session that never reads: the kickoff alone fills the pipe, so the
  // writer holds it and every later message stays in the queue.
  ::setenv("FAKE_CLAUDE_SCENARIO", "deaf", 1);
  const std::string run = id("run");
  ASSERT_TRUE(start(run, id("brief"), std::string(512 * 1024, 'k')));
  for (std::size_t i = 0; i < plim::INTERVIEW_QUEUE_CAPACITY; ++i) {
    auto sent = plim::interview_send(run, "message " + std::to_string(i));
    ASSERT_TRUE(sent) << i << ": " << sent.error().message;
  }
  // Answered, not held until the deaf session reads (it never does): a send
  // still held at the ceiling is let go by ending the session.
  auto full = plim::test::returns_in_time([&] { return plim::interview_send(run, "one too many"); },
                                          [&] { plim::interview_abort(run); });
  ASSERT_TRUE(full) << "the send waited for the session";
  ASSERT_FALSE(*full);
  EXPECT_EQ(full->error().code, InterviewErrorCode::SEND_FAILED);
  EXPECT_EQ(full->error().message, QUEUE_FULL);
  EXPECT_EQ(status(run)["state"]["kind"], "running");

  auto blank = plim::interview_send(run, "   ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().code, InterviewErrorCode::INVALID_PROMPT);

  plim::interview_abort(run);
  wait_end(run);
}

TEST_F(Interview, ASendAfterTheWriterEndedIsNotReportedSent) {
  // The session closes its input but runs on: the run still reads running,
  // yet nothing offered now would ever be written.
  ::setenv("FAKE_CLAUDE_SCENARIO", "closed", 1);
  const std::string run = id("run");
  ASSERT_TRUE(start(run, id("brief")));
  std::optional<plim::InterviewError> refused;
  plim::test::eventually([&] {
    auto sent = plim::interview_send(run, "are you there?");
    if (!sent) refused = sent.error();
    return refused.has_value();
  });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, InterviewErrorCode::SEND_FAILED);
  EXPECT_EQ(refused->message, SESSION_GONE);
  EXPECT_EQ(status(run)["state"]["kind"], "running");
  plim::interview_abort(run);
  wait_end(run);
}

TEST_F(Interview, AbortStopsTheWholeGroupAndRepeats) {
  const std::string pidfile = (log_ / "pid").string();
  ::setenv("FAKE_CLAUDE_SCENARIO", "hang", 1);
  ::setenv("FAKE_CLAUDE_PIDFILE", pidfile.c_str(), 1);
  const std::string run = id("run");
  ASSERT_TRUE(start(run, id("brief")));
  const pid_t grandchild = plim::test::await_pid_file(pidfile);
  ASSERT_GT(grandchild, 0);

  auto first = plim::interview_abort(run);
  ASSERT_TRUE(first);
  EXPECT_EQ((*first)["runId"], run);
  const Json end = wait_end(run);
  EXPECT_EQ(end["state"], Json::parse(R"({"kind":"aborted","reason":"abort"})"));
  auto again = plim::interview_abort(run);
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)["state"], end["state"]);
  EXPECT_TRUE(plim::test::process_gone(grandchild));
  EXPECT_TRUE(removed_soon(workdir(run)));

  // An ended interview takes nothing, whatever the text.
  for (const char* text : {"hello", "   "}) {
    auto late = plim::interview_send(run, text);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().code, InterviewErrorCode::RUN_NOT_LIVE);
    EXPECT_EQ(late.error().message,
              "This interview has ended, so there is nothing to send to. Start a new one.");
  }
}

// A folder whose lock a real process holds until it is killed.
bool locked_by_someone(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// The start-up sweep removes the work folder of an interview whose
// application was killed (its lock died with it), and keeps every folder a
// live process holds: another run's, or a running interview of this one.
TEST_F(Interview, AStartClearsOnlyTheFoldersOfKilledInterviews) {
  auto make = [&](const std::string& name) {
    plim::test::write_file(tmp_ / name / "notes.md", "draft");
    return tmp_ / name;
  };
  const fs::path killed = make("tolvaran-brief-killed1");
  const fs::path other_app = make("tolvaran-brief-other1");
  const fs::path not_an_id = make("tolvaran-brief-a.b");
  plim::test::write_file(tmp_ / "tolvaran-brief-file1", "a file, not a folder");
  // Each holder is one process: the shell takes the lock on a descriptor and becomes `sleep`.
  auto holder = [](const fs::path& folder) {
    return std::vector<std::string>{"/bin/sh", "-c", "exec 9<\"$0\" && flock -x 9 && exec sleep 60", folder.string()};
  };
  plim::test::BackgroundChild was_running(holder(killed));
  plim::test::BackgroundChild still_running(holder(other_app));
  // Held once each shell has become `sleep`: the `flock` child that took
  // the lock shares the descriptor until it exits, and the shell waits for it.
  auto holding = [](const plim::test::BackgroundChild& child, const fs::path& folder) {
    return locked_by_someone(folder) &&
           plim::test::read_file("/proc/" + std::to_string(child.pid()) + "/comm") == "sleep\n";
  };
  ASSERT_TRUE(plim::test::eventually([&] { return holding(was_running, killed) && holding(still_running, other_app); }));
  was_running.kill_and_reap();

  ::setenv("FAKE_CLAUDE_SCENARIO", "hang", 1);
  const std::string run = id("run");
  ASSERT_TRUE(start(run, id("brief")));

  plim::remove_stale_interview_workdirs();
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(fs::exists(other_app / "notes.md"));
  EXPECT_TRUE(fs::exists(workdir(run))) << "a running interview keeps its folder";
  EXPECT_TRUE(fs::exists(not_an_id / "notes.md"));
  EXPECT_TRUE(fs::exists(tmp_ / "tolvaran-brief-file1"));

  plim::interview_abort(run);
  wait_end(run);
  EXPECT_TRUE(removed_soon(workdir(run)));
}

TEST_F(Interview, TheWorkerRecordsHowTheSessionEnded) {
  const std::string exited = id("exit3");
  ::setenv("FAKE_CLAUDE_SCENARIO", "exit3", 1);
  ASSERT_TRUE(start(exited, id("brief-a")));
  EXPECT_EQ(wait_end(exited)["state"], Json::parse(R"({"kind":"exited","code":3})"));
  // Aborting an interview that exited answers its state unchanged.
  EXPECT_EQ((*plim::interview_abort(exited))["state"], Json::parse(R"({"kind":"exited","code":3})"));
  EXPECT_TRUE(removed_soon(workdir(exited)));

  // A missing `claude` is found out by the worker, after the start answered.
  fs::remove(bin_ / "claude");
  const std::string missing = id("missing");
  ASSERT_TRUE(start(missing, id("brief-b")));
  Json end = wait_end(missing);
  EXPECT_EQ(end["state"]["kind"], "failed");
  EXPECT_EQ(end["state"]["code"], "BinNotFound");
  EXPECT_TRUE(removed_soon(workdir(missing)));
}

TEST_F(Interview, TheTimeLimitAbortsAndFreezesTheElapsedSeconds) {
  ::setenv("FAKE_CLAUDE_SCENARIO", "silence", 1);
  const std::string run = id("run");
  ASSERT_TRUE(start(run, id("brief"), "Begin.", 2s));
  Json end = wait_end(run);
  EXPECT_EQ(end["state"], Json::parse(R"({"kind":"aborted","reason":"timeout"})"));
  // At least the limit (a busy machine may take a moment longer to stop it),
  // and no longer growing once the run has ended.
  EXPECT_GE(end["elapsedSeconds"].get<int>(), 2);
  std::this_thread::sleep_for(1100ms);
  EXPECT_EQ(status(run)["elapsedSeconds"], end["elapsedSeconds"]);
  EXPECT_FALSE(fs::exists(workdir(run)));
}

TEST_F(Interview, TheGuardedRemovalTouchesOnlyTheRunsOwnFolder) {
  const std::string run = id("run");
  fs::create_directory(workdir(run));
  plim::test::write_file(workdir(run) / "note.txt", "x");
  fs::create_directory(tmp_ / "elsewhere");
  plim::remove_interview_workdir((tmp_ / "elsewhere").string(), run);
  plim::remove_interview_workdir(workdir(run).string(), id("other"));
  EXPECT_TRUE(fs::exists(tmp_ / "elsewhere"));
  EXPECT_TRUE(fs::exists(workdir(run)));
  plim::remove_interview_workdir((tmp_ / "." / ("tolvaran-brief-" + run)).string(), run);
  EXPECT_FALSE(fs::exists(workdir(run)));
}

TEST_F(Interview, PreflightAnswersOneClaudeRowThroughTheCommandTable) {
  auto table = plim::build_command_table();
  auto [ok, answer] = plim::test::invoke_and_wait(table, shell, "interview_preflight", Json::object());
  ASSERT_TRUE(ok) << answer.dump();
  EXPECT_EQ(answer, Json::parse(R"J([{"key":"claude","ok":true,"detail":"2.1.47 (Claude Code)"}])J"));

  fs::remove(bin_ / "claude");
  std::tie(ok, answer) = plim::test::invoke_and_wait(table, shell, "interview_preflight", Json::object());
  ASSERT_TRUE(ok);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0]["key"], "claude");
  EXPECT_EQ(answer[0]["ok"], false);
  EXPECT_NE(answer[0]["detail"].get<std::string>().find("claude was not found."), std::string::npos)
      << answer[0]["detail"];

  std::tie(ok, answer) =
      plim::test::invoke_and_wait(table, shell, "interview_status", {{"runId", "never-started"}});
  EXPECT_FALSE(ok);
  EXPECT_EQ(answer["code"], "RUN_NOT_FOUND");
}

}  // namespace
