#include "commands/git/git.hpp"
#include "commands/git/git_parsers.hpp"
#include "fake_shell.hpp"
#include "git_repo.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using plim::GitErrorCode;
using plim::Json;
using plim::ProcError;
using plim::ProcErrorKind;
namespace fs = std::filesystem;

std::string code(GitErrorCode c) { return plim::git_error_code_name(c); }

ProcError nonzero(const std::string& said, int exit = 1, std::string out = {}) {
  return ProcError{ProcErrorKind::NonzeroExit, "git ended with exit code " + std::to_string(exit) + "." + said,
                   exit, std::move(out)};
}

TEST(GitError, SerialisesCodeMessageAndExitCodeOnlyWhenPresent) {
  EXPECT_EQ(plim::GitError::make(GitErrorCode::NO_REMOTE, "No origin.").to_json().dump(),
            R"({"code":"NO_REMOTE","message":"No origin."})");
  EXPECT_EQ((plim::GitError{GitErrorCode::NONZERO_EXIT, "x", 128}).to_json().dump(),
            R"({"code":"NONZERO_EXIT","message":"x","exitCode":128})");
  EXPECT_EQ(code(GitErrorCode::GIT_NOT_FOUND), "GIT_NOT_FOUND");
  EXPECT_EQ(static_cast<int>(GitErrorCode::INTERNAL), 26);
  EXPECT_EQ(code(GitErrorCode::INTERNAL), "INTERNAL");
  EXPECT_EQ(code(GitErrorCode::PATH_NOT_A_DIRECTORY), "PATH_NOT_A_DIRECTORY");
}

TEST(ClassifyGitFailure, KindsAndPhraseLists) {
  struct Case {
    ProcError error;
    GitErrorCode expected;
  };
  const Case cases[] = {
      {{ProcErrorKind::BinNotFound, "git was not found.", {}, {}}, GitErrorCode::GIT_NOT_FOUND},
      {{ProcErrorKind::CwdNotAbsolute, "m", {}, {}}, GitErrorCode::PATH_NOT_ABSOLUTE},
      {{ProcErrorKind::CwdNotFound, "m", {}, {}}, GitErrorCode::PATH_NOT_FOUND},
      {{ProcErrorKind::CwdNotADirectory, "m", {}, {}}, GitErrorCode::PATH_NOT_A_DIRECTORY},
      {{ProcErrorKind::InvalidArgument, "m", {}, {}}, GitErrorCode::INVALID_ARGUMENT},
      {{ProcErrorKind::SpawnFailed, "m", {}, {}}, GitErrorCode::SPAWN_FAILED},
      {{ProcErrorKind::Timeout, "m", {}, {}}, GitErrorCode::TIMEOUT},
      {{ProcErrorKind::Killed, "git was stopped.", {}, {}}, GitErrorCode::KILLED},
      {{ProcErrorKind::IoFailed, "m", {}, {}}, GitErrorCode::IO_FAILED},
      {{ProcErrorKind::OutputTooLong, "m", {}, {}}, GitErrorCode::IO_FAILED},
      {nonzero(" It said: git@github.com: PERMISSION DENIED (publickey)."), GitErrorCode::AUTH_FAILED},
      {nonzero(" It said: fatal: Could not resolve host: github.com"), GitErrorCode::NETWORK},
      {nonzero(" It said: fatal: Not possible to fast-forward, aborting."), GitErrorCode::MERGE_CONFLICT},
      {nonzero(" It said: nothing added to commit"), GitErrorCode::EMPTY_COMMIT},
      {nonzero(" It said: fatal: not a git repository (or any parent)", 128), GitErrorCode::NOT_A_REPO},
      // Two lists match: the earlier list decides.
      {nonzero(" It said: could not resolve host; authentication failed"), GitErrorCode::AUTH_FAILED},
      {nonzero(" It said: something new"), GitErrorCode::NONZERO_EXIT},
  };
  for (const auto& c : cases) {
    auto got = plim::classify_git_failure(c.error);
    EXPECT_EQ(code(got.code), code(c.expected)) << c.error.message;
    EXPECT_EQ(got.message, c.error.message);
    EXPECT_EQ(got.exit_code, c.error.exit_code);
  }
}

TEST(ClassifyGitFailure, NothingToCommitOnStandardOutput) {
  // git commit says it on standard output and leaves standard error empty.
  auto got = plim::classify_git_failure(
      nonzero("", 1, "On branch main\nnothing to commit, working tree clean\n"));
  EXPECT_EQ(code(got.code), "EMPTY_COMMIT");
  EXPECT_EQ(got.message, "git ended with exit code 1. It said: nothing to commit, working tree clean");
  EXPECT_EQ(got.exit_code, 1);

  got = plim::classify_git_failure(nonzero("", 1, "On branch main\nall fine\n"));
  EXPECT_EQ(code(got.code), "NONZERO_EXIT");
  EXPECT_EQ(got.message, "git ended with exit code 1.");
}

TEST(NameChecks, RefName) {
  for (const char* ok : {"feature/x", "v1.2+build", "main", "HEAD", "a-b_c"}) {
    auto parsed = plim::RefName::parse(ok);
    ASSERT_TRUE(parsed) << ok;
    EXPECT_EQ(parsed->value, ok);
  }
  struct Case {
    std::string name;
    std::string reason;
  };
  const std::string dots = "git refuses a . at either end and .. anywhere";
  const Case cases[] = {
      {"", "it is empty"},
      {std::string(256, 'a'), "it is longer than 255 bytes"},
      {"has space", "only letters, digits and - _ . / + are allowed"},
      {"caf\xc3\xa9", "only letters, digits and - _ . / + are allowed"},
      {"-x", "a name starting with - is an option, not a ref"},
      // "git push origin +main" would force the remote branch.
      {"+main", "a name starting with + is a forced update, not a ref"},
      {"+refs/heads/main", "a name starting with + is a forced update, not a ref"},
      {".x", dots},
      {"x.", dots},
      {"a..b", dots},
      {"a//b", "a ref path segment may not be empty"},
      {"/a", "a ref path segment may not be empty"},
      {"a/", "a ref path segment may not be empty"},
      {"x.lock", "git reserves the .lock suffix"},
  };
  for (const auto& c : cases) {
    auto parsed = plim::RefName::parse(c.name);
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_EQ(parsed.error().kind, ProcErrorKind::InvalidArgument);
    EXPECT_EQ(parsed.error().message,
              "branch or revision " + plim::quote_literal(c.name) + " is not usable: " + c.reason + ".");
  }
  EXPECT_TRUE(plim::RefName::parse(std::string(255, 'a')));
  EXPECT_EQ(plim::RefName::parse("a b").error().message,
            "branch or revision \"a b\" is not usable: only letters, digits and - _ . / + are allowed.");
}

TEST(NameChecks, PathspecAndRemote) {
  for (const char* ok : {"docs/a.md", "./a", "a b/c", "*", ":/x"}) EXPECT_TRUE(plim::Pathspec::parse(ok)) << ok;
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {"", "it is empty"},
      {std::string("a\0b", 3), "it contains a NUL byte"},
      {"-a", "a path starting with - reads as an option"},
      {"/a", "a pathspec is relative to the repository root"},
      {"a/../b", ".. would climb out of the repository"},
      {"..", ".. would climb out of the repository"},
  };
  for (const auto& c : cases) {
    auto parsed = plim::Pathspec::parse(c.path);
    ASSERT_FALSE(parsed) << c.path;
    EXPECT_EQ(parsed.error().message, "path " + plim::quote_literal(c.path) + " is not usable: " + c.reason + ".");
  }
  auto list = plim::parse_pathspecs({"ok", "-bad", "/worse"});
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().message, "path \"-bad\" is not usable: a path starting with - reads as an option.");

  EXPECT_TRUE(plim::RemoteName::parse("origin"));
  EXPECT_EQ(plim::RemoteName::parse("a b").error().message,
            "remote \"a b\" is not usable: only letters, digits and - _ . are allowed.");
  EXPECT_EQ(plim::RemoteName::parse("a..b").error().message,
            "remote \"a..b\" is not usable: git reads .. as a revision range.");
}

TEST(GitArgs, EveryOperationStartsWithNoPagerAndGuardsItsValues) {
  auto ref = [](const char* n) { return *plim::RefName::parse(n); };
  auto spec = [](const char* p) { return *plim::Pathspec::parse(p); };
  auto origin = *plim::RemoteName::parse("origin");
  using V = std::vector<std::string>;
  struct Case {
    plim::GitOp op;
    V args;
  };
  const Case cases[] = {
      {plim::GitOp::version(), {"--no-pager", "-c", "core.fsmonitor=false", "--version"}},
      {plim::GitOp::status(), {"--no-pager", "-c", "core.fsmonitor=false", "status", "--porcelain=v2", "--branch", "--untracked-files=all", "-z"}},
      {plim::GitOp::current_branch(), {"--no-pager", "-c", "core.fsmonitor=false", "branch", "--show-current"}},
      {plim::GitOp::top_level(), {"--no-pager", "-c", "core.fsmonitor=false", "rev-parse", "--show-toplevel"}},
      {plim::GitOp::verify(ref("HEAD")), {"--no-pager", "-c", "core.fsmonitor=false", "rev-parse", "--verify", "--end-of-options", "HEAD"}},
      {plim::GitOp::pull(origin, ref("main")), {"--no-pager", "-c", "core.fsmonitor=false", "pull", "--ff-only", "--end-of-options", "origin", "main"}},
      {plim::GitOp::push(origin, ref("f"), true),
       {"--no-pager", "-c", "core.fsmonitor=false", "push", "--set-upstream", "--end-of-options", "origin", "f"}},
      {plim::GitOp::push(origin, ref("f"), false), {"--no-pager", "-c", "core.fsmonitor=false", "push", "--end-of-options", "origin", "f"}},
      {plim::GitOp::clone("https://h/x", "x"), {"--no-pager", "-c", "core.fsmonitor=false", "clone", "--progress", "--end-of-options", "https://h/x", "x"}},
      {plim::GitOp::switch_to(ref("dev")), {"--no-pager", "switch", "--end-of-options", "dev"}},
      {plim::GitOp::switch_create(ref("dev")), {"--no-pager", "switch", "--create", "dev"}},
      {plim::GitOp::add({spec("a"), spec("b c")}), {"--no-pager", "--literal-pathspecs", "add", "--", "a", "b c"}},
      {plim::GitOp::commit("msg", {spec("a")}),
       {"--no-pager", "--literal-pathspecs", "commit", "--message", "msg", "--", "a"}},
      {plim::GitOp::diff(spec("a"), true),
       {"--no-pager", "-c", "core.fsmonitor=false", "--literal-pathspecs", "diff-index", "-p", "-M", "--cached", "--no-color", "--no-ext-diff", "--no-textconv", "HEAD", "--", "a"}},
      {plim::GitOp::diff(spec("a"), true, "HEAD", spec("o")),
       {"--no-pager", "-c", "core.fsmonitor=false", "--literal-pathspecs", "diff-index", "-p", "-M", "--cached", "--no-color", "--no-ext-diff", "--no-textconv", "HEAD", "--", "o", "a"}},
      {plim::GitOp::diff(spec("a"), false),
       {"--no-pager", "-c", "core.fsmonitor=false", "--literal-pathspecs", "diff-files", "-p", "--cc", "--no-color", "--no-ext-diff", "--no-textconv", "--", "a"}},
      {plim::GitOp::branches(),
       {"--no-pager", "-c", "core.fsmonitor=false", "for-each-ref", "--format=%(refname:lstrip=2)%1f%(upstream:lstrip=2)%1f%(HEAD)",
        "--end-of-options", "refs/heads/"}},
      {plim::GitOp::remote_url(origin), {"--no-pager", "-c", "core.fsmonitor=false", "remote", "get-url", "--end-of-options", "origin"}},
  };
  for (const auto& c : cases) EXPECT_EQ(plim::git_op_args(c.op), c.args) << c.args[1];
  auto s = plim::git_args(plim::GitOp::status(), "/w");
  EXPECT_EQ(s.cwd, "/w");
  EXPECT_EQ(s.timeout, plim::GIT_TIMEOUT);
  EXPECT_EQ(s.program, plim::ProcProgram::Git);
  EXPECT_FALSE(s.askpass);
  EXPECT_FALSE(s.input);
}

TEST(FolderGuards, ProjectFolderChecks) {
  plim::test::TempDir dir;
  plim::test::write_file(dir / "file.txt", "x");
  fs::create_directories(dir / "proj");
  const std::string missing = (dir / "gone").string();
  const std::string file = fs::canonical(dir / "file.txt").string();
  struct Case {
    std::string path;
    std::string code;
    std::string message;
  };
  const Case cases[] = {
      {"", "PATH_EMPTY", "No project folder is bound. Choose one first."},
      {" \t", "PATH_EMPTY", "No project folder is bound. Choose one first."},
      {" /tmp", "PATH_NOT_ABSOLUTE", " /tmp is a relative path, and a desktop app has no current directory."},
      {missing, "PATH_NOT_FOUND",
       "Nothing exists at " + missing + " (No such file or directory). The folder may have been moved."},
      {(dir / "file.txt").string(), "PATH_NOT_A_DIRECTORY", file + " is a file, not a folder."},
      {(dir / "proj").string(), "NOT_A_REPO",
       fs::canonical(dir / "proj").string() +
           " is not a git repository — it has no .git. Bind the project's repository root."},
  };
  for (const auto& c : cases) {
    auto got = plim::check_repo_folder(c.path, std::nullopt);
    ASSERT_FALSE(got) << c.path;
    EXPECT_EQ(code(got.error().code), c.code) << c.path;
    EXPECT_EQ(got.error().message, c.message);
    EXPECT_FALSE(got.error().exit_code);
  }
  EXPECT_TRUE(plim::check_project_folder((dir / "proj").string(), std::nullopt));
}

TEST(FolderGuards, PlimCloneIsNeverReached) {
  plim::test::TempDir dir;
  fs::create_directories(dir / "plim" / "docs");
  fs::create_directories(dir / "plim-sibling");
  fs::create_directories(dir / "clients" / "acme");
  const std::string root = fs::canonical(dir.path()).string();
  const std::string plim = root + "/plim";
  const std::string plim_link = root + "/plim-link";
  fs::create_directory_symlink(plim, plim_link);
  struct Case {
    std::string folder;
    std::string message;  // empty: passes
  };
  const Case cases[] = {
      {plim, plim + " is inside the tolvaran-plim repo (" + plim +
                 "). The Plim repo is only ever changed through a pull request — bind a client "
                 "project's own repository instead."},
      {plim + "/docs", plim + "/docs is inside the tolvaran-plim repo (" + plim +
                           "). The Plim repo is only ever changed through a pull request — bind a "
                           "client project's own repository instead."},
      {root, root + " contains the tolvaran-plim repo (" + plim +
                 "), so committing here could sweep the Plim repo into a client's history."},
      {root + "/plim-sibling", ""},
      {root + "/clients/acme", ""},
  };
  // The stored path is resolved before comparing.
  for (const std::string& stored : {plim, plim_link}) {
    for (const auto& c : cases) {
      auto refused = plim::plim_clone_guard(c.folder, stored);
      if (c.message.empty()) {
        EXPECT_FALSE(refused) << c.folder;
      } else {
        ASSERT_TRUE(refused) << c.folder;
        EXPECT_EQ(code(refused->code), "INSIDE_PLIM_REPO");
        EXPECT_EQ(refused->message, c.message);
      }
    }
  }
  EXPECT_FALSE(plim::plim_clone_guard(plim, std::nullopt));
  EXPECT_FALSE(plim::plim_clone_guard(plim, root + "/no-longer-there"));
  auto guarded = plim::check_project_folder(plim_link + "/docs", plim);
  ASSERT_FALSE(guarded);
  EXPECT_EQ(code(guarded.error().code), "INSIDE_PLIM_REPO");
}

TEST(FolderGuards, RepoFolderAcceptsALinkedWorktreeAndResolvesLinks) {
  plim::test::GitRepo repo;
  plim::test::TempDir other;
  const auto worktree = other / "wt";
  repo.run("git worktree add -q " + worktree.string() + " -b side");
  EXPECT_TRUE(fs::is_regular_file(worktree / ".git"));
  auto got = plim::check_repo_folder(worktree.string(), std::nullopt);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, fs::canonical(worktree).string());

  fs::create_directory_symlink(repo.path(), other / "link");
  got = plim::check_repo_folder((other / "link").string(), std::nullopt);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, fs::canonical(repo.path()).string());
}

TEST(FolderGuards, PlimPathFromTheSettingsStore) {
  plim::test::FakeShell shell;
  auto unreadable = plim::read_plim_repo_path(shell);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(code(unreadable.error().code), "STORE_UNREADABLE");
  EXPECT_EQ(unreadable.error().message,
            "Could not read the app settings to check the Plim repo path: the settings store is not available");

  plim::test::MemorySettingsStore store;
  shell.store = &store;
  EXPECT_EQ(*plim::read_plim_repo_path(shell), std::nullopt);
  store.set(plim::PLIM_REPO_PATH_KEY, 42);
  EXPECT_EQ(*plim::read_plim_repo_path(shell), std::nullopt);
  store.set(plim::PLIM_REPO_PATH_KEY, "/srv/plim");
  EXPECT_EQ(*plim::read_plim_repo_path(shell), "/srv/plim");
}

TEST(GitParsers, NormalizeRemote) {
  struct Case {
    std::string url;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"https://github.com/Acme/Web-App.git", "github.com/acme/web-app"},
      {"https://github.com/Acme/Web-App.git/", "github.com/acme/web-app"},
      {"ssh://git@github.com:22/Acme/Web-App.git", "github.com/acme/web-app"},
      {"git@github.com:Acme/Web-App.git", "github.com/acme/web-app"},
      {"https://WWW.GitHub.COM/Acme/Web-App", "github.com/acme/web-app"},
      {"https://user:secret@github.com/acme/web-app", "github.com/acme/web-app"},
      {"  https://github.com/acme/x.GIT ", "github.com/acme/x.git"},
      {"https://github.com", std::nullopt},
      {"https://github.com/", std::nullopt},
      {"github.com:acme/x", std::nullopt},
      {"/srv/repos/x.git", std::nullopt},
      {"", std::nullopt},
      {"git@:acme/x", std::nullopt},
      {"ssh://[::1]:22/a/b", "[::1]:22/a/b"},
  };
  for (const auto& c : cases) EXPECT_EQ(plim::normalize_remote(c.url), c.expected) << c.url;
}

TEST(GitParsers, SmallTextRules) {
  EXPECT_EQ(plim::escape_branch_for_url("feature/a+b#1?x"), "feature/a%2Bb%231%3Fx");
  EXPECT_EQ(plim::escape_branch_for_url("100%-done/é"), "100%25-done/é");
  EXPECT_EQ(plim::version_word("git version 2.39.5"), "2.39.5");
  EXPECT_EQ(plim::version_word("git version"), std::nullopt);
  EXPECT_TRUE(plim::is_binary_diff("Binary files a/x and b/x differ\n"));
  EXPECT_TRUE(plim::is_binary_diff("diff --git a/x b/x\nBinary files a/x and b/x differ\n"));
  EXPECT_FALSE(plim::is_binary_diff("+Binary files are fine\n"));
  EXPECT_FALSE(plim::is_binary_diff("Binary"));
  // A cut never splits a character: the straddling é (2 bytes) goes whole.
  EXPECT_EQ(plim::cut_at_char_boundary("abc\xc3\xa9", 4), "abc");
  EXPECT_EQ(plim::cut_at_char_boundary("abc\xc3\xa9", 5), "abc\xc3\xa9");
  EXPECT_EQ(plim::cut_at_char_boundary("abcd", 4), "abcd");
}

std::string records(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto& p : parts) out += p + std::string(1, '\0');
  return out;
}

TEST(GitParsers, PorcelainV2) {
  const std::string text = records({
      "# branch.oid 1111111111111111111111111111111111111111",
      "# branch.head feature/x",
      "# branch.upstream origin/feature/x",
      "# branch.ab +3 -0",
      "# something.new value",
      "1 MM N... 100644 100644 100644 aaa bbb docs/a file.md",
      "2 R. N... 100644 100644 100644 aaa bbb R100 new name.txt",
      "old name.txt",
      "1 .D N... 100644 100644 000000 aaa aaa gone",
      "1 T. N... 100644 120000 120000 aaa bbb link",
      "u UU N... 100644 100644 100644 100644 aaa bbb ccc both.txt",
      "? dir/untracked \xff.txt",
      "! ignored",
      "x unknown record",
      "12 not a type",
  });
  auto parsed = plim::parse_porcelain_v2(text);
  ASSERT_TRUE(parsed) << parsed.error().message;
  const auto& s = *parsed;
  EXPECT_EQ(s.branch, "feature/x");
  EXPECT_EQ(s.upstream, "origin/feature/x");
  EXPECT_EQ(s.ahead, 3u);
  EXPECT_EQ(s.behind, 0u);
  EXPECT_FALSE(s.clean);
  Json expected = Json::parse(R"([
    {"path":"docs/a file.md","origPath":null,"staged":true,"kind":"MODIFIED"},
    {"path":"docs/a file.md","origPath":null,"staged":false,"kind":"MODIFIED"},
    {"path":"new name.txt","origPath":"old name.txt","staged":true,"kind":"RENAMED"},
    {"path":"gone","origPath":null,"staged":false,"kind":"DELETED"},
    {"path":"link","origPath":null,"staged":true,"kind":"TYPE_CHANGED"},
    {"path":"both.txt","origPath":null,"staged":false,"kind":"UNMERGED"},
    {"path":"dir/untracked \ufffd.txt","origPath":null,"staged":false,"kind":"UNTRACKED",
     "pathBytes":"ZGlyL3VudHJhY2tlZCD/LnR4dA=="}
  ])");
  // A name that is not UTF-8 shows lossily, its bytes kept beside in base64.
  auto json = plim::to_json(s);
  EXPECT_EQ(json["entries"], expected);
  EXPECT_EQ(s.entries[6].path_bytes, "dir/untracked \xff.txt");
}

TEST(GitParsers, PorcelainV2HeadersAndFailures) {
  auto fresh = plim::parse_porcelain_v2(records({"# branch.oid (initial)", "# branch.head main"}));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(plim::to_json(*fresh).dump(),
            R"({"branch":"main","upstream":null,"ahead":0,"behind":0,"entries":[],"clean":true})");

  auto detached = plim::parse_porcelain_v2(records({"# branch.head (detached)", "# branch.ab +x -4294967296"}));
  ASSERT_TRUE(detached);
  EXPECT_EQ(detached->branch, std::nullopt);
  EXPECT_EQ(detached->ahead, 0u);
  EXPECT_EQ(detached->behind, 0u);

  auto seven = plim::parse_porcelain_v2(records({"1 M. N... 100644 100644 100644 aaa bbb"}));
  ASSERT_FALSE(seven);
  EXPECT_EQ(code(seven.error().code), "PARSE_FAILED");
  EXPECT_EQ(seven.error().message,
            "git status wrote a record this app cannot read: \"1 M. N... 100644 100644 100644 aaa bbb\"");

  auto state = plim::parse_porcelain_v2(records({"1 MMM N... 100644 100644 100644 aaa bbb f"}));
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error().message,
            "git status wrote an unreadable state field: \"1 MMM N... 100644 100644 100644 aaa bbb f\"");

  // A rename as the last record has no source to read.
  auto last = plim::parse_porcelain_v2(records({"2 R. N... 100644 100644 100644 a b R100 new"}));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->entries.at(0).orig_path, std::nullopt);
}

TEST(GitParsers, BranchRefs) {
  auto parsed = plim::parse_branch_refs(
      "feature/x\x1f" "origin/feature/x\x1f \r\n"
      "main\x1f" "origin/main\x1f*\n"
      "\n"
      "  \n"
      "lonely\n"
      "local\x1f\x1f \n");
  Json expected = Json::parse(R"({"current":"main","branches":[
    {"name":"feature/x","upstream":"origin/feature/x","current":false},
    {"name":"main","upstream":"origin/main","current":true},
    {"name":"lonely","upstream":null,"current":false},
    {"name":"local","upstream":null,"current":false}]})");
  EXPECT_EQ(plim::to_json(parsed), expected);
  EXPECT_EQ(plim::parse_branch_refs("a\x1f\x1f \n").current, std::nullopt);
}

}  // namespace
