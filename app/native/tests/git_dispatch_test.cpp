#include "command_registry.hpp"
#include "fake_shell.hpp"
#include "git_repo.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using plim::Json;
namespace fs = std::filesystem;

class GitDispatch : public ::testing::Test {
 protected:
  void SetUp() override { shell.store = &store; }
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
  };
  for (const auto& c : cases) {
    auto [ok, answer] = call(c.command, c.args);
    EXPECT_FALSE(ok) << c.command;
    EXPECT_EQ(answer, Json(c.refusal)) << c.command;
  }
}

TEST_F(GitDispatch, EachCommandAnswersWithItsShape) {
  plim::test::TempDir top;
  plim::test::sh(top.path(), "git init -q --bare -b main remote.git");
  plim::test::GitRepo repo;
  const std::string root = fs::canonical(repo.path()).string();
  repo.run("git remote add origin git@github.com:acme/site.git");
  repo.write("new.txt", "new\n");

  auto [ok, status] = call("git_status", {{"path", repo.str()}});
  ASSERT_TRUE(ok) << status;
  EXPECT_EQ(status, Json::parse(R"({"branch":"main","upstream":null,"ahead":0,"behind":0,"clean":false,
      "entries":[{"path":"new.txt","origPath":null,"staged":false,"kind":"UNTRACKED"}]})"));

  auto [diff_ok, diff] = call("git_diff", {{"path", repo.str()}, {"file", "README.md"}, {"staged", false}});
  ASSERT_TRUE(diff_ok) << diff;
  EXPECT_EQ(diff, (Json{{"text", ""}, {"truncated", false}, {"binary", false}}));

  auto [commit_ok, commit] =
      call("git_commit", {{"path", repo.str()}, {"message", "Add new"}, {"paths", {"new.txt"}}});
  ASSERT_TRUE(commit_ok) << commit;
  EXPECT_EQ(commit["files"], 1);
  EXPECT_EQ(commit["sha"].get<std::string>().size(), 40u);

  auto [branches_ok, branches] = call("git_branches", {{"path", repo.str()}});
  ASSERT_TRUE(branches_ok) << branches;
  EXPECT_EQ(branches, Json::parse(R"({"current":"main","branches":[{"name":"main","upstream":null,"current":true}]})"));

  auto [switch_ok, switched] = call("git_switch", {{"path", repo.str()}, {"branch", "topic"}, {"create", true}});
  ASSERT_TRUE(switch_ok) << switched;
  EXPECT_EQ(switched, (Json{{"branch", "topic"}, {"setUpstream", false}}));

  auto [bind_ok, bind] = call("git_bind_check", {{"path", repo.str()}, {"expectedRemoteUrl", nullptr}});
  ASSERT_TRUE(bind_ok) << bind;
  EXPECT_EQ(bind, (Json{{"root", root}, {"currentBranch", "topic"}, {"originUrl", "git@github.com:acme/site.git"}}));

  auto [env_ok, env] = call("git_env_check", Json::object());
  ASSERT_TRUE(env_ok) << env;
  EXPECT_EQ(env["found"], true);

  auto [pr_ok, pr] = call("git_pr_url", {{"path", repo.str()}});
  ASSERT_TRUE(pr_ok) << pr;
  EXPECT_EQ(pr, Json("https://github.com/acme/site/compare/topic?expand=1"));
}

TEST_F(GitDispatch, FailuresAnswerTheGitErrorRecord) {
  plim::test::TempDir plain;
  auto [ok, answer] = call("git_status", {{"path", "relative/folder"}});
  EXPECT_FALSE(ok);
  EXPECT_EQ(answer, (Json{{"code", "PATH_NOT_ABSOLUTE"},
                          {"message", "relative/folder is a relative path, and a desktop app has no current directory."}}));

  shell.store = nullptr;
  auto [store_ok, store_answer] = call("git_pr_url", {{"path", plain.path().string()}});
  EXPECT_FALSE(store_ok);
  EXPECT_EQ(store_answer["code"], "STORE_UNREADABLE");
  EXPECT_FALSE(store_answer.contains("exitCode"));
}

}  // namespace
