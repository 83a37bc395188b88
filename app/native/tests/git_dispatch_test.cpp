/*
 * Runs the git and GitHub commands by name, with JSON arguments, through the command table, and
 * compares the JSON they answer. Each call gives a success flag and one value: the result when the
 * flag is true, otherwise either a plain string for arguments of the wrong shape or a record with
 * a `code` for a failure of the command itself. Settings reach the commands through the fake
 * shell's store pointer, which a test can clear to make the store unavailable. The test of answer
 * shapes is one long sequence on a single repository, so its steps depend on the branch, commit
 * and remote that earlier ones left.
 */
#include "command_registry.hpp"
#include "fake_shell.hpp"
#include "git_repo.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using plim::Json;
namespace fs = std::filesystem;

// The test framework builds a new fixture for each test, so settings, remembered picks and a
// cleared store pointer don't carry over to the next one.
class GitDispatch : public ::testing::Test {
 protected:
  void SetUp() override { shell.store = &store; }
  // Waits for the command to answer before returning, so a test can rely on a command's effects,
  // such as a commit or a push, in its next call.
  std::pair<bool, Json> call(const std::string& name, const Json& args) {
    return plim::test::invoke_and_wait(table, shell, name, args);
  }
  plim::CommandTable table = plim::build_command_table();
  plim::test::FakeShell shell;
  plim::test::MemorySettingsStore store;
};

TEST_F(GitDispatch, ArgumentErrorsAreRefusedBeforeTheBody) {
  struct Case {
    std::string command;
    Json args;
    std::string refusal;
  };
  const std::string r = "/tmp";
  // The rows pair missing keys with wrong types, because the two are worded differently. Nothing
  // is coerced: the string "true" is no boolean, and a null `create` is a wrong type rather than a
  // missing key. In `paths` the elements are checked too, so ["a", 2] is refused for its integer
  // 2, under the name of the whole argument.
  const Case cases[] = {
      {"git_status", Json::object(),
       "invalid args `path` for command `git_status`: command git_status missing required key path"},
      {"git_status", {{"path", 1}},
       "invalid args `path` for command `git_status`: invalid type: integer `1`, expected a string"},
      {"git_diff", {{"path", r}, {"file", "a"}},
       "invalid args `staged` for command `git_diff`: command git_diff missing required key staged"},
      {"git_diff", {{"path", r}, {"file", "a"}, {"staged", "true"}},
       "invalid args `staged` for command `git_diff`: invalid type: string \"true\", expected a boolean"},
      {"git_commit", {{"path", r}, {"message", "m"}},
       "invalid args `paths` for command `git_commit`: command git_commit missing required key paths"},
      {"git_commit", {{"path", r}, {"message", "m"}, {"paths", {"a", 2}}},
       "invalid args `paths` for command `git_commit`: invalid type: integer `2`, expected a string"},
      {"git_branches", {{"paths", r}},
       "invalid args `path` for command `git_branches`: command git_branches missing required key path"},
      {"git_switch", {{"path", r}, {"branch", "main"}},
       "invalid args `create` for command `git_switch`: command git_switch missing required key create"},
      {"git_switch", {{"path", r}, {"branch", "main"}, {"create", nullptr}},
       "invalid args `create` for command `git_switch`: invalid type: null, expected a boolean"},
      {"git_bind_check", {{"expectedRemoteUrl", "x"}},
       "invalid args `path` for command `git_bind_check`: command git_bind_check missing required key path"},
      {"git_bind_check", {{"path", r}, {"expectedRemoteUrl", 5}},
       "invalid args `expectedRemoteUrl` for command `git_bind_check`: invalid type: integer `5`, expected a string"},
      {"git_pr_url", {{"path", true}},
       "invalid args `path` for command `git_pr_url`: invalid type: boolean `true`, expected a string"},
      {"git_push", {{"path", r}},
       "invalid args `runId` for command `git_push`: command git_push missing required key runId"},
      {"git_pull", {{"path", r}, {"runId", 3}},
       "invalid args `runId` for command `git_pull`: invalid type: integer `3`, expected a string"},
      {"git_clone", {{"url", "u"}, {"parentDir", r}, {"runId", "x"}},
       "invalid args `dirName` for command `git_clone`: command git_clone missing required key dirName"},
      {"git_cancel", Json::object(),
       "invalid args `runId` for command `git_cancel`: command git_cancel missing required key runId"},
      {"github_device_poll", Json::object(),
       "invalid args `flowId` for command `github_device_poll`: command github_device_poll missing required key flowId"},
  };
  for (const auto& c : cases) {
    auto [ok, answer] = call(c.command, c.args);
    EXPECT_FALSE(ok) << c.command;
    // The whole answer is a bare JSON string here, not a record with a `code`, so a caller has to
    // handle both forms of failure.
    EXPECT_EQ(answer, Json(c.refusal)) << c.command;
  }
}

TEST_F(GitDispatch, EachCommandAnswersWithItsShape) {
  plim::test::TempDir top;
  plim::test::sh(top.path(), "git init -q --bare -b main remote.git");
  plim::test::GitRepo repo;
  // The commands answer resolved paths, so the expected root is resolved too; a temporary folder
  // reached through a symbolic link would otherwise compare unequal.
  const std::string root = fs::canonical(repo.path()).string();
  // This address is only read as text, by the bind check and the pull request link; a local bare
  // repository replaces it before anything is pushed.
  repo.run("git remote add origin git@github.com:acme/site.git");
  repo.write("new.txt", "new\n");

  auto [ok, status] = call("git_status", {{"path", repo.str()}});
  ASSERT_TRUE(ok) << status;
  // One untracked file is enough to make `clean` false. Without an upstream, `ahead` and `behind`
  // are 0 rather than null.
  EXPECT_EQ(status, Json::parse(R"({"branch":"main","upstream":null,"ahead":0,"behind":0,
      "entries":[{"path":"new.txt","origPath":null,"staged":false,"kind":"UNTRACKED"}],"clean":false})"));

  // README.md is unchanged, and an empty diff is a success with empty text, not an error.
  auto [diff_ok, diff] = call("git_diff", {{"path", repo.str()}, {"file", "README.md"}, {"staged", false}});
  ASSERT_TRUE(diff_ok) << diff;
  EXPECT_EQ(diff, (Json{{"text", ""}, {"truncated", false}, {"binary", false}}));

  // Nothing has staged new.txt, so the command must itself take the untracked file named in
  // `paths`.
  auto [commit_ok, commit] =
      call("git_commit", {{"path", repo.str()}, {"message", "Add new"}, {"paths", {"new.txt"}}});
  ASSERT_TRUE(commit_ok) << commit;
  EXPECT_EQ(commit["files"], 1);
  EXPECT_EQ(commit["sha"].get<std::string>().size(), 40u);

  auto [branches_ok, branches] = call("git_branches", {{"path", repo.str()}});
  ASSERT_TRUE(branches_ok) << branches;
  EXPECT_EQ(branches, Json::parse(R"({"current":"main","branches":[{"name":"main","upstream":null,"current":true}]})"));

  // Every later step that names a branch expects `topic`, so this switch has to come before them.
  auto [switch_ok, switched] = call("git_switch", {{"path", repo.str()}, {"branch", "topic"}, {"create", true}});
  ASSERT_TRUE(switch_ok) << switched;
  EXPECT_EQ(switched, (Json{{"branch", "topic"}, {"setUpstream", false}}));

  // Null is accepted for `expectedRemoteUrl`, unlike `create` of git_switch, but the key is still
  // passed.
  auto [bind_ok, bind] = call("git_bind_check", {{"path", repo.str()}, {"expectedRemoteUrl", nullptr}});
  ASSERT_TRUE(bind_ok) << bind;
  EXPECT_EQ(bind, (Json{{"root", root}, {"currentBranch", "topic"}, {"originUrl", "git@github.com:acme/site.git"}}));

  auto [env_ok, env] = call("git_env_check", Json::object());
  ASSERT_TRUE(env_ok) << env;
  EXPECT_EQ(env["found"], true);

  auto [pr_ok, pr] = call("git_pr_url", {{"path", repo.str()}});
  ASSERT_TRUE(pr_ok) << pr;
  EXPECT_EQ(pr, Json("https://github.com/acme/site/compare/topic?expand=1"));

  // Push, pull and clone answer their records; a cancel of no run is false.
  repo.run("git remote set-url origin " + (top / "remote.git").string());
  // The first push of `topic` finds no upstream and sets one, hence `setUpstream` true; the pull
  // after it uses that upstream and reports false.
  auto [push_ok, push] = call("git_push", {{"path", repo.str()}, {"runId", "run-d1"}});
  ASSERT_TRUE(push_ok) << push;
  EXPECT_EQ(push, (Json{{"branch", "topic"}, {"setUpstream", true}}));
  auto [pull_ok, pull] = call("git_pull", {{"path", repo.str()}, {"runId", "run-d2"}});
  ASSERT_TRUE(pull_ok) << pull;
  EXPECT_EQ(pull, (Json{{"branch", "topic"}, {"setUpstream", false}}));
  // `parentDir` carries what the shell returned on remembering the folder as a pick for cloning,
  // not the folder's path itself.
  auto [clone_ok, clone] = call("git_clone", {{"url", (top / "remote.git").string()},
                                              {"parentDir", shell.picks.remember(top.path().string(), plim::CLONE_PICK_COMMAND)},
                                              {"dirName", "copy"},
                                              {"runId", "run-d3"}});
  ASSERT_TRUE(clone_ok) << clone;
  EXPECT_EQ(clone, (Json{{"root", fs::canonical(top / "copy").string()}}));
  // The push with this id has already finished, so there is nothing left to cancel, and that
  // counts as a success.
  auto [cancel_ok, cancel] = call("git_cancel", {{"runId", "run-d1"}});
  ASSERT_TRUE(cancel_ok) << cancel;
  EXPECT_EQ(cancel, Json(false));
  // An id the command doesn't accept is an error, unlike an acceptable id that matches no run.
  auto [bad_ok, bad] = call("git_cancel", {{"runId", "a.b"}});
  EXPECT_FALSE(bad_ok);
  EXPECT_EQ(bad["code"], "INVALID_ARGUMENT");
}

TEST_F(GitDispatch, TheGithubIdentityCommandsReadTheSettingsStore) {
  auto [ok, identity] = call("github_identity", Json::object());
  ASSERT_TRUE(ok) << identity;
  // Having no stored identity is a successful null, which keeps it distinct from a store that
  // can't be read, tested below.
  EXPECT_EQ(identity, Json(nullptr));
  store.set("github_identity", {{"login", "octo"}, {"avatarUrl", ""}, {"scopes", {"repo"}}});
  std::tie(ok, identity) = call("github_identity", Json::object());
  ASSERT_TRUE(ok) << identity;
  // `verified` isn't in the stored value; the command adds it to its answer.
  EXPECT_EQ(identity, Json::parse(R"({"login":"octo","avatarUrl":"","scopes":["repo"],"verified":false})"));
  shell.store = nullptr;
  std::tie(ok, identity) = call("github_identity", Json::object());
  EXPECT_FALSE(ok);
  EXPECT_EQ(identity["code"], "STORE_UNREADABLE");
}

TEST_F(GitDispatch, FailuresAnswerTheGitErrorRecord) {
  plim::test::TempDir plain;
  auto [ok, answer] = call("git_status", {{"path", "relative/folder"}});
  EXPECT_FALSE(ok);
  // Comparing the whole record also proves that it holds nothing besides `code` and `message`.
  EXPECT_EQ(answer, (Json{{"code", "PATH_NOT_ABSOLUTE"},
                          {"message", "relative/folder is a relative path, and a desktop app has no current directory."}}));

  shell.store = nullptr;
  // The folder is absolute but no repository, yet the answer is about the store: that failure is
  // reported ahead of any complaint about the folder.
  auto [store_ok, store_answer] = call("git_pr_url", {{"path", plain.path().string()}});
  EXPECT_FALSE(store_ok);
  EXPECT_EQ(store_answer["code"], "STORE_UNREADABLE");
  // The key is left out altogether, not set to null, so a reader must test for its presence.
  EXPECT_FALSE(store_answer.contains("exitCode"));
}

}  // namespace
