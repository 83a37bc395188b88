// Answers of git longer than the runner keeps: a listing a check reads is
// refused when it was cut, never taken as whole, and a status is read whole.
#include "commands/git/git_branches.hpp"
#include "commands/git/git_network.hpp"
#include "commands/git/git_status.hpp"
#include "fake_shell.hpp"
#include "fake_token_store.hpp"
#include "git_repo.hpp"
#include "intercepting_proxy.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using plim::test::GitRepo;
using namespace std::string_literals;

std::string cut_code_of(const plim::GitError& e) { return plim::git_error_code_name(e.code); }

// A repository whose .git/config includes one file of harmless keys twelve
// times, so that git's listing of its http keys, and that of its filter
// keys, each run past 8 MiB, and only then sets `own` itself.
void config_after_filler(const GitRepo& repo, const fs::path& filler, const std::string& own) {
  std::string keys;
  for (const char* section : {"http \"https://filler.invalid/\"", "filter \"harmless-filler-keys\""})
    for (int n = 0; n < 2400; ++n) {
      keys += "[" + std::string(section) + "]\n";
      for (int k = 0; k < 10; ++k) keys += "\tx" + std::to_string(k) + " = 1\n";
    }
  plim::test::write_file(filler, keys);
  std::string config = plim::test::read_file(repo / ".git/config");
  for (int i = 0; i < 12; ++i) config += "[include]\n\tpath = " + filler.string() + "\n";
  plim::test::write_file(repo / ".git/config", config + own);
}

class CutAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    shell.store = &store;
    store.set(plim::GITHUB_IDENTITY_KEY, {{"login", "octo"}, {"avatarUrl", ""}, {"scopes", {"repo"}}});
    tokens.tokens["octo"] = token;
    shell.exe = PLIM_EXE;
    repo.run("git remote add origin https://github.com/acme/site.git");
  }

  const std::string token = "ghp_cutlisting77";
  plim::test::FakeShell shell;
  plim::test::MemorySettingsStore store;
  plim::test::FakeTokenStore tokens;
  plim::test::TempDir top;
  GitRepo repo;
};

// The repository's own proxy, with certificate checks off, set after the
// filler: a signed-in pull and push are refused before anything reaches
// the network, and neither the proxy nor any other host sees the token.
// On status, the filter set after the filler is still switched off: the
// status is refused rather than run with it.
TEST_F(CutAnswers, KeysSetAfterEightMebibytesOfListingStillRefuseTheRun) {
  plim::test::InterceptingProxy proxy;
  plim::test::InterceptingProxy elsewhere;
  const fs::path ran = top / "clean-ran";
  plim::test::write_file(top / "clean.sh", "#!/bin/sh\ntouch '" + ran.string() + "'\ncat\n");
  fs::permissions(top / "clean.sh", fs::perms::owner_all);
  config_after_filler(repo, top / "filler.cfg",
                      "[http \"https://github.com/\"]\n\tproxy = " + proxy.url() +
                          "\n\tsslVerify = false\n[http]\n\tproxy = " + elsewhere.url() +
                          "\n[filter \"late\"]\n\tclean = '" + (top / "clean.sh").string() + "'\n");
  repo.write(".gitattributes", "README.md filter=late\n");
  // Stale stat data, the same size: git reads the file through the filter.
  repo.run("touch -d '2001-01-01' README.md && git status --porcelain >/dev/null");
  ASSERT_TRUE(fs::exists(ran));
  fs::remove(ran);
  repo.run("touch -d '2002-02-02' README.md");  // stale again after git's refresh

  struct Case {
    const char* name;
    std::function<std::optional<plim::GitError>()> run;
  };
  const Case cases[] = {
      {"pull", [&] { auto r = plim::git_pull(shell, tokens, repo.str(), "cut-1");
                     return r ? std::nullopt : std::optional(r.error()); }},
      {"push", [&] { auto r = plim::git_push(shell, tokens, repo.str(), "cut-2");
                     return r ? std::nullopt : std::optional(r.error()); }},
      {"status", [&] { auto r = plim::git_status(shell, repo.str());
                       return r ? std::nullopt : std::optional(r.error()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto failed = c.run();
    ASSERT_TRUE(failed);
    EXPECT_EQ(cut_code_of(*failed), "IO_FAILED") << failed->message;
    EXPECT_NE(failed->message.find("more than 8 MiB"), std::string::npos) << failed->message;
    for (const auto* seen : {&proxy, &elsewhere}) {
      EXPECT_EQ(seen->received().find(token), std::string::npos) << seen->received();
      EXPECT_EQ(seen->received().find(plim::test::basic_credentials("x-access-token", token)), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(ran));
  }
}

// One edit and 100,000 untracked files with long names, about 10 MB of
// answer: every change is listed, the last path whole.
TEST_F(CutAnswers, AStatusLongerThanEightMebibytesIsReadWhole) {
  fs::create_directories(repo / "render");
  const std::string tail(80, 'x');
  auto name_of = [&](int i) {
    std::string n = std::to_string(i);
    return "frame-" + std::string(6 - n.size(), '0') + n + "-" + tail;
  };
  for (int i = 0; i < 100000; ++i) {
    const int fd = ::open((repo / "render" / name_of(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << i;
    ::close(fd);
  }
  repo.write("README.md", "changed\n");

  auto status = plim::git_status(shell, repo.str());
  ASSERT_TRUE(status) << status.error().message;
  ASSERT_EQ(status->entries.size(), 100001u);
  EXPECT_EQ(status->entries.front().path, "README.md");
  EXPECT_EQ(status->entries.back().path, "render/" + name_of(99999));
  EXPECT_EQ(status->entries.back().kind, plim::ChangeKind::UNTRACKED);
}

// Past the reader's limits nothing is answered but how many changes git
// listed; records may arrive cut anywhere, a rename's source included.
TEST(CutStatusReader, PastItsLimitsTheStatusIsRefusedWithTheCount) {
  const std::string answer = "# branch.head main\0"s + "2 R. N... 100644 100644 100644 a b R100 new name\0old name\0"s +
                             "? one\0? two\0? three\0"s;
  auto read_in_pieces = [&](std::size_t max_entries, std::size_t max_bytes) {
    plim::StatusReader reader(max_entries, max_bytes);
    for (char byte : answer) reader.feed(std::string_view(&byte, 1));
    return reader.finish();
  };
  auto whole = read_in_pieces(4, 1024);
  ASSERT_TRUE(whole) << whole.error().message;
  ASSERT_EQ(whole->entries.size(), 4u);
  EXPECT_EQ(whole->entries[0].path, "new name");
  EXPECT_EQ(whole->entries[0].orig_path, "old name");
  EXPECT_EQ(whole->entries[3].path, "three");
  EXPECT_EQ(whole->branch, "main");

  auto too_many = read_in_pieces(3, 1024);
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().message,
            "git status listed 4 changes here, more than the 3 this app lists. Add generated or downloaded "
            "folders to .gitignore, or look at this work tree in a terminal.");
  auto too_long = read_in_pieces(4, 20);
  ASSERT_FALSE(too_long);
  EXPECT_NE(too_long.error().message.find("listed 4 changes here, whose paths come to more than"),
            std::string::npos)
      << too_long.error().message;
}

}  // namespace
