// The looks (status, diff, branches) and the switch and commit beside git's
// own answer on the same state: each case builds a small repository, asks
// git itself, and compares.
#include "commands/git/git_branches.hpp"
#include "commands/git/git_diff_commit.hpp"
#include "commands/git/git_filters.hpp"
#include "commands/git/git_status.hpp"
#include "dispatcher.hpp"
#include "fake_shell.hpp"
#include "git_repo.hpp"
#include "utf8.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace git_look {

namespace fs = std::filesystem;
using plim::test::GitRepo;
using plim::test::sh;
using plim::test::sh_word;

std::string look_code(const plim::GitError& e) { return plim::git_error_code_name(e.code); }

class GitLook : public ::testing::Test {
 protected:
  void SetUp() override { shell.store = &store; }
  plim::test::FakeShell shell;
  plim::test::MemorySettingsStore store;
};

// One environment variable set for a scope, restored after.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// git on PATH behind a script that notes the folder and arguments of each
// run, so a test can tell which runs a call made.
class GitRunLog {
 public:
  GitRunLog() {
    std::string real = sh(bin_.path(), "command -v git");
    real.erase(real.find_last_not_of('\n') + 1);
    plim::test::write_file(bin_ / "git", "#!/bin/sh\nprintf '%s :: %s\\n' \"$PWD\" \"$*\" >> " +
                                             sh_word(log().string()) + "\nexec " + sh_word(real) + " \"$@\"\n");
    fs::permissions(bin_ / "git", fs::perms::owner_all);
  }
  // Runs `call` with the noting git first on PATH; the lines it logged.
  template <typename F>
  std::vector<std::string> runs_of(F&& call) {
    fs::remove(log());
    {
      const char* path = std::getenv("PATH");
      ScopedEnv on_path("PATH", bin_.path().string() + ":" + (path ? path : ""));
      call();
    }
    std::vector<std::string> lines;
    std::ifstream in(log());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  fs::path log() const { return bin_ / "runs.log"; }
  plim::test::TempDir bin_{"plim-gitlog-"};
};

std::size_t count_with(const std::vector<std::string>& lines, const std::string& part) {
  std::size_t n = 0;
  for (const auto& line : lines) n += line.find(part) != std::string::npos;
  return n;
}

// A clean filter that upper-cases, its program outside the repository, and
// a repository whose committed a.txt is the cleaned form of what its work
// tree holds, with stale stat data: git runs the filter to compare.
struct CleanFilterRepo {
  CleanFilterRepo() {
    plim::test::write_file(program(), "#!/bin/sh\ntr a-z A-Z\n");
    fs::permissions(program(), fs::perms::owner_all);
    repo.write(".gitattributes", "*.txt filter=upper\n");
    repo.write("a.txt", "HELLO\n");
    repo.run("git add . && git commit -qm upper");
    repo.write("a.txt", "hello\n");
    repo.run("touch -d 2001-01-01 a.txt");
  }
  fs::path program() const { return out / "upper.sh"; }
  std::string clean_command() const { return sh_word(program().string()); }
  plim::test::TempDir out;
  GitRepo repo;
};

}  // namespace git_look

using namespace git_look;

TEST_F(GitLook, ARepositorysOwnFilterIsSwitchedOffAndNamedUnlessTheUserSetsItTheSameWay) {
  struct Case {
    const char* what;
    bool user_has_it;   // the user's own config defines the filter
    bool user_same;     // with the very commands the repository names
    bool switched_off;  // the look runs without it
  };
  for (const Case c : {Case{"only the repository", false, false, true},
                       Case{"the user's too, the same", true, true, false},
                       Case{"the user's too, another program", true, false, true}}) {
    SCOPED_TRACE(c.what);
    CleanFilterRepo f;
    f.repo.run("git config filter.upper.clean " + sh_word(f.clean_command()));
    plim::test::TempDir home;
    const fs::path global = home / "gitconfig";
    plim::test::write_file(global, "");
    if (c.user_has_it)
      sh(home.path(), "git config --file " + sh_word(global.string()) + " filter.upper.clean " +
                          sh_word(c.user_same ? f.clean_command() : "cat"));
    ScopedEnv user_config("GIT_CONFIG_GLOBAL", global.string());
    // git's own answer on this state, with every filter running (and the
    // index left as it is).
    const bool git_clean =
        f.repo.run("GIT_OPTIONAL_LOCKS=0 git status --porcelain --untracked-files=all").empty();
    EXPECT_TRUE(git_clean);

    auto status = plim::git_status(shell, f.repo.str());
    ASSERT_TRUE(status) << status.error().message;
    auto switched = plim::git_switch(shell, f.repo.str(), "main", false);
    if (!c.switched_off) {
      EXPECT_EQ(status->clean, git_clean);
      EXPECT_TRUE(status->filters_switched_off.empty());
      EXPECT_FALSE(plim::to_json(*status).contains("filtersSwitchedOff"));
      EXPECT_TRUE(switched) << switched.error().message;
      continue;
    }
    ASSERT_EQ(status->entries.size(), 1u);
    EXPECT_EQ(status->entries[0].path, "a.txt");
    EXPECT_EQ(status->filters_switched_off, std::vector<std::string>{"upper"});
    EXPECT_EQ(plim::to_json(*status)["filtersSwitchedOff"], plim::Json::array({"upper"}));
    ASSERT_FALSE(switched);
    EXPECT_EQ(look_code(switched.error()), "DIRTY_WORKTREE");
    EXPECT_EQ(switched.error().message,
              "There is 1 uncommitted change here. Commit or discard it before switching branches — this app "
              "will not stash your work behind your back. This app switched off the filter \"upper\", which "
              "this repository's own configuration defines, so files it would clean can show as changed.");
  }
}

TEST(GitLookFilters, TheSwitchedOffSentenceNamesEveryFilter) {
  EXPECT_EQ(plim::filters_switched_off_sentence({"lfs", "crypt", "nb"}),
            "This app switched off the filters \"lfs\", \"crypt\" and \"nb\", which this repository's own "
            "configuration defines, so files they would clean can show as changed.");
}

TEST(GitLookFilters, OnlyFiltersTheUserConfiguresTheSameWayRun) {
  using S = plim::ScopedSetting;
  const std::vector<S> settings = {
      {"global", "filter.lfs.clean", "git-lfs clean -- %f"},
      {"global", "filter.lfs.process", "git-lfs filter-process"},
      {"global", "filter.lfs.required", "true"},
      {"local", "filter.lfs.clean", "git-lfs clean -- %f"},
      {"local", "filter.lfs.process", "git-lfs filter-process"},
      {"local", "filter.lfs.required", "true"},
      // Set the same way, then overridden by the repository's work-tree config.
      {"global", "filter.nb.clean", "nbstripout"},
      {"local", "filter.nb.clean", "nbstripout"},
      {"worktree", "filter.nb.smudge", "cat"},
      {"local", "filter.own.clean", "./tools/clean"},
      // Only the user's: never named.
      {"global", "filter.mine.clean", "x"},
  };
  const auto verdict = plim::filters_to_switch_off(settings);
  EXPECT_EQ(verdict.switched_off, (std::vector<std::string>{"nb", "own"}));
  EXPECT_TRUE(verdict.follows_user_config);
  const std::vector<std::string> entries = {"local", "filter.a.clean\nx y", "local", "filter.a.required"};
  const auto read = plim::scoped_settings(entries);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].key, "filter.a.clean");
  EXPECT_EQ(read[0].value, "x y");
  EXPECT_EQ(read[1].value, std::nullopt);
}

// A repository with one populated submodule (which has a filter of its own)
// beside a top-level file with an unstaged change.
struct WithSubmodule {
  WithSubmodule() {
    sh(inner.path(), "git init -q -b main . && echo s > s.txt && git add . && "
                     "git -c user.email=d@x -c user.name=D commit -qm sub");
    repo.run("git -c protocol.file.allow=always submodule add -q " + sh_word(inner.str()) +
             " sub && git commit -qm 'with sub'");
    sh(repo / "sub", "git config filter.subf.clean cat");
    repo.write("README.md", "changed\n");
  }
  GitRepo inner;
  GitRepo repo;
};

TEST_F(GitLook, OnlyTheCallsThatReadTheWorkTreeLookForFiltersAndOnlyWhereTheyReach) {
  WithSubmodule w;
  GitRunLog log;
  const std::string sub = fs::canonical(w.repo / "sub").string();
  auto lookups = [&](const std::vector<std::string>& runs) { return count_with(runs, " config --show-scope "); };

  auto branch_runs = log.runs_of([&] { ASSERT_TRUE(plim::git_branches(shell, w.repo.str())); });
  EXPECT_EQ(lookups(branch_runs), 0u);
  EXPECT_EQ(count_with(branch_runs, " ls-files "), 0u);

  auto staged_runs = log.runs_of([&] { ASSERT_TRUE(plim::git_diff(shell, w.repo.str(), "README.md", true)); });
  EXPECT_EQ(lookups(staged_runs), 0u);

  // A top-level file: the repository's own config, never the submodule's.
  auto diff_runs = log.runs_of([&] {
    auto diff = plim::git_diff(shell, w.repo.str(), "README.md", false);
    ASSERT_TRUE(diff) << diff.error().message;
    EXPECT_EQ(diff->text, w.repo.run("git --no-pager diff -- README.md"));
  });
  EXPECT_EQ(count_with(diff_runs, sub + " :: "), 0u);

  // The submodule itself, and the status, enter it.
  auto sub_runs = log.runs_of([&] { ASSERT_TRUE(plim::git_diff(shell, w.repo.str(), "sub", false)); });
  EXPECT_GE(count_with(sub_runs, sub + " :: "), 1u);
  // In a repository of its own: a lookup the diff made may be kept, and the
  // status then needs no new one.
  WithSubmodule fresh;
  const std::string fresh_sub = fs::canonical(fresh.repo / "sub").string();
  auto status_runs = log.runs_of([&] {
    auto status = plim::git_status(shell, fresh.repo.str());
    ASSERT_TRUE(status) << status.error().message;
    EXPECT_EQ(status->filters_switched_off, std::vector<std::string>{"subf"});
  });
  EXPECT_GE(count_with(status_runs, fresh_sub + " :: "), 1u);
}

TEST_F(GitLook, DeepNestingRefusesOnlyTheCallsThatEnterSubmodules) {
  GitRepo repo;
  std::string deepest;
  for (int level = 1; level <= 9; ++level) deepest += (level > 1 ? "/l" : "l") + std::to_string(level);
  fs::path folder = repo / deepest;
  fs::create_directories(folder);
  for (int level = 9; level >= 1; --level, folder = folder.parent_path())
    sh(folder, "git init -q -b main . && echo x > README.md && git add . 2>/dev/null && "
               "git -c user.email=d@x -c user.name=D commit -qm level");
  repo.run("git add l1 2>/dev/null && git commit -qm nested && echo more >> README.md");

  auto branches = plim::git_branches(shell, repo.str());
  ASSERT_TRUE(branches) << branches.error().message;
  EXPECT_EQ(branches->current, "main");
  auto top_diff = plim::git_diff(shell, repo.str(), "README.md", false);
  ASSERT_TRUE(top_diff) << top_diff.error().message;
  EXPECT_EQ(top_diff->text, repo.run("git --no-pager diff -- README.md"));
  auto staged = plim::git_diff(shell, repo.str(), "l1", true);
  EXPECT_TRUE(staged) << staged.error().message;

  auto status = plim::git_status(shell, repo.str());
  ASSERT_FALSE(status);
  EXPECT_EQ(look_code(status.error()), "INVALID_ARGUMENT");
  auto sub_diff = plim::git_diff(shell, repo.str(), "l1", false);
  ASSERT_FALSE(sub_diff);
  EXPECT_EQ(look_code(sub_diff.error()), "INVALID_ARGUMENT");
}

// More submodules than the lookup first kept: a second status reads no
// repository's config again.
TEST_F(GitLook, ALookupOverThreeHundredSubmodulesIsRememberedWhole) {
  GitRepo repo;
  const std::string head = plim::trim_whitespace(repo.run("git rev-parse HEAD"));
  // Populated submodules, each a repository of its own, recorded as gitlinks.
  repo.run("for i in $(seq 1 300); do git init -q m$i && git update-index --add --cacheinfo 160000," + head +
           ",m$i; done");
  // Every file looks settled: the lookup keeps only what it read from those.
  const auto ahead = std::chrono::duration_cast<std::chrono::nanoseconds>(
      (std::chrono::system_clock::now() + std::chrono::hours(1)).time_since_epoch());
  plim::set_repository_config_clock([ahead] { return ahead; });
  GitRunLog log;
  auto first = log.runs_of([&] { ASSERT_TRUE(plim::git_status(shell, repo.str())); });
  EXPECT_GE(count_with(first, " config --show-scope "), 300u);
  auto second = log.runs_of([&] { ASSERT_TRUE(plim::git_status(shell, repo.str())); });
  EXPECT_EQ(count_with(second, " config --show-scope "), 0u);
  EXPECT_EQ(count_with(second, " ls-files "), 0u);
  plim::set_repository_config_clock(nullptr);
}

TEST_F(GitLook, BranchNamesAreGitsOwnWhateverTagsAndRemotesShareThem) {
  plim::test::TempDir top;
  sh(top.path(), "git init -q --bare -b main remote.git");
  GitRepo repo;
  repo.run("git remote add origin " + sh_word((top / "remote.git").string()) +
           " && git push -qu origin main && git branch origin/main && git branch feature && git tag main && "
           "git tag feature");
  auto branches = plim::git_branches(shell, repo.str());
  ASSERT_TRUE(branches) << branches.error().message;
  std::string names;
  for (const auto& row : branches->branches) names += row.name + "\n";
  EXPECT_EQ(names, repo.run("git for-each-ref --format='%(refname:lstrip=2)' refs/heads/"));
  auto status = plim::git_status(shell, repo.str());
  ASSERT_TRUE(status);
  EXPECT_EQ(branches->current, status->branch);
  for (const auto& row : branches->branches)
    if (row.name == "main") { EXPECT_EQ(row.upstream, "origin/main"); }

  // Every listed name is one the switch takes.
  for (const auto& row : branches->branches) {
    SCOPED_TRACE(row.name);
    auto switched = plim::git_switch(shell, repo.str(), row.name, false);
    ASSERT_TRUE(switched) << switched.error().message;
    EXPECT_EQ(plim::trim_whitespace(repo.run("git symbolic-ref HEAD")), "refs/heads/" + row.name);
  }
}

TEST_F(GitLook, OnAnUnbornOrOrphanBranchTheListNamesTheBranchTheStatusNames) {
  GitRepo unborn(true);
  GitRepo orphaned;
  orphaned.run("git switch -q --orphan fresh");
  for (const GitRepo* repo : {&unborn, &orphaned}) {
    auto branches = plim::git_branches(shell, repo->str());
    ASSERT_TRUE(branches) << branches.error().message;
    auto status = plim::git_status(shell, repo->str());
    ASSERT_TRUE(status) << status.error().message;
    ASSERT_TRUE(status->branch);
    EXPECT_EQ(branches->current, status->branch);
    EXPECT_EQ(branches->current, plim::trim_whitespace(repo->run("git branch --show-current")));
  }
}

TEST_F(GitLook, TheSwitchTakesEveryNameGitTakesAsABranch) {
  GitRepo repo;
  for (const std::string& name : std::vector<std::string>{"fix#12", "user@feature", "fonctionnalit\xc3\xa9", "a,b", "100%", "@", "x/HEAD", "a@b{c}", "two words",
        "-x", "a..b", "a.", ".a", "a/.b", "x.lock", "a.lock/b", "a\\b", "a~1", "a^", "a:b", "a?", "a*", "a[b",
        "a@{x", "/a", "a//b", "a/", "HEAD", std::string("a\x01") + "b", "a\x7f"}) {
    SCOPED_TRACE(name);
    const bool git_takes = std::system(("cd " + sh_word(repo.str()) + " && git check-ref-format --branch " + sh_word(name) +
                                              " >/dev/null 2>&1").c_str()) == 0;
    auto created = plim::git_switch(shell, repo.str(), name, true);
    EXPECT_EQ(bool(created), git_takes) << (created ? "" : created.error().message);
    if (!git_takes) {
      EXPECT_EQ(look_code(created.error()), "INVALID_ARGUMENT");
      continue;
    }
    EXPECT_EQ(plim::trim_whitespace(repo.run("git symbolic-ref HEAD")), "refs/heads/" + name);
    auto back = plim::git_switch(shell, repo.str(), "main", false);
    ASSERT_TRUE(back) << back.error().message;
    auto again = plim::git_switch(shell, repo.str(), name, false);
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(again->branch, name);
    ASSERT_TRUE(plim::git_switch(shell, repo.str(), "main", false));
  }
  // git expands these from the reflog; they are not names.
  auto previous = plim::git_switch(shell, repo.str(), "@{-1}", false);
  ASSERT_FALSE(previous);
  EXPECT_EQ(look_code(previous.error()), "INVALID_ARGUMENT");
}

// A file whose stat data is stale while its content is unchanged: `git diff`
// refreshes the index over it and writes the index.
TEST_F(GitLook, ADiffNeverWritesTheIndexAndPrintsWhatGitDiffPrints) {
  GitRepo repo;
  repo.write("same.txt", "same\n");
  repo.write("f.txt", "one\ntwo\n");
  repo.run("git add . && git commit -qm two && printf 'one\\n2\\n' > f.txt && touch -d 2001-01-01 same.txt");
  repo.write("staged.txt", "staged\n");
  repo.run("git add staged.txt");
  const fs::path index = repo / ".git/index";
  auto index_state = [&] {
    struct stat st;
    ::stat(index.c_str(), &st);
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ":" + plim::test::read_file(index);
  };
  const std::string before = index_state();
  struct Case {
    const char* file;
    bool staged;
    const char* git;
  };
  for (const Case c : {Case{"f.txt", false, "git --no-pager diff -- f.txt"},
                       Case{"same.txt", false, "git --no-pager diff -- same.txt"},
                       Case{"staged.txt", true, "git --no-pager diff --cached -- staged.txt"}}) {
    SCOPED_TRACE(c.file);
    auto diff = plim::git_diff(shell, repo.str(), c.file, c.staged);
    ASSERT_TRUE(diff) << diff.error().message;
    EXPECT_EQ(index_state(), before) << "the diff wrote the index";
    // In a copy, so that git's own refresh leaves this index alone.
    plim::test::TempDir copy;
    sh(copy.path(), "cp -a " + sh_word(repo.str() + "/.") + " .");
    EXPECT_EQ(diff->text, sh(copy.path(), c.git));
  }
}

TEST_F(GitLook, ConflictsAndTheUnbornBranchesStagedFilesDiffAsGitDiffDoes) {
  GitRepo repo;
  repo.run("git switch -q -c side && echo side > README.md && git commit -qam side && git switch -q main && "
           "echo main > README.md && git commit -qam main && (git merge -q side >/dev/null 2>&1 || true)");
  auto conflict = plim::git_diff(shell, repo.str(), "README.md", false);
  ASSERT_TRUE(conflict) << conflict.error().message;
  EXPECT_EQ(conflict->text, repo.run("GIT_OPTIONAL_LOCKS=0 git --no-pager diff -- README.md"));
  EXPECT_NE(conflict->text.find("diff --cc README.md"), std::string::npos);

  GitRepo unborn(true);
  unborn.write("first.txt", "first\n");
  unborn.run("git add first.txt");
  auto first = plim::git_diff(shell, unborn.str(), "first.txt", true);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->text, unborn.run("git --no-pager diff --cached -- first.txt"));
  EXPECT_NE(first->text.find("+first"), std::string::npos);
}

TEST_F(GitLook, AStagedRenameDiffsAsARename) {
  GitRepo repo;
  std::string body;
  for (int i = 0; i < 200; ++i) body += "line " + std::to_string(i) + "\n";
  repo.write("Makefile", body);
  repo.run("git add Makefile && git commit -qm make && git mv Makefile build.mk && echo extra >> build.mk && "
           "git add build.mk");
  auto status = plim::git_status(shell, repo.str());
  ASSERT_TRUE(status);
  ASSERT_EQ(status->entries.size(), 1u);
  ASSERT_EQ(status->entries[0].orig_path, "Makefile");
  auto diff = plim::git_diff(shell, repo.str(), status->entries[0].path, true, status->entries[0].orig_path);
  ASSERT_TRUE(diff) << diff.error().message;
  EXPECT_EQ(diff->text, repo.run("git --no-pager diff --cached -M -- Makefile build.mk"));
  EXPECT_NE(diff->text.find("rename from Makefile\nrename to build.mk\n"), std::string::npos);
  // Without the source it is the new file git shows for that path alone.
  auto alone = plim::git_diff(shell, repo.str(), "build.mk", true);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->text, repo.run("git --no-pager diff --cached -M -- build.mk"));
  auto bad = plim::git_diff(shell, repo.str(), "build.mk", true, std::string("-p"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(look_code(bad.error()), "INVALID_ARGUMENT");
}

TEST_F(GitLook, ASubmoduleWithOnlyUntrackedContentDoesNotBlockASwitch) {
  WithSubmodule w;
  w.repo.run("git checkout -q README.md && git branch other");
  plim::test::write_file(w.repo / "sub/new.txt", "n\n");
  ASSERT_NE(w.repo.run("git status --porcelain=v2").find("1 .M S..U"), std::string::npos);
  auto switched = plim::git_switch(shell, w.repo.str(), "other", false);
  ASSERT_TRUE(switched) << switched.error().message;
  EXPECT_EQ(plim::trim_whitespace(w.repo.run("git branch --show-current")), "other");
  EXPECT_TRUE(fs::exists(w.repo / "sub/new.txt"));

  // Modified content in it still does.
  plim::test::write_file(w.repo / "sub/s.txt", "changed\n");
  auto dirty = plim::git_switch(shell, w.repo.str(), "main", false);
  ASSERT_FALSE(dirty);
  EXPECT_EQ(look_code(dirty.error()), "DIRTY_WORKTREE");
}

TEST_F(GitLook, NamesThatAreNotUtf8AreKeptApartDiffedAndCommittedByTheirBytes) {
  GitRepo repo;
  const std::string a = "\xff\xfe", b = "\xc0\xaf";
  repo.write(a, "a\n");
  repo.write(b, "b\n");
  repo.run("git add . && git commit -qm names");
  repo.write(a, "a changed\n");
  repo.write(b, "b changed\n");
  auto status = plim::git_status(shell, repo.str());
  ASSERT_TRUE(status) << status.error().message;
  ASSERT_EQ(status->entries.size(), 2u);
  std::vector<std::string> given;
  for (const auto& e : status->entries) {
    EXPECT_TRUE(plim::is_valid_utf8(e.path));
    ASSERT_TRUE(e.path_bytes);
    given.push_back(*e.path_bytes);
    const auto row = plim::to_json(*status)["entries"][given.size() - 1];
    EXPECT_EQ(plim::path_from_wire(row["path"], row["pathBytes"].get<std::string>()), *e.path_bytes);
  }
  std::sort(given.begin(), given.end());
  EXPECT_EQ(given, (std::vector<std::string>{b, a}));

  auto diff = plim::git_diff(shell, repo.str(), a, false);
  ASSERT_TRUE(diff) << diff.error().message;
  EXPECT_EQ(diff->text, repo.run("git --no-pager diff -- " + sh_word(a)));
  EXPECT_NE(diff->text.find("+a changed"), std::string::npos);

  auto committed = plim::git_commit(shell, repo.str(), "Only a", {a});
  ASSERT_TRUE(committed) << committed.error().message;
  EXPECT_EQ(repo.run("git -c core.quotePath=false show --name-only --format= HEAD"), a + "\n");
  EXPECT_EQ(repo.run("git status --porcelain -z"), " M " + b + std::string(1, '\0'));

  // A name whose base64 does not decode names no file.
  EXPECT_EQ(plim::path_from_wire("x", std::string("not base64!")), std::nullopt);
  EXPECT_EQ(plim::path_from_wire("plain.txt", std::nullopt), "plain.txt");
}

TEST(GitLookWire, AnOptionalListOfNamesMayBeMissingOrNullButNotOfAnotherType) {
  plim::CommandSpec spec;
  spec.name = "git_commit";
  spec.args = {{"pathBytes", plim::ArgType::OptionalTextList}};
  struct Case {
    const char* args;
    std::optional<std::vector<std::string>> decoded;  // none: refused
  };
  for (const Case& c : {Case{R"({})", std::vector<std::string>{}}, Case{R"({"pathBytes":null})", std::vector<std::string>{}},
                       Case{R"({"pathBytes":["//4=","wK8="]})", std::vector<std::string>{"//4=", "wK8="}},
                       Case{R"({"pathBytes":"//4="})", std::nullopt}, Case{R"({"pathBytes":[1]})", std::nullopt}}) {
    SCOPED_TRACE(c.args);
    plim::Args out;
    auto refused = plim::decode_args(spec, plim::Json::parse(c.args), out);
    EXPECT_EQ(!refused, bool(c.decoded));
    if (c.decoded) { EXPECT_EQ(out.optional_text_list("pathBytes"), *c.decoded); }
  }
}
