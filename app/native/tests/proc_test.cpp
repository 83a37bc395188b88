#include "commands/claude/claude.hpp"
#include "wait.hpp"
#include "commands/proc/proc.hpp"
#include "commands/proc/proc_supervisor.hpp"
#include "commands/proc/streamed_run.hpp"
#include "child_process.hpp"
#include "fake_shell.hpp"
#include "first_on_path.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using plim::ProcErrorKind;
using plim::ProcLine;
using plim::ProcProgram;
using plim::ProcSpec;
using plim::ProcStream;
namespace fs = std::filesystem;

void write_script(const fs::path& path, const std::string& body) {
  plim::test::write_file(path, "#!/bin/sh\n" + body + "\n");
  ::chmod(path.c_str(), 0755);
}

// Fake `git` and `claude` scripts first on PATH for one test.
class FakeBins : public ::testing::Test {
 protected:
  void SetUp() override { first_on_path_.emplace(bin_.path()); }
  void TearDown() override { first_on_path_.reset(); }

  void git(const std::string& body) { write_script(bin_ / "git", body); }
  void claude(const std::string& body) { write_script(bin_ / "claude", body); }

  ProcSpec spec(ProcProgram program = ProcProgram::Git, std::chrono::milliseconds timeout = plim::test::ceiling()) {
    ProcSpec s;
    s.program = program;
    s.cwd = work_.path().string();
    s.timeout = timeout;
    return s;
  }

  plim::test::TempDir bin_{"plim-bin-"};
  plim::test::TempDir work_{"plim-work-"};
  std::optional<plim::test::FirstOnPath> first_on_path_;
};

// A collecting sink; both reader threads call it.
struct Lines {
  std::mutex mu;
  std::vector<ProcLine> lines;
  plim::LineSink sink() {
    return [this](ProcLine line) {
      std::lock_guard lock(mu);
      lines.push_back(std::move(line));
    };
  }
  std::vector<ProcLine> of(ProcStream stream) {
    std::lock_guard lock(mu);
    std::vector<ProcLine> out;
    for (const auto& l : lines)
      if (l.stream == stream) out.push_back(l);
    return out;
  }
};

TEST_F(FakeBins, AStoppedControlStartsNothing) {
  git("touch " + (work_ / "ran").string());
  auto control = plim::RunControl::create();
  plim::abort_run(*control);
  auto result = plim::run_captured(spec(), control);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ProcErrorKind::Killed);
  EXPECT_EQ(result.error().message, "The run was stopped before it started.");
  EXPECT_FALSE(fs::exists(work_ / "ran"));
}

TEST_F(FakeBins, AStopKillsTheWholeGroupGrandchildrenToo) {
  const auto pid_file = work_ / "grandchild.pid";
  // The grandchild outlasts every wait: only the stop can end the run in time.
  git("sleep 100000 &\necho $! > " + pid_file.string() + "\nwait");
  auto control = plim::RunControl::create();
  std::atomic<bool> ended{false};
  std::optional<plim::Expected<plim::ProcOutput, plim::ProcError>> result;
  std::thread run([&] {
    result.emplace(plim::run_captured(spec(), control));
    ended = true;
  });
  ASSERT_TRUE(plim::test::eventually([&] { return plim::test::read_file(pid_file).find('\n') != std::string::npos; }));
  const pid_t grandchild = std::stoi(plim::test::read_file(pid_file));
  plim::abort_run(*control);
  const bool ended_in_time = plim::test::eventually([&] { return ended.load(); });
  if (!ended_in_time) ::kill(grandchild, SIGKILL);  // lets the run go, so the failure shows
  run.join();
  EXPECT_TRUE(ended_in_time);
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().kind, ProcErrorKind::Killed);
  EXPECT_EQ(result->error().message, "git was stopped.");
  EXPECT_TRUE(plim::test::process_gone(grandchild));
  plim::abort_run(*control);  // again, after the run: harmless
  EXPECT_TRUE(control->stopped());
}

// A stopped or timed-out git run gets SIGTERM first, so git can remove its
// lock files, and is killed after the grace if it is still there; either
// way everything it started goes, a daemon that left its group too. A
// claude run is killed outright, as ever: its handler never runs.
TEST_F(FakeBins, AStoppedGitRunHearsSigtermFirstAndLeavesNothingRunning) {
  const auto child_file = work_ / "child.pid";
  const auto sleep_file = work_ / "sleep.pid";
  const auto daemon_file = work_ / "daemon.pid";
  const auto marker = work_ / "term";
  struct Case {
    const char* name;
    ProcProgram program;
    std::string on_term;  // the child's SIGTERM handler
    bool daemon;          // starts one that leaves its group
    bool by_time_limit;
    bool hears_term;
  };
  const std::string noted = "echo term >> " + marker.string();
  const Case cases[] = {
      {"git, ending on SIGTERM, stopped", ProcProgram::Git, noted + "; exit 0", true, false, true},
      {"git, ending on SIGTERM, past its time limit", ProcProgram::Git, noted + "; exit 0", true, true, true},
      {"git, ignoring SIGTERM, stopped", ProcProgram::Git, noted, true, false, true},
      {"claude, stopped", ProcProgram::Claude, noted + "; exit 0", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& f : {child_file, sleep_file, daemon_file, marker}) fs::remove(f);
    // Each sleep outlasts every wait; a handler that returns meets the next
    // one, a few times at most.
    const std::string body =
        "trap '" + c.on_term + "' TERM\n" +
        (c.daemon ? "setsid sleep 300 < /dev/null > /dev/null 2>&1 &\necho $! > " + daemon_file.string() + "\n"
                  : std::string()) +
        "n=0\nwhile [ $n -lt 3 ]; do\n  n=$((n + 1))\n  sleep 100000 &\n  echo $! > " + sleep_file.string() +
        ".tmp && mv " + sleep_file.string() + ".tmp " + sleep_file.string() + "\n" +
        "  [ -f " + child_file.string() + " ] || echo $$ > " + child_file.string() + "\n  wait $!\ndone";
    if (c.program == ProcProgram::Git) git(body);
    else claude(body);
    auto control = plim::RunControl::create();
    // Stopped by the test, an hour's limit is never reached. The time limit
    // must leave the child room to start and note itself first: a thirtieth
    // of the ceiling, which grows with it on a slow machine.
    const auto run_spec = spec(c.program, c.by_time_limit ? plim::test::ceiling() / 30 : 1h);
    std::atomic<bool> ended{false};
    std::optional<plim::Expected<plim::ProcOutput, plim::ProcError>> result;
    std::thread run([&] {
      result.emplace(plim::run_captured(run_spec, control));
      ended = true;
    });
    const pid_t child = plim::test::await_pid_file(child_file);
    const pid_t first_sleep = plim::test::await_pid_file(sleep_file);
    if (!c.by_time_limit) plim::abort_run(*control);
    const bool ended_in_time = plim::test::eventually([&] { return ended.load(); });
    if (!ended_in_time) plim::test::kill_group_if_running(child);  // lets the run go, so the failure shows
    run.join();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(ended_in_time);
    ASSERT_FALSE(*result);
    const std::string name = c.program == ProcProgram::Git ? "git" : "claude";
    if (c.by_time_limit) {
      EXPECT_EQ(result->error().kind, ProcErrorKind::Timeout);
    } else {
      EXPECT_EQ(result->error().kind, ProcErrorKind::Killed);
      EXPECT_EQ(result->error().message, name + " was stopped.");
    }
    EXPECT_EQ(fs::exists(marker), c.hears_term);
    EXPECT_TRUE(plim::test::process_gone(child));
    EXPECT_TRUE(plim::test::process_gone(first_sleep));
    EXPECT_TRUE(plim::test::process_gone(plim::test::await_pid_file(sleep_file)));
    if (c.daemon) {
      const pid_t daemon = plim::test::await_pid_file(daemon_file);
      const bool daemon_gone = plim::test::process_gone(daemon);
      if (!daemon_gone) plim::test::kill_if_running(daemon);
      EXPECT_TRUE(daemon_gone) << "the daemon outlived the stop";
    }
  }
}

TEST_F(FakeBins, AStopAfterTheChildEndedStillReportsStopped) {
  git("echo done");
  auto control = plim::RunControl::create();
  // The sink sees the last line before the run returns: stop there.
  auto result = plim::run_process(spec(), [&](ProcLine) { plim::abort_run(*control); }, control, nullptr);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ProcErrorKind::Killed);
  EXPECT_EQ(result.error().message, "git was stopped.");
}

TEST_F(FakeBins, ATimeoutStopsInTimeWithItsSentence) {
  // Both sleeps outlast every wait: only the time limit can end the run in time.
  const auto pid_file = work_ / "group.pid";
  git("echo $$ > " + pid_file.string() + "\nsleep 100000 &\nsleep 100000");
  auto started = std::chrono::steady_clock::now();
  auto result = plim::test::returns_in_time(
      [&] { return plim::run_captured(spec(ProcProgram::Git, 1s), plim::RunControl::create()); },
      [&] { plim::test::kill_group_if_running(plim::test::await_pid_file(pid_file)); });
  ASSERT_TRUE(result) << "the run outlived its time limit";
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1s);  // and not stopped before it
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().kind, ProcErrorKind::Timeout);
  EXPECT_EQ(result->error().message,
            "git ran longer than 1 seconds and was stopped, along with everything it started.");
}

// A run that is one step of a longer one ends at that one's deadline, here
// already passed, and its sentence names the whole run's limit.
TEST_F(FakeBins, AStepEndsAtItsRunsDeadlineAndNamesItsLimit) {
  git("exec sleep 30");
  auto step = spec(ProcProgram::Git, 900s);
  step.deadline = std::chrono::steady_clock::now();
  auto result = plim::run_captured(step, plim::RunControl::create());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ProcErrorKind::Timeout);
  EXPECT_EQ(result.error().message,
            "git ran longer than 900 seconds and was stopped, along with everything it started.");
}

TEST_F(FakeBins, FailedExitsQuoteStandardError) {
  struct Case {
    std::string script;
    bool streamed;
    std::string message;
    std::optional<int> exit_code;
  };
  const Case cases[] = {
      {"echo '  fatal: bad thing  ' >&2\necho '' >&2\nexit 1", false,
       "git ended with exit code 1. It said: fatal: bad thing", 1},
      {"exit 3", false, "git ended with exit code 3.", 3},
      {"echo '   ' >&2\nexit 4", false, "git ended with exit code 4.", 4},
      {"kill -9 $$", false, "git ended with a signal.", std::nullopt},
      // Streamed: the last standard-error line that was not blank.
      {"echo first >&2\necho ' last words ' >&2\necho '' >&2\nexit 2", true,
       "git ended with exit code 2. It said: last words", 2},
  };
  for (const auto& c : cases) {
    git(c.script);
    Lines lines;
    auto result = plim::run_process(spec(), c.streamed ? lines.sink() : plim::LineSink{},
                                    plim::RunControl::create(), nullptr);
    ASSERT_FALSE(result) << c.script;
    EXPECT_EQ(result.error().kind, ProcErrorKind::NonzeroExit) << c.script;
    EXPECT_EQ(result.error().message, c.message) << c.script;
    EXPECT_EQ(result.error().exit_code, c.exit_code) << c.script;
  }
}

TEST_F(FakeBins, StreamingSplitsLinesAndNumbersThemAcrossStreams) {
  git("printf 'a\\r\\n\\nb'\nprintf 'e1\\r\\r\\n' >&2");
  Lines lines;
  auto result = plim::run_process(spec(), lines.sink(), plim::RunControl::create(), nullptr);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_TRUE(result->out.empty());
  auto out = lines.of(ProcStream::Stdout);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].text, "a");
  EXPECT_EQ(out[1].text, "");
  EXPECT_EQ(out[2].text, "b");
  EXPECT_LT(out[0].seq, out[1].seq);
  EXPECT_LT(out[1].seq, out[2].seq);
  auto err = lines.of(ProcStream::Stderr);
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0].text, "e1");
  std::set<std::uint64_t> seqs;
  for (const auto& l : lines.lines) seqs.insert(l.seq);
  EXPECT_EQ(seqs, (std::set<std::uint64_t>{0, 1, 2, 3}));
}

TEST_F(FakeBins, ALongLineArrivesInBoundedPieces) {
  git("head -c 200000 /dev/zero | tr '\\0' x\necho\nprintf '\\303\\251\\377\\n'");
  Lines lines;
  auto result = plim::run_process(spec(), lines.sink(), plim::RunControl::create(), nullptr);
  ASSERT_TRUE(result) << result.error().message;
  auto out = lines.of(ProcStream::Stdout);
  ASSERT_GE(out.size(), 3u);
  std::size_t total = 0;
  for (std::size_t i = 0; i + 2 < out.size(); ++i) {
    EXPECT_GE(out[i].text.size(), 65536u);
    EXPECT_LE(out[i].text.size(), 81919u);
    total += out[i].text.size();
  }
  // What is left of the long line ends at its newline: handed on whole when
  // that newline comes, it is at most a piece's size, however the pipe's
  // reads fell (on a loaded machine they come in other sizes).
  const std::string& rest = out[out.size() - 2].text;
  EXPECT_LE(rest.size(), 81919u);
  total += rest.size();
  EXPECT_EQ(total, 200000u);
  // Invalid UTF-8 becomes a replacement character; valid characters stay.
  EXPECT_EQ(out.back().text, "\xc3\xa9\xef\xbf\xbd");
}

TEST_F(FakeBins, CaptureKeepsEightMebibytesAndTheChildRunsToItsEnd) {
  const auto marker = work_ / "finished";
  git("head -c 10485760 /dev/zero\ntouch " + marker.string());
  ProcSpec beginning = spec();
  beginning.long_output = plim::LongOutput::BoundedBeginning;
  auto result = plim::run_captured(beginning, plim::RunControl::create());
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->out.size(), plim::CAPTURE_MAX_BYTES);
  EXPECT_TRUE(result->truncated);
  EXPECT_TRUE(fs::exists(marker));

  git("printf 'small'; printf 'err' >&2");
  result = plim::run_captured(spec(), plim::RunControl::create());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->out, "small");
  EXPECT_EQ(result->err, "err");
  EXPECT_FALSE(result->truncated);
}

// A capture cut at the limit is an error unless the caller asked for the
// beginning of a long answer; an answer of exactly the limit is whole.
TEST_F(FakeBins, ACutCaptureFailsTheRunUnlessItsBeginningWasAskedFor) {
  struct Case {
    const char* name;
    std::string script;
    plim::LongOutput long_output;
    const char* refusal;  // none: the run succeeds
    bool truncated;
  };
  const Case cases[] = {
      {"standard output past the limit", "head -c 8388609 /dev/zero", plim::LongOutput::Refused,
       "git wrote more than 8 MiB on its standard output, more than this app reads, so its answer was not used.",
       false},
      {"standard error past the limit", "head -c 8388609 /dev/zero >&2", plim::LongOutput::Refused,
       "git wrote more than 8 MiB on its standard error, more than this app reads, so its answer was not used.",
       false},
      {"exactly the limit", "head -c 8388608 /dev/zero", plim::LongOutput::Refused, nullptr, false},
      {"the beginning asked for", "head -c 8388609 /dev/zero >&2", plim::LongOutput::BoundedBeginning, nullptr,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    git(c.script);
    ProcSpec s = spec();
    s.long_output = c.long_output;
    auto result = plim::run_captured(s, plim::RunControl::create());
    if (c.refusal) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind, ProcErrorKind::OutputTooLong);
      EXPECT_EQ(result.error().message, c.refusal);
      continue;
    }
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(result->truncated, c.truncated);
  }
}

// Equal texts, or where they part and how long each is (a whole 64 KB
// output in a failure message says nothing).
::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return ::testing::AssertionFailure() << got.size() << " bytes instead of " << want.size()
                                       << ", parting at byte " << at;
}

// What a child wrote before it exited is all delivered, even when the
// reader is still behind once the grace after the reap is over: a sink that
// is slow to take the first line, or a reader held back before its first read.
TEST_F(FakeBins, EverythingTheChildWroteArrivesWhenTheReaderFallsBehind) {
  // 2,000 lines of 32 bytes and "LAST": the whole output fits in the pipe,
  // so the child exits at once, before the reader has taken any of it.
  git("seq -f '%031g' 1 2000\necho LAST");
  std::string expected;
  for (int i = 1; i <= 2000; ++i) {
    std::string n = std::to_string(i);
    expected += std::string(31 - n.size(), '0') + n + "\n";
  }
  expected += "LAST\n";
  ASSERT_EQ(expected.size(), 64005u);
  static const auto hold = plim::READER_GRACE + 1s;

  // Streamed: the sink takes its time over the first line.
  Lines lines;
  std::atomic<bool> held{false};
  auto slow = [&](ProcLine line) {
    if (!held.exchange(true)) std::this_thread::sleep_for(hold);
    lines.sink()(std::move(line));
  };
  auto streamed = plim::run_process(spec(), slow, plim::RunControl::create(), nullptr);
  ASSERT_TRUE(streamed) << streamed.error().message;
  std::string arrived;
  for (const auto& l : lines.of(ProcStream::Stdout)) arrived += l.text + "\n";
  EXPECT_EQ(lines.of(ProcStream::Stdout).size(), 2001u);
  EXPECT_TRUE(same_bytes(arrived, expected));

  // Captured: the standard-output reader is held back before its first read.
  static std::atomic<bool> paused;
  paused = false;
  plim::set_reader_pause_for_tests([](ProcStream stream) {
    if (stream == ProcStream::Stdout && !paused.exchange(true)) std::this_thread::sleep_for(hold);
  });
  auto captured = plim::run_captured(spec(), plim::RunControl::create());
  plim::set_reader_pause_for_tests(nullptr);
  ASSERT_TRUE(captured) << captured.error().message;
  EXPECT_TRUE(paused);
  EXPECT_TRUE(same_bytes(captured->out, expected));
  EXPECT_FALSE(captured->truncated);
}

// A descendant that keeps a pipe open and writes to it without end still
// lets the run end once the grace is over, with what came before it.
TEST_F(FakeBins, ADescendantWritingForeverStillLetsTheRunEndAfterTheGrace) {
  const auto pid_file = work_ / "writer.pid";
  git("echo before\necho said-before >&2\nyes after &\necho $! > " + pid_file.string());
  for (bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "captured");
    std::filesystem::remove(pid_file);
    std::atomic<std::size_t> count{0};
    std::string first_out, first_err;
    std::mutex mu;
    plim::LineSink sink = [&](ProcLine line) {
      std::lock_guard lock(mu);
      ++count;
      std::string& first = line.stream == ProcStream::Stdout ? first_out : first_err;
      if (first.empty()) first = line.text;
    };
    std::atomic<bool> ended{false};
    std::optional<plim::Expected<plim::ProcOutput, plim::ProcError>> result;
    const auto started = std::chrono::steady_clock::now();
    // The writer fills more than a capture keeps: its beginning is asked for.
    ProcSpec run_spec = spec();
    run_spec.long_output = plim::LongOutput::BoundedBeginning;
    std::thread run([&] {
      result.emplace(plim::run_process(run_spec, streamed ? sink : plim::LineSink{},
                                       plim::RunControl::create(), nullptr));
      ended = true;
    });
    // A run that never ends is released by ending the writer, so the
    // failure shows here rather than as a hung suite.
    const bool ended_in_time = plim::test::eventually([&] { return ended.load(); });
    if (!ended_in_time && fs::exists(pid_file)) plim::test::kill_if_running(plim::test::await_pid_file(pid_file));
    run.join();
    EXPECT_TRUE(ended_in_time);
    EXPECT_GE(std::chrono::steady_clock::now() - started, plim::READER_GRACE);
    ASSERT_TRUE(*result) << result->error().message;
    if (streamed) {
      EXPECT_EQ(first_out, "before");
      EXPECT_EQ(first_err, "said-before");
      EXPECT_GT(count.load(), 2u);
    } else {
      EXPECT_EQ((*result)->out.substr(0, 13), "before\nafter\n");
      EXPECT_EQ((*result)->err, "said-before\n");
    }
    // The writer meets a closed pipe and ends.
    ASSERT_TRUE(fs::exists(pid_file));
    EXPECT_TRUE(plim::test::process_gone(plim::test::await_pid_file(pid_file)));
  }
}

std::set<std::string> env_lines(const std::string& text) {
  std::set<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    out.insert(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

bool has_name(const std::set<std::string>& env, const std::string& name) {
  for (const auto& line : env)
    if (line.rfind(name + "=", 0) == 0) return true;
  return false;
}

TEST_F(FakeBins, ChildrenGetAScrubbedEnvironment) {
  for (const auto& name : plim::SCRUBBED_GIT_ENV) ::setenv(name.c_str(), "/leak", 1);
  // A shell that traces git into a file, logs TLS session keys, turns off
  // certificate checks and names its own prompt helpers.
  const char* secret_env[] = {"GIT_TRACE",        "GIT_TRACE_CURL",   "GIT_TRACE_PACKET",
                              "GIT_TRACE_REDACT", "GIT_CURL_VERBOSE", "GIT_ASKPASS",
                              "SSH_ASKPASS",      "SSLKEYLOGFILE",    "GIT_SSL_NO_VERIFY"};
  for (const char* name : secret_env) ::setenv(name, "/tmp/trace-leak", 1);
  ::setenv("CLAUDECODE", "1", 1);
  ::setenv("TR_ASKPASS", "1", 1);
  ::setenv("TR_ASKPASS_TOKEN", "leaked-token", 1);
  ::setenv("PLIM_KEEP_ME", "kept", 1);
  git("env");
  claude("env");

  auto plain = plim::run_captured(spec(), plim::RunControl::create());
  ASSERT_TRUE(plain) << plain.error().message;
  auto env = env_lines(plain->out);
  for (const auto& name : plim::SCRUBBED_GIT_ENV) EXPECT_FALSE(has_name(env, name)) << name;
  for (const char* name : secret_env) EXPECT_FALSE(has_name(env, name)) << name;
  EXPECT_FALSE(has_name(env, "TR_ASKPASS"));
  EXPECT_FALSE(has_name(env, "TR_ASKPASS_TOKEN"));
  EXPECT_FALSE(has_name(env, "GIT_ASKPASS"));
  EXPECT_TRUE(env.count("GIT_TERMINAL_PROMPT=0"));
  EXPECT_TRUE(env.count("GIT_OPTIONAL_LOCKS=0"));
  EXPECT_TRUE(env.count("PLIM_KEEP_ME=kept"));
  EXPECT_TRUE(env.count("CLAUDECODE=1"));  // only claude children lose it

  // With credentials the token is in no variable and behind no descriptor
  // the child inherits: the environment names the run's socket, in a folder
  // only this user may enter, and the socket goes when the run ends.
  ::unsetenv("TR_ASKPASS_TOKEN");
  git("env; echo '--'; for fd in /proc/$$/fd/*; do [ \"${fd##*/}\" -gt 2 ] && readlink \"$fd\"; done; echo '--'; "
      "if [ -n \"$TR_ASKPASS_SOCKET\" ]; then stat -c %a \"${TR_ASKPASS_SOCKET%/*}\"; fi");
  auto inherited = [](const std::string& out) {
    const auto first_mark = out.find("--\n");
    const auto second_mark = out.find("--\n", first_mark + 3);
    return out.substr(first_mark + 3, second_mark - first_mark - 3);
  };
  auto without = plim::run_captured(spec(), plim::RunControl::create());
  ASSERT_TRUE(without) << without.error().message;
  auto with_credentials = spec();
  with_credentials.askpass = plim::AskpassCredentials{"/opt/plim/helper", "tok123", "/usr/lib/git-core"};
  auto asked = plim::run_captured(with_credentials, plim::RunControl::create());
  ASSERT_TRUE(asked) << asked.error().message;
  const auto first_mark = asked->out.find("--\n");
  const auto second_mark = asked->out.find("--\n", first_mark + 3);
  ASSERT_NE(second_mark, std::string::npos) << asked->out;
  // Whatever the test process itself leaves open reaches both runs alike.
  EXPECT_EQ(inherited(asked->out), inherited(without->out));
  EXPECT_EQ(asked->out.substr(second_mark + 3), "700\n");
  EXPECT_EQ(asked->out.find("tok123"), std::string::npos);
  env = env_lines(asked->out.substr(0, first_mark));
  EXPECT_TRUE(env.count("GIT_ASKPASS=/opt/plim/helper"));
  EXPECT_TRUE(env.count("TR_ASKPASS=1"));
  EXPECT_FALSE(has_name(env, "TR_ASKPASS_TOKEN"));
  EXPECT_FALSE(has_name(env, "TR_ASKPASS_FD"));
  std::string address;
  for (const auto& line : env)
    if (line.rfind("TR_ASKPASS_SOCKET=/", 0) == 0) address = line.substr(line.find('=') + 1);
  ASSERT_FALSE(address.empty());
  EXPECT_FALSE(fs::exists(fs::path(address).parent_path()));
  EXPECT_FALSE(has_name(env, "SSH_ASKPASS"));
  EXPECT_FALSE(has_name(env, "GIT_TRACE_CURL"));
  ::setenv("TR_ASKPASS_TOKEN", "leaked-token", 1);
  git("env");

  ::unsetenv("GIT_TERMINAL_PROMPT");
  auto claude_run = plim::run_captured(spec(ProcProgram::Claude), plim::RunControl::create());
  ASSERT_TRUE(claude_run);
  env = env_lines(claude_run->out);
  EXPECT_FALSE(has_name(env, "CLAUDECODE"));
  EXPECT_FALSE(has_name(env, "GIT_DIR"));
  for (const char* name : secret_env) EXPECT_FALSE(has_name(env, name)) << name;
  EXPECT_FALSE(has_name(env, "GIT_TERMINAL_PROMPT"));
  EXPECT_TRUE(env.count("TR_ASKPASS_TOKEN=leaked-token"));  // git-only scrubbing

  for (const auto& name : plim::SCRUBBED_GIT_ENV) ::unsetenv(name.c_str());
  for (const char* name : secret_env) ::unsetenv(name);
  for (const char* name : {"CLAUDECODE", "TR_ASKPASS", "TR_ASKPASS_TOKEN", "PLIM_KEEP_ME"}) ::unsetenv(name);
}

// The run's socket answers the token once, and only to this executable in
// helper mode started by git's https transport for the run's own git
// folder. Here the fake git plays git and runs a copy of the shell that
// stands in git's exec path as its https transport, handing it the git
// folder as git does (GIT_DIR, read from the transport's own folder). A
// hook that runs the helper itself, a copy of the helper, the transport
// started by a hook instead of git, and a transport for a submodule's git
// folder, for the work tree itself as a git folder or for none all get
// nothing.
TEST_F(FakeBins, TheTokenIsAnsweredOnceAndOnlyToTheHelperGitsTransportStarted) {
  const fs::path exec = work_ / "exec";
  fs::create_directories(exec);
  fs::copy_file("/bin/sh", exec / "git-remote-https");
  fs::copy_file(PLIM_EXE, exec / "helper-copy");
  fs::permissions(exec / "git-remote-https", fs::perms::owner_all);
  fs::permissions(exec / "helper-copy", fs::perms::owner_all);
  git("export GIT_DIR=.git\n"  // as git hands it to what it starts
      "p=\"Password for 'https://x-access-token@github.com': \"\n"
      "t='" + (exec / "git-remote-https").string() + "'\n"
      "run() { name=$1; shift; a=$(\"$@\"); s=$?; echo \"$name:$a [$s]\"; }\n"
      "run hook sh -c '\"$GIT_ASKPASS\" \"$1\"' hook \"$p\"\n"
      "run copy \"$t\" -c '\"$1\" \"$2\"' copy '" + (exec / "helper-copy").string() + "' \"$p\"\n"
      "run nested sh -c '\"$1\" -c \"\\\"\\$GIT_ASKPASS\\\" \\\"\\$1\\\"\" nested \"$2\"' nested \"$t\" \"$p\"\n"
      "run submodule env GIT_DIR=.git/modules/sub \"$t\" -c '\"$GIT_ASKPASS\" \"$1\"' submodule \"$p\"\n"
      "run worktree env GIT_DIR=. \"$t\" -c '\"$GIT_ASKPASS\" \"$1\"' worktree \"$p\"\n"
      "run none env -u GIT_DIR \"$t\" -c '\"$GIT_ASKPASS\" \"$1\"' none \"$p\"\n"
      "run transport \"$t\" -c '\"$GIT_ASKPASS\" \"$1\"' transport \"$p\"\n"
      "run again \"$t\" -c '\"$GIT_ASKPASS\" \"$1\"' again \"$p\"");
  fs::create_directories(work_ / ".git/modules/sub");
  auto s = spec();
  s.askpass = plim::AskpassCredentials{PLIM_EXE, "tok123", exec.string(), (work_ / ".git").string()};
  auto result = plim::run_captured(s, plim::RunControl::create());
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->out, "hook: [1]\ncopy: [1]\nnested: [1]\nsubmodule: [1]\nworktree: [1]\nnone: [1]\n"
                         "transport:tok123 [0]\nagain: [1]\n");
}

// The parent process id /proc gives, 0 when there is no such process.
pid_t parent_of(pid_t pid) {
  std::string stat = plim::test::read_file("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  char state = 0;
  pid_t ppid = 0;
  rest >> state >> ppid;
  return ppid;
}

// The application, here a process standing in for it with its supervisor,
// is killed outright while its run's child has a daemon that left the
// child's session and group; the daemon goes with it, as does the child.
// Also when the kill lands right after the start, before the application
// itself has recorded the child anywhere.
TEST_F(FakeBins, AKilledApplicationTakesDaemonsThatLeftTheGroupWithIt) {
  const auto child_file = work_ / "child.pid";
  const auto daemon_file = work_ / "daemon.pid";
  const std::string record = " > " + daemon_file.string() + ".tmp && mv " + daemon_file.string() +
                             ".tmp " + daemon_file.string();
  struct Case {
    const char* name;
    std::string starts_daemon;
    bool killed_before_recorded;
  };
  const Case cases[] = {
      {"the child's own daemon", "setsid sleep 300 & echo $!" + record, false},
      {"an orphaned daemon of a grandchild that has ended",
       "sh -c 'setsid sleep 300 & echo $!" + record + "'", false},
      {"killed before the application recorded its child", "setsid sleep 300 & echo $!" + record, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(child_file);
    fs::remove(daemon_file);
    git("echo $$ > " + child_file.string() + "\n" + c.starts_daemon + "\nexec sleep 300");
    const auto run = spec(ProcProgram::Git, 1h);
    const pid_t app = ::fork();
    ASSERT_GE(app, 0);
    if (app == 0) {
      plim::start_group_supervisor();
      if (c.killed_before_recorded) plim::set_start_pause_for_tests([] { ::pause(); });
      plim::run_captured(run, plim::RunControl::create());
      ::_exit(0);
    }
    const bool started = plim::test::eventually([&] { return fs::exists(daemon_file); });
    pid_t child = 0, daemon = 0;
    if (started) {
      child = plim::test::await_pid_file(child_file);
      daemon = plim::test::await_pid_file(daemon_file);
      // Its pid is on record as soon as it was forked, before it left the session.
      EXPECT_TRUE(plim::test::eventually([&] { return ::getsid(daemon) == daemon; }));
      // Orphaned or not, it is still in the child's tree.
      EXPECT_TRUE(plim::test::eventually([&] { return parent_of(daemon) == child; }));
    }
    ::kill(app, SIGKILL);
    int status = 0;
    ::waitpid(app, &status, 0);
    ASSERT_TRUE(started) << "the daemon never started";
    const bool daemon_gone = plim::test::process_gone(daemon);
    const bool child_gone = plim::test::process_gone(child);
    EXPECT_TRUE(daemon_gone);
    EXPECT_TRUE(child_gone);
    if (!daemon_gone) plim::test::kill_if_running(daemon);
    if (!child_gone) plim::test::kill_if_running(child);
  }
}

TEST_F(FakeBins, InputIsWrittenAndAQueueFeedsLaterTexts) {
  git("cat");
  auto with_input = spec();
  with_input.input = "once\n";
  auto result = plim::run_captured(with_input, plim::RunControl::create());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->out, "once\n");

  plim::InputQueue queue(4);
  Lines lines;
  std::thread feeder([&] {
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(queue.try_send("second\n"), plim::InputQueue::Offer::Sent);
    EXPECT_EQ(queue.try_send("third\n"), plim::InputQueue::Offer::Sent);
    queue.send_end();
  });
  auto fed = spec();
  fed.input = "first\n";
  auto streamed = plim::run_process(fed, lines.sink(), plim::RunControl::create(), &queue);
  feeder.join();
  ASSERT_TRUE(streamed) << streamed.error().message;
  auto out = lines.of(ProcStream::Stdout);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[2].text, "third");
  EXPECT_EQ(queue.try_send("late"), plim::InputQueue::Offer::Closed);
}

TEST_F(FakeBins, ConcurrentRunsKeepTheirOwnPipes) {
  // One slow run must not hold the pipes of the quick ones: were its child to
  // inherit their write ends, their readers would wait for it.
  // The slow run lasts until the test releases it; its hour's limit only
  // ends a run the test never released.
  const fs::path release = work_ / "release";
  git("if [ \"$1\" = slow ]; then while [ ! -e '" + release.string() +
      "' ]; do sleep 0.05; done; fi\necho \"$1\"");
  std::atomic<bool> slow_ended{false};
  std::vector<std::string> outputs(10);
  std::thread slow([&] {
    auto s = spec(ProcProgram::Git, 1h);
    s.args = {"slow"};
    s.input = "keep stdin piped\n";
    auto result = plim::run_captured(s, plim::RunControl::create());
    if (result) outputs[0] = result->out;
    slow_ended = true;
  });
  std::vector<std::thread> quick;
  for (int i = 1; i < 10; ++i) {
    quick.emplace_back([&, i] {
      auto s = spec();
      s.args = {"quick-" + std::to_string(i)};
      auto result = plim::run_captured(s, plim::RunControl::create());
      if (result) outputs[i] = result->out;
    });
  }
  for (auto& t : quick) t.join();
  // Every quick run was answered while the slow one still ran.
  EXPECT_FALSE(slow_ended);
  plim::test::write_file(release, "");
  slow.join();
  EXPECT_EQ(outputs[0], "slow\n");
  for (int i = 1; i < 10; ++i) EXPECT_EQ(outputs[i], "quick-" + std::to_string(i) + "\n");
}

TEST(ProgramLookup, PathFirstThenKnownFoldersWithExactSentence) {
  plim::test::TempDir dir;
  const auto on_path = dir / "on-path";
  const auto fixed = dir / "fixed";
  fs::create_directories(on_path);
  fs::create_directories(fixed);
  write_script(fixed / "git", "exit 0");
  plim::test::write_file(on_path / "git", "not executable");

  auto found = plim::find_program("git", on_path.string(), "/home/x", {fixed.string()});
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (fixed / "git").string());

  found = plim::find_program("git", std::string(""), std::nullopt, {fixed.string()});
  ASSERT_TRUE(found);

  write_script(on_path / "git", "exit 0");
  found = plim::find_program("git", "::" + on_path.string() + ":", std::nullopt, {fixed.string()});
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (on_path / "git").string());

  // A relative HOME: the home folders are neither searched nor listed.
  auto missing = plim::find_program("claude", std::string(""), std::string("relative/home"),
                                    {"/nonexistent-a", "/nonexistent-b"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ProcErrorKind::BinNotFound);
  EXPECT_EQ(missing.error().message,
            "claude was not found. This app looked on its own PATH — which is not the PATH your "
            "shell sets up, because an app opened from the desktop's app launcher never reads "
            "your shell's startup files — and then in these known install folders: "
            "/nonexistent-a, /nonexistent-b. If claude runs in your terminal, it is installed "
            "somewhere else: install it into one of those folders, or open the app from a "
            "terminal that can already see it.");

  missing = plim::find_program("claude", std::nullopt, std::string("/home/u"), {"/nonexistent-a"});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find(
                "folders: /home/u/.local/bin, /home/u/.claude/local, /nonexistent-a."),
            std::string::npos);
}

TEST(ProgramLookup, IsExecutableNeedsARegularFileWithAnExecuteBit) {
  plim::test::TempDir dir;
  write_script(dir / "tool", "exit 0");
  plim::test::write_file(dir / "plain", "x");
  fs::create_symlink(dir / "tool", dir / "link");
  EXPECT_TRUE(plim::is_executable((dir / "tool").string()));
  EXPECT_TRUE(plim::is_executable((dir / "link").string()));
  EXPECT_FALSE(plim::is_executable((dir / "plain").string()));
  EXPECT_FALSE(plim::is_executable(dir.path().string()));
  EXPECT_FALSE(plim::is_executable((dir / "missing").string()));
}

TEST(ValidateCwd, EachRefusalHasItsKindAndSentence) {
  plim::test::TempDir dir;
  plim::test::write_file(dir / "file.txt", "x");
  fs::create_directories(dir / "real");
  fs::create_symlink(dir / "real", dir / "link");
  const std::string real = fs::canonical(dir / "real").string();
  const std::string file = fs::canonical(dir / "file.txt").string();
  const std::string missing = (dir / "missing").string();
  struct Case {
    std::string path;
    std::optional<ProcErrorKind> kind;
    std::string expected;  // message or resolved folder
  };
  const Case cases[] = {
      {"", ProcErrorKind::CwdNotAbsolute, "No folder was given to run in."},
      {"work/x", ProcErrorKind::CwdNotAbsolute,
       "work/x is a relative path. The folder to run in must be absolute — a desktop app has no "
       "meaningful current directory."},
      {missing, ProcErrorKind::CwdNotFound, "Nothing exists at " + missing + " (No such file or directory)."},
      {(dir / "file.txt").string(), ProcErrorKind::CwdNotADirectory, file + " is a file, not a folder."},
      {(dir / "link").string(), std::nullopt, real},
      {(dir / "real" / ".." / "real").string(), std::nullopt, real},
  };
  for (const auto& c : cases) {
    auto result = plim::validate_cwd(c.path);
    if (c.kind) {
      ASSERT_FALSE(result) << c.path;
      EXPECT_EQ(result.error().kind, *c.kind) << c.path;
      EXPECT_EQ(result.error().message, c.expected) << c.path;
    } else {
      ASSERT_TRUE(result) << c.path;
      EXPECT_EQ(*result, c.expected);
    }
  }
}

TEST(TextHelpers, QuotingAndTrimming) {
  EXPECT_EQ(plim::quote_literal("a\"b\\c\td\re\nf"), "\"a\\\"b\\\\c\\td\\re\\nf\"");
  EXPECT_EQ(plim::quote_literal(std::string("x\0y", 3)), "\"x\\0y\"");
  EXPECT_EQ(plim::quote_literal("\x1b[1m \xc2\xa0é"), "\"\\u{1b}[1m \\u{a0}é\"");
  EXPECT_EQ(plim::trim_whitespace("\xe2\x80\x83 \t a b \n\xc2\xa0"), "a b");
  EXPECT_TRUE(plim::is_blank(" \t\r\n\xe3\x80\x80"));
}

TEST(Claude, SpecsByMode) {
  auto version = plim::claude_spec(plim::ClaudeMode::version(), "/w");
  EXPECT_EQ(version.args, std::vector<std::string>{"--version"});
  EXPECT_FALSE(version.input);
  EXPECT_EQ(version.program, ProcProgram::Claude);
  EXPECT_EQ(version.timeout, plim::DEFAULT_RUN_TIMEOUT);
  EXPECT_EQ(version.cwd, "/w");
  EXPECT_FALSE(version.askpass);

  auto print = plim::claude_spec(plim::ClaudeMode::print("check it"), "/w");
  EXPECT_EQ(print.args, (std::vector<std::string>{"--print", "--output-format", "stream-json", "--verbose"}));
  EXPECT_EQ(print.input, "check it");

  auto interview = plim::claude_spec(plim::ClaudeMode::interview("hi"), "/w");
  EXPECT_EQ(interview.args,
            (std::vector<std::string>{"--print", "--input-format", "stream-json", "--output-format",
                                      "stream-json", "--verbose", "--tools", "",
                                      "--strict-mcp-config", "--disable-slash-commands"}));
  EXPECT_EQ(interview.input, plim::stream_json_user_message("hi"));
}

TEST(Claude, PromptParse) {
  auto blank = plim::Prompt::parse(" \n\t ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().kind, ProcErrorKind::InvalidArgument);
  EXPECT_EQ(blank.error().message, "prompt \" \\n\\t \" is not usable: it is empty.");
  EXPECT_FALSE(blank.error().exit_code);

  auto kept = plim::Prompt::parse("  keep me \n");
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "  keep me \n");

  std::string exact(plim::PROMPT_MAX_BYTES, 'a');
  EXPECT_TRUE(plim::Prompt::parse(exact));
  auto large = plim::Prompt::parse(exact + "b");
  ASSERT_FALSE(large);
  // The sentence quotes the first 200 characters only.
  EXPECT_EQ(large.error().message,
            "prompt \"" + std::string(200, 'a') + "\"… is not usable: it is larger than 1 MiB.");

  std::string quoted(plim::PROMPT_MAX_BYTES, ' ');
  quoted.replace(0, 4, "\"x\"\n");
  auto refused = plim::Prompt::parse(quoted + " ");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message.rfind("prompt \"\\\"x\\\"\\n   ", 0), 0u);
}

TEST(Claude, StreamJsonUserMessage) {
  EXPECT_EQ(plim::stream_json_user_message("say \"hi\" \\ now\nthanks é"),
            "{\"message\":{\"content\":\"say \\\"hi\\\" \\\\ now\\nthanks é\",\"role\":\"user\"},"
            "\"type\":\"user\"}\n");
}

TEST(StreamedRun, LinesGoOutAsEventsUnderTheRunsName) {
  plim::test::FakeShell shell;
  auto sink = plim::emit_proc_line(shell, std::string(plim::GIT_LINE_EVENT_PREFIX) + "run-1");
  sink(ProcLine{0, ProcStream::Stdout, "hello"});
  sink(ProcLine{1, ProcStream::Stderr, "warn"});
  plim::emit_proc_line(shell, "git://line/bad id")(ProcLine{2, ProcStream::Stdout, "dropped"});
  ASSERT_EQ(shell.emitted.size(), 2u);
  EXPECT_EQ(shell.emitted[0].event, "git://line/run-1");
  EXPECT_EQ(shell.emitted[0].payload.dump(), "{\"seq\":0,\"stream\":\"stdout\",\"text\":\"hello\"}");
  EXPECT_EQ(shell.emitted[1].payload["stream"], "stderr");
}

TEST(StreamedRun, TheNumberingCheckAllowsOnlyCrossStreamReordering) {
  using Lines = std::vector<plim::test::FakeShell::Emitted>;
  auto lines = [](std::initializer_list<std::pair<int, const char*>> seqs) {
    Lines out;
    for (auto [seq, stream] : seqs) out.push_back({"e", {{"seq", seq}, {"stream", stream}, {"text", ""}}});
    return out;
  };
  struct Case {
    Lines lines;
    std::string fault;
  };
  const Case cases[] = {
      {lines({{1, "stderr"}, {0, "stdout"}, {2, "stdout"}}), ""},
      {lines({{0, "stdout"}, {0, "stderr"}}), "seq 0 came twice"},
      {lines({{1, "stdout"}, {0, "stdout"}}), "stdout line 0 came after 1"},
      {lines({{0, "stdout"}, {2, "stderr"}}), "the numbers are not 0..1"},
  };
  for (const auto& c : cases) EXPECT_EQ(plim::test::seq_numbering_fault(c.lines), c.fault);
}

TEST(StreamedRun, RunIdRule) {
  for (const char* ok : {"run-1", "a", "qa-k2x_Z9", "0123456789012345678901234567890123456789012345678901234567890123"})
    EXPECT_TRUE(plim::is_valid_run_id(ok)) << ok;
  for (const char* bad : {"", "run 1", "run.1", "r/1", "01234567890123456789012345678901234567890123456789012345678901234"})
    EXPECT_FALSE(plim::is_valid_run_id(bad)) << bad;
}

}  // namespace
