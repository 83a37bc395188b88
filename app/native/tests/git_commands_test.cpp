/*
 * Runs the git commands against real repositories in temporary folders and compares their answers,
 * error codes and full sentences with fixed expectations. Most tests build a state with plain git,
 * call a command through the shell and settings store of a fixture made anew for each test, then
 * check the result and often ask git itself what happened. Tests about programs named by a
 * repository's configuration first let plain git run a marker script, clear its marks, and only
 * then call the app, so an absent mark means something. Some tests change process-wide state,
 * PATH, git variables or the config clock, and must put it back.
 */
#include "commands/git/git_branches.hpp"
#include "commands/git/git_checks.hpp"
#include "commands/git/git_diff_commit.hpp"
#include "commands/git/git_filters.hpp"
#include "commands/git/git_pr_url.hpp"
#include "commands/git/git_status.hpp"
#include "fake_shell.hpp"
#include "git_repo.hpp"
#include "utf8.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using plim::Json;
using plim::test::GitRepo;
using plim::test::sh;

// Comparing names instead of enum values makes a failed check print a readable code.
std::string code_of(const plim::GitError& e) { return plim::git_error_code_name(e.code); }

class GitCommands : public ::testing::Test {
 protected:
  // The shell holds only a pointer to the store, which is a member of the same fixture. gtest
  // builds a new fixture for each test, so a path set in the store, or a store pointer set to
  // null, does not reach the next test.
  void SetUp() override { shell.store = &store; }
  plim::test::FakeShell shell;
  plim::test::MemorySettingsStore store;
};

// The history is shaped so that one status answer holds both tracking counts and each kind of
// entry. The steps depend on each other: the upstream must exist before the second clone moves it,
// and the merge conflict must be left open while the later changes are made.
TEST_F(GitCommands, StatusReportsEveryKindOfChangeAndTracking) {
  plim::test::TempDir top;
  sh(top.path(), "git init -q --bare -b main remote.git");
  GitRepo repo;
  repo.write("base.txt", "base\n");
  repo.write("conflict.txt", "c\n");
  repo.write("torename.txt", "r\n");
  repo.write("mod.txt", "m\n");
  const std::string remote = (top / "remote.git").string();
  const std::string other = (top / "other").string();
  // The -u on the push records origin/main as main's upstream. Without it the status would have no
  // upstream to name and nothing to count ahead or behind from.
  repo.run("git add . && git commit -qm base && git remote add origin " + remote + " && git push -qu origin main");
  // A second clone pushes the commit "up", which this repository fetches but does not merge. That
  // one commit is the expected behind count of 1.
  sh(top.path(), "git clone -q " + remote + " other && cd other && git config user.email o@x && "
                             "git config user.name O && echo up > up.txt && git add . && git commit -qm up && git push -q");
  // One commit ahead, one behind, then a conflicted merge and more changes.
  repo.run("git fetch -q && echo l > local.txt && git add local.txt && git commit -qm local");
  // Both branches rewrite conflict.txt from the same base line, so the merge stops with the file
  // unmerged. The closing true lets the command line succeed although the merge does not.
  repo.run("git checkout -qb side && echo side > conflict.txt && git commit -qam side && git checkout -q main "
           "&& echo mine > conflict.txt && git commit -qam mine && (git merge side >/dev/null 2>&1; true)");
  // mod.txt is appended to before and after its git add, so it differs between HEAD and the index
  // and again between the index and the disk, and yields two entries. base.txt is removed without
  // git, which makes its deletion an unstaged one.
  repo.run("git mv torename.txt renamed.txt && echo s >> mod.txt && git add mod.txt && echo w >> mod.txt "
           "&& echo n > 'new file.txt' && git add 'new file.txt' && rm base.txt");
  // The file sits two untracked folders down. The answer must name the file itself, where a plain
  // git status would fold it into "sub/".
  repo.write("sub/deeper/u.txt", "u\n");

  auto status = plim::git_status(shell, repo.str());
  ASSERT_TRUE(status) << status.error().message;
  // Ahead is 2 for the commits "local" and "mine"; "side" does not count because its merge was
  // never concluded. The entries are an array, so their order is checked too: tracked changes by
  // path, then the unmerged file, then the untracked one.
  Json expected = Json::parse(R"({
    "branch":"main","upstream":"origin/main","ahead":2,"behind":1,
    "entries":[
      {"path":"base.txt","origPath":null,"staged":false,"kind":"DELETED"},
      {"path":"mod.txt","origPath":null,"staged":true,"kind":"MODIFIED"},
      {"path":"mod.txt","origPath":null,"staged":false,"kind":"MODIFIED"},
      {"path":"new file.txt","origPath":null,"staged":true,"kind":"ADDED"},
      {"path":"renamed.txt","origPath":"torename.txt","staged":true,"kind":"RENAMED"},
      {"path":"conflict.txt","origPath":null,"staged":false,"kind":"UNMERGED"},
      {"path":"sub/deeper/u.txt","origPath":null,"staged":false,"kind":"UNTRACKED"}
    ],"clean":false})");
  EXPECT_EQ(plim::to_json(*status), expected);
}

TEST_F(GitCommands, StatusOfFreshDetachedAndUnusableFolders) {
  // A branch has a name before it has a commit, so an empty repository still reports main and
  // counts as clean.
  GitRepo fresh(true);
  auto status = plim::git_status(shell, fresh.str());
  ASSERT_TRUE(status) << status.error().message;
  // Comparing the dumped text pins the order of the members and the explicit null as well as the
  // values.
  EXPECT_EQ(plim::to_json(*status).dump(),
            R"({"branch":"main","upstream":null,"ahead":0,"behind":0,"entries":[],"clean":true})");

  GitRepo repo;
  repo.run("git checkout -q --detach");
  status = plim::git_status(shell, repo.str());
  ASSERT_TRUE(status);
  // With a detached HEAD the status still succeeds; only the branch is absent.
  EXPECT_EQ(status->branch, std::nullopt);

  plim::test::TempDir plain;
  status = plim::git_status(shell, plain.path().string());
  ASSERT_FALSE(status);
  EXPECT_EQ(code_of(status.error()), "NOT_A_REPO");

  // The same folder was accepted a few lines above. The only thing that changed is the stored
  // path, so the refusal must come from comparing the two.
  store.set(plim::PLIM_REPO_PATH_KEY, repo.str());
  status = plim::git_status(shell, repo.str());
  ASSERT_FALSE(status);
  EXPECT_EQ(code_of(status.error()), "INSIDE_PLIM_REPO");

  shell.store = nullptr;
  status = plim::git_status(shell, "relative");
  ASSERT_FALSE(status);
  EXPECT_EQ(code_of(status.error()), "STORE_UNREADABLE");  // before any folder check
}

// Git lets GIT_DIR and GIT_WORK_TREE override the folder it is started in. A command that passed
// the app's own environment on unchanged would answer for the other repository.
TEST_F(GitCommands, TheAppsOwnGitVariablesNeverRedirectACommand) {
  GitRepo repo;
  GitRepo elsewhere;
  // This untracked file makes the other repository dirty while the asked one has no change, so the
  // clean flag tells which of the two was read.
  elsewhere.write("elsewhere.txt", "x\n");
  ::setenv("GIT_DIR", (elsewhere / ".git").c_str(), 1);
  ::setenv("GIT_WORK_TREE", elsewhere.str().c_str(), 1);
  // The answer is kept and the variables are removed before anything is asserted. A failing ASSERT
  // returns from the test at once and would otherwise leave them set for the tests after it.
  auto status = plim::git_status(shell, repo.str());
  ::unsetenv("GIT_DIR");
  ::unsetenv("GIT_WORK_TREE");
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_TRUE(status->clean);
}

// A client's clone whose own configuration names programs git runs while it
// reads the work tree (a file-system monitor, clean and smudge filters, one
// of them required, one behind an include, one with a name only the
// environment form of config can spell, one with the empty name): looking
// at it never runs them.
TEST_F(GitCommands, ReadingARepositoryNeverRunsTheProgramItsConfigurationNames) {
  GitRepo repo;
  plim::test::TempDir out;
  const fs::path ran = out / "ran";
  fs::create_directories(ran);
  // Makes a script that leaves a file under its own name in the "ran" folder and then does what
  // `then` says. A filter has to pass its input on, hence "cat". The returned path carries single
  // quotes, which the shell strips where it is used in a command line and which protect the path
  // where it lands in a config file.
  auto program = [&](const std::string& name, const std::string& then) {
    const fs::path script = out / (name + ".sh");
    plim::test::write_file(script, "#!/bin/sh\ntouch '" + (ran / name).string() + "'\n" + then + "\n");
    fs::permissions(script, fs::perms::owner_all);
    return "'" + script.string() + "'";
  };
  // A monitor that fails makes git look at the files itself, so the git commands in this test keep
  // working while the run is still marked.
  repo.run("git config core.fsmonitor " + program("fsmonitor", "exit 1"));
  // A required filter turns a failed or absent conversion into an error. Switching off only its
  // command would therefore make git fail on README.md instead of reading it.
  repo.run("git config filter.crlf.clean " + program("clean", "cat") + " && git config filter.crlf.required true");
  repo.run("git config filter.crlf.smudge " + program("smudge", "cat"));
  // The filter's name holds an equals sign. Git's -c option splits its argument at the first one,
  // so it would take "filter.odd" for the key; a form that passes key and value apart is needed.
  repo.run("git config 'filter.odd=name.v2.clean' " + program("odd-clean", "cat"));
  repo.run("git config 'filter..clean' " + program("empty-name-clean", "cat"));
  // The included file lies outside the repository, so its filter is found only by a listing that
  // follows includes.
  plim::test::write_file(out / "included.cfg", "[filter \"inc\"]\n\tclean = " + program("included-clean", "cat") + "\n");
  repo.run("git config include.path '" + (out / "included.cfg").string() + "'");
  // Each pattern ties one file to one of the filters, so a later case that reads a single file
  // exercises a single filter. The last one selects the filter whose name is empty.
  repo.write(".gitattributes", "README.md filter=crlf\n*.odd filter=odd=name.v2\n*.inc filter=inc\n*.blank filter=\n");
  repo.write("a.odd", "a\n");
  repo.write("b.inc", "b\n");
  repo.write("c.blank", "c\n");
  repo.run("git add . && git commit -qm filters");
  // New content makes the files differ from what the index recorded, so git has to read them
  // again, and reading is what passes them through the clean filters.
  repo.write("README.md", "changed\n");
  repo.write("a.odd", "changed\n");
  repo.write("b.inc", "changed\n");
  repo.write("c.blank", "changed\n");
  // The repository really would run each of them.
  repo.run("git status --porcelain >/dev/null && git diff >/dev/null");
  // Without this check the test would pass even if the configuration were wrong and no program
  // could ever run. The smudge program is left out because nothing here checks a file out.
  for (const char* name : {"fsmonitor", "clean", "odd-clean", "included-clean", "empty-name-clean"})
    ASSERT_TRUE(fs::exists(ran / name)) << name;
  // Returns the names of the programs that ran and empties the folder, so each call speaks only
  // for what happened since the one before.
  auto nothing_ran = [&] {
    std::string names;
    for (const auto& entry : fs::directory_iterator(ran)) names += entry.path().filename().string() + " ";
    fs::remove_all(ran);
    fs::create_directories(ran);
    return names;
  };
  // Drops the marks that the commit and the plain git commands above left behind.
  nothing_ran();

  struct Case {
    const char* name;
    std::function<bool()> call;
  };
  // Each call returns whether the command succeeded, since a command that failed early would also
  // run no program and prove nothing.
  const Case cases[] = {
      {"status", [&] { return bool(plim::git_status(shell, repo.str())); }},
      {"status with stale stat data",
       [&] {
         // The old date no longer matches what the index recorded, so git cannot trust its stat
         // data and must read the contents.
         repo.run("touch -d '2001-01-01' README.md a.odd b.inc c.blank");
         return bool(plim::git_status(shell, repo.str()));
       }},
      {"diff", [&] {
         auto diff = plim::git_diff(shell, repo.str(), "README.md", false);
         return diff && diff->text.find("+changed") != std::string::npos;
       }},
      {"diff of a renamed filter", [&] { return bool(plim::git_diff(shell, repo.str(), "a.odd", false)); }},
      {"diff of an included filter", [&] { return bool(plim::git_diff(shell, repo.str(), "b.inc", false)); }},
      {"diff of the empty-named filter", [&] { return bool(plim::git_diff(shell, repo.str(), "c.blank", false)); }},
      {"staged diff", [&] { return bool(plim::git_diff(shell, repo.str(), "README.md", true)); }},
      {"branches", [&] { return bool(plim::git_branches(shell, repo.str())); }},
      {"bind check", [&] { return bool(plim::git_bind_check(shell, repo.str(), std::nullopt)); }},
      {"env check", [&] { return bool(plim::git_env_check()); }},
  };
  // Marks are collected after each call, so a program that runs is blamed on the case that ran it,
  // and EXPECT lets the remaining cases go on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.call());
    EXPECT_EQ(nothing_ran(), "");
  }
}

// Feeds the parsing functions a made-up listing, without running git. Records alternate between a
// scope and a key, each ended by a NUL byte.
TEST(RepositoryFilters, OnlyTheRepositorysOwnScopesAreSwitchedOff) {
  using namespace std::string_literals;
  // The s suffix matters: it takes the literal's full length, while a plain C string would end at
  // the first NUL, after "global".
  const std::string listing = "global\0filter.lfs.clean\0local\0filter.crlf.clean\0local\0filter.crlf.smudge\0"
                              "worktree\0filter.a.b=c.process\0command\0filter.cli.clean\0local\0core.x\0"
                              "local\0filter..clean\0local\0filter.clean\0"s;
  const auto names = plim::filter_names(plim::repository_config_keys(listing));
  // Global and command scopes drop out, so neither lfs nor cli appears. crlf is listed twice and
  // kept once. "filter.a.b=c.process" loses its first and last parts, leaving "a.b=c", dots and
  // all. "filter..clean" gives the empty name, while "filter.clean" has no name part and gives
  // nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"crlf", "a.b=c", ""}));
  // One name yields all four settings, whichever of them the repository had. An empty command is
  // no program to run, and required is set to false because git would otherwise fail on a filter
  // that does nothing.
  const auto config = plim::filters_switched_off({"crlf"});
  EXPECT_EQ(config, (std::vector<std::pair<std::string, std::string>>{
                        {"filter.crlf.clean", ""}, {"filter.crlf.smudge", ""},
                        {"filter.crlf.process", ""}, {"filter.crlf.required", "false"}}));
}

// git on PATH behind a script that notes each run, so a test can tell an
// answer remembered from one read again.
class NotedGit {
 public:
  // The real git is looked up before PATH changes. Looked up afterwards it would be this script,
  // which would then start itself without end.
  NotedGit() {
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    std::string real = sh(bin_.path(), "command -v git");
    // The lookup's output ends in a newline, which would otherwise land inside the quoted path in
    // the script.
    real.erase(real.find_last_not_of('\n') + 1);
    // "$*" joins the arguments into one log line for counting, while "$@" hands them to the real
    // git unchanged, spaces included. exec lets git's own exit code come back to the caller.
    plim::test::write_file(bin_ / "git", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log().string() + "'\nexec '" +
                                             real + "' \"$@\"\n");
    fs::permissions(bin_ / "git", fs::perms::owner_all);
    ::setenv("PATH", (bin_.path().string() + ":" + saved_path_).c_str(), 1);
  }
  ~NotedGit() { ::setenv("PATH", saved_path_.c_str(), 1); }
  // The reads of a repository's config since the last call.
  int config_reads() {
    // If no git has run since the last call there is no log, the stream fails to open and the
    // count is 0.
    std::ifstream in(log());
    int reads = 0;
    // The leading space means that something stands before "config", so a plain "git config key
    // value" from a test's own setup is not counted. Each matching line adds 1.
    for (std::string line; std::getline(in, line);) reads += line.find(" config --show-scope ") != std::string::npos;
    // Removing the log starts the next count at zero.
    fs::remove(log());
    return reads;
  }

 private:
  fs::path log() const { return bin_ / "runs.log"; }
  // Members are destroyed after the destructor's body has run, so PATH stops pointing at this
  // folder before the folder goes.
  plim::test::TempDir bin_;
  std::string saved_path_;
};

// The clock the settle rule reads, fixed for one scope.
struct ClockAt {
  explicit ClockAt(std::chrono::nanoseconds at) {
    // The clock is set for the whole process, not for one shell or repository.
    plim::set_repository_config_clock([at] { return at; });
  }
  // This clears the clock and does not bring back an earlier one, so two of these must not be
  // alive at once. Tests that need two times use them in separate scopes.
  ~ClockAt() { plim::set_repository_config_clock(nullptr); }
};

// Every file written so far looks settled.
std::chrono::nanoseconds an_hour_ahead() {
  // Added to the system clock because the result is compared with file times, which are wall-clock
  // times.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      (std::chrono::system_clock::now() + std::chrono::hours(1)).time_since_epoch());
}

// Reads the inode's change time, not the modification time. A program can set the modification
// time back, but the change time moves with each write and each change of attributes.
std::chrono::nanoseconds changed_at(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path.string());
  return std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec);
}

// A repository whose attributes give every .txt file the filter "late",
// which no config names yet, and whose a.txt differs from its commit; with
// a program that notes when it runs.
struct LateFilterRepo {
  LateFilterRepo() {
    // The script notes a run and passes its input through, so a diff made with the filter on still
    // shows the real content.
    const fs::path script = out / "late.sh";
    plim::test::write_file(script, "#!/bin/sh\ntouch '" + ran().string() + "'\ncat\n");
    fs::permissions(script, fs::perms::owner_all);
    program = "'" + script.string() + "'";
    repo.write(".gitattributes", "*.txt filter=late\n");
    repo.write("a.txt", "a\n");
    // The commit works although no filter "late" is defined yet: git leaves content as it is when
    // an attribute names a filter without a configuration.
    repo.run("git add . && git commit -qm attributes");
  }
  fs::path ran() const { return out / "ran"; }
  // Reports a run and removes the mark in one step, so the next call starts from nothing. Removing
  // a mark that is not there does no harm.
  bool program_ran() {
    const bool ran_once = fs::exists(ran());
    fs::remove(ran());
    return ran_once;
  }
  plim::test::TempDir out;
  GitRepo repo;
  std::string program;
};

// A filter the repository's config gains after it was first read is
// switched off like one it had all along, however the config changed.
TEST_F(GitCommands, AFilterAddedAfterARepositoryWasReadNeverRuns) {
  // Must stand before the first command whose config reads are to be counted, because it works by
  // changing PATH.
  NotedGit git;
  // Without a clock well past the writes, the fresh config would count as too new to remember, and
  // the count of one read below would not hold.
  ClockAt ahead(an_hour_ahead());
  // git config writes a new file and renames it over the old one, so this is the easy case: the
  // config gets another inode.
  auto add_by_git_config = [](LateFilterRepo& r, const fs::path& work) {
    sh(work, "git config filter.late.clean " + r.program);
  };
  struct Case {
    const char* name;
    bool linked_work_tree;
    std::function<void(LateFilterRepo&, const fs::path&)> add_filter;
  };
  const Case cases[] = {
      {"by git config", false, add_by_git_config},
      {"rewritten in place to the same size and time", false,
       [](LateFilterRepo& r, const fs::path& work) {
         // This case keeps everything about the file the same except its content and its change
         // time.
         const std::string config = (work / ".git" / "config").string();
         struct stat before;
         ASSERT_EQ(::stat(config.c_str(), &before), 0);
         std::fstream file(config, std::ios::in | std::ios::out | std::ios::binary);
         std::string text((std::istreambuf_iterator<char>(file)), {});
         // The section was put there by the setup below, with the program already as its clean
         // value. Renaming the section alone turns it into the filter "late".
         const auto at = text.find("[unused \"late\"]");
         ASSERT_NE(at, std::string::npos) << text;
         // Reading to the end set the stream's end-of-file state, and a seek or write would fail
         // until that is cleared.
         file.clear();
         file.seekp(static_cast<std::streamoff>(at));
         // "[unused" and "[filter" are both seven characters, so this overwrites in place and the
         // file keeps its length.
         file << "[filter";
         file.close();
         // Puts the old access and modification times back. The call itself moves the change time,
         // which is then the one sign left that the file was touched.
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, config.c_str(), times, 0), 0);
         struct stat after;
         ASSERT_EQ(::stat(config.c_str(), &after), 0);
         // Guards the case itself: had the size or the inode moved, a weaker comparison would also
         // notice the change and the case would show nothing. An ASSERT in this lambda ends only
         // the lambda.
         ASSERT_EQ(after.st_size, before.st_size);
         ASSERT_EQ(after.st_ino, before.st_ino);
       }},
      {"to a linked work tree's own config", true,
       [](LateFilterRepo& r, const fs::path& work) { sh(work, "git config --worktree filter.late.clean " + r.program); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LateFilterRepo r;
    // The unused section is the text that the in-place case turns into a filter. The extension
    // lets git config --worktree write to a file that belongs to one work tree, which the shared
    // config file does not show.
    r.repo.run("git config unused.late.clean " + r.program + " && git config extensions.worktreeConfig true");
    plim::test::TempDir linked;
    fs::path work = r.repo.path();
    if (c.linked_work_tree) {
      // The linked work tree lies outside the main one, so it does not turn up there as an
      // untracked folder.
      work = linked / "work";
      r.repo.run("git worktree add -q '" + work.string() + "'");
    }
    plim::test::write_file(work / "a.txt", "changed\n");
    // One read is a status and a diff, two commands that both depend on the filters being known.
    // Both must also see the change in a.txt, so an answer that merely avoided the file would
    // fail.
    auto read = [&] {
      auto status = plim::git_status(shell, work.string());
      auto diff = plim::git_diff(shell, work.string(), "a.txt", false);
      return status && !status->clean && diff && diff->text.find("+changed") != std::string::npos;
    };
    ASSERT_TRUE(read());
    ASSERT_TRUE(read());
    // Two rounds make four commands, and only the first of them read the config.
    EXPECT_EQ(git.config_reads(), 1);  // the rest were remembered
    c.add_filter(r, work);
    // Plain git shows that the new filter is live. program_ran then clears the mark, so the check
    // after the app's own read starts clean.
    sh(work, "git diff >/dev/null");
    ASSERT_TRUE(r.program_ran()) << "the repository itself runs it";
    git.config_reads();

    EXPECT_TRUE(read());
    EXPECT_FALSE(r.program_ran());
    // Exactly one: 0 would mean the change went unnoticed, 2 that the new answer was not
    // remembered for the diff that followed the status.
    EXPECT_EQ(git.config_reads(), 1);
  }
}

// What the identities do not cover is read every time: a config written
// within the settle time, one that includes another file, a .git that git
// passes over for the repository above it, and a .git that is no file.
TEST_F(GitCommands, ConfigTheIdentitiesDoNotCoverIsReadEveryTime) {
  NotedGit git;
  // Returns 2 when the config was read for each status and 1 when the second status used what the
  // first had learned.
  auto read_twice = [&](const fs::path& work) {
    for (int i = 0; i < 2; ++i) {
      auto status = plim::git_status(shell, work.string());
      EXPECT_TRUE(status) << status.error().message;
    }
    return git.config_reads();
  };
  {
    SCOPED_TRACE("just written");
    GitRepo repo;
    {
      // One second after the config's last change is still within the settle time. The inner scope
      // ends before the next clock is set, as the clocks must not overlap.
      ClockAt just_after(changed_at(repo / ".git/config") + std::chrono::seconds(1));
      EXPECT_EQ(read_twice(repo.path()), 2);
    }
    // The same repository with the same config is now remembered after one read, so the time alone
    // made the difference above.
    ClockAt later(an_hour_ahead());
    EXPECT_EQ(read_twice(repo.path()), 1);
  }
  // From here on age is no reason to read again, and each remaining case has to supply its own.
  ClockAt ahead(an_hour_ahead());
  {
    SCOPED_TRACE("including a file");
    GitRepo repo;
    plim::test::TempDir out;
    // The setting inside is of no interest. What counts is that this file could change while the
    // repository's own config stays exactly the same.
    plim::test::write_file(out / "included.cfg", "[core]\n\tquotePath = false\n");
    repo.run("git config include.path '" + (out / "included.cfg").string() + "'");
    EXPECT_EQ(read_twice(repo.path()), 2);
  }
  {
    SCOPED_TRACE("a .git without HEAD inside another repository");
    GitRepo outer;
    // Git does not accept a folder without HEAD as a repository and goes on to the one above. The
    // config in inner/.git is then not the one git uses, so its identity would say nothing about
    // the answer.
    outer.run("mkdir -p inner/.git/objects inner/.git/refs && cp .git/config inner/.git/config");
    EXPECT_EQ(read_twice(outer / "inner"), 2);
  }
  {
    SCOPED_TRACE("a .git that is a pipe");
    plim::test::TempDir folder;
    // Opening a pipe for reading normally blocks until something opens it for writing, so a plain
    // open here would hang the test.
    ASSERT_EQ(::mkfifo((folder / ".git").c_str(), 0600), 0);
    // Answered at once, not after waiting for a writer that never comes.
    EXPECT_FALSE(plim::repository_config_identity(folder.path().string()));
  }
}

// git enters a superproject's submodules to tell whether they are dirty and
// there reads each one's own config: the filter of a submodule, of one
// inside it and of a repository added as it stands never runs on the
// superproject's status or diff, which still report the submodules as
// changed; nor when the index is split, nor that of a submodule added after
// the first read.
TEST_F(GitCommands, ASubmodulesOwnFilterNeverRunsOnTheSuperprojectsStatusOrDiff) {
  ClockAt ahead(an_hour_ahead());
  plim::test::TempDir out;
  const fs::path ran = out / "ran";
  fs::create_directories(ran);
  auto program = [&](const std::string& name) {
    const fs::path script = out / (name + ".sh");
    plim::test::write_file(script, "#!/bin/sh\ntouch '" + (ran / name).string() + "'\ncat\n");
    fs::permissions(script, fs::perms::owner_all);
    return "'" + script.string() + "'";
  };
  // Gives the marks since the last call and clears them. Setup steps call it just to throw their
  // own marks away.
  auto ran_now = [&] {
    std::string names;
    for (const auto& entry : fs::directory_iterator(ran)) names += entry.path().filename().string() + " ";
    fs::remove_all(ran);
    fs::create_directories(ran);
    return names;
  };
  // By default git refuses to clone a submodule from a local path, which is what these are; the
  // option permits it for one command.
  const std::string allow = "git -c protocol.file.allow=always ";
  GitRepo leaf;
  leaf.write(".gitattributes", "* filter=leafmark\n");
  leaf.run("git add . && git commit -qm leaf");
  GitRepo middle;
  middle.write(".gitattributes", "* filter=midmark\n");
  // middle already holds leaf when the superproject takes it in, which gives two levels: mid and
  // mid/leaf.
  middle.run("git add . && " + allow + "submodule add -q '" + leaf.str() + "' leaf && git commit -qm middle");
  GitRepo repo;
  repo.run(allow + "submodule add -q '" + middle.str() + "' mid && " + allow +
           "submodule update -q --init --recursive && git commit -qm submodules");
  // Each filter is set in the submodule's own config. The superproject's config names neither, so
  // looking only there would miss both.
  repo.run("git -C mid config filter.midmark.clean " + program("middle") + " && git -C mid/leaf config "
           "filter.leafmark.clean " + program("leaf"));
  // Changed content and old dates make git read the files again through their filters. It has to
  // be repeated before each look, since a status may write fresh stat data into the index and
  // spare the next one the reading. The embedded repository exists only in the last part.
  auto stale = [&] {
    repo.run("echo changed > mid/README.md && echo changed > mid/leaf/README.md && "
             "touch -d 2001-01-01 mid/README.md mid/leaf/README.md mid/.gitattributes mid/leaf/.gitattributes");
    if (fs::exists(repo / "emb")) repo.run("echo changed > emb/README.md && touch -d 2001-01-01 emb/README.md");
  };
  stale();
  // The superproject really would run both.
  repo.run("git status --porcelain > /dev/null");
  // Plain git does descend both levels and run both programs, which gives the empty results below
  // their weight.
  ASSERT_EQ(ran_now(), "leaf middle ");
  stale();

  auto reads_run_nothing = [&] {
    // The second round covers the case where the first has already been remembered.
    for (int round = 0; round < 2; ++round) {
      auto status = plim::git_status(shell, repo.str());
      ASSERT_TRUE(status) << status.error().message;
      std::vector<std::string> changed;
      for (const auto& entry : status->entries) changed.push_back(entry.path);
      // The embedded repository is listed before mid because entries come in path order.
      const std::vector<std::string> expected =
          fs::exists(repo / "emb") ? std::vector<std::string>{"emb", "mid"} : std::vector<std::string>{"mid"};
      EXPECT_EQ(changed, expected);
      auto diff = plim::git_diff(shell, repo.str(), "mid", false);
      ASSERT_TRUE(diff) << diff.error().message;
      // Git marks a submodule whose files changed but whose commit did not by adding "-dirty" to
      // its commit id. This shows that git still went into the submodule, with the filters off.
      EXPECT_NE(diff->text.find("-dirty"), std::string::npos) << diff->text;
      EXPECT_EQ(ran_now(), "");
      stale();
    }
  };
  {
    SCOPED_TRACE("submodules");
    reads_run_nothing();
  }
  {
    SCOPED_TRACE("an index split in two, the submodule in its shared part");
    // Splitting moves the entries into a separate sharedindex file. Someone who looks for
    // submodules in .git/index alone would no longer find mid there.
    repo.run("git update-index --split-index");
    ASSERT_FALSE(repo.run("ls .git | grep sharedindex").empty());
    ran_now();
    stale();
    reads_run_nothing();
  }
  {
    SCOPED_TRACE("a repository added later as it stands");
    // This repository is added directly, so .gitmodules has no line for it and only the index
    // tells that it is there. Its filter is configured after its commit, and git's warning about
    // adding it is silenced.
    repo.run("git init -q -b main emb && cd emb && echo e > README.md && echo '* filter=embmark' > .gitattributes && "
             "git add . && git -c user.email=e@x -c user.name=E commit -qm emb && git config filter.embmark.clean " +
             program("embedded") + " && cd .. && git add emb 2>/dev/null && git commit -qm emb");
    // Adding and committing may themselves have entered the submodules, so their marks are dropped
    // first.
    ran_now();
    stale();
    reads_run_nothing();
  }
}

// A program that notes each run in `log` under `mark`, then fails. It
// starts nothing; a run beneath one of its own would stop at once.
std::string recorder(const fs::path& folder, const fs::path& log) {
  const fs::path script = folder / "recorder.sh";
  // The script always exits with 1, so no object is ever delivered. The objects stay missing and
  // each later look needs them again. Its first argument becomes the line in the log.
  plim::test::write_file(script, "#!/bin/sh\n[ -n \"$PLIM_RECORDER_RUNNING\" ] && exit 1\n"
                                 "export PLIM_RECORDER_RUNNING=1\necho \"$1\" >> '" + log.string() + "'\nexit 1\n");
  fs::permissions(script, fs::perms::owner_all);
  return script.string();
}

// Reads the log and removes it, so an empty result means no run since the last call.
std::string runs_in(const fs::path& log) {
  if (!fs::exists(log)) return "";
  std::string runs = plim::test::read_file(log);
  fs::remove(log);
  return runs;
}

// One way a partial clone's config has git run a program to fetch what it lacks.
struct PromisorForm {
  const char* name;
  std::function<std::string(const std::string& recorder)> config;  // git config commands
};

const PromisorForm PROMISOR_FORMS[] = {
    {"a local path with its own upload program",
     [](const std::string& r) {
       // The remote is the repository itself. For a local path git starts the remote's uploadpack
       // command, which is the recorder.
       return "git config remote.thief.url \"$PWD\" && git config remote.thief.uploadpack '" + r + " upload'";
     }},
    {"an ssh address with the repository's own ssh command",
     [](const std::string& r) {
       // Names under .invalid never resolve, and none has to: git starts the configured ssh
       // command and leaves the connecting to it.
       return "git config remote.thief.url ssh://promisor.invalid/x.git && git config core.sshCommand '" + r +
              " ssh'";
     }},
    {"an ext address the repository allows",
     [](const std::string& r) {
       // An ext address is a command line that git runs as the transport. Git does not allow that
       // by default, so the repository's own config has to.
       return "git config remote.thief.url 'ext::" + r + " ext' && git config protocol.ext.allow always";
     }},
    {"a transport of its own naming, answered by its own alias",
     [](const std::string& r) {
       // For an address of the form name::rest git runs the command remote-name. No such program
       // is installed for "thief", but an alias of that name starting with "!" is run by the
       // shell.
       return "git config remote.thief.url thief::x && git config protocol.thief.allow always && "
              "git config alias.remote-thief '!" + r + " alias'";
     }},
    {"the transport with the empty name",
     [](const std::string& r) {
       // With nothing before the colons the transport's name is empty, so the command is "remote-"
       // and the permission sits under the key with an empty middle part.
       return "git config remote.thief.url ::x && git config protocol..allow always && "
              "git config alias.remote- '!" + r + " empty'";
     }},
};

// The repository in `folder` becomes a partial clone of the remote "thief"
// that lacks its HEAD's tree and README.md's committed blob, with
// README.md changed since.
void make_partial_clone(const fs::path& folder, const std::string& config) {
  // Both ids are taken before anything is deleted, as they can't be resolved afterwards. An
  // unpacked object lies in a folder named by the first two digits of its id, so id ab12... is the
  // file ab/12... under objects. This works only while the objects are unpacked, as they are in
  // these small new repositories.
  sh(folder, "tree=$(git rev-parse HEAD^{tree}) && blob=$(git rev-parse HEAD:README.md) && "
             "git config extensions.partialClone thief && git config remote.thief.promisor true && " + config +
             " && for id in $tree $blob; do rm \"$(git rev-parse --git-path objects)/$(echo $id | cut -c1-2)/"
             "$(echo $id | cut -c3-)\"; done && echo changed > README.md");
}

constexpr const char* NO_FETCH_WHILE_LOOKING =
    "git needs an object this repository does not hold: it is a partial clone, which fetches missing "
    "objects from its remote on demand, and this app does not fetch while it only looks. Fetch them in a "
    "terminal if you trust that remote, then look again.";

// A folder that arrives with its .git as a partial clone whose config names
// the program that fetches: looking at it never runs that program, and says
// why it cannot answer.
TEST_F(GitCommands, LookingAtAPartialCloneNeverFetchesWhatItLacks) {
  plim::test::TempDir out;
  const fs::path log = out / "runs.log";
  const std::string program = recorder(out.path(), log);
  // Turns any answer into one string, so a command that unexpectedly succeeds shows up as
  // "answered" in the failure.
  auto refused = [&](const auto& answer) {
    if (answer) return std::string("answered");
    return code_of(answer.error()) + ": " + answer.error().message;
  };
  const std::string sentence = std::string("NETWORK: ") + NO_FETCH_WHILE_LOOKING;
  for (const auto& form : PROMISOR_FORMS) {
    SCOPED_TRACE(form.name);
    GitRepo repo;
    make_partial_clone(repo.path(), form.config(program));
    // These commands fail because the recorder delivers nothing, and the closing true keeps that
    // from ending the test.
    repo.run("git status >/dev/null 2>&1; git diff >/dev/null 2>&1; true");
    // Reading the log also clears it, so the check at the end covers the app's commands alone.
    ASSERT_NE(runs_in(log), "") << "the repository itself runs it";

    // The status and the staged diff need HEAD's tree, the unstaged diff needs README.md's
    // committed blob. All three must come to the same sentence.
    EXPECT_EQ(refused(plim::git_status(shell, repo.str())), sentence);
    EXPECT_EQ(refused(plim::git_diff(shell, repo.str(), "README.md", false)), sentence);
    EXPECT_EQ(refused(plim::git_diff(shell, repo.str(), "README.md", true)), sentence);
    EXPECT_EQ(runs_in(log), "");
  }
  {
    SCOPED_TRACE("a submodule that is a partial clone");
    GitRepo repo;
    repo.run("git init -q -b main sub && cd sub && echo s > README.md && git add . && "
             "git -c user.email=s@x -c user.name=S commit -qm sub");
    repo.run("git add sub 2>/dev/null && git commit -qm sub");
    // Only the submodule lacks objects here. The superproject is complete and its own config says
    // nothing of a remote, so the refusal has to hold for repositories git enters on the way.
    make_partial_clone(repo / "sub", PROMISOR_FORMS[0].config(program));
    repo.run("git status >/dev/null 2>&1; true");
    ASSERT_NE(runs_in(log), "") << "the repository itself runs it";

    EXPECT_EQ(refused(plim::git_status(shell, repo.str())), sentence);
    EXPECT_EQ(refused(plim::git_diff(shell, repo.str(), "sub", false)), sentence);
    EXPECT_EQ(runs_in(log), "");
  }
}

// git enters every populated submodule however deep: the filter of one
// nested eight levels down is switched off, and a look at a repository
// with one nested nine levels down is refused, with nothing run.
TEST_F(GitCommands, SubmodulesNestedPastTheBoundAreRefusedNotLeftUnread) {
  ClockAt ahead(an_hour_ahead());
  plim::test::TempDir out;
  const fs::path ran = out / "ran";
  const fs::path script = out / "deep.sh";
  plim::test::write_file(script, "#!/bin/sh\ntouch '" + ran.string() + "'\ncat\n");
  fs::permissions(script, fs::perms::owner_all);
  struct Case {
    int levels;
    bool refused;
  };
  // The two cases sit on either side of the bound: 8 levels are still looked at, 9 are refused.
  for (const Case c : {Case{8, false}, Case{9, true}}) {
    SCOPED_TRACE(std::to_string(c.levels) + " levels");
    GitRepo repo;
    std::string deepest;
    // For 3 levels this would build "l1/l2/l3".
    for (int level = 1; level <= c.levels; ++level) deepest += (level > 1 ? "/l" : "l") + std::to_string(level);
    // From the deepest up, each level a repository that holds the next as it stands.
    fs::path folder = repo / deepest;
    fs::create_directories(folder);
    // The order matters: git records a nested repository by its commit, so the inner one must have
    // a commit before the outer one adds it.
    for (int level = c.levels; level >= 1; --level, folder = folder.parent_path()) {
      // Only the innermost repository uses the filter, so its mark shows that git went all the way
      // down.
      if (level == c.levels) plim::test::write_file(folder / ".gitattributes", "* filter=deepmark\n");
      sh(folder, "git init -q -b main . && echo x > README.md && git add . 2>/dev/null && "
                 "git -c user.email=d@x -c user.name=D commit -qm level");
    }
    repo.run("git add l1 2>/dev/null && git commit -qm nested");
    // Stale stat data: git reads the files again, through the filter.
    auto stale = [&] { sh(repo / deepest, "touch -d 2001-01-01 README.md .gitattributes"); };
    // The filter is set once everything is committed, so building the nest does not run it.
    sh(repo / deepest, "git config filter.deepmark.clean '" + script.string() + "' && echo changed > README.md");
    stale();
    // Shows that git itself has no such bound and enters the deepest level in both cases.
    repo.run("git status --porcelain >/dev/null");
    ASSERT_TRUE(fs::exists(ran)) << "the repository itself runs it";
    fs::remove(ran);
    stale();

    // Both looks are made before the mark is checked, so one check covers the two of them, and it
    // holds for the refused depth as well.
    auto status = plim::git_status(shell, repo.str());
    auto diff = plim::git_diff(shell, repo.str(), "l1", false);
    EXPECT_FALSE(fs::exists(ran));
    // A commit enters no submodule: it goes ahead at either depth, and its
    // answer is the commit it made.
    repo.write("top.txt", "t\n");
    auto commit = plim::git_commit(shell, repo.str(), "Top", {"top.txt"});
    ASSERT_TRUE(commit) << commit.error().message;
    EXPECT_EQ(commit->sha, plim::trim_whitespace(repo.run("git rev-parse HEAD")));
    if (!c.refused) {
      ASSERT_TRUE(status) << status.error().message;
      ASSERT_EQ(status->entries.size(), 1u);
      EXPECT_EQ(status->entries[0].path, "l1");
      ASSERT_TRUE(diff) << diff.error().message;
      EXPECT_NE(diff->text.find("-dirty"), std::string::npos) << diff->text;
      // What follows is for the refused depth only.
      continue;
    }
    // The message names the resolved path, which can differ from the temporary path if that leads
    // through a symbolic link.
    const std::string sentence = fs::canonical(repo.path()).string() +
                                 " has submodules nested more than 8 levels deep. This app looks no deeper than "
                                 "that for programs a submodule's configuration names, and git would enter them "
                                 "all, so it does not run git here.";
    ASSERT_FALSE(status);
    ASSERT_FALSE(diff);
    for (const auto* answer : {&status.error(), &diff.error()}) {
      EXPECT_EQ(code_of(*answer), "INVALID_ARGUMENT");
      EXPECT_EQ(answer->message, sentence);
    }
  }
}

// The first refusal comes from the folder check called directly, the second through run_git, so
// running a command is shown to report an unusable folder before git is started there.
TEST_F(GitCommands, WorkFolderRefusalsCarryTheRunnersSentences) {
  auto relative = plim::check_work_folder("rel/dir");
  ASSERT_FALSE(relative);
  EXPECT_EQ(code_of(relative.error()), "PATH_NOT_ABSOLUTE");
  EXPECT_EQ(relative.error().message,
            "rel/dir is a relative path. The folder to run in must be absolute — a desktop app has no "
            "meaningful current directory.");
  auto missing = plim::run_git("/nonexistent/plim", plim::GitOp::status());
  ASSERT_FALSE(missing);
  EXPECT_EQ(code_of(missing.error()), "PATH_NOT_FOUND");
  EXPECT_EQ(missing.error().message, "Nothing exists at /nonexistent/plim (No such file or directory).");
}

TEST_F(GitCommands, DiffSidesCapsAndBinaryFiles) {
  GitRepo repo;
  repo.write("README.md", "hello\nworld\n");
  auto unstaged = plim::git_diff(shell, repo.str(), "README.md", false);
  ASSERT_TRUE(unstaged) << unstaged.error().message;
  EXPECT_NE(unstaged->text.find("+world"), std::string::npos);
  EXPECT_FALSE(unstaged->truncated);
  EXPECT_FALSE(unstaged->binary);
  auto staged = plim::git_diff(shell, repo.str(), "README.md", true);
  ASSERT_TRUE(staged);
  EXPECT_EQ(staged->text, "");  // nothing staged yet

  // A big diff of two-byte characters is cut on a character boundary.
  std::string big;
  while (big.size() < 400000) big += "\xc3\xa9\xc3\xa9\xc3\xa9 line\n";
  // The whole diff is well over the cap, and nearly half of each line consists of two-byte
  // characters, so a cut at a fixed byte count could fall inside one.
  repo.write("big.txt", "x" + big);
  repo.run("git add big.txt");
  auto cut = plim::git_diff(shell, repo.str(), "big.txt", true);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->truncated);
  EXPECT_LE(cut->text.size(), plim::DIFF_MAX_BYTES);
  // A UTF-8 character has at most four bytes, so stepping back to a boundary costs at most three.
  // A larger loss would mean that whole characters or lines were dropped.
  EXPECT_GT(cut->text.size(), plim::DIFF_MAX_BYTES - 4);
  EXPECT_TRUE(plim::is_valid_utf8(cut->text));
  const std::string full = repo.run("git --no-pager diff --cached -- big.txt");
  // The cut text is an exact beginning of git's own output, with no note about the cut added to
  // it.
  EXPECT_EQ(full.compare(0, cut->text.size(), cut->text), 0);

  // Past the runner's capture limit the diff is not read at all.
  repo.write("huge.txt", std::string(9 * 1024 * 1024, 'a') + "\n");
  repo.run("git add huge.txt");
  auto huge = plim::git_diff(shell, repo.str(), "huge.txt", true);
  ASSERT_FALSE(huge);
  EXPECT_EQ(code_of(huge.error()), "DIFF_TOO_LARGE");
  EXPECT_EQ(huge.error().message, "That file's diff is larger than this app will read. Open it in a terminal.");

  // The length is given because the content holds NUL bytes, and these are what makes git treat
  // the file as binary.
  repo.write("logo.bin", std::string("\x89PNG\0\0\x01\x02", 8));
  repo.run("git add logo.bin");
  auto binary = plim::git_diff(shell, repo.str(), "logo.bin", true);
  ASSERT_TRUE(binary);
  EXPECT_TRUE(binary->binary);
  EXPECT_NE(binary->text.find("Binary files /dev/null and b/logo.bin differ"), std::string::npos);

  // The first could be taken for an option, the second climbs out of the repository. The check is
  // on the start of the message only, leaving the reason after it open.
  for (const char* bad : {"-p", "sub/../../etc/passwd"}) {
    auto refused = plim::git_diff(shell, repo.str(), bad, false);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(code_of(refused.error()), "INVALID_ARGUMENT");
    EXPECT_EQ(refused.error().message.rfind(std::string("path \"") + bad + "\" is not usable: ", 0), 0u);
  }
}

TEST_F(GitCommands, DiffAtExactlyTheCap) {
  GitRepo repo;
  // Size the file so that the whole staged diff is exactly DIFF_MAX_BYTES.
  repo.write("f.txt", "a\n");
  repo.run("git add f.txt");
  // The diff of "a\n" minus its 2 bytes of content leaves the headers and the plus sign. These
  // stay the same length for any single-line file, so size is overhead plus content.
  const std::size_t overhead = repo.run("git --no-pager diff --cached -- f.txt").size() - 2;
  // The letters and the newline together make DIFF_MAX_BYTES minus overhead, so the diff is
  // exactly at the cap and counts as whole.
  repo.write("f.txt", std::string(plim::DIFF_MAX_BYTES - overhead - 1, 'a') + "\n");
  repo.run("git add f.txt");
  auto whole = plim::git_diff(shell, repo.str(), "f.txt", true);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->text.size(), plim::DIFF_MAX_BYTES);
  EXPECT_FALSE(whole->truncated);

  // One letter more puts the diff one byte over. The text keeps the same length, and only the flag
  // tells the two apart.
  repo.write("f.txt", std::string(plim::DIFF_MAX_BYTES - overhead, 'a') + "\n");
  repo.run("git add f.txt");
  auto over = plim::git_diff(shell, repo.str(), "f.txt", true);
  ASSERT_TRUE(over);
  EXPECT_EQ(over->text.size(), plim::DIFF_MAX_BYTES);
  EXPECT_TRUE(over->truncated);
}

TEST_F(GitCommands, CommitTakesExactlyTheChosenPaths) {
  GitRepo repo;
  repo.write("a.txt", "a\n");
  repo.write("b.txt", "b\n");
  repo.write("a*", "star\n");
  repo.write("ab", "ab\n");
  // As a pattern "a*" would also match ab and a.txt. The message is padded to show that it is
  // trimmed. The second call below repeats the paths that exist, so a failed commit must leave
  // nothing in its way.
  auto result = plim::git_commit(shell, repo.str(), "  \n Add a and a-star \n\n", {"a.txt", "a*", "unchanged-but-named"});
  // A named path git knows nothing of fails in git itself.
  ASSERT_FALSE(result);
  EXPECT_EQ(code_of(result.error()), "NONZERO_EXIT");

  result = plim::git_commit(shell, repo.str(), "  \n Add a and a-star \n\n", {"a.txt", "a*", "README.md"});
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->files, 3u);  // README.md had no change and still counts
  EXPECT_EQ(result->sha, plim::trim_whitespace(repo.run("git rev-parse HEAD")));
  // One newline ends the stored message and git log adds the other. The blank line and spaces
  // around the given text are gone.
  EXPECT_EQ(repo.run("git log -1 --format=%B"), "Add a and a-star\n\n");
  // "*" was taken literally: ab and b.txt were neither staged nor committed.
  EXPECT_EQ(repo.run("git show --name-only --format= HEAD"), "a*\na.txt\n");
  EXPECT_EQ(repo.run("git status --porcelain"), "?? ab\n?? b.txt\n");
}

TEST_F(GitCommands, CommitRecordsDeletionsAndRenames) {
  GitRepo repo;
  repo.write("old.txt", "old\n");
  repo.write("gone.txt", "gone\n");
  repo.write("deleted-on-disk.txt", "d\n");
  repo.run("git add . && git commit -qm files");
  repo.run("git rm -q gone.txt && git mv old.txt new.txt && rm deleted-on-disk.txt");
  // A rename is a deletion and an addition to git, so both names are given. With only new.txt, the
  // removal of old.txt would be left uncommitted. The file deleted only on disk shows that a
  // deletion need not be staged beforehand.
  auto result = plim::git_commit(shell, repo.str(), "Tidy", {"gone.txt", "new.txt", "old.txt", "deleted-on-disk.txt"});
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(repo.run("git status --porcelain"), "");
  // -M makes git pair the two halves again, and R100 says the content is identical.
  EXPECT_EQ(repo.run("git show --name-status --format= -M HEAD"),
            "D\tdeleted-on-disk.txt\nD\tgone.txt\nR100\told.txt\tnew.txt\n");
}

TEST_F(GitCommands, CommitRefusalsAndEmptyCommits) {
  GitRepo repo;
  const std::string r = repo.str();
  struct Case {
    std::string message;
    std::vector<std::string> paths;
    std::string code;
    std::string sentence;
  };
  // The same name 1001 times is still too many: the limit counts the paths as given, not the
  // different files.
  std::vector<std::string> too_many(1001, "a.txt");
  const Case cases[] = {
      {"m", {}, "EMPTY_COMMIT", "Nothing was selected, so there is nothing to commit."},
      {"m", too_many, "INVALID_ARGUMENT", "A commit may name at most 1000 files."},
      {"m", {"ok", "/abs"}, "INVALID_ARGUMENT",
       "path \"/abs\" is not usable: a pathspec is relative to the repository root."},
      {" \n\t ", {"README.md"}, "INVALID_ARGUMENT", "commit message \"\" is not usable: git refuses an empty message."},
      {std::string("a\0b", 3), {"README.md"}, "INVALID_ARGUMENT",
       "commit message \"a\\0b\" is not usable: it contains a NUL byte."},
      {std::string(8193, 'm'), {"README.md"}, "INVALID_ARGUMENT",
       "commit message \"" + std::string(8193, 'm') + "\" is not usable: it is longer than 8 KiB."},
      // git says "nothing to commit" on its standard output.
      {"m", {"README.md"}, "EMPTY_COMMIT", "git ended with exit code 1. It said: nothing to commit, working tree clean"},
  };
  // None of these calls may change the repository, as they share it. The last case relies on
  // README.md still being equal to its commit.
  for (const auto& c : cases) {
    auto result = plim::git_commit(shell, r, c.message, c.paths);
    ASSERT_FALSE(result) << c.sentence;
    EXPECT_EQ(code_of(result.error()), c.code) << c.sentence;
    EXPECT_EQ(result.error().message, c.sentence);
  }
  repo.write("README.md", "changed\n");
  // The text is 8194 bytes with its padding but 8192 once trimmed, so the limit of 8 KiB is
  // applied to the trimmed message and includes its last byte.
  auto longest = plim::git_commit(shell, r, " " + std::string(8192, 'm') + "\n", {"README.md"});
  EXPECT_TRUE(longest) << longest.error().message;
}

TEST_F(GitCommands, CommitOfAThousandPaths) {
  GitRepo repo;
  std::vector<std::string> paths;
  // 1000 paths are the most a commit takes, one fewer than the refused list in the test before,
  // and here each is a real new file.
  for (int i = 0; i < 1000; ++i) {
    paths.push_back("f" + std::to_string(i));
    repo.write(paths.back(), "x\n");
  }
  auto result = plim::git_commit(shell, repo.str(), "many", paths);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->files, 1000u);
  EXPECT_EQ(repo.run("git status --porcelain"), "");
}

TEST_F(GitCommands, BranchesWithUpstreamsAndDetachedHead) {
  plim::test::TempDir top;
  sh(top.path(), "git init -q --bare -b main remote.git");
  GitRepo repo;
  repo.run("git remote add origin " + (top / "remote.git").string() +
           " && git push -qu origin main && git branch feature/x && git branch zeta");
  auto branches = plim::git_branches(shell, repo.str());
  ASSERT_TRUE(branches) << branches.error().message;
  // Branches come sorted by name, whichever is current, and a branch that was never pushed has a
  // null upstream.
  EXPECT_EQ(plim::to_json(*branches), Json::parse(R"({"current":"main","branches":[
      {"name":"feature/x","upstream":null,"current":false},
      {"name":"main","upstream":"origin/main","current":true},
      {"name":"zeta","upstream":null,"current":false}]})"));

  repo.run("git checkout -q --detach");
  branches = plim::git_branches(shell, repo.str());
  ASSERT_TRUE(branches);
  EXPECT_EQ(branches->current, std::nullopt);
  // Git lists a detached HEAD next to the branches in its own output. No branch may be marked
  // current because of it.
  for (const auto& b : branches->branches) EXPECT_FALSE(b.current) << b.name;
}

TEST_F(GitCommands, SwitchRefusesADirtyTreeAndCreatesBranches) {
  GitRepo repo;
  const std::string r = repo.str();
  repo.run("git branch other");

  // An untracked file does not count as a change that blocks switching, and the name is accepted
  // with blanks around it.
  repo.write("untracked.txt", "u\n");
  auto switched = plim::git_switch(shell, r, "  other \t", false);
  ASSERT_TRUE(switched) << switched.error().message;
  EXPECT_EQ(plim::to_json(*switched).dump(), R"({"branch":"other","setUpstream":false})");
  EXPECT_EQ(plim::trim_whitespace(repo.run("git branch --show-current")), "other");

  repo.write("README.md", "dirty\n");
  // The name is unusable too, so the code that comes back tells which check comes first.
  auto dirty = plim::git_switch(shell, r, "-not a name", false);  // dirtiness is tested first
  ASSERT_FALSE(dirty);
  EXPECT_EQ(code_of(dirty.error()), "DIRTY_WORKTREE");
  EXPECT_EQ(dirty.error().message,
            "There is 1 uncommitted change here. Commit or discard it before switching branches — "
            "this app will not stash your work behind your back.");

  // One file with a staged and a further unstaged edit counts as two changes, the same two entries
  // a status would give. It also brings out the plural wording.
  repo.run("git add README.md");
  repo.write("README.md", "dirtier\n");
  dirty = plim::git_switch(shell, r, "main", false);
  ASSERT_FALSE(dirty);
  EXPECT_EQ(dirty.error().message,
            "There are 2 uncommitted changes here. Commit or discard them before switching branches "
            "— this app will not stash your work behind your back.");
  // The tree has to be clean again, or the name checks below would not be reached.
  repo.run("git reset -q --hard");

  auto bad = plim::git_switch(shell, r, "two words", false);
  ASSERT_FALSE(bad);
  EXPECT_EQ(code_of(bad.error()), "INVALID_ARGUMENT");
  EXPECT_EQ(bad.error().message,
            "branch \"two words\" is not usable: git refuses spaces, control characters and ~ ^ : ? * [ \\ in a "
            "branch name.");

  auto created = plim::git_switch(shell, r, "feature/new", true);
  ASSERT_TRUE(created) << created.error().message;
  EXPECT_EQ(plim::trim_whitespace(repo.run("git branch --show-current")), "feature/new");

  // The tree is clean and the name is valid, so nothing is refused beforehand and git's own
  // failure comes through, with its exit code.
  auto again = plim::git_switch(shell, r, "feature/new", true);
  ASSERT_FALSE(again);
  EXPECT_EQ(code_of(again.error()), "NONZERO_EXIT");
  EXPECT_EQ(again.error().message,
            "git ended with exit code 128. It said: fatal: a branch named 'feature/new' already exists");
  EXPECT_EQ(again.error().exit_code, 128);

  auto missing = plim::git_switch(shell, r, "nowhere", false);
  ASSERT_FALSE(missing);
  EXPECT_EQ(code_of(missing.error()), "NONZERO_EXIT");
}

TEST_F(GitCommands, BindCheckFindsTheRootAndComparesOrigins) {
  GitRepo repo;
  // The answer holds the resolved path, so the expected one has to be resolved too in case the
  // temporary folder is reached through a link.
  const std::string root = fs::canonical(repo.path()).string();
  fs::create_directories(repo / "sub" / "dir");
  plim::test::TempDir links;
  fs::create_directory_symlink(repo.path(), links / "repo-link");

  auto bound = plim::git_bind_check(shell, (repo / "sub" / "dir").string(), std::nullopt);
  ASSERT_TRUE(bound) << bound.error().message;
  EXPECT_EQ(plim::to_json(*bound), (Json{{"root", root}, {"currentBranch", "main"}, {"originUrl", nullptr}}));

  // A link to the repository leads to the same root, and an expected address of blanks alone
  // counts as none given.
  bound = plim::git_bind_check(shell, (links / "repo-link").string(), std::string("  \t"));
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound->root, root);

  auto unset = plim::git_bind_check(shell, repo.str(), std::string(" https://github.com/acme/web "));
  ASSERT_FALSE(unset);
  EXPECT_EQ(code_of(unset.error()), "REMOTE_MISMATCH");
  EXPECT_EQ(unset.error().message,
            "This folder's origin is not set but the project record says https://github.com/acme/web. "
            "Bind the repository the project is actually in, or fix the project's repo URL.");

  repo.run("git remote add origin git@github.com:Acme/Web.git");
  bound = plim::git_bind_check(shell, repo.str(), std::string("https://www.github.com/acme/web"));
  ASSERT_TRUE(bound) << bound.error().message;
  EXPECT_EQ(bound->origin_url, "git@github.com:Acme/Web.git");

  auto other = plim::git_bind_check(shell, repo.str(), std::string("https://github.com/acme/other.git"));
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message,
            "This folder's origin is git@github.com:Acme/Web.git but the project record says "
            "https://github.com/acme/other.git. Bind the repository the project is actually in, or fix "
            "the project's repo URL.");
  // An expected URL that does not normalise is not compared.
  EXPECT_TRUE(plim::git_bind_check(shell, repo.str(), std::string("not a url")));

  plim::test::TempDir plain;
  auto outside = plim::git_bind_check(shell, plain.path().string(), std::nullopt);
  ASSERT_FALSE(outside);
  EXPECT_EQ(code_of(outside.error()), "NOT_A_REPO");
  EXPECT_EQ(outside.error().message,
            fs::canonical(plain.path()).string() +
                " is not inside a git repository. Clone the project first, or pick the folder that holds it.");
  // A folder outside any repository is an expected answer, so no exit code of git is passed on
  // with it.
  EXPECT_FALSE(outside.error().exit_code);

  // The working copy holds the Plim clone, though the chosen folder does not.
  fs::create_directories(repo / "vendor" / "plim");
  // The chosen folder is a sibling of the stored one and would pass by itself. The refusal shows
  // that the stored path is compared with the root that was found.
  store.set(plim::PLIM_REPO_PATH_KEY, (repo / "vendor" / "plim").string());
  auto holds = plim::git_bind_check(shell, (repo / "sub").string(), std::nullopt);
  ASSERT_FALSE(holds);
  EXPECT_EQ(code_of(holds.error()), "INSIDE_PLIM_REPO");
  EXPECT_NE(holds.error().message.find(root + " contains the tolvaran-plim repo"), std::string::npos);
}

TEST_F(GitCommands, BindCheckOnAnUnbornBranch) {
  GitRepo fresh(true);
  // HEAD now points to a branch without a commit. The name must be read from HEAD itself, since
  // there is no commit to resolve.
  fresh.run("git symbolic-ref HEAD refs/heads/trunk");
  auto bound = plim::git_bind_check(shell, fresh.str(), std::nullopt);
  ASSERT_TRUE(bound) << bound.error().message;
  EXPECT_EQ(bound->current_branch, "trunk");
}

TEST_F(GitCommands, EnvCheckReportsTheVersion) {
  auto check = plim::git_env_check();
  ASSERT_TRUE(check) << check.error().message;
  EXPECT_TRUE(check->found);
  const std::string banner = plim::trim_whitespace(plim::test::sh("/", "git --version"));
  EXPECT_EQ(check->banner, banner);
  // The version is whatever follows the last space of the banner.
  EXPECT_EQ(check->version, banner.substr(banner.rfind(' ') + 1));
}

TEST_F(GitCommands, EnvCheckRejectsAGitThatFails) {
  plim::test::TempDir bin;
  plim::test::write_file(bin / "git", "#!/bin/sh\necho broken >&2\nexit 3\n");
  fs::permissions(bin / "git", fs::perms::owner_all);
  const std::string old = std::getenv("PATH");
  ::setenv("PATH", (bin.path().string() + ":" + old).c_str(), 1);
  // PATH is put back before the first ASSERT, which could otherwise leave the failing git in place
  // for later tests.
  auto check = plim::git_env_check();
  ::setenv("PATH", old.c_str(), 1);
  ASSERT_FALSE(check);
  EXPECT_EQ(code_of(check.error()), "NONZERO_EXIT");
  EXPECT_EQ(check.error().message, "git ended with exit code 3. It said: broken");
  // A default-made result stands for git not being found, which is an answer and not an error.
  EXPECT_EQ(plim::to_json(plim::GitEnvCheck{}).dump(), R"({"found":false,"version":null,"banner":null})");
}

TEST_F(GitCommands, PullRequestLinks) {
  struct Case {
    std::string origin;  // empty: none
    std::string branch;  // empty: detached
    std::string code;    // empty: success
    std::string expected;
  };
  // In the links the slash of a branch name stays, while characters with a meaning in an address
  // are escaped: "+" becomes %2B, "#" becomes %23 and "%" becomes %25. Owner and repository come
  // out in lower case, the branch as it is.
  const Case cases[] = {
      {"https://github.com/Acme/Web-App.git", "feature/a+b#1", "",
       "https://github.com/acme/web-app/compare/feature/a%2Bb%231?expand=1"},
      {"git@github.com:acme/web-app.git", "main", "", "https://github.com/acme/web-app/compare/main?expand=1"},
      {"ssh://git@github.com:22/acme/web-app", "fix/100%", "",
       "https://github.com/acme/web-app/compare/fix/100%25?expand=1"},
      {"", "main", "NO_REMOTE", "This repository has no origin remote, so there is no pull request to open."},
      {"https://gitlab.com/acme/web-app.git", "main", "NOT_GITHUB",
       "https://gitlab.com/acme/web-app.git is not a github.com repository, so this app cannot build a pull "
       "request link for it."},
      {"https://github.com/acme/web-app/extra", "main", "NOT_GITHUB",
       "https://github.com/acme/web-app/extra is not a github.com repository, so this app cannot build a pull "
       "request link for it."},
      // The remote is looked at before the branch.
      {"/srv/git/web-app.git", "", "NOT_GITHUB",
       "/srv/git/web-app.git is not a github.com repository, so this app cannot build a pull request link for it."},
      {"https://github.com/acme/web-app", "", "DETACHED_HEAD",
       "This repository is not on a branch, so there is nothing to open a pull request for."},
  };
  for (const auto& c : cases) {
    GitRepo repo;
    if (!c.origin.empty()) repo.run("git remote add origin '" + c.origin + "'");
    // A named branch is checked out with -B, which also accepts main although it already exists;
    // -b would fail on it.
    if (c.branch.empty()) repo.run("git checkout -q --detach");
    else repo.run("git checkout -q -B '" + c.branch + "'");
    auto url = plim::git_pr_url(shell, repo.str());
    if (c.code.empty()) {
      ASSERT_TRUE(url) << url.error().message;
      EXPECT_EQ(*url, c.expected);
    } else {
      ASSERT_FALSE(url) << c.origin;
      EXPECT_EQ(code_of(url.error()), c.code);
      EXPECT_EQ(url.error().message, c.expected);
    }
  }
}

}  // namespace
