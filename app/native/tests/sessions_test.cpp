/*
 * Checks the session-log summary from the projects folder on disk to the final JSON record,
 * driving it through a fake shell whose home is a temporary directory. The fixture makes the
 * projects root, helpers build log lines and write them into one project folder, and the tests
 * compare the answer's counts, seconds, tokens and time window. Folder checks, file listing, line
 * classification, timestamps and cross-file counting each have their own tests. Two tests feed a
 * SessionSummariser through a read callback instead, because a failing or one-byte read cannot be
 * arranged with an ordinary file. Expected paths are canonical, since the code under test answers
 * with links resolved.
 */
#include "commands/sessions/sessions.hpp"
#include "commands/sessions/sessions_summary.hpp"
#include "commands/sessions/sessions_time.hpp"
#include "command_registry.hpp"
#include "fake_shell.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

namespace plim {
namespace {

namespace fs = std::filesystem;
using test::FakeShell;
using test::TempDir;
using test::write_file;

// A throwaway home with an empty projects root, handed out by the fake shell.
class SessionsTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so `home` already exists on disk when root() is used.
  // Tests that need a different home make their own FakeShell instead of changing this one.
  SessionsTest() {
    fs::create_directories(root());
    shell.home = home.path().string();
  }
  // The path as spelled, with links left unresolved. Where an answer or message holds a resolved
  // path, the tests wrap this in fs::canonical, because the temporary directory may itself sit
  // behind a link.
  fs::path root() const { return home / ".claude/projects"; }
  fs::path project() const { return root() / "-work-app"; }

  // The value of a refused outcome. It uses EXPECT rather than ASSERT because an ASSERT can only
  // be used in a function returning void; the value is returned even after a failure, so the
  // caller's comparison runs and reports too.
  Json error_of(const Outcome& outcome) {
    EXPECT_FALSE(outcome.ok) << outcome.value.dump();
    return outcome.value;
  }
  // The summary of `dir`, failing the test on a refusal.
  Json summarise(const fs::path& dir) {
    // Calls the command function directly, without the command table, so argument decoding plays
    // no part in what these tests see.
    auto outcome = summarize_claude_sessions(shell, dir.string());
    EXPECT_TRUE(outcome.ok) << outcome.value.dump();
    return outcome.value;
  }
  // The project folder holding the given logs, summarised.
  Json summarise_logs(const std::vector<std::pair<std::string, std::string>>& logs) {
    // Makes the folder even when no logs are given, which the empty-folder test depends on.
    // Anything already in the folder stays, so a test can place links or directories first and
    // then add plain logs.
    fs::create_directories(project());
    for (const auto& [name, text] : logs) write_file(project() / name, text);
    return summarise(project());
  }

  // One log text and the lines it should count and skip.
  struct LineCase {
    const char* name;
    std::string text;
    // Expected linesParsed and linesSkipped. A blank line belongs to neither, so the two need not
    // add up to the number of lines in `text`.
    int parsed, skipped;
  };
  // Each case alone in a fresh project folder.
  void expect_line_counts(const std::vector<LineCase>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // Clears what the previous case left, so the counts come from this case's file alone;
      // summarise_logs makes the folder again.
      fs::remove_all(project());
      Json s = summarise_logs({{"s.jsonl", c.text}});
      EXPECT_EQ(s["linesParsed"], c.parsed);
      EXPECT_EQ(s["linesSkipped"], c.skipped);
    }
  }

  // Declared before `shell`, so it is built first and destroyed last: the directory outlives the
  // shell that points into it.
  TempDir home{"plim-sessions-"};
  FakeShell shell;
};

// The whole error object. Comparing against it is stricter than looking at the code alone: a
// changed message or an extra key also fails.
Json record(const std::string& code, const std::string& message) {
  return Json{{"code", code}, {"message", message}};
}

// Log lines as Claude Code writes them.
std::string jsonl(const std::vector<Json>& lines) {
  // One record per line, each closed by a line feed. dump() without an indent stays on one line
  // and escapes line feeds inside strings, so a record cannot spread over two lines.
  std::string out;
  for (const auto& line : lines) out += line.dump() + "\n";
  return out;
}
// A user event. Plain text is the default content, and a list of parts can be passed in its place.
// No uuid is set, so the same prompt written twice counts as two events.
Json prompt(const std::string& at, Json content = "do the thing") {
  return {{"type", "user"}, {"timestamp", at}, {"message", {{"role", "user"}, {"content", std::move(content)}}}};
}
// An assistant event. A null `usage` or `id` leaves the key out altogether, while a null `model`
// is written as a JSON null. `usage` is not checked here, so a test can pass a string or an odd
// object to see how it is read.
Json answer(const std::string& at, Json usage = nullptr, Json id = nullptr, Json model = "claude-sonnet-5") {
  Json message = {{"role", "assistant"}, {"model", std::move(model)}, {"content", Json::array()}};
  if (!id.is_null()) message["id"] = std::move(id);
  if (!usage.is_null()) message["usage"] = std::move(usage);
  return {{"type", "assistant"}, {"timestamp", at}, {"message", std::move(message)}};
}
// Token figures in the order input, output, cache creation, cache read. The summary adds cache
// creation to the input figure and keeps cache reads apart: usage(100, 20, 5, 7) gives input 105,
// output 20 and cache read 7.
Json usage(std::uint64_t input, std::uint64_t output, std::uint64_t creation = 0, std::uint64_t cache_read = 0) {
  return {{"input_tokens", input},
          {"output_tokens", output},
          {"cache_creation_input_tokens", creation},
          {"cache_read_input_tokens", cache_read}};
}

// --- projects root and folder checks ------------------------------------

TEST_F(SessionsTest, ProjectsRootNeedsAHomeAndItsClaudeFolder) {
  FakeShell homeless;
  // The root comes back as a variant: a string when found, a Json record when refused. std::get
  // throws if the other one is held, which also fails the test.
  EXPECT_EQ(std::get<Json>(claude_projects_root(homeless)),
            record("NO_HOME_DIR", "This machine did not report a home directory (no home folder)."));

  TempDir bare;
  FakeShell fresh;
  fresh.home = bare.path().string();
  // Left as joined, not canonical: the folder does not exist, so there is nothing to resolve and
  // the message quotes the plain path. The system's reason comes from strerror, so the expected
  // text follows the platform's wording.
  const std::string joined = (bare / ".claude/projects").string();
  EXPECT_EQ(std::get<Json>(claude_projects_root(fresh)),
            record("PROJECTS_ROOT_MISSING", joined + " does not exist or cannot be read (" + std::strerror(ENOENT) +
                                                "). Claude Code writes its session logs there the first time it "
                                                "runs on this machine."));

  // A linked home resolves to the real folder.
  fs::create_symlink(home.path(), bare / "linked-home");
  fresh.home = (bare / "linked-home").string();
  EXPECT_EQ(std::get<std::string>(claude_projects_root(fresh)), fs::canonical(root()).string());
}

TEST_F(SessionsTest, CheckSessionsDirRefusesInTheCheckOrder) {
  // The check is given the root already resolved, in the form claude_projects_root hands it out.
  const std::string r = fs::canonical(root()).string();
  fs::create_directories(project() / "nested");
  write_file(root() / "notes.txt", "x");
  TempDir elsewhere;
  // The two links cross the boundary in opposite directions: link-out sits inside the root and
  // leads away, link-in sits outside and leads to the project. Together they show that the target
  // decides and not the place of the link.
  fs::create_symlink(elsewhere.path(), root() / "link-out");
  fs::create_symlink(project(), elsewhere / "link-in");
  // A sibling of the root whose name extends the root's.
  fs::create_directories(home / ".claude/projects-old/app");

  // The trailing space is deliberate. The refusal must quote the path with the space still there,
  // so a path is not trimmed before it is looked up, although one made of white space alone counts
  // as empty.
  const std::string missing = (root() / "gone ").string();
  // Refusals about the location quote the resolved path, so these expected values are resolved as
  // well.
  const std::string outside = fs::canonical(elsewhere.path()).string();
  const std::string sibling = fs::canonical(home / ".claude/projects-old/app").string();
  const std::string deep = fs::canonical(project() / "nested").string();
  struct Case {
    std::string dir;
    Json expected;
  };
  // A missing path and a plain file get their own codes before location matters. Then come folders
  // outside the root, the root itself, and a folder two levels down. The root is tried with and
  // without a closing slash, since both spellings must give the same refusal, quoted without the
  // slash.
  const std::vector<Case> cases = {
      {"", record("PATH_EMPTY", "No Claude Code project folder is bound. Choose one in Settings.")},
      {" \t\u3000", record("PATH_EMPTY", "No Claude Code project folder is bound. Choose one in Settings.")},
      {missing, record("PATH_NOT_FOUND", "Nothing exists at " + missing + " (" + std::strerror(ENOENT) +
                                             "). The folder may have been moved or cleared.")},
      {(root() / "notes.txt").string(), record("PATH_NOT_A_DIRECTORY", r + "/notes.txt is a file, not a folder.")},
      {outside, record("NOT_A_CLAUDE_PROJECTS_DIR",
                       outside + " is not inside " + r +
                           ". Session metrics are read only from Claude Code's own log folders — nothing else on "
                           "the disk is reachable from this screen.")},
      {sibling, record("NOT_A_CLAUDE_PROJECTS_DIR",
                       sibling + " is not inside " + r +
                           ". Session metrics are read only from Claude Code's own log folders — nothing else on "
                           "the disk is reachable from this screen.")},
      // A link inside the root is judged by where it leads.
      {(root() / "link-out").string(),
       record("NOT_A_CLAUDE_PROJECTS_DIR",
              outside + " is not inside " + r +
                  ". Session metrics are read only from Claude Code's own log folders — nothing else on the disk "
                  "is reachable from this screen.")},
      {r, record("IS_PROJECTS_ROOT", r +
                                         " is the folder that holds every project's session logs. Pick the one "
                                         "folder inside it that belongs to this project.")},
      {r + "/", record("IS_PROJECTS_ROOT", r +
                                               " is the folder that holds every project's session logs. Pick the "
                                               "one folder inside it that belongs to this project.")},
      {deep, record("NOT_A_CLAUDE_PROJECTS_DIR", deep + " sits deeper than one folder inside " + r +
                                                     ". A Claude Code project's session logs live directly in it.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    auto checked = check_sessions_dir(r, c.dir);
    // ASSERT leaves the test before the next line could take the wrong alternative. The streamed
    // std::get<std::string> is evaluated just when the assertion fails, which is when the variant
    // holds a string.
    ASSERT_TRUE(std::holds_alternative<Json>(checked)) << std::get<std::string>(checked);
    EXPECT_EQ(std::get<Json>(checked), c.expected);
  }

  // A link from outside into the root answers the folder it leads to.
  const std::string canonical_project = fs::canonical(project()).string();
  // Three spellings of one folder: the plain path, a link from outside, and a path with a dot step
  // and a closing slash. They must give one identical answer, so that a stored path does not
  // depend on how it was entered.
  for (const auto& dir : {project().string(), (elsewhere / "link-in").string(), r + "/./-work-app/"}) {
    SCOPED_TRACE(dir);
    auto checked = check_sessions_dir(r, dir);
    ASSERT_TRUE(std::holds_alternative<std::string>(checked)) << std::get<Json>(checked).dump();
    EXPECT_EQ(std::get<std::string>(checked), canonical_project);
  }
}

TEST_F(SessionsTest, PickOpensTheDialogInTheRootAndChecksTheChoice) {
  fs::create_directories(project());
  const std::string r = fs::canonical(root()).string();

  // No pick has been set yet, which the fake treats as a dismissed dialog. It still records the
  // title and the start folder, so both can be checked after the refusal.
  EXPECT_EQ(error_of(pick_claude_projects_dir(shell)), record("PICKER_DISMISSED", "No folder was chosen."));
  EXPECT_EQ(shell.picked_title, "Choose this project's Claude Code session folder");
  EXPECT_EQ(shell.picked_start, r);

  // A location that is not a local path. The pick stays set after a call, so the two calls below
  // get the same answer and check the code and the message in turn.
  shell.next_pick = DialogPick{false, ""};
  EXPECT_EQ(error_of(pick_claude_projects_dir(shell))["code"], "PATH_NOT_FOUND");
  EXPECT_EQ(error_of(pick_claude_projects_dir(shell))["message"],
            "That selection is not a path on this machine (the dialog answered a location that is not a local "
            "folder).");

  // A choice made in the dialog goes through the same folder check as a typed path, so picking the
  // root is refused here too.
  shell.next_pick = DialogPick{true, r};
  EXPECT_EQ(error_of(pick_claude_projects_dir(shell))["code"], "IS_PROJECTS_ROOT");

  shell.next_pick = DialogPick{true, project().string()};
  auto picked = pick_claude_projects_dir(shell);
  ASSERT_TRUE(picked.ok) << picked.value.dump();
  EXPECT_EQ(picked.value, Json(fs::canonical(project()).string()));

  // Without a home there is no root to open the dialog in, so the refusal is the one for the home
  // and not PICKER_DISMISSED.
  FakeShell homeless;
  EXPECT_EQ(error_of(pick_claude_projects_dir(homeless))["code"], "NO_HOME_DIR");
}

TEST_F(SessionsTest, BothCommandsAreInTheTableAndAMissingDirIsRefusedByTheShell) {
  const CommandTable table = build_command_table();
  // The binding `answer` hides the helper function of that name for the rest of the test, so the
  // log below is built from prompt() alone. Later calls reuse both bindings through std::tie.
  auto [ok, answer] = test::invoke_and_wait(table, shell, "summarize_claude_sessions", Json::object());
  EXPECT_FALSE(ok);
  // A fault in the arguments comes back as a plain string, while a refusal by the command itself
  // is an object with a code. A caller has to be ready for both shapes.
  EXPECT_EQ(answer, Json("invalid args `dir` for command `summarize_claude_sessions`: command "
                         "summarize_claude_sessions missing required key dir"));
  // A number in place of the path is also turned away before the command runs. Just the shape is
  // checked here, not the wording.
  std::tie(ok, answer) = test::invoke_and_wait(table, shell, "summarize_claude_sessions", {{"dir", 7}});
  EXPECT_FALSE(ok);
  EXPECT_TRUE(answer.is_string());

  fs::create_directories(project());
  write_file(project() / "s.jsonl", jsonl({prompt("2026-08-16T09:00:00Z")}));
  std::tie(ok, answer) =
      test::invoke_and_wait(table, shell, "summarize_claude_sessions", {{"dir", project().string()}});
  EXPECT_TRUE(ok) << answer.dump();
  EXPECT_EQ(answer["sessionCount"], 1);

  // Two spaces are a valid string argument, so this call gets past the argument check and is
  // refused by the command with a coded record.
  std::tie(ok, answer) = test::invoke_and_wait(table, shell, "summarize_claude_sessions", {{"dir", "  "}});
  EXPECT_FALSE(ok);
  EXPECT_EQ(answer["code"], "PATH_EMPTY");

  std::tie(ok, answer) = test::invoke_and_wait(table, shell, "pick_claude_projects_dir", Json::object());
  EXPECT_FALSE(ok);
  EXPECT_EQ(answer["code"], "PICKER_DISMISSED");
}

// --- the listing ---------------------------------------------------------

TEST_F(SessionsTest, OnlyLogNamesWithAStemAreTakenAndUnreadableOnesAreSkipped) {
  const std::string one = jsonl({prompt("2026-08-16T09:00:00Z")});
  // A directory with a log's name: it is chosen by name, counted as seen, and then skipped because
  // it is not a regular file.
  fs::create_directories(project() / "folder.jsonl");
  // A sparse file over the size cap.
  {
    write_file(project() / "huge.jsonl", "");
    // Growing the empty file sets its length without writing data, so a file one byte over the cap
    // costs almost no disk space or time.
    fs::resize_file(project() / "huge.jsonl", SESSION_FILE_MAX_BYTES + 1);
  }
  // The link's target does not exist, so the name is listed but there is nothing to open.
  fs::create_symlink(project() / "missing-target", project() / "dangling.jsonl");
  // The extension is matched in any mix of case. The four last names are not taken at all: one has
  // no stem, two end in something else, and one has no dot. They appear in neither filesSeen nor
  // filesSkipped.
  Json s = summarise_logs({{"a.JSONL", one},
                           {"b.Jsonl", one},
                           {".jsonl", one},
                           {"notes.txt", one},
                           {"c.jsonl.bak", one},
                           {"jsonl", one}});
  // Taken: a.JSONL, b.Jsonl, folder.jsonl, huge.jsonl, dangling.jsonl.
  EXPECT_EQ(s["filesSeen"], 5);
  // The directory, the oversized file and the dangling link. Seen minus skipped leaves the two
  // readable logs, and each of them holds an event and so makes a session.
  EXPECT_EQ(s["filesSkipped"], 3);
  EXPECT_EQ(s["sessionCount"], 2);
}

// The file is opened before its type is known: a FIFO with no writer, named
// directly or through a link that stays inside, must neither hang the open
// nor be read.
TEST_F(SessionsTest, AFifoIsPassedOverWithoutWaitingForAWriter) {
  fs::create_directories(project());
  ASSERT_EQ(::mkfifo((project() / "pipe.jsonl").c_str(), 0600), 0) << std::strerror(errno);
  fs::create_symlink(project() / "pipe.jsonl", project() / "to-pipe.jsonl");
  write_file(project() / "s.jsonl", jsonl({prompt("2026-08-16T09:00:00Z")}));
  Json s = summarise(project());
  EXPECT_EQ(s["filesSeen"], 3);
  // The pipe and the link to it are both skipped, and the ordinary log beside them is still read.
  // If the open waited for a writer, this test would hang instead of failing.
  EXPECT_EQ(s["filesSkipped"], 2);
  EXPECT_EQ(s["sessionCount"], 1);
}

// Twenty thousand log files are read; the rest are counted as seen and
// skipped, so the summary does not pass for the whole folder.
TEST_F(SessionsTest, LogFilesPastTwentyThousandAreCountedAsSkipped) {
  fs::create_directories(project());
  // The `<=` writes one file more than the limit. The files are empty because just their number
  // matters here.
  for (std::size_t i = 0; i <= SESSION_FILES_MAX; ++i) write_file(project() / (std::to_string(i) + ".jsonl"), "");
  write_file(project() / "notes.txt", "");
  Json s = summarise(project());
  // notes.txt is not a log name, so it adds nothing to the total. An empty log counts as read and
  // not as skipped, which leaves the one file over the limit as the single skip.
  EXPECT_EQ(s["filesSeen"], SESSION_FILES_MAX + 1);
  EXPECT_EQ(s["filesSkipped"], 1);
}

TEST_F(SessionsTest, ALinkLeadingOutOfTheFolderIsSkipped) {
  const std::string log = jsonl({prompt("2026-08-16T09:00:00Z"), answer("2026-08-16T09:00:05Z")});
  TempDir elsewhere;
  write_file(elsewhere / "outside.jsonl", log);
  // A sibling project whose name extends this one's: a string prefix would take it.
  write_file(root() / "-work-app-old/theirs.jsonl", log);
  fs::create_directories(project());
  fs::create_symlink(elsewhere / "outside.jsonl", project() / "out.jsonl");
  fs::create_symlink(root() / "-work-app-old/theirs.jsonl", project() / "sibling.jsonl");
  // A log one folder further down. It is not listed by itself, since the listing does not descend,
  // and is reached just through the link made on the next line.
  write_file(project() / "own/inner.jsonl", log);
  fs::create_symlink(project() / "own/inner.jsonl", project() / "inner.jsonl");

  Json s = summarise(project());
  // The three links; the folder `own` has no log name and is not counted.
  EXPECT_EQ(s["filesSeen"], 3);
  EXPECT_EQ(s["filesSkipped"], 2);
  EXPECT_EQ(s["sessionCount"], 1);  // the link that stays inside is read
  EXPECT_EQ(s["linesParsed"], 2);
}

// Runs `read` as an unprivileged user and hands back what it answered.
// Permission bits do not bind root, which the test runner often is: the
// read then runs in a forked child that has given up root for "nobody".
struct Answer {
  // `ok` and `value` mean something just when `failure` is empty. Tests assert that first, because
  // a child that could not run would otherwise look like a refusal.
  bool ok = false;
  Json value;
  std::string failure;  // set when the child could not run or report
};
Answer without_privileges(const std::function<Outcome()>& read) {
  // Permission bits already apply to an ordinary user, so the read runs in this process without a
  // fork.
  if (::geteuid() != 0) {
    Outcome outcome = read();
    return {outcome.ok, outcome.value, ""};
  }
  int out[2];
  if (::pipe(out) != 0) return {false, nullptr, "no pipe"};
  const pid_t child = ::fork();
  if (child < 0) return {false, nullptr, "no fork"};
  // The child leaves through _exit on each path, never by returning. A return would run the test's
  // destructors in the child and delete the temporary home while the parent still uses it, and a
  // normal exit could write out buffered output a second time.
  if (child == 0) {
    ::close(out[0]);
    constexpr uid_t NOBODY = 65534;
    // The order matters: setuid comes last, because once root is given up the other two calls
    // would be refused. Clearing the supplementary groups keeps a group inherited from root from
    // granting access that "nobody" should not have.
    if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(2);
    // Confirms the drop took effect: an unprivileged user cannot normally write to the root
    // directory. Without this the permission tests could run as root and give misleading results.
    if (::access("/", W_OK) == 0) ::_exit(3);  // still privileged
    Outcome outcome = read();
    // One character for `ok`, then the value as JSON: a refusal travels as 0 followed by its
    // record. The parent takes it apart in the same way.
    const std::string text = (outcome.ok ? "1" : "0") + outcome.value.dump();
    // A short or failed write becomes exit status 4, so the parent reports it instead of parsing
    // half a record.
    const bool written = ::write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 4);
  }
  ::close(out[1]);
  // The parent has to close its own write end before reading. While that stays open the pipe never
  // reports its end, and the loop below would wait for ever.
  std::string text;
  char buffer[4096];
  // Reads up to the end of the pipe before waiting for the child. In the other order, a child with
  // more output than the pipe can hold would block in write while the parent blocks in waitpid.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Covers a child killed by a signal, one that left with a status set above, and one that wrote
  // nothing. The number reported is the raw wait status, not the plain exit code.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty())
    return {false, nullptr, "the unprivileged child ended with status " + std::to_string(status)};
  return {text[0] == '1', Json::parse(text.substr(1)), ""};
}

TEST_F(SessionsTest, AFolderThatCannotBeListedIsReadFailedAndAnUnreadableLogIsPassedOver) {
  // Everything on the way to the folder is open to the unprivileged reader.
  for (const fs::path& dir : {home.path(), home / ".claude", root()})
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  // These lines carry no uuid, so the copy in b.jsonl would count as a second session if it could
  // be read. That makes the sessionCount of 1 below a real check.
  const std::string log = jsonl({prompt("2026-08-16T09:00:00Z"), answer("2026-08-16T09:00:05Z")});
  write_file(project() / "a.jsonl", log);
  write_file(project() / "b.jsonl", log);
  fs::permissions(project(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(project() / "a.jsonl", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(project() / "b.jsonl", fs::perms::none);
  const std::string folder = fs::canonical(project()).string();

  // As root this runs in a forked child with its own copy of memory, so nothing the read does to
  // `shell` is visible here afterwards; the answer comes back just through the pipe.
  Answer one_unreadable = without_privileges([&] { return summarize_claude_sessions(shell, folder); });
  ASSERT_EQ(one_unreadable.failure, "");
  ASSERT_TRUE(one_unreadable.ok) << one_unreadable.value.dump();
  EXPECT_EQ(one_unreadable.value["filesSeen"], 2);
  EXPECT_EQ(one_unreadable.value["filesSkipped"], 1);
  EXPECT_EQ(one_unreadable.value["sessionCount"], 1);

  // With no permission bits the folder can still be resolved through its parents, so the path
  // checks pass and the failure comes from listing it. That is why READ_FAILED is expected and not
  // PATH_NOT_FOUND.
  fs::permissions(project(), fs::perms::none);
  Answer unlisted = without_privileges([&] { return summarize_claude_sessions(shell, folder); });
  fs::permissions(project(), fs::perms::owner_all);  // so the temporary home can be removed
  // The assertions wait until the permissions are back, since a failed ASSERT leaves the test at
  // once and would skip the restoring line.
  ASSERT_EQ(unlisted.failure, "");
  EXPECT_FALSE(unlisted.ok);
  EXPECT_EQ(unlisted.value, record("READ_FAILED", folder + " could not be read (" + std::strerror(EACCES) + ")."));
}

TEST_F(SessionsTest, AnEmptyFolderAnswersZerosAndNoWindow) {
  // No files at all is a successful answer and not a refusal: the folder is valid, it just has
  // nothing to count.
  Json s = summarise_logs({});
  EXPECT_EQ(s["dir"], fs::canonical(project()).string());
  for (const char* key : {"sessionCount", "promptCount", "touchpointCount", "claudeSeconds", "humanSeconds",
                          "tokensInput", "tokensOutput", "tokensCacheRead", "filesSeen", "filesSkipped",
                          "linesParsed", "linesSkipped"})
    EXPECT_EQ(s[key], 0) << key;
  EXPECT_EQ(s["tokensByModel"], Json::object());
  // The window is null instead of a date, because there is no event to take one from. The counts
  // above are real zeros.
  EXPECT_TRUE(s["windowStart"].is_null());
  EXPECT_TRUE(s["windowEnd"].is_null());
}

// --- one line at a time ------------------------------------------------------

TEST_F(SessionsTest, ClassificationOfEachLine) {
  const std::string at = "2026-08-16T09:00:00Z";
  // Builds a user line and merges `extra` over it, so a case states just the fields it is about.
  auto user = [&](Json extra) {
    Json j = {{"type", "user"}, {"timestamp", at}};
    j.update(extra);
    return j;
  };
  struct Case {
    const char* name;
    Json line;
    int parsed, skipped, prompts;
  };
  // The pairs show the order of the checks. Meta is tested before sidechain, and sidechain before
  // content, so a sidechain line without content still counts as an event. Content that is a list
  // makes a prompt unless one of its parts is a tool_result: text plus tool_result is parsed 1,
  // prompts 0. Both flags must be JSON true; "true" as text or the number 1 is taken as not set.
  const std::vector<Case> cases = {
      {"assistant", {{"type", "assistant"}, {"timestamp", at}}, 1, 0, 0},
      {"system", {{"type", "system"}, {"timestamp", at}}, 1, 0, 0},
      {"tool_use", {{"type", "tool_use"}, {"timestamp", at}}, 1, 0, 0},
      {"tool_result", {{"type", "tool_result"}, {"timestamp", at}}, 1, 0, 0},
      {"progress", {{"type", "progress"}, {"timestamp", at}}, 1, 0, 0},
      {"type in another case", {{"type", "Assistant"}, {"timestamp", at}}, 0, 1, 0},
      {"summary", {{"type", "summary"}, {"timestamp", at}}, 0, 1, 0},
      {"type not a string", {{"type", 1}, {"timestamp", at}}, 0, 1, 0},
      {"no type", {{"timestamp", at}}, 0, 1, 0},
      {"prompt as text", user({{"message", {{"content", "hi"}}}}), 1, 0, 1},
      {"prompt as parts", user({{"message", {{"content", {{{"type", "text"}, {"text", "hi"}}}}}}}), 1, 0, 1},
      {"prompt with empty parts", user({{"message", {{"content", Json::array()}}}}), 1, 0, 1},
      {"tool result parts", user({{"message", {{"content", {{{"type", "text"}}, {{"type", "tool_result"}}}}}}}), 1, 0,
       0},
      {"content an object", user({{"message", {{"content", {{"type", "text"}}}}}}), 0, 1, 0},
      {"content missing", user({{"message", Json::object()}}), 0, 1, 0},
      {"meta", user({{"isMeta", true}, {"message", {{"content", "hi"}}}}), 0, 1, 0},
      {"meta not JSON true", user({{"isMeta", "true"}, {"message", {{"content", "hi"}}}}), 1, 0, 1},
      {"sidechain", user({{"isSidechain", true}, {"message", {{"content", "hi"}}}}), 1, 0, 0},
      {"sidechain without content", user({{"isSidechain", true}}), 1, 0, 0},
      {"meta beats sidechain", user({{"isMeta", true}, {"isSidechain", true}}), 0, 1, 0},
      {"sidechain not JSON true", user({{"isSidechain", 1}, {"message", {{"content", "hi"}}}}), 1, 0, 1},
      {"no timestamp", {{"type", "assistant"}}, 0, 1, 0},
      {"timestamp a number", {{"type", "assistant"}, {"timestamp", 1755334800}}, 0, 1, 0},
      {"timestamp invalid", {{"type", "assistant"}, {"timestamp", "2026-08-16T09:00:00."}}, 0, 1, 0},
      {"not an object", Json::array({1, 2}), 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(project());
    Json s = summarise_logs({{"s.jsonl", c.line.dump() + "\n"}});
    EXPECT_EQ(s["linesParsed"], c.parsed);
    EXPECT_EQ(s["linesSkipped"], c.skipped);
    EXPECT_EQ(s["promptCount"], c.prompts);
    // With one line per case, the session count equals the parsed count: a file whose single line
    // is skipped yields no session.
    EXPECT_EQ(s["sessionCount"], c.parsed);
  }
}

TEST_F(SessionsTest, LinesThatAreNotJsonObjectsAreSkippedAndBlankOnesIgnored) {
  const std::string ok = answer("2026-08-16T09:00:00Z").dump();
  // Well-formed JSON, but nested so deeply that a parser calling itself for each level could
  // exhaust the stack. The outermost value is an array, so it is skipped in any event; what
  // matters is that reading it does not crash.
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  // `ok` has no uuid, so its copies count separately and the cases can tell two lines from one. In
  // the wide-space case the literal is split before the A because a hex escape takes in as many
  // hex digits as follow, and A is one.
  const std::vector<LineCase> cases = {
      {"blank lines", "\n   \n\t\r\n\u3000\u00a0\n", 0, 0},
      {"crlf line ends", ok + "\r\n" + ok + "\r\n", 2, 0},
      {"last line without a line end", ok + "\n" + ok, 2, 0},
      {"not JSON", "{\"type\": \"assistant\",\n", 0, 1},
      {"a JSON string", "\"assistant\"\n", 0, 1},
      {"invalid UTF-8 inside a string",
       R"({"type":"assistant","timestamp":"2026-08-16T09:00:00Z","note":")" + std::string("\xff\xfe") + "\"}\n", 0, 1},
      {"a truncated UTF-8 sequence", "\xE2\x80\n", 0, 1},
      // Not a space: the sequence breaks off before a letter.
      {"a truncated wide space before a letter", "\xE2\x80" "A\n", 0, 1},
      {"nested 100000 deep", deep + "\n", 0, 1},
      {"nested object 100000 deep", std::string(50000, '{').append("\"a\":1") + "\n", 0, 1},
  };
  expect_line_counts(cases);
}

TEST_F(SessionsTest, LinesPastEightMebibytesAreSkippedWhileTheNextLineStillCounts) {
  // A valid event padded to exactly the cap, and one byte more.
  auto padded_to = [](std::size_t size) {
    const std::string head = R"({"type":"assistant","timestamp":"2026-08-16T09:00:00Z","pad":")";
    // The 2 is for the closing quote and brace, so the result is exactly `size` bytes long. `size`
    // must be at least the head plus 2, otherwise the unsigned subtraction wraps round to a huge
    // length.
    return head + std::string(size - head.size() - 2, 'x') + "\"}";
  };
  const std::string next = answer("2026-08-16T09:00:01Z").dump();
  // The cap applies to the text without its line end: a line of exactly the cap followed by "\r\n"
  // still counts. Each case has a normal line next to the long one, so a reader that lost its
  // place would give a wrong parsed count. The wide spaces take three bytes each, 9 MiB plus 3
  // bytes in all, so a buffer whose size is a power of two ends in the middle of one.
  const std::vector<LineCase> cases = {
      {"exactly the cap, with crlf", padded_to(SESSION_LINE_MAX_BYTES) + "\r\n" + next + "\n", 2, 0},
      {"one byte over", padded_to(SESSION_LINE_MAX_BYTES + 1) + "\n" + next + "\n", 1, 1},
      {"nine mebibytes", padded_to(9 * 1024 * 1024) + "\n" + next + "\n", 1, 1},
      {"nine mebibytes at the end", next + "\n" + padded_to(9 * 1024 * 1024), 1, 1},
      // Blank comes before too long: white space of any length is ignored.
      {"nine mebibytes of white space", std::string(9 * 1024 * 1024, ' ') + "\n" + next + "\n", 1, 0},
      {"nine mebibytes of wide white space", [] {
         std::string s;
         for (int i = 0; i < 3 * 1024 * 1024 + 1; ++i) s += "\u3000";
         return s;
       }() + "\n" + next + "\n",
       1, 0},
  };
  expect_line_counts(cases);
}

TEST(SessionLines, AReadFailingPartWayEndsTheFileKeepingItsEvents) {
  // Two whole events and the start of a third, all delivered by the first read.
  const std::string first = answer("2026-08-16T09:00:00Z").dump() + "\n" + prompt("2026-08-16T09:00:10Z").dump() +
                            "\n" + R"({"type":"assistant")";
  int reads = 0;
  SessionSummariser summary;
  // The callback behaves like read(2): it fills the buffer and returns the byte count, 0 at the
  // end, or -1 with errno set.
  summary.add_file([&](char* buffer, std::size_t size) -> ssize_t {
    ++reads;
    if (reads == 1) {
      EXPECT_EQ(size, SESSION_READ_BUFFER_BYTES);
      std::memcpy(buffer, first.data(), first.size());
      return static_cast<ssize_t>(first.size());
    }
    errno = EIO;
    return -1;
  });
  const SessionMetrics m = summary.result("/logs");
  EXPECT_EQ(reads, 2);  // never retried
  EXPECT_EQ(m.lines_parsed, 2u);
  // The unfinished third line is treated as the file's last line and fails to parse, so it counts
  // as skipped and does not vanish.
  EXPECT_EQ(m.lines_skipped, 1u);
  EXPECT_EQ(m.session_count, 1u);
  EXPECT_EQ(m.files_seen, 1u);
  // The gap from 09:00:00 to 09:00:10 ends at a prompt, so its 10 seconds count as human time. The
  // metrics hold milliseconds; the JSON record gives whole seconds.
  EXPECT_EQ(m.human_ms, 10000u);
}

TEST(SessionLines, ALineSplitAcrossReadsIsWhole) {
  const std::string log = answer("2026-08-16T09:00:00Z").dump() + "\r\n" + prompt("2026-08-16T09:01:00Z").dump() + "\r\n";
  // A source that answers one byte at a time, so "\r" and "\n" come apart.
  std::size_t at = 0;
  SessionSummariser summary;
  // Ignores the offered size and hands over one byte per call. `at` is captured by reference, so
  // it keeps the position between calls, and the 0 at the end tells the reader to stop.
  summary.add_file([&](char* buffer, std::size_t) -> ssize_t {
    if (at == log.size()) return 0;
    buffer[0] = log[at++];
    return 1;
  });
  const SessionMetrics m = summary.result("/logs");
  EXPECT_EQ(m.lines_parsed, 2u);
  // A "\r" cut off from its "\n" must not turn into a line of its own or stay attached to the
  // JSON.
  EXPECT_EQ(m.lines_skipped, 0u);
}

// --- timestamps ------------------------------------------------------------

TEST(SessionTime, TimestampForms) {
  const std::int64_t base = days_from_civil(2026, 8, 16) * 86400000;  // 2026-08-16T00:00:00Z
  const std::int64_t nine = base + 9 * 3600000;
  struct Case {
    const char* text;
    std::optional<std::int64_t> ms;
  };
  // An offset is subtracted to reach UTC: 09:00 at +02:00 is 07:00Z, and 09:00 at -0130 is 10:30Z.
  // No zone means UTC. Fractions are cut to milliseconds, so .1234 gives 123 and .07 gives 70.
  // Second 60 is accepted and lands on the next minute. The day is checked just against 1 to 31,
  // so 31 February runs over: 2026 has 28 days in February, which makes it 3 March.
  const std::vector<Case> cases = {
      {"2026-08-16T09:00:00Z", nine},
      {"2026-08-16t09:00:00z", nine},
      {"2026-08-16 09:00:00", nine},
      {"  2026-08-16T09:00:00Z\t", nine},
      {"2026-08-16T09:00:00.1234+02:00", nine - 2 * 3600000 + 123},
      {"2026-08-16T09:00:00,5Z", nine + 500},
      {"2026-08-16T09:00:00.07Z", nine + 70},
      {"2026-08-16T09:00:00-0130", nine + 90 * 60000},
      {"2026-08-16T09:00:00+05", nine - 5 * 3600000},
      {"2026-08-16T09:00:00+05:3", nine - 5 * 3600000},  // minutes not two digits: 0
      {"2026-08-16T09:00:00Zjunk", nine},                // after the zone nothing is read
      {"2026-08-16T09:00:60Z", nine + 60000},
      {"2026-02-31T00:00:00Z", days_from_civil(2026, 3, 3) * 86400000},
      {"2026-08-16T09:00:00.", std::nullopt},
      {"2026-08-16T09:00:00.Z", std::nullopt},
      {"2026-08-16T09:00:00+24:00", std::nullopt},
      {"2026-08-16T09:00:00+02:60", std::nullopt},
      {"2026-08-16T09:00:00+2", std::nullopt},
      {"2026-08-16T09:00:00 UTC", std::nullopt},
      {"2026-08-16T09:00", std::nullopt},
      {"2026-13-16T09:00:00Z", std::nullopt},
      {"2026-00-16T09:00:00Z", std::nullopt},
      {"2026-08-32T09:00:00Z", std::nullopt},
      {"2026-08-00T09:00:00Z", std::nullopt},
      {"2026-08-16T24:00:00Z", std::nullopt},
      {"2026-08-16T09:60:00Z", std::nullopt},
      {"2026-08-16T09:00:61Z", std::nullopt},
      {"2026-08-16X09:00:00Z", std::nullopt},
      {"2026/08/16T09:00:00Z", std::nullopt},
      {"２026-08-16T09:00:00Z", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_event_instant(c.text), c.ms);
  }
}

TEST(SessionTime, CivilDaysBothWays) {
  struct Case {
    std::int64_t year;
    unsigned month, day;
    std::int64_t days;
  };
  // Days relative to 1970-01-01, negative before it. 2000-02-29 is 30 years of 365 days plus 7
  // leap days, 10957, plus 59 days into the year: 11016. The 1900 row checks the century rule, as
  // that year had no 29 February.
  const std::vector<Case> cases = {
      {1970, 1, 1, 0},       {1969, 12, 31, -1},     {2000, 2, 29, 11016}, {2000, 3, 1, 11017},
      {1900, 3, 1, -25508},  {2026, 8, 16, 20681},   {0, 1, 1, -719528},   {9999, 12, 31, 2932896},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(days_from_civil(c.year, c.month, c.day), c.days);
  }
  EXPECT_EQ(civil_from_epoch_ms(0), "1970-01-01T00:00:00Z");
  // The 123 milliseconds are dropped, as the output has whole seconds.
  EXPECT_EQ(civil_from_epoch_ms(20681 * 86400000LL + 7 * 3600000 + 123), "2026-08-16T07:00:00Z");
  // Before 1970 the milliseconds floor towards the earlier second.
  EXPECT_EQ(civil_from_epoch_ms(-1), "1969-12-31T23:59:59Z");
  // The last millisecond of a leap day: it must neither round up into March nor skip 29 February.
  EXPECT_EQ(civil_from_epoch_ms(11016 * 86400000LL + 86399999), "2000-02-29T23:59:59Z");
  // Years are padded to four digits, so year 0 is still written in the usual width.
  EXPECT_EQ(civil_from_epoch_ms(-719528 * 86400000LL), "0000-01-01T00:00:00Z");
}

// --- across lines and files -------------------------------------------------

TEST_F(SessionsTest, TheSameUuidCountsOnceInTheFileThatSortsFirst) {
  Json first = prompt("2026-08-16T09:00:00Z");
  first["uuid"] = "u-1";
  Json empty_id = answer("2026-08-16T09:00:05Z");
  empty_id["uuid"] = "";
  // A number is not taken as a uuid, so the two copies of this line in b.jsonl both count.
  Json not_a_string = answer("2026-08-16T09:00:06Z");
  not_a_string["uuid"] = 42;
  // An ignored line does not claim its uuid.
  Json meta = prompt("2026-08-16T08:00:00Z");
  meta["isMeta"] = true;
  meta["uuid"] = "u-2";
  Json later = answer("2026-08-16T10:00:00Z");
  later["uuid"] = "u-2";

  // The logs are handed over with b.jsonl first, so the outcome depends on the sort and not on the
  // order of writing. The names differ just in case, so the test needs a file system that keeps
  // both files.
  Json s = summarise_logs({{"b.jsonl", jsonl({first, empty_id, not_a_string, not_a_string})},
                           {"B.jsonl", jsonl({meta, first, empty_id, later})}});
  // Byte order puts B.jsonl first: first, empty_id and later count there and
  // meta is skipped; in b.jsonl only the two uuid-less lines count.
  EXPECT_EQ(s["linesParsed"], 5);
  EXPECT_EQ(s["linesSkipped"], 3);
  EXPECT_EQ(s["sessionCount"], 2);
  EXPECT_EQ(s["promptCount"], 1);
  // The skipped meta line at 08:00 does not widen the window; the first event that counts is at
  // 09:00.
  EXPECT_EQ(s["windowStart"], "2026-08-16T09:00:00Z");
  EXPECT_EQ(s["windowEnd"], "2026-08-16T10:00:00Z");
}

TEST_F(SessionsTest, IdsStayCountedInAFolderHoldingHundredsOfThousandsOfThem) {
  // Every event and token key of a.jsonl comes again in b.jsonl, which adds nothing.
  // One line is built and its two ids spliced in for each copy: building
  // 200,000 lines through the JSON library was most of the test's time.
  Json line = answer("2026-08-16T09:00:00Z", usage(1, 1), "msg-#");
  line["uuid"] = "u-#";
  const std::string shape = line.dump();
  const auto first = shape.find('#'), second = shape.rfind('#');
  // Makes sure there are exactly two marks, one in each id. A third would be left unreplaced in
  // the copies.
  ASSERT_EQ(shape.find('#', first + 1), second);
  std::string log;
  for (int i = 0; i < 200000; ++i) {
    const std::string id = std::to_string(i);
    // Text before the first mark, the id, the text between the marks, the id again; the next line
    // adds the tail. Both marks get the same number, so it does not matter which of the two ids
    // dump() writes first.
    log.append(shape, 0, first).append(id).append(shape, first + 1, second - first - 1).append(id);
    log.append(shape, second + 1).append("\n");
  }
  Json s = summarise_logs({{"a.jsonl", log}, {"b.jsonl", log}});
  EXPECT_EQ(s["linesParsed"], 200000);
  EXPECT_EQ(s["linesSkipped"], 200000);
  // b.jsonl repeats known uuids throughout, so none of its lines becomes an event and it makes no
  // session.
  EXPECT_EQ(s["sessionCount"], 1);
  EXPECT_EQ(s["tokensInput"], 200000);
}

TEST_F(SessionsTest, TokensCountOncePerMessageIdOrRequestId) {
  const std::string t0 = "2026-08-16T09:00:00Z";
  Json by_request = answer(t0, usage(10, 1));
  by_request["requestId"] = "req-1";
  // Has its own message id as well as a requestId that is already used. The message id is the key
  // when present, so these 1000 tokens count in full.
  Json id_beats_request = answer(t0, usage(1000, 100), "msg-9");
  id_beats_request["requestId"] = "req-1";
  Json no_usage_object = answer(t0, "many", "msg-2");
  // The same three lines with and without keys.
  Json s = summarise_logs({{"a.jsonl", jsonl({answer(t0, usage(100, 20, 5, 7), "msg-1"),
                                              answer(t0, usage(100, 20, 5, 7), "msg-1"),
                                              answer(t0, usage(100, 20, 5, 7), "msg-1"), by_request, by_request,
                                              id_beats_request, answer(t0, usage(3, 4)), answer(t0, usage(3, 4)),
                                              no_usage_object, answer(t0, usage(0, 0), "msg-2")})},
                           {"b.jsonl", jsonl({answer(t0, usage(100, 20, 5, 7), "msg-1")})}});
  EXPECT_EQ(s["linesParsed"], 11);  // every line is still an event
  // msg-1 counts once for its four copies in two files, as 100 input plus 5 cache creation. req-1
  // gives 10 once and msg-9 gives 1000. The two lines with neither id have nothing to match on, so
  // both add 3: 1121 in all.
  EXPECT_EQ(s["tokensInput"], 105 + 10 + 1000 + 3 + 3);
  EXPECT_EQ(s["tokensOutput"], 20 + 1 + 100 + 4 + 4);
  EXPECT_EQ(s["tokensCacheRead"], 7);
  // msg-2's first line had no usage object, so its key was not taken.
  EXPECT_EQ(s["tokensByModel"], (Json{{"claude-sonnet-5", {{"input", 1121}, {"output", 129}}}}));
}

TEST_F(SessionsTest, UsageFiguresThatAreNotCountsReadAsZero) {
  const std::string t0 = "2026-08-16T09:00:00Z";
  const std::string big = "6000000000";  // past 32 bits
  // Negative, fractional, text and boolean figures each count as zero, and so does a missing one.
  // The 3 comes from a line whose usage names just cache creation, which is part of the input
  // figure.
  std::string log = jsonl({answer(t0, {{"input_tokens", -5}, {"output_tokens", 2.5}}),
                           answer(t0, {{"input_tokens", "12"}, {"output_tokens", true}}),
                           answer(t0, {{"cache_creation_input_tokens", 3}})});
  // Written as text so that the number stands in the log exactly as given. At six thousand million
  // it would be cut short if a sum were kept in 32 bits.
  log += R"({"type":"assistant","timestamp":"2026-08-16T09:00:00Z","message":{"model":"m","usage":{"input_tokens":)" +
         big + R"(,"output_tokens":)" + big + "}}}\n";
  Json s = summarise_logs({{"s.jsonl", log}});
  // An unusable figure does not cost the line its place: all four are still events.
  EXPECT_EQ(s["linesParsed"], 4);
  EXPECT_EQ(s["tokensInput"], 3 + 6000000000ull);
  EXPECT_EQ(s["tokensOutput"], 6000000000ull);
}

TEST_F(SessionsTest, ModelIdsOutsideTheRuleAreSummedAsUnrecognised) {
  const std::string t0 = "2026-08-16T09:00:00Z";
  const std::string longest(64, 'm');
  struct Case {
    Json model;
    std::string key;
  };
  // An id is kept when it has at most 64 characters, letters and digits with marks such as - . : _
  // @. A slash, a space or a letter outside ASCII sends it to the shared key, and so does a 65th
  // character.
  const std::vector<Case> cases = {
      {"claude-opus-5@2026-01:beta_1.0", "claude-opus-5@2026-01:beta_1.0"},
      {longest, longest},
      {longest + "m", "unrecognised-model"},
      {"vendor/model", "unrecognised-model"},
      {"claude opus", "unrecognised-model"},
      {"", "unrecognised-model"},
      {"clåude", "unrecognised-model"},
      {7, "unrecognised-model"},
      {nullptr, "unrecognised-model"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model.dump());
    fs::remove_all(project());
    Json line = answer(t0, usage(2, 3), nullptr, c.model);
    // answer() writes a null model as a JSON null, so the key is removed here and the last case
    // covers a message with no model at all.
    if (c.model.is_null()) line["message"].erase("model");
    Json s = summarise_logs({{"s.jsonl", jsonl({line})}});
    // The tokens are not lost when the id is turned down; they are summed under the shared key.
    EXPECT_EQ(s["tokensByModel"], (Json{{c.key, {{"input", 2}, {"output", 3}}}}));
  }
}

TEST_F(SessionsTest, TimelineCapsGapsAndCountsTouchPoints) {
  // Each gap belongs to the event that ends it: one ending at an assistant line is machine time,
  // capped at 5 minutes, and one ending at a prompt is human time, capped at 15 minutes.
  const std::string log = jsonl({
      // Written out of order: the stable sort puts them right.
      answer("2026-08-16T09:00:30Z"),
      prompt("2026-08-16T09:00:00Z"),
      answer("2026-08-16T09:20:30Z"),                // 20 min after: 5 min of machine time, no touch-point
      prompt("2026-08-16T09:40:30Z"),                // 20 min after: 15 min human, a new touch-point
      answer("2026-08-16T09:40:31.500Z"),            // 1.5 s
      answer("2026-08-16T09:40:33.000Z"),            // 1.5 s: 3 s together, truncated once
      prompt("2026-08-16T09:55:33.000Z"),            // exactly 15 min: a touch-point
      prompt("2026-08-16T09:55:33.000+00:00"),       // same instant: gap 0
  });
  Json s = summarise_logs({{"s.jsonl", log}});
  EXPECT_EQ(s["sessionCount"], 1);
  EXPECT_EQ(s["promptCount"], 4);
  // The first prompt, the one at 09:40:30 and the first at 09:55:33. A prompt opens a new
  // touch-point when at least 15 minutes have passed since the event before it, so the second
  // prompt at 09:55:33 does not.
  EXPECT_EQ(s["touchpointCount"], 3);
  // 30 seconds, then 20 minutes cut to 300, then 1.5 + 1.5. Milliseconds are added up before the
  // division; cutting each gap to whole seconds would give 332 instead of 333.
  EXPECT_EQ(s["claudeSeconds"], 30 + 300 + 3);
  EXPECT_EQ(s["humanSeconds"], 900 + 900);
  EXPECT_EQ(s["windowStart"], "2026-08-16T09:00:00Z");
  EXPECT_EQ(s["windowEnd"], "2026-08-16T09:55:33Z");
}

TEST_F(SessionsTest, EventsWithinOneSecondGiveOneInstantWindow) {
  // The gap is 800 milliseconds, which comes to 0 whole seconds. Both ends of the window drop
  // their fraction and so show the same second.
  Json s = summarise_logs({{"s.jsonl", jsonl({prompt("2026-08-16T09:00:00.100Z"), answer("2026-08-16T09:00:00.900Z")})}});
  EXPECT_EQ(s["windowStart"], "2026-08-16T09:00:00Z");
  EXPECT_EQ(s["windowEnd"], "2026-08-16T09:00:00Z");
  EXPECT_EQ(s["claudeSeconds"], 0);
}

TEST_F(SessionsTest, TheRecordGoesOutWithItsKeysInOrder) {
  Json s = summarise_logs(
      {{"s.jsonl", jsonl({prompt("2026-08-16T09:00:00Z"), answer("2026-08-16T09:01:00Z", usage(5, 6, 1, 2), "m1", "zeta"),
                          answer("2026-08-16T09:02:00Z", usage(1, 1), "m2", "Zeta"),
                          answer("2026-08-16T09:03:00Z", usage(1, 1), "m3", "alpha")})},
       {"skip.jsonl", "{\n"}});
  const std::string dir = fs::canonical(project()).string();
  // Compares the text and not the parsed value, because equality of objects need not notice a
  // changed key order. Models are sorted by byte, so Zeta comes before alpha and zeta, though zeta
  // was logged first. Its input is 5 plus 1 of cache creation. The three one-minute gaps all end
  // at assistant lines, which gives 180. skip.jsonl was read, so its bad line counts under
  // linesSkipped and not under filesSkipped.
  EXPECT_EQ(s.dump(), R"({"dir":")" + dir +
                          R"(","sessionCount":1,"promptCount":1,"touchpointCount":1,"claudeSeconds":180,)"
                          R"("humanSeconds":0,"tokensInput":8,"tokensOutput":8,"tokensCacheRead":2,)"
                          R"("tokensByModel":{"Zeta":{"input":1,"output":1},"alpha":{"input":1,"output":1},)"
                          R"("zeta":{"input":6,"output":6}},"windowStart":"2026-08-16T09:00:00Z",)"
                          R"("windowEnd":"2026-08-16T09:03:00Z","filesSeen":2,"filesSkipped":0,"linesParsed":4,)"
                          R"("linesSkipped":1})");
}

}  // namespace
}  // namespace plim
