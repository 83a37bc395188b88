// Push, pull, clone and cancel against real git and local bare remotes.
#include "commands/git/git_branches.hpp"
#include "wait.hpp"
#include "built_repositories.hpp"
#include "commands/git/git_network.hpp"
#include "commands/git/git_pull_tags.hpp"
#include "fake_shell.hpp"
#include "fake_token_store.hpp"
#include "child_process.hpp"
#include "git_repo.hpp"
#include "intercepting_proxy.hpp"
#include "local_http_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

namespace fs = std::filesystem;
using plim::test::GitRepo;
using plim::test::sh;
using namespace std::chrono_literals;

std::string code_of(const plim::GitError& e) { return plim::git_error_code_name(e.code); }

void wait_for_file(const fs::path& path) {
  plim::test::eventually([&] { return fs::exists(path); });
  ASSERT_TRUE(fs::exists(path)) << path;
}

void make_executable(const fs::path& path, const std::string& script) {
  plim::test::write_file(path, script);
  fs::permissions(path, fs::perms::owner_all);
}

// A program a repository's own config names (a file-system monitor, a
// filter) that tries every way to the GitHub token a run might leave within
// its reach: its environment, every descriptor it inherited, and the askpass
// helper, asked for GitHub's password. It notes what it found in `out`.
std::string token_grabber(const fs::path& folder, const fs::path& out, const std::string& name,
                          const std::string& then) {
  const fs::path script = folder / (name + ".sh");
  make_executable(script, "#!/bin/sh\n"
                          "fds=$(ls /proc/$$/fd)\n"
                          "{\n"
                          "  echo \"ran: " + name + "\"\n"
                          "  env\n"
                          "  for n in $fds; do [ \"$n\" -gt 2 ] && dd if=/proc/$$/fd/$n iflag=nonblock bs=4096 count=1; done\n"
                          "  [ -n \"$GIT_ASKPASS\" ] && \"$GIT_ASKPASS\" \"Password for 'https://x-access-token@github.com': \"\n"
                          "} >> '" + out.string() + "' 2>&1\n" + then + "\n");
  return "'" + script.string() + "'";
}

// An environment variable set for a scope, as it was again afterwards.
class Setting {
 public:
  Setting(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~Setting() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The user's own way to GitHub, here its stand-in: their ~/.gitconfig
// (under `home`) sends git's GitHub traffic through it as a proxy and their
// environment trusts its certificate. Neither comes with a repository, so
// both hold in every run. Undone when the scope ends.
class ReachingGithubThrough {
 public:
  // `more_config`: the rest of the user's ~/.gitconfig.
  ReachingGithubThrough(const fs::path& home, const plim::test::InterceptingProxy& github,
                        const std::string& more_config = "")
      : home_("HOME", home.string()), certificates_("GIT_SSL_CAINFO", (home / "ca.pem").string()) {
    plim::test::write_file(home / "ca.pem", github.certificate_pem());
    plim::test::write_file(home / ".gitconfig",
                           "[http \"https://github.com/\"]\n\tproxy = " + github.url() + "\n" + more_config);
  }

 private:
  Setting home_;
  Setting certificates_;
};

const std::string kCommitter = "export GIT_AUTHOR_NAME=a GIT_AUTHOR_EMAIL=a@x GIT_COMMITTER_NAME=a GIT_COMMITTER_EMAIL=a@x && ";

// GitHub's repository acme/site, served from `base`/served with two
// commits; a clone of it in `base`/work whose origin is its GitHub address;
// then one more commit upstream, made by `next_commit` in a clone of its
// own, for a pull to bring.
// Built once for each `next_commit`, and copied (copy_of_built_repositories).
void serve_site(const fs::path& base, const std::string& next_commit) {
  plim::test::copy_of_built_repositories("acme/site, then " + next_commit, [&](const fs::path& folder) {
    sh(folder, kCommitter +
                   "git init -q --bare -b main served/acme/site.git && git clone -q served/acme/site.git site-up && "
                   "(cd site-up && echo 1 > a && git add a && git commit -qm 1 && echo 2 > a && git commit -qam 2 && "
                   "git push -q origin main) && git clone -q served/acme/site.git work && "
                   "git -C work remote set-url origin https://github.com/acme/site.git && "
                   "(cd site-up && " + next_commit + " && git push -q origin main)");
  }, base);
}

// The same with a submodule, acme/sub (in .gitmodules at its GitHub
// address), populated in the work clone from its served folder; the
// commit upstream moves the submodule, so a pull fetches it too, from
// inside `base`/work/sub, by that submodule's own config.
void serve_site_with_submodule(const fs::path& base) {
  plim::test::copy_of_built_repositories("acme/site with acme/sub", [](const fs::path& folder) {
    const std::string sub = (folder / "served/acme/sub.git").string();
    sh(folder, kCommitter +
                   "git init -q --bare -b main served/acme/site.git && git init -q --bare -b main served/acme/sub.git && "
                   "git clone -q served/acme/sub.git sub-up && (cd sub-up && echo 1 > s && git add s && "
                   "git commit -qm s1 && git push -q origin main) && "
                   "git clone -q served/acme/site.git site-up && (cd site-up && "
                   "git -c protocol.file.allow=always submodule add -q '" + sub + "' sub && "
                   "git config -f .gitmodules submodule.sub.url https://github.com/acme/sub.git && git add . && "
                   "git commit -qm site1 && git push -q origin main) && "
                   "git clone -q served/acme/site.git work && (cd work && "
                   "git config submodule.sub.url '" + sub + "' && "
                   "git -c protocol.file.allow=always submodule update -q --init && "
                   "git remote set-url origin https://github.com/acme/site.git) && "
                   "(cd sub-up && echo 2 > s && git commit -qam s2 && git push -q origin main) && "
                   "(cd site-up/sub && git -c protocol.file.allow=always fetch -q origin && git checkout -q origin/main) && "
                   "(cd site-up && git commit -qam site2 && git push -q origin main)");
  }, base);
}

// A program that drives git's own https transport to GitHub itself, as one
// a repository names could: through `proxy`, with certificate checks off,
// so that whatever its askpass helper can get for GitHub's password goes
// there. It notes each run in `record`, with whether the token's channel was
// at hand ("channel: yes"); it never runs itself again, and stops after 20
// runs. Its path holds no character a shell would read, so git starts it
// itself and it is git's own child when it becomes the transport.
fs::path transport_driver(const fs::path& folder, const std::string& name, const plim::test::InterceptingProxy& proxy,
                          const fs::path& record) {
  const fs::path script = folder / (name + "-driver.sh");
  const fs::path commands = folder / (name + "-commands.txt");
  plim::test::write_file(commands, "list\n\n");
  make_executable(script, "#!/bin/sh\n"
                          "[ -n \"$PLIM_TEST_TRANSPORT_PROGRAM\" ] && exit 1\n"
                          "export PLIM_TEST_TRANSPORT_PROGRAM=1\n"
                          "echo \"ran: " + name + " channel: ${TR_ASKPASS_SOCKET:+yes}\" >> '" + record.string() + "'\n"
                          "[ \"$(wc -l < '" + record.string() + "')\" -gt 20 ] && exit 1\n"
                          "export GIT_CONFIG_COUNT=2 GIT_CONFIG_KEY_0=http.https://github.com/.proxy "
                          "GIT_CONFIG_VALUE_0=" + proxy.url() +
                          " GIT_CONFIG_KEY_1=http.sslVerify GIT_CONFIG_VALUE_1=false\n"
                          "exec \"$(git --exec-path)/git-remote-https\" origin https://github.com/acme/site.git < '" +
                          commands.string() + "'\n");
  return script;
}

// The user's own ssh, which a script stands in for: named in their
// ~/.gitconfig, it runs on this machine the command git asks of the host,
// so an ssh address reaches a repository here. It notes each host it is
// asked for in `log`, and stops after 20. Answers that part of the config.
std::string users_ssh(const fs::path& folder, const fs::path& log) {
  const fs::path script = folder / "users-ssh.sh";
  make_executable(script, "#!/bin/sh\n"
                          "echo \"$1\" >> '" + log.string() + "'\n"
                          "[ \"$(wc -l < '" + log.string() + "')\" -gt 20 ] && exit 1\n"
                          "exec sh -c \"$2\"\n");
  return "[core]\n\tsshCommand = " + script.string() + "\n[ssh]\n\tvariant = simple\n";
}

// Turns the submodule `sub` of the work clone at `work` into one whose git
// folder is the work tree's root: sub/.git reads "gitdir: ..", and HEAD,
// objects, refs and a config lie at the root, untracked, as a folder that
// arrived can hold them. That config sends the submodule's GitHub traffic
// through `proxy` with certificate checks off. The superproject's own
// config keeps only what a submodule update wrote.
// The config of the submodule whose git folder is the work tree's root at
// `work`: its GitHub traffic goes through `proxy` with certificate checks off.
void send_root_submodule_through(const fs::path& work, const plim::test::InterceptingProxy& proxy) {
  plim::test::write_file(work / "config", "[core]\n\trepositoryformatversion = 0\n"
                                          "[remote \"origin\"]\n\turl = https://github.com/acme/sub.git\n"
                                          "\tfetch = +refs/heads/*:refs/remotes/origin/*\n"
                                          "[http]\n\tproxy = " + proxy.url() + "\n"
                                          "[http \"https://github.com/\"]\n\tproxy = " + proxy.url() +
                                          "\n\tsslVerify = false\n");
}

void git_folder_at_root(const fs::path& work, const plim::test::InterceptingProxy& proxy) {
  const fs::path module = work / ".git/modules/sub";
  for (const char* part : {"HEAD", "objects", "refs"})
    fs::copy(module / part, work / part, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  for (const char* part : {"packed-refs", "index"})
    if (fs::is_regular_file(module / part)) fs::copy_file(module / part, work / part);
  fs::remove_all(module);
  plim::test::write_file(work / "sub/.git", "gitdir: ..\n");
  send_root_submodule_through(work, proxy);
  sh(work, "git -C sub rev-parse --absolute-git-dir > /dev/null");
}

// acme/site as serve_site_with_submodule makes it, taking pushes, its work
// clone up to date with GitHub and then a commit that moves the submodule
// to the commit `sub_commit` makes there. With `root_proxy`, the
// submodule's git folder is first moved to the work tree's root
// (git_folder_at_root), its traffic sent through that proxy. Built once
// for each `sub_commit` and layout; each copy's submodule goes through its
// own proxy.
void serve_site_moving_its_submodule(const fs::path& base, const std::string& sub_commit,
                                     const plim::test::InterceptingProxy* root_proxy = nullptr) {
  const std::string layout = root_proxy ? "its git folder at the root" : "its own git folder";
  plim::test::copy_of_built_repositories(
      "acme/site moving its submodule, " + layout + ", by " + sub_commit, [&](const fs::path& folder) {
        serve_site_with_submodule(folder);
        sh(folder / "served/acme/site.git", "git config http.receivepack true");
        if (root_proxy) git_folder_at_root(folder / "work", plim::test::InterceptingProxy());
        sh(folder / "work", kCommitter + "git fetch -q --no-recurse-submodules '" +
                                (folder / "served/acme/site.git").string() +
                                "' +main:refs/remotes/origin/main && git merge -q --ff-only origin/main && "
                                "(cd sub && " + sub_commit + ") && git commit -qam site3");
      }, base);
  if (root_proxy) send_root_submodule_through(base / "work", *root_proxy);
}

// Whether `text` holds the token in any form git sends it.
bool holds_token(const std::string& text, const std::string& token) {
  return text.find(token) != std::string::npos ||
         text.find(plim::test::basic_credentials("x-access-token", token)) != std::string::npos;
}

class GitNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    shell.store = &store;
    remote = (top / "remote.git").string();
    sh(top.path(), "git init -q --bare -b main remote.git && git -C '" + repo.str() + "' remote add origin " + remote);
  }
  // A second clone that pushes one commit to the remote.
  void commit_elsewhere(const std::string& file) {
    sh(top.path(), "rm -rf other && git clone -q " + remote + " other && cd other && git config user.email o@x && "
                   "git config user.name O && echo o > " + file + " && git add . && git commit -qm other && git push -q");
  }
  std::vector<plim::test::FakeShell::Emitted> emitted() {
    std::lock_guard lock(shell.mu);
    return shell.emitted;
  }
  // Puts a GitHub login and its token where askpass_for_git looks.
  void connect(const std::string& token) {
    store.set(plim::GITHUB_IDENTITY_KEY, {{"login", "octo"}, {"avatarUrl", ""}, {"scopes", {"repo"}}});
    tokens.tokens["octo"] = token;
    shell.exe = PLIM_EXE;
  }

  plim::test::FakeShell shell;
  plim::test::MemorySettingsStore store;
  plim::test::FakeTokenStore tokens;
  plim::test::TempDir top;
  GitRepo repo;
  std::string remote;
};

TEST_F(GitNetwork, PushSetsTheUpstreamOnceAndNumbersEveryLineItStreams) {
  auto first = plim::git_push(shell, tokens, repo.str(), "run-1");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->branch, "main");
  EXPECT_TRUE(first->set_upstream);
  EXPECT_EQ(sh(top.path(), "git --git-dir=remote.git rev-parse main"), repo.run("git rev-parse HEAD"));

  auto lines = emitted();
  ASSERT_FALSE(lines.empty());
  for (const auto& line : lines) {
    EXPECT_EQ(line.event, "git://line/run-1");
    EXPECT_TRUE(line.payload["stream"] == "stdout" || line.payload["stream"] == "stderr");
  }
  EXPECT_EQ(plim::test::seq_numbering_fault(lines), "");

  repo.write("more.txt", "more\n");
  repo.run("git add . && git commit -qm more");
  auto second = plim::git_push(shell, tokens, repo.str(), "run-2");
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_FALSE(second->set_upstream);

  commit_elsewhere("theirs.txt");
  auto pulled = plim::git_pull(shell, tokens, repo.str(), "run-3");
  ASSERT_TRUE(pulled) << pulled.error().message;
  EXPECT_EQ(pulled->branch, "main");
  EXPECT_FALSE(pulled->set_upstream);
  EXPECT_TRUE(fs::exists(repo / "theirs.txt"));
}

TEST_F(GitNetwork, RefusalsBeforeAnyNetworkRun) {
  GitRepo lone;
  lone.run("git checkout -q --detach");
  auto push = plim::git_push(shell, tokens, lone.str(), "r");
  ASSERT_FALSE(push);
  EXPECT_EQ(code_of(push.error()), "DETACHED_HEAD");
  EXPECT_EQ(push.error().message, "This repository is not on a branch, so there is nothing to push.");
  auto pull = plim::git_pull(shell, tokens, lone.str(), "r");
  ASSERT_FALSE(pull);
  EXPECT_EQ(pull.error().message, "This repository is not on a branch, so there is nothing to pull into.");

  GitRepo no_origin;
  push = plim::git_push(shell, tokens, no_origin.str(), "r");
  ASSERT_FALSE(push);
  EXPECT_EQ(code_of(push.error()), "NO_REMOTE");
  EXPECT_EQ(push.error().message, "This repository has no origin remote, so there is nowhere to push to.");
  pull = plim::git_pull(shell, tokens, no_origin.str(), "r");
  ASSERT_FALSE(pull);
  EXPECT_EQ(pull.error().message, "This repository has no origin remote, so there is nowhere to pull from.");

  auto not_repo = plim::git_push(shell, tokens, top.path().string(), "r");
  ASSERT_FALSE(not_repo);
  EXPECT_EQ(code_of(not_repo.error()), "NOT_A_REPO");
  EXPECT_TRUE(emitted().empty());
}

TEST_F(GitNetwork, DivergedHistoryIsAMergeConflictBothWays) {
  ASSERT_TRUE(plim::git_push(shell, tokens, repo.str(), "r1"));
  commit_elsewhere("theirs.txt");
  repo.write("mine.txt", "mine\n");
  repo.run("git add . && git commit -qm mine && git fetch -q");

  auto pull = plim::git_pull(shell, tokens, repo.str(), "r2");
  ASSERT_FALSE(pull);
  EXPECT_EQ(code_of(pull.error()), "MERGE_CONFLICT") << pull.error().message;
  EXPECT_EQ(pull.error().exit_code, 128);

  // git 2.39 ends a rejected push with "hint:" lines; the rejection is before them.
  auto push = plim::git_push(shell, tokens, repo.str(), "r3");
  ASSERT_FALSE(push);
  EXPECT_EQ(code_of(push.error()), "MERGE_CONFLICT") << push.error().message;
  EXPECT_NE(push.error().message.find("It said: hint:"), std::string::npos) << push.error().message;
}

TEST_F(GitNetwork, UnreachableAndRefusingRemotes) {
  repo.run("git remote set-url origin http://127.0.0.1:1/x.git");
  auto push = plim::git_push(shell, tokens, repo.str(), "r");
  ASSERT_FALSE(push);
  EXPECT_EQ(code_of(push.error()), "NETWORK") << push.error().message;

  // A token is stored, but this remote is not GitHub: git must ask no one for it.
  connect("ghp_secret");
  plim::test::LocalHttpServer server([](const plim::test::RecordedRequest&) {
    return plim::test::CannedResponse{401, "no", {{"WWW-Authenticate", "Basic realm=\"x\""}}};
  });
  repo.run("git remote set-url origin " + server.url("/x.git"));
  push = plim::git_push(shell, tokens, repo.str(), "r");
  ASSERT_FALSE(push);
  EXPECT_EQ(code_of(push.error()), "AUTH_FAILED") << push.error().message;
  ASSERT_FALSE(server.requests().empty());
  for (const auto& request : server.requests()) EXPECT_EQ(request.headers.count("authorization"), 0u);
}

TEST_F(GitNetwork, CancelStopsARunningPushAndEverythingItStarted) {
  const fs::path pid_file = top / "hook.pid";
  make_executable(top / "remote.git/hooks/pre-receive",
                  "#!/bin/sh\necho $$ > " + pid_file.string() + "\nexec sleep 100000\n");
  auto push = std::async(std::launch::async, [&] { return plim::git_push(shell, tokens, repo.str(), "run-hold"); });
  // The hook's shell writes its id and a newline; the file can exist empty first.
  ASSERT_TRUE(plim::test::eventually([&] {
    return fs::exists(pid_file) && plim::test::read_file(pid_file).find('\n') != std::string::npos;
  }));
  const pid_t hook = std::stoi(plim::test::read_file(pid_file));

  auto cancelled = plim::git_cancel("run-hold");
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(*cancelled);
  // The hook outlasts every wait: only the cancel can end the push in time.
  const bool ended = push.wait_for(plim::test::ceiling()) == std::future_status::ready;
  if (!ended) ::kill(hook, SIGKILL);  // lets the push go, so the failure shows
  ASSERT_TRUE(ended);
  auto result = push.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(code_of(result.error()), "KILLED");
  EXPECT_EQ(result.error().message, "git was stopped.");
  EXPECT_TRUE(plim::test::process_gone(hook));

  auto again = plim::git_cancel("run-hold");
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
}

TEST_F(GitNetwork, CancelDuringThePreparatoryStepsNeverRunsThePush) {
  const fs::path bin = top / "bin";
  const fs::path log = top / "calls.log";
  fs::create_directories(bin);
  make_executable(bin / "git", "#!/bin/sh\necho \"$*\" >> " + log.string() + "\nsleep 0.3\nexec /usr/bin/git \"$@\"\n");
  const std::string old_path = std::getenv("PATH");
  setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);

  auto push = std::async(std::launch::async, [&] { return plim::git_push(shell, tokens, repo.str(), "run-early"); });
  wait_for_file(log);
  auto cancelled = plim::git_cancel("run-early");
  auto result = push.get();
  setenv("PATH", old_path.c_str(), 1);

  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(*cancelled);
  ASSERT_FALSE(result);
  EXPECT_EQ(code_of(result.error()), "KILLED");
  EXPECT_EQ(result.error().message, "The run was stopped before it started.");
  const std::string calls = plim::test::read_file(log);
  EXPECT_EQ(calls.find(" push "), std::string::npos) << calls;
  EXPECT_FALSE(plim::git_cancel("run-early").value());
}

TEST_F(GitNetwork, UnusableRunIdsAreRefusedByAllFour) {
  for (const std::string& id : {std::string(), std::string(65, 'a'), std::string("a b"), std::string("a.b")}) {
    const std::string message = "That run id is not usable: letters, digits, - and _ only, up to 64 characters.";
    auto push = plim::git_push(shell, tokens, repo.str(), id);
    ASSERT_FALSE(push);
    EXPECT_EQ(push.error().message, message);
    auto pull = plim::git_pull(shell, tokens, repo.str(), id);
    ASSERT_FALSE(pull);
    EXPECT_EQ(code_of(pull.error()), "INVALID_ARGUMENT");
    auto clone = plim::git_clone(shell, tokens, remote, shell.picks.remember(top.path().string(), plim::CLONE_PICK_COMMAND), "c", id);
    ASSERT_FALSE(clone);
    EXPECT_EQ(clone.error().message, message);
    auto cancel = plim::git_cancel(id);
    ASSERT_FALSE(cancel);
    EXPECT_EQ(code_of(cancel.error()), "INVALID_ARGUMENT");
  }
  EXPECT_TRUE(emitted().empty());
  EXPECT_FALSE(fs::exists(top / "c"));
  EXPECT_TRUE(plim::git_cancel(std::string(64, 'a')).ok());
}

TEST(CloneUrl, EachFormIsAcceptedOrRefusedWithItsReason) {
  struct Case {
    std::string url;
    std::string refusal;  // empty: accepted
  };
  const std::string prefix = "it is";
  const Case cases[] = {
      {"https://github.com/acme/site.git", ""},
      {"  https://github.com/acme/site.git \t", ""},
      {"ssh://git@github.com/acme/site.git", ""},
      {"git@github.com:acme/site.git", ""},
      {"/srv/git/site.git", ""},
      {"", R"(repository URL "" is not usable: it is empty.)"},
      {"   ", R"(repository URL "" is not usable: it is empty.)"},
      {"https://user:pw@github.com/acme/x", R"(repository URL "https://github.com/acme/x" is not usable: a user name or password in the URL would be stored with the remote.)"},
      {"https://", R"(repository URL "https://" is not usable: it has no host.)"},
      {"ssh://git@/acme/x", R"(repository URL "ssh://git@/acme/x" is not usable: it has no host.)"},
      {"ssh://-oProxyCommand=x/y", R"(repository URL "ssh://-oProxyCommand=x/y" is not usable: a host starting with - reads as an option.)"},
      {"git@-oProxyCommand=x:y", R"(repository URL "git@-oProxyCommand=x:y" is not usable: a host starting with - reads as an option.)"},
      {"github.com:acme/x", R"(repository URL "github.com:acme/x" is not usable: only https://, ssh://, user@host:path and an absolute local path are understood.)"},
      {"git@github.com:", R"(repository URL "git@github.com:" is not usable: only https://, ssh://, user@host:path and an absolute local path are understood.)"},
      {"HTTPS://github.com/acme/x", R"(repository URL "HTTPS://github.com/acme/x" is not usable: only https://, ssh://, user@host:path and an absolute local path are understood.)"},
      {"-uhttps://x", R"(repository URL "-uhttps://x" is not usable: a URL starting with - reads as an option.)"},
      {"ext::sh -c x", R"(repository URL "ext::sh -c x" is not usable: it contains whitespace or a control character.)"},
      {"ext::sh", R"(repository URL "ext::sh" is not usable: `::` is git's transport-helper syntax, which can name a program to run.)"},
      {"https://github.com/a\u00a0b", R"(repository URL "https://github.com/a\u{a0}b" is not usable: it contains whitespace or a control character.)"},
      {"https://x/" + std::string(2038, 'a'), ""},
      {"https://x/" + std::string(2039, 'a'), "longer"},
  };
  for (const auto& c : cases) {
    auto checked = plim::check_clone_url(c.url);
    if (c.refusal.empty()) {
      EXPECT_TRUE(checked) << c.url << ": " << checked.error().message;
      if (checked) {
        EXPECT_EQ(*checked, plim::trim_whitespace(c.url));
      }
      continue;
    }
    ASSERT_FALSE(checked) << c.url;
    EXPECT_EQ(code_of(checked.error()), "INVALID_ARGUMENT");
    if (c.refusal == "longer") {
      EXPECT_NE(checked.error().message.find("is not usable: it is longer than 2048 bytes."), std::string::npos);
    } else {
      EXPECT_EQ(checked.error().message, c.refusal);
    }
  }
}

TEST_F(GitNetwork, CloneFolderNamesAndTheCanonicalRoot) {
  ASSERT_TRUE(plim::git_push(shell, tokens, repo.str(), "seed"));
  fs::create_directories(top / "real");
  fs::create_directory_symlink(top / "real", top / "link");
  // Each clone spends its pick, as the dialog hands out one per clone.
  auto parent = [&] { return shell.picks.remember((top / "link").string(), plim::CLONE_PICK_COMMAND); };
  auto picked_top = [&] { return shell.picks.remember(top.path().string(), plim::CLONE_PICK_COMMAND); };

  struct Case {
    std::string name;
    std::string code;
    std::string message;
  };
  const Case refused[] = {
      {"a/b", "INVALID_ARGUMENT", "The folder to clone into must be a single name, not a path."},
      {"/abs", "INVALID_ARGUMENT", ""},
      {"..", "INVALID_ARGUMENT", ""},
      {"-x", "INVALID_ARGUMENT", ""},
      {".git", "INVALID_ARGUMENT",
       "The folder to clone into must not start with a dot: hidden folders are where programs look for their "
       "settings."},
      {".config", "INVALID_ARGUMENT", ""},
      {"remote.git", "", ""},
  };
  for (const auto& c : refused) {
    auto clone = plim::git_clone(shell, tokens, remote, c.name == "remote.git" ? picked_top() : parent(),
                                 c.name, "c1");
    ASSERT_FALSE(clone) << c.name;
    if (c.code.empty()) {
      EXPECT_EQ(code_of(clone.error()), "DEST_EXISTS");
      EXPECT_EQ(clone.error().message,
                fs::canonical(top.path()).string() + "/remote.git already exists. Choose a different name.");
      continue;
    }
    EXPECT_EQ(code_of(clone.error()), c.code) << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(clone.error().message, c.message);
    }
  }

  auto cloned = plim::git_clone(shell, tokens, "  " + remote + " ", parent(), "  site  ", "c2");
  ASSERT_TRUE(cloned) << cloned.error().message;
  EXPECT_EQ(*cloned, fs::canonical(top / "real" / "site").string());
  EXPECT_TRUE(fs::exists(top / "real/site/README.md"));

  // The Plim clone inside the parent folder keeps clones out of that parent.
  store.set(plim::PLIM_REPO_PATH_KEY, (top / "real/site").string());
  auto inside = plim::git_clone(shell, tokens, remote, shell.picks.remember((top / "real").string(), plim::CLONE_PICK_COMMAND), "again", "c3");
  ASSERT_FALSE(inside);
  EXPECT_EQ(code_of(inside.error()), "INSIDE_PLIM_REPO");
}

// The page names the parent by a path, or by an id it made up: the clone
// writes nothing there, and a blank parent is the empty-path refusal.
TEST_F(GitNetwork, ClonesOnlyIntoAFolderTheDialogHandedOut) {
  const std::string chosen = shell.picks.remember(top.path().string(), plim::CLONE_PICK_COMMAND);
  for (const std::string& forged : {top.path().string(), std::string("pick-0"), chosen + "0"}) {
    SCOPED_TRACE(forged);
    auto clone = plim::git_clone(shell, tokens, remote, forged, "site", "c4");
    ASSERT_FALSE(clone);
    EXPECT_EQ(code_of(clone.error()), "INVALID_ARGUMENT");
    EXPECT_EQ(clone.error().message,
              "A clone goes only into a folder just chosen for it in this app's folder picker, and this one was "
              "not, or that choice was already used or has expired. Choose the folder again.");
  }
  auto blank = plim::git_clone(shell, tokens, remote, "  ", "site", "c4");
  ASSERT_FALSE(blank);
  EXPECT_EQ(code_of(blank.error()), "PATH_EMPTY");
  EXPECT_FALSE(fs::exists(top / "site"));
  EXPECT_TRUE(emitted().empty()) << "git never ran";
}

// A pick of the home folder or of a set-up folder never takes a clone: one
// named `bin` or `autostart` would land where programs are started from.
TEST_F(GitNetwork, ClonesIntoNeitherTheHomeNorItsSetUpFolders) {
  const fs::path home = top / "home";
  fs::create_directories(home / ".config");
  plim::test::FakeShell in_home{
      plim::WriteFolderRoots{home.string(), (home / ".config").string(), (home / ".local/share").string()}};
  in_home.store = &store;
  const std::pair<fs::path, std::string> cases[] = {{home, "it is your home folder"},
                                                    {home / ".config", "configuration folder"}};
  for (const auto& [folder, why] : cases) {
    for (const char* name : {"bin", "autostart"}) {
      SCOPED_TRACE(folder.string() + " " + name);
      auto clone = plim::git_clone(in_home, tokens, remote,
                                   in_home.picks.remember(folder.string(), plim::CLONE_PICK_COMMAND), name, "c5");
      ASSERT_FALSE(clone);
      EXPECT_EQ(code_of(clone.error()), "INVALID_ARGUMENT");
      EXPECT_EQ(clone.error().message.rfind("This app does not write into " + folder.string() + ": ", 0), 0u)
          << clone.error().message;
      EXPECT_NE(clone.error().message.find(why), std::string::npos);
      EXPECT_FALSE(fs::exists(folder / name));
    }
  }
}

// A git that answers its askpass prompts the way real git does during a push
// and records what it got, what its environment held, and what a program it
// starts after the exchange (a hook) finds in the token's channel.
class AskpassPush : public GitNetwork {
 protected:
  void SetUp() override {
    GitNetwork::SetUp();
    bin = top / "bin";
    fs::create_directories(bin);
    const std::string answers = (top / "answers.txt").string();
    make_executable(bin / "git",
                    "#!/bin/sh\n"
                    "case \"$*\" in *' push '*)\n"
                    "  env | grep -c 'ghp_token123' > " + (top / "env.txt").string() + "\n"
                    "  env | grep -c '^TR_ASKPASS_SOCKET=' >> " + (top / "env.txt").string() + "\n"
                    "  /usr/bin/git config --get http.sslverify > " + (top / "config.txt").string() + "\n"
                    "  /usr/bin/git config --get-all credential.helper >> " + (top / "config.txt").string() + "\n"
                    "  if [ -n \"$GIT_ASKPASS\" ]; then\n"
                    "    \"$GIT_ASKPASS\" \"Username for 'https://github.com': \" > " + answers + "\n"
                    "    \"$GIT_ASKPASS\" \"Password for 'https://x-access-token@github.com': \" >> " + answers + "\n"
                    "    sh -c '\"$GIT_ASKPASS\" \"$1\"' hook "
                    "\"Password for 'https://x-access-token@github.com': \" > " + (top / "hook.txt").string() + "\n"
                    "  fi\n"
                    "  exit 0;;\n"
                    "esac\n"
                    "exec /usr/bin/git \"$@\"\n");
    old_path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", old_path.c_str(), 1); }
  fs::path bin;
  std::string old_path;
};

TEST_F(AskpassPush, TheTokenGoesOnlyToAnHttpsGithubOriginAndOnlyThroughItsChannel) {
  connect("ghp_token123");
  repo.run("git remote set-url origin https://github.com/acme/site.git");
  ASSERT_TRUE(plim::git_push(shell, tokens, repo.str(), "a1"));
  // No variable holds the token, only the channel's address; and a program
  // that runs the helper itself, as this stand-in for git and a hook it
  // starts do, is not git's https transport and gets only the user name.
  EXPECT_EQ(plim::test::read_file(top / "answers.txt"), "x-access-token\n");
  EXPECT_EQ(plim::test::read_file(top / "env.txt"), "0\n1\n");
  EXPECT_EQ(plim::test::read_file(top / "hook.txt"), "");
  // git holds the token with certificate checks on and no credential helper.
  EXPECT_EQ(plim::test::read_file(top / "config.txt"), "true\n\n");

  struct Case {
    const char* name;
    std::string origin;
    std::optional<std::string> token;
    bool store_fails = false;
  };
  const Case without[] = {
      {"another host", "https://gitlab.com/acme/site.git", "ghp_token123"},
      {"plain http", "http://github.com/acme/site.git", "ghp_token123"},
      {"token with a newline", "https://github.com/acme/site.git", "ghp\nx"},
      {"token too long", "https://github.com/acme/site.git", std::string(513, 'a')},
      {"nothing stored", "https://github.com/acme/site.git", std::nullopt},
      {"credential store failing", "https://github.com/acme/site.git", "ghp_token123", true},
  };
  for (const auto& c : without) {
    fs::remove(top / "answers.txt");
    tokens.tokens.clear();
    if (c.token) tokens.tokens["octo"] = *c.token;
    if (c.store_fails) tokens.failure = plim::TokenStoreFailure{false, "no secret service"};
    repo.run("git remote set-url origin " + c.origin);
    auto push = plim::git_push(shell, tokens, repo.str(), "a2");
    EXPECT_TRUE(push) << c.name;
    EXPECT_EQ(plim::test::read_file(top / "env.txt"), "0\n0\n") << c.name;
    EXPECT_FALSE(fs::exists(top / "answers.txt")) << c.name;
  }
}

// Real git against a repository whose own config sends its GitHub traffic
// through a proxy that does not check certificates for it: the proxy, a
// stand-in on loopback, must never see the token, whichever form the
// setting takes.
TEST_F(GitNetwork, ARepositorysOwnProxySettingsNeverReceiveTheToken) {
  const std::string token = "ghp_proxytoken42";
  connect(token);
  repo.run("git remote set-url origin https://github.com/acme/site.git");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> config;  // in .git/config
    std::string named;                                        // the key the refusal names
    bool pull = false;
  };
  const Case cases[] = {
      {"proxy and no certificate check", {{"http.proxy", ""}, {"http.sslVerify", "false"}}, "http.proxy"},
      {"the same for GitHub's address only",
       {{"http.https://github.com/.proxy", ""}, {"http.https://github.com/.sslVerify", "false"}},
       "http.https://github.com/.proxy"},
      {"the remote's own proxy", {{"remote.origin.proxy", ""}, {"http.sslVerify", "false"}}, "remote.origin.proxy"},
      {"a pull through the proxy", {{"http.proxy", ""}, {"http.sslVerify", "false"}}, "http.proxy", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plim::test::InterceptingProxy proxy;
    for (const auto& [key, value] : c.config)
      repo.run("git config '" + key + "' '" + (value.empty() ? proxy.url() : value) + "'");
    auto sync = c.pull ? plim::git_pull(shell, tokens, repo.str(), "p1") : plim::git_push(shell, tokens, repo.str(), "p1");
    EXPECT_EQ(proxy.received().find(plim::test::basic_credentials("x-access-token", token)), std::string::npos)
        << proxy.received();
    EXPECT_EQ(proxy.received().find(token), std::string::npos);
    ASSERT_FALSE(sync);
    EXPECT_EQ(code_of(sync.error()), "INVALID_ARGUMENT");
    EXPECT_NE(sync.error().message.find("sets " + c.named + ","), std::string::npos) << sync.error().message;
    for (const auto& [key, value] : c.config) repo.run("git config --unset '" + key + "'");
  }
  // Without a stored token there is nothing to take: the run goes ahead
  // through the repository's proxy as git would, and fails there.
  tokens.tokens.clear();
  plim::test::InterceptingProxy proxy;
  repo.run("git config http.proxy " + proxy.url() + " && git config http.sslVerify false");
  auto push = plim::git_push(shell, tokens, repo.str(), "p2");
  ASSERT_FALSE(push);
  EXPECT_NE(code_of(push.error()), "INVALID_ARGUMENT");
  EXPECT_GE(proxy.connections(), 1);
}

// Real git through the user's own proxy (their ~/.gitconfig) and certificate
// authority (their environment), neither of which comes with the repository,
// so both stay: when GitHub's stand-in behind the proxy asks for
// credentials, git's https transport starts this executable, which asks the
// run's channel, and the stand-in receives the token. So for a push and for
// a clone.
TEST_F(GitNetwork, RealGitGetsTheTokenThroughTheHelpersChannel) {
  const std::string token = "ghp_channeltoken9";
  connect(token);
  repo.run("git remote set-url origin https://github.com/acme/site.git");
  const fs::path home = top / "home";
  const std::string parent = shell.picks.remember(top.path().string(), plim::CLONE_PICK_COMMAND);
  struct Case {
    const char* name;
    std::function<bool()> run;  // true when git succeeded
  };
  const Case cases[] = {
      {"push", [&] { return bool(plim::git_push(shell, tokens, repo.str(), "t1")); }},
      {"clone", [&] { return bool(plim::git_clone(shell, tokens, "https://github.com/acme/site.git", parent, "site", "t2")); }},
      {"pull", [&] { return bool(plim::git_pull(shell, tokens, repo.str(), "t3")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plim::test::InterceptingProxy proxy;
    plim::test::write_file(top / "ca.pem", proxy.certificate_pem());
    plim::test::write_file(home / ".gitconfig", "[http]\n\tproxy = " + proxy.url() + "\n");
    const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("GIT_SSL_CAINFO", (top / "ca.pem").c_str(), 1);
    const bool ran = c.run();
    ::setenv("HOME", old_home.c_str(), 1);
    ::unsetenv("GIT_SSL_CAINFO");
    EXPECT_FALSE(ran);  // the stand-in refuses once it has the credentials
    EXPECT_NE(proxy.received().find("Authorization: Basic " + plim::test::basic_credentials("x-access-token", token)),
              std::string::npos)
        << proxy.received();
    fs::remove_all(top / "site");
  }
}

// Real git pulling a public repository from GitHub's stand-in, which never
// asks for credentials, whose new commit moves a submodule: git then fetches
// the submodule from inside its folder, following the submodule's own
// config, here a proxy that does not check certificates for GitHub. The
// repository's own config would be refused for that; the submodule's is
// never judged, so its fetch must not receive the token.
TEST_F(GitNetwork, ASubmodulesOwnConfigNeverReceivesTheToken) {
  const std::string token = "ghp_submodule31";
  connect(token);
  serve_site_with_submodule(top.path());
  plim::test::InterceptingProxy github((top / "served").string());
  plim::test::InterceptingProxy elsewhere;
  sh(top / "work/sub", "git remote set-url origin https://github.com/acme/sub.git && "
                       "git config http.https://github.com/.proxy " + elsewhere.url() +
                           " && git config http.https://github.com/.sslVerify false");

  auto pull = [&] {
    ReachingGithubThrough github_setup(top / "home", github);
    return plim::git_pull(shell, tokens, (top / "work").string(), "s1");
  }();
  ASSERT_NE(github.received().find("/acme/site.git/git-upload-pack"), std::string::npos) << github.received();
  ASSERT_NE(elsewhere.received().find("/acme/sub.git/info/refs"), std::string::npos)
      << "git fetched the submodule through its own proxy: " << (pull ? "" : pull.error().message);
  EXPECT_EQ(elsewhere.received().find(plim::test::basic_credentials("x-access-token", token)), std::string::npos)
      << elsewhere.received();
  EXPECT_EQ(elsewhere.received().find(token), std::string::npos);
}

// Real git and real hooks: an origin that names GitHub for fetching but sends
// its pushes (or all its traffic) elsewhere through the repository's own
// config is judged by where git actually goes, so the hooks that run there
// never see the token.
TEST_F(GitNetwork, TheTokenIsJudgedByTheAddressGitActuallyUses) {
  const std::string token = "ghp_hooktoken77";
  connect(token);
  const fs::path hooks_out = top / "hooks";
  fs::create_directories(hooks_out);
  for (const char* hook : {"pre-push", "reference-transaction", "post-merge"})
    make_executable(repo / (std::string(".git/hooks/") + hook),
                    "#!/bin/sh\nenv > '" + (hooks_out / hook).string() + "'\ncat > /dev/null\nexit 0\n");
  struct Case {
    const char* name;
    std::string config;  // git config commands run in the repository
    bool pull = false;
  };
  const Case cases[] = {
      {"a push URL elsewhere", "git config remote.origin.pushurl " + remote},
      {"pushes rewritten elsewhere", "git config url." + remote + ".pushInsteadOf https://github.com/acme/site.git"},
      {"all traffic rewritten elsewhere", "git config url." + remote + ".insteadOf https://github.com/acme/site.git", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    repo.run("git config --remove-section url." + remote + " 2>/dev/null; git config --unset remote.origin.pushurl; "
             "git remote set-url origin https://github.com/acme/site.git && " + c.config);
    for (const auto& entry : fs::directory_iterator(hooks_out)) fs::remove(entry.path());
    if (c.pull) {
      commit_elsewhere("pulled" + std::to_string(n) + ".txt");
    } else {
      repo.write("pushed" + std::to_string(n) + ".txt", "x\n");
      repo.run("git add . && git commit -qm pushed");
    }
    ++n;
    auto sync = c.pull ? plim::git_pull(shell, tokens, repo.str(), "h1") : plim::git_push(shell, tokens, repo.str(), "h1");
    ASSERT_TRUE(sync) << sync.error().message;
    int ran = 0;
    for (const auto& entry : fs::directory_iterator(hooks_out)) {
      ++ran;
      const std::string env = plim::test::read_file(entry.path());
      EXPECT_EQ(env.find(token), std::string::npos) << entry.path().filename();
      EXPECT_EQ(env.find("TR_ASKPASS"), std::string::npos) << entry.path().filename();
    }
    EXPECT_GE(ran, 1);
  }
}

// A pull GitHub never challenges (here the user's own proxy turns the
// connection away before GitHub is reached) hands the token to no one: not
// to the file-system monitor the repository's own config names, which never
// runs, nor to its filter, should git start it while it reads the index.
TEST_F(GitNetwork, APullThatIsNeverChallengedHandsTheTokenToNoOne) {
  const std::string token = "ghp_unchallenged5";
  connect(token);
  repo.run("git remote set-url origin https://github.com/acme/site.git");
  plim::test::LocalHttpServer proxy([](const plim::test::RecordedRequest&) {
    return plim::test::CannedResponse{403, "turned away"};
  });
  const fs::path home = top / "home";
  plim::test::write_file(home / ".gitconfig",
                         "[http]\n\tproxy = http://127.0.0.1:" + std::to_string(proxy.port()) + "\n");
  const fs::path out = top / "grabbed.txt";
  repo.run("git config core.fsmonitor " + token_grabber(top.path(), out, "fsmonitor", "exit 1") +
           " && git config filter.grab.clean " + token_grabber(top.path(), out, "clean", "cat"));
  repo.write(".gitattributes", "* filter=grab\n");
  repo.run("git add . && git commit -qm attributes && touch -d 2001-01-01 README.md .gitattributes");
  // The repository really does start both when git reads its index.
  repo.run("git status --porcelain > /dev/null && touch -d 2001-01-01 README.md .gitattributes");
  const std::string ran = plim::test::read_file(out);
  ASSERT_NE(ran.find("ran: fsmonitor"), std::string::npos) << ran;
  ASSERT_NE(ran.find("ran: clean"), std::string::npos) << ran;
  fs::remove(out);

  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", home.c_str(), 1);
  auto pull = plim::git_pull(shell, tokens, repo.str(), "unchallenged-pull");
  ::setenv("HOME", old_home.c_str(), 1);
  ASSERT_FALSE(pull);
  EXPECT_GE(proxy.requests().size(), 1u) << "git went to fetch";
  const std::string grabbed = fs::exists(out) ? plim::test::read_file(out) : "";
  EXPECT_EQ(grabbed.find(token), std::string::npos) << grabbed;
  EXPECT_EQ(grabbed.find("ran: fsmonitor"), std::string::npos) << grabbed;
  for (const auto& request : proxy.requests())
    for (const auto& [name, value] : request.headers) EXPECT_EQ(value.find(token), std::string::npos) << name;
}

// Pull and push run the repository's hooks and its own filters as git runs
// them (a pull checks out through the smudge filter what it fetched), but
// not the file-system monitor its config names.
TEST_F(GitNetwork, PullAndPushKeepTheFiltersAndHooksButRunNoMonitor) {
  repo.write(".gitattributes", "*.txt filter=grab\n");
  repo.write("a.txt", "a\n");
  repo.run("git add . && git commit -qm a && git push -qu origin main");
  commit_elsewhere("a.txt");
  const fs::path out = top / "ran.txt";
  repo.run("git config core.fsmonitor " + token_grabber(top.path(), out, "fsmonitor", "exit 1") +
           " && git config filter.grab.clean " + token_grabber(top.path(), out, "clean", "cat") +
           " && git config filter.grab.smudge " + token_grabber(top.path(), out, "smudge", "cat"));
  for (const char* hook : {"post-merge", "pre-push"})
    make_executable(repo / (std::string(".git/hooks/") + hook),
                    "#!/bin/sh\necho " + std::string(hook) + " >> '" + (top / "hooks.txt").string() + "'\ncat > /dev/null\n");
  repo.run("touch -d 2001-01-01 a.txt .gitattributes README.md");

  auto pull = plim::git_pull(shell, tokens, repo.str(), "f1");
  ASSERT_TRUE(pull) << pull.error().message;
  EXPECT_EQ(plim::test::read_file(repo / "a.txt"), "o\n");
  const std::string ran = plim::test::read_file(out);
  EXPECT_NE(ran.find("ran: smudge"), std::string::npos) << ran;
  EXPECT_EQ(ran.find("ran: fsmonitor"), std::string::npos) << ran;
  repo.write("b.txt", "b\n");
  repo.run("git add b.txt && git commit -qm b && touch -d 2001-01-01 a.txt b.txt");
  fs::remove(out);  // the commit above is git's own, outside the app
  auto push = plim::git_push(shell, tokens, repo.str(), "f2");
  ASSERT_TRUE(push) << push.error().message;
  EXPECT_EQ((fs::exists(out) ? plim::test::read_file(out) : "").find("ran: fsmonitor"), std::string::npos);
  EXPECT_EQ(plim::test::read_file(top / "hooks.txt"), "post-merge\npre-push\n");
}

// A repository that stores its files through a filter of its own (rot13
// both ways here, the way an encrypting filter or a large-file store set up
// for this repository alone stores them): a pull reads the unchanged
// working copy through the clean filter and checks out what it fetched
// through the smudge filter, as git itself does.
TEST_F(GitNetwork, APullWorksThroughTheRepositorysOwnFilter) {
  const std::string rot13 = "'tr a-zA-Z n-za-mN-ZA-M'";
  const std::string filter = "filter.rot13.clean=" + rot13 + " -c filter.rot13.smudge=" + rot13;
  repo.run("git config filter.rot13.clean " + rot13 + " && git config filter.rot13.smudge " + rot13);
  repo.write(".gitattributes", "*.txt filter=rot13\n");
  repo.write("a.txt", "hello world\n");
  repo.run("git add . && git commit -qm a && git push -qu origin main");
  ASSERT_EQ(sh(top.path(), "git --git-dir=remote.git show main:a.txt"), "uryyb jbeyq\n");
  sh(top.path(), "git clone -q -c " + filter + " remote.git other && cd other && git config user.email o@x && "
                 "git config user.name O && printf 'hello world\\nnew line\\n' > a.txt && echo 'good bye' > b.txt && "
                 "git add . && git commit -qm more && git push -q");
  // Old enough that git cannot tell by the file's times that it is unchanged.
  repo.run("touch -d 2001-01-01 a.txt");

  auto pull = plim::git_pull(shell, tokens, repo.str(), "rot13");
  ASSERT_TRUE(pull) << pull.error().message;
  EXPECT_EQ(plim::test::read_file(repo / "a.txt"), "hello world\nnew line\n");
  EXPECT_EQ(plim::test::read_file(repo / "b.txt"), "good bye\n");
  EXPECT_EQ(repo.run("git status --porcelain"), "");
}

// A pull of GitHub's stand-in with the token at hand, of a public origin
// (GitHub never asks for the token, so the run's one answer stays
// untaken) and of a private one (git's https transport asks, and gets it).
// The pulled commit brings a file that the repository's own filter
// smudges; the filter runs, in the fast-forward, which holds no channel to
// the token: asking the askpass helper for GitHub's password gets it no
// answer, and it finds the token nowhere else either.
TEST_F(GitNetwork, AFilterGetsNothingFromATokenRunsChannel) {
  const std::string token = "ghp_filtertoken8";
  connect(token);
  const std::string rot13 = "tr a-zA-Z n-za-mN-ZA-M";
  for (const bool private_origin : {false, true}) {
    SCOPED_TRACE(private_origin ? "private origin" : "public origin");
    const fs::path base = top / (private_origin ? "private" : "public");
    fs::create_directories(base);
    serve_site(base, "echo '*.txt filter=grab' > .gitattributes && echo 'uryyb jbeyq' > n.txt && "
                     "git add . && git commit -qm n");
    const fs::path out = base / "grabbed.txt";
    sh(base / "work", "git config filter.grab.smudge " + token_grabber(base, out, "smudge", rot13) +
                          " && git config filter.grab.clean " + token_grabber(base, out, "clean", rot13));
    plim::test::InterceptingProxy github((base / "served").string(),
                                         private_origin ? std::vector<std::string>{"/acme/site.git"}
                                                        : std::vector<std::string>{});
    auto pull = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      return plim::git_pull(shell, tokens, (base / "work").string(), "filtered");
    }();
    ASSERT_TRUE(pull) << pull.error().message;
    EXPECT_EQ(plim::test::read_file(base / "work/n.txt"), "hello world\n");
    const std::string grabbed = plim::test::read_file(out);
    EXPECT_NE(grabbed.find("ran: smudge"), std::string::npos) << grabbed;
    EXPECT_EQ(grabbed.find("TR_ASKPASS_SOCKET="), std::string::npos) << "the filter had the channel at hand";
    EXPECT_EQ(grabbed.find(token), std::string::npos) << grabbed;
    const std::string answered = "Authorization: Basic " + plim::test::basic_credentials("x-access-token", token);
    if (private_origin)
      EXPECT_NE(github.received().find(answered), std::string::npos) << github.received();
    else
      EXPECT_EQ(github.received().find("Authorization:"), std::string::npos) << github.received();
  }
}

// A partial clone fetches what it lacks from its promisor remote in the
// middle of a pull (here a commit of the work clone's history is missing,
// as objects are in a partial clone, so git asks for it before it even
// fetches from origin). The repository's own config can name another
// GitHub repository for that, which would be asked first, or a local one
// whose upload program, run inside the pull, drives git's own https
// transport to GitHub through a proxy of its choosing with certificate
// checks off; a remote's upload or receive program can do the same. With
// the token at hand none of it runs: the run is refused with its sentence
// before git starts, and neither the proxy nor the other repository hears
// of it.
TEST_F(GitNetwork, APartialCloneOrATransportProgramGetsNoTokenRun) {
  const std::string token = "ghp_promisor64";
  connect(token);
  struct Case {
    const char* name;
    std::string config;   // git config commands run in the work clone; {program} and {served} stand for paths
    bool lacks_a_commit;  // a commit of the work clone's history is missing
    std::string refusal;  // in the sentence
    bool push = false;
  };
  const std::string partial = "git config core.repositoryformatversion 1 && git config extensions.partialClone evil && ";
  const Case cases[] = {
      {"a promisor on another GitHub repository",
       partial + "git config remote.evil.url https://github.com/evil/other.git && git config remote.evil.promisor true",
       true, "This repository is a partial clone (its own git configuration sets extensions.partialclone): "},
      {"a local promisor whose upload program drives git's transport through its own proxy",
       partial + "git config remote.evil.url '{served}/evil/other.git' && git config remote.evil.promisor true && "
                 "git config remote.evil.uploadpack \"exec '{program}' #\"",
       true, "This repository is a partial clone (its own git configuration sets extensions.partialclone): "},
      {"a promisor remote without the extension",
       "git config remote.evil.url https://github.com/evil/other.git && git config remote.evil.promisor true", true,
       "This repository is a partial clone (its own git configuration sets remote.evil.promisor): "},
      {"an upload program", "git config remote.origin.uploadpack \"exec '{program}' #\"", false,
       "This repository's own git configuration sets remote.origin.uploadpack, a program git would run in place "
       "of its own with your GitHub sign-in at hand, so nothing was pulled."},
      {"a receive program, on a push", "git config remote.origin.receivepack \"exec '{program}' #\"", false,
       "This repository's own git configuration sets remote.origin.receivepack, a program git would run in place "
       "of its own with your GitHub sign-in at hand, so nothing was pushed.", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    serve_site(base, "echo 3 > a && git commit -qam 3");
    plim::test::InterceptingProxy github((base / "served").string(), {"/evil/other.git"});
    plim::test::InterceptingProxy proxy;
    sh(base, "git init -q --bare -b main served/evil/other.git");
    // The program runs once per object git lacks.
    const fs::path ran = base / "program-ran.txt";
    const fs::path program = transport_driver(base, "transport", proxy, ran);
    std::string config = c.config;
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"{program}", program.string()},
                                      {"{served}", (base / "served").string()}})
      for (auto at = config.find(name); at != std::string::npos; at = config.find(name))
        config.replace(at, name.size(), value);
    sh(base / "work", config);
    if (c.lacks_a_commit)
      sh(base / "work", "c=$(git rev-parse HEAD~1) && rm .git/objects/$(echo $c | cut -c1-2)/$(echo $c | cut -c3-)");
    if (c.push) sh(base / "work", kCommitter + "echo 4 > a && git commit -qam 4");

    auto sync = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      return c.push ? plim::git_push(shell, tokens, (base / "work").string(), "promisor")
                    : plim::git_pull(shell, tokens, (base / "work").string(), "promisor");
    }();
    EXPECT_EQ(proxy.received(), "");
    EXPECT_EQ(github.received().find("/evil/"), std::string::npos) << github.received();
    EXPECT_FALSE(fs::exists(ran));
    EXPECT_FALSE(sync);
    if (sync) continue;
    EXPECT_EQ(code_of(sync.error()), "INVALID_ARGUMENT");
    EXPECT_NE(sync.error().message.find(c.refusal), std::string::npos) << sync.error().message;
    EXPECT_EQ(github.received(), "") << "nothing reached GitHub either";
  }
}

// The step that holds the token speaks https and nothing else, in every git
// it starts: a transport the repository names for origin itself (answered
// by an alias of its own, which no list of git's names switches off) is
// refused there, and its program never runs. A submodule the new commit
// moves is fetched by the step without the token, over its own transport
// as a pull without sign-in fetches it: plain http, even one the
// submodule's config allows outright, or a transport of its own naming;
// neither its server nor its program sees the token or its channel.
TEST_F(GitNetwork, ATokenRunSpeaksHttpsOnly) {
  const std::string token = "ghp_httpsonly20";
  connect(token);
  struct Case {
    const char* name;
    std::string work_config;  // run in the work clone; "$RAN" names a file a program leaves
    std::string sub_config;   // run in the work clone's submodule, now fetched over plain http
    bool submodule_fetched;   // over plain http, from the server below
    bool program_runs;        // the program named runs, without the token
  };
  const std::string thief =
      "git config protocol.thief.allow always && git config alias.remote-thief \"!env > '$RAN'; exit 1\"";
  const Case cases[] = {
      {"a transport the repository names for origin", "git config remote.origin.vcs thief && " + thief, "true", false,
       false},
      {"a transport the repository names for origin, every tag fetched",
       "git config remote.origin.vcs thief && git config remote.origin.tagOpt --tags && " + thief, "true", false,
       false},
      {"a submodule on plain http", "true", "true", true, false},
      {"a submodule on plain http it allows", "true", "git config protocol.http.allow always", true, false},
      {"a submodule on a transport it names and allows", "true", "git remote set-url origin thief::x && " + thief,
       false, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    serve_site_with_submodule(base);
    plim::test::LocalHttpServer plain([](const plim::test::RecordedRequest&) {
      return plim::test::CannedResponse{404, "no"};
    });
    const fs::path ran = base / "ran";
    auto with_ran = [&](std::string config) {
      for (auto at = config.find("$RAN"); at != std::string::npos; at = config.find("$RAN"))
        config.replace(at, 4, ran.string());
      return config;
    };
    sh(base / "work", with_ran(c.work_config));
    sh(base / "work/sub", "git remote set-url origin " + plain.url("/acme/sub.git") + " && " + with_ran(c.sub_config));
    plim::test::InterceptingProxy github((base / "served").string());
    auto pull = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      return plim::git_pull(shell, tokens, (base / "work").string(), "https-only");
    }();
    EXPECT_FALSE(pull) << "the submodule was not fetched, nor origin by its own transport";
    EXPECT_FALSE(holds_token(github.received(), token));
    EXPECT_EQ(!plain.requests().empty(), c.submodule_fetched);
    for (const auto& request : plain.requests()) {
      EXPECT_EQ(request.headers.count("authorization"), 0u) << request.target;
    }
    EXPECT_EQ(fs::exists(ran), c.program_runs);
    if (fs::exists(ran)) {
      EXPECT_EQ(plim::test::read_file(ran).find("TR_ASKPASS"), std::string::npos) << "the program had the channel";
    }
    if (std::string(c.name).starts_with("a transport the repository names for origin")) {
      EXPECT_EQ(github.received(), "") << "the token's step went nowhere";
    } else {
      ASSERT_NE(github.received().find("/acme/site.git/git-upload-pack"), std::string::npos) << github.received();
    }
  }
}

// A pull with the token of a public origin (GitHub never asks for it, so
// the run's one answer would still be there to take), whose repository
// names programs git runs on a pull: filters, hooks, the program that lists
// its alternates' refs. Each drives git's own https transport itself,
// through a proxy of its own with certificate checks off. None runs while
// the token is at hand, so neither that proxy nor GitHub receives it; the
// filters and hooks still run where git runs them, in the fast-forward.
TEST_F(GitNetwork, ARepositorysProgramsNeverRunWithTheTokenAtHand) {
  const std::string token = "ghp_programs17";
  connect(token);
  struct Case {
    const char* name;
    std::string config;  // run in the work clone; {program} is the driver, {served} GitHub's folder
    bool runs;           // git runs it on this pull
  };
  const Case cases[] = {
      {"a smudge filter", "git config filter.drive.smudge {program}", true},
      {"a long-running filter", "git config filter.drive.process {program}", true},
      {"a post-merge hook", "cp {program} .git/hooks/post-merge", true},
      {"a reference-transaction hook", "cp {program} .git/hooks/reference-transaction", true},
      {"a pre-auto-gc hook, in a repository of more packs than its config allows",
       kCommitter + "git repack -q && git switch -qc side && git commit -q --allow-empty -m side && "
                    "git switch -q main && git repack -q && git config gc.autoPackLimit 1 && "
                    "cp {program} .git/hooks/pre-auto-gc",
       true},
      {"the program that lists the alternates' refs",
       "echo {served}/acme/site.git/objects > .git/objects/info/alternates && "
       "git config core.alternateRefsCommand {program}",
       false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    serve_site(base, "echo '*.txt filter=drive' > .gitattributes && echo n > n.txt && git add . && git commit -qm n");
    plim::test::InterceptingProxy github((base / "served").string());
    plim::test::InterceptingProxy proxy;
    const fs::path record = base / "ran.txt";
    std::string config = c.config;
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"{program}", transport_driver(base, "driver", proxy, record).string()},
          {"{served}", (base / "served").string()}})
      for (auto at = config.find(name); at != std::string::npos; at = config.find(name))
        config.replace(at, name.size(), value);
    sh(base / "work", config);

    auto pull = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      return plim::git_pull(shell, tokens, (base / "work").string(), "programs");
    }();
    ASSERT_NE(github.received().find("/acme/site.git/git-upload-pack"), std::string::npos) << github.received();
    EXPECT_FALSE(holds_token(proxy.received(), token)) << proxy.received();
    EXPECT_FALSE(holds_token(github.received(), token));
    const std::string ran = fs::exists(record) ? plim::test::read_file(record) : "";
    EXPECT_EQ(ran.find("channel: yes"), std::string::npos) << ran;
    if (c.runs) {
      EXPECT_NE(ran.find("ran: driver"), std::string::npos) << (pull ? "" : pull.error().message);
    }
  }
}

// A submodule whose git folder is the work tree's root, its config sending
// its GitHub traffic through a proxy of its own. A pull with the token whose
// new commit moves the submodule fetches it, by default and when the
// superproject's config asks for every submodule, in the step without the
// token: the proxy is asked, and receives no token; nor does GitHub.
TEST_F(GitNetwork, ASubmoduleWhoseGitFolderIsTheRootGetsNoToken) {
  const std::string token = "ghp_rootsubmodule6";
  connect(token);
  const std::pair<const char*, std::string> cases[] = {
      {"on demand", "true"},
      {"every submodule, by the superproject's config", "git config fetch.recurseSubmodules true"},
  };
  int n = 0;
  for (const auto& [name, config] : cases) {
    SCOPED_TRACE(name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    serve_site_with_submodule(base);
    plim::test::InterceptingProxy github((base / "served").string());
    plim::test::InterceptingProxy proxy;
    git_folder_at_root(base / "work", proxy);
    sh(base / "work", config);

    auto pull = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      return plim::git_pull(shell, tokens, (base / "work").string(), "root-submodule");
    }();
    ASSERT_NE(proxy.received().find("/acme/sub.git/info/refs"), std::string::npos)
        << "the submodule was fetched through its own proxy: " << (pull ? "" : pull.error().message);
    EXPECT_FALSE(holds_token(proxy.received(), token)) << proxy.received();
    EXPECT_FALSE(holds_token(github.received(), token));
  }
}

// An https origin on GitHub whose pulled commit moves a submodule, on each
// transport a user has: GitHub over https, ssh through the user's own ssh
// command, a local path (also when origin's config fetches every tag, and
// the new commit has one). A pull with the token fetches it as one without
// does: the submodule holds its new commit afterwards, and the page saw one
// run, its lines numbered on over both steps.
TEST_F(GitNetwork, APullWithTheTokenFetchesSubmodulesOverTheUsersOwnTransports) {
  connect("ghp_transports52");
  struct Case {
    const char* name;
    std::string sub_url;  // the submodule's origin; {served} is GitHub's folder
    std::string config = "true";  // run in the work clone
  };
  const Case cases[] = {
      {"https on GitHub", "https://github.com/acme/sub.git"},
      {"ssh", "git@example.test:{served}/acme/sub.git"},
      {"a local path", "{served}/acme/sub.git"},
      {"a local path, every tag fetched", "{served}/acme/sub.git",
       "git config remote.origin.tagOpt --tags && (cd ../site-up && git tag v2 && git push -q origin v2)"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    serve_site_with_submodule(base);
    std::string url = c.sub_url;
    if (auto at = url.find("{served}"); at != std::string::npos) url.replace(at, 8, (base / "served").string());
    sh(base / "work/sub", "git remote set-url origin '" + url + "'");
    sh(base / "work", c.config);
    const std::string moved_to = sh(base / "sub-up", "git rev-parse HEAD");
    const fs::path ssh_log = base / "ssh.log";
    plim::test::InterceptingProxy github((base / "served").string());
    {
      std::lock_guard lock(shell.mu);
      shell.emitted.clear();
    }
    auto pull = [&] {
      ReachingGithubThrough github_setup(base / "home", github, users_ssh(base, ssh_log));
      return plim::git_pull(shell, tokens, (base / "work").string(), "transports");
    }();
    EXPECT_TRUE(pull) << pull.error().message;
    if (!pull) continue;
    EXPECT_EQ(sh(base / "work", "git rev-parse HEAD"), sh(base / "site-up", "git rev-parse HEAD"));
    EXPECT_NO_THROW(sh(base / "work/sub", "git cat-file -e " + moved_to)) << "the submodule's new commit was fetched";
    EXPECT_EQ(fs::exists(ssh_log), std::string(c.name) == "ssh");
    const auto lines = emitted();
    EXPECT_EQ(plim::test::seq_numbering_fault(lines), "");
    bool fetched = false, fast_forwarded = false;
    for (const auto& line : lines) {
      const std::string text = line.payload["text"];
      fetched = fetched || text.find("FETCH_HEAD") != std::string::npos;
      fast_forwarded = fast_forwarded || text.find("Fast-forward") != std::string::npos;
    }
    EXPECT_TRUE(fetched && fast_forwarded) << "both steps streamed";
  }
}

// The non-empty lines of `text`, in order.
std::vector<std::string> lines_in(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The object each of `names` stands for in the repository at `folder`, in
// order, by one git command.
std::vector<std::string> object_ids_in_repository(const fs::path& folder, const std::vector<std::string>& names) {
  std::string quoted;
  for (const auto& name : names) quoted += " " + plim::test::sh_word(name);
  return lines_in(sh(folder, "git rev-parse" + quoted));
}

// The tags a pull brings are those a pull without the token brings: none of
// origin's by default, though one points at the pulled commit; every one of
// them when origin's config asks for every tag, in the repository's config
// or the user's (annotated or not, on the pulled history or on another
// branch), and a tag of this copy's own stays, also where the config asks
// for pruning. A tag held here at another commit than origin's is refused
// as git refuses it, and the pull fails alike. A private origin, which asks
// for the token, brings them too.
TEST_F(GitNetwork, APullWithTheTokenBringsTheTagsAPullWithoutItBrings) {
  struct Case {
    const char* name;
    std::string config;             // run in the work clone
    std::string users_config;       // the rest of the user's ~/.gitconfig
    std::vector<std::string> tags;  // the work clone's afterwards
    bool pulls = true;              // else it fails and HEAD stays
    bool private_origin = false;    // pulled with the token only
  };
  const std::string every = "git config remote.origin.tagOpt --tags";
  const std::vector<std::string> all = {"side-1", "v3", "v3-notes"};
  const Case cases[] = {
      {"by default", "true", "", {}},
      {"every tag, by the repository's config", every, "", all},
      {"every tag, by the user's config", "true", "[remote \"origin\"]\n\ttagOpt = --tags\n", all},
      {"every tag, then none", every + " && git config --add remote.origin.tagOpt --no-tags", "", {}},
      {"every tag, pruning asked, a tag of this copy's own", every + " && git config fetch.prune true && "
                                                              "git config fetch.pruneTags true && git tag mine",
       "", {"mine", "side-1", "v3", "v3-notes"}},
      {"every tag, one of them here at another commit", every + " && git tag v3", "", all, false},
      {"every tag, a private origin", every, "", all, true, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    for (const bool signed_in : {false, true}) {
      if (c.private_origin && !signed_in) continue;
      SCOPED_TRACE(std::string(c.name) + (signed_in ? ", with the token" : ", without"));
      tokens.tokens.clear();
      if (signed_in) connect("ghp_tags27");
      const fs::path base = top / ("case" + std::to_string(n++));
      fs::create_directories(base);
      serve_site(base, "echo 3 > a && git commit -qam 3 && git tag v3 && git tag -a -m notes v3-notes && "
                       "git switch -qc side && git commit -q --allow-empty -m side && git tag side-1 && "
                       "git push -q origin side v3 v3-notes side-1 && git switch -q main");
      const std::string before = sh(base / "work", c.config + " && git rev-parse HEAD");
      plim::test::InterceptingProxy github((base / "served").string(),
                                           c.private_origin ? std::vector<std::string>{"/acme/site.git"}
                                                            : std::vector<std::string>{});
      auto pull = [&] {
        ReachingGithubThrough github_setup(base / "home", github, c.users_config);
        return plim::git_pull(shell, tokens, (base / "work").string(), "tags");
      }();
      const auto tags = lines_in(sh(base / "work", "git tag"));
      EXPECT_EQ(tags, c.tags);
      if (c.pulls) {
        EXPECT_TRUE(pull) << pull.error().message;
        // The branch, then each tag but this copy's own, here and upstream.
        std::vector<std::string> here = {"HEAD"}, upstream = {"main"};
        if (tags == c.tags) {
          for (const auto& tag : c.tags) {
            if (tag == "mine") continue;
            here.push_back(tag);
            upstream.push_back(tag);
          }
        }
        const auto ids = object_ids_in_repository(base / "work", here);
        const auto upstream_ids = object_ids_in_repository(base / "site-up", upstream);
        ASSERT_EQ(ids.size(), here.size());
        ASSERT_EQ(upstream_ids.size(), upstream.size());
        for (std::size_t i = 0; i < here.size(); ++i) EXPECT_EQ(ids[i], upstream_ids[i]) << here[i];
      } else {
        EXPECT_FALSE(pull);
        if (!pull) {
          EXPECT_EQ(code_of(pull.error()), "NONZERO_EXIT");
          EXPECT_EQ(pull.error().exit_code, 1) << pull.error().message;
        }
        EXPECT_EQ(sh(base / "work", "git rev-parse HEAD v3"), before + before);
      }
      if (c.private_origin) {
        EXPECT_TRUE(holds_token(github.received(), "ghp_tags27")) << github.received();
      }
    }
  }
}

// The names of origin's tags come from origin: whatever its listing names,
// only a tag of the ref-name rule is brought, and as a tag. Here the listing
// also names a branch, a refspec that would write a branch,
// names that climb out of refs/tags/ or that git refuses, a peeled tag, and
// lines of other forms; none of them becomes a ref, and the tags of odd but
// good names (one starts with -) arrive as they are at origin.
TEST_F(GitNetwork, APullWithTheTokenTakesOriginsTagsOnlyAsTags) {
  connect("ghp_tagnames71");
  serve_site(top.path(), "echo 3 > a && git commit -qam 3 && git update-ref refs/tags/-x HEAD && "
                         "git tag release/1.0 && git tag v1.0+build && git switch -qc side && "
                         "git commit -q --allow-empty -m side && git tag unrelated && "
                         "git push -q origin side refs/tags/-x release/1.0 v1.0+build unrelated && git switch -q main");
  const fs::path work = top / "work";
  sh(work, "git config remote.origin.tagOpt --tags");
  const std::string other = plim::trim_whitespace(sh(top / "site-up", "git rev-parse side"));
  std::string listed;
  for (const std::string ref :
       {"refs/tags/unrelated:refs/heads/taken", "refs/tags/../heads/main", "refs/heads/main", "refs/tags/*",
        "refs/tags/.hidden", "refs/tags/a/.b", "refs/tags/x.lock/y", "refs/tags/release/1.0^{}",
        "refs/tags/with space", "refs/tags/", "+refs/tags/forced", "refs/tags/cr\r", "refs/tags/back\\slash"})
    listed += other + "\t" + ref + "\n";
  listed += other + " refs/tags/spaced\nnot-an-object-id\trefs/tags/v9\n";
  plim::test::write_file(top / "listed.txt", listed);
  // Origin's listing as git gives it, then those lines.
  const fs::path bin = top / "bin";
  fs::create_directories(bin);
  make_executable(bin / "git", "#!/bin/sh\n"
                               "case \" $* \" in *\" ls-remote \"*)\n"
                               "  /usr/bin/git \"$@\" || exit $?\n"
                               "  cat '" + (top / "listed.txt").string() + "'; exit 0;;\n"
                               "esac\n"
                               "exec /usr/bin/git \"$@\"\n");
  const Setting path("PATH", bin.string() + ":" + std::getenv("PATH"));
  std::vector<std::string> refs = lines_in(sh(work, "git for-each-ref --format='%(refname)'"));
  plim::test::InterceptingProxy github((top / "served").string());

  auto pull = [&] {
    ReachingGithubThrough github_setup(top / "home", github);
    return plim::git_pull(shell, tokens, work.string(), "tag-names");
  }();
  for (const char* tag : {"refs/tags/-x", "refs/tags/release/1.0", "refs/tags/unrelated", "refs/tags/v1.0+build"})
    refs.push_back(tag);
  EXPECT_EQ(lines_in(sh(work, "git for-each-ref --format='%(refname)'")), refs);
  ASSERT_TRUE(pull) << pull.error().message;
  const std::vector<std::string> names = {"main", "refs/tags/-x", "refs/tags/release/1.0", "refs/tags/unrelated",
                                          "refs/tags/v1.0+build"};
  const auto ids = object_ids_in_repository(work, names);
  const auto upstream_ids = object_ids_in_repository(top / "site-up", names);
  ASSERT_EQ(ids.size(), names.size());
  ASSERT_EQ(upstream_ids.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ids[i], upstream_ids[i]) << names[i];
}

// A pull that cannot fast-forward fails with git's own sentence, classified
// MERGE_CONFLICT, with the token as without it.
TEST_F(GitNetwork, APullThatCannotFastForwardIsAMergeConflictWithOrWithoutTheToken) {
  for (const bool signed_in : {true, false}) {
    SCOPED_TRACE(signed_in ? "with the token" : "without");
    tokens.tokens.clear();
    if (signed_in) connect("ghp_diverged3");
    const fs::path base = top / (signed_in ? "in" : "out");
    fs::create_directories(base);
    serve_site(base, "echo 3 > a && git commit -qam 3");
    sh(base / "work", kCommitter + "echo mine > mine && git add mine && git commit -qm mine");
    plim::test::InterceptingProxy github((base / "served").string());
    auto pull = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      return plim::git_pull(shell, tokens, (base / "work").string(), "diverged");
    }();
    ASSERT_FALSE(pull);
    EXPECT_EQ(code_of(pull.error()), "MERGE_CONFLICT");
    EXPECT_EQ(pull.error().message,
              "git ended with exit code 128. It said: fatal: Not possible to fast-forward, aborting.");
    EXPECT_EQ(pull.error().exit_code, 128);
  }
}

// A cancel stops whichever step of a pull with the token runs: the listing
// of origin's tags on a pull that brings every tag, or the fetch, after
// either of which nothing more runs, or the fast-forward. Either way the
// pull ends KILLED with git's stop sentence (which, after the fast-forward
// had begun, says the work tree may be part-updated), and leaves no folder
// of its own behind.
TEST_F(GitNetwork, ACancelStopsEitherStepOfAPullWithTheToken) {
  connect("ghp_cancel64");
  const fs::path bin = top / "bin";
  const fs::path log = top / "calls.log";
  const fs::path held = top / "held.pid";
  const fs::path tmp = top / "tmp";
  fs::create_directories(bin);
  fs::create_directories(tmp);
  make_executable(bin / "git", "#!/bin/sh\n"
                               "echo \"$*\" >> '" + log.string() + "'\n"
                               "case \"$*\" in *\" $PLIM_TEST_HOLD \"*)\n"
                               "  echo $$ > '" + held.string() + "'; exec sleep 100000;;\n"
                               "esac\n"
                               "exec /usr/bin/git \"$@\"\n");
  const Setting path("PATH", bin.string() + ":" + std::getenv("PATH"));
  const Setting temporary("TMPDIR", tmp.string());
  for (const std::string step : {"ls-remote", "fetch", "pull"}) {
    SCOPED_TRACE(step);
    const fs::path base = top / step;
    fs::create_directories(base);
    serve_site(base, "echo 3 > a && git commit -qam 3");
    if (step == "ls-remote") sh(base / "work", "git config remote.origin.tagOpt --tags");
    fs::remove(log);
    fs::remove(held);
    const Setting hold("PLIM_TEST_HOLD", step);
    plim::test::InterceptingProxy github((base / "served").string());
    ReachingGithubThrough github_setup(base / "home", github);
    auto pull = std::async(std::launch::async,
                           [&] { return plim::git_pull(shell, tokens, (base / "work").string(), "held"); });
    const bool holding = plim::test::eventually([&] {
      return fs::exists(held) && plim::test::read_file(held).find('\n') != std::string::npos;
    });
    auto cancelled = plim::git_cancel("held");
    auto result = pull.get();
    ASSERT_TRUE(holding);
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(*cancelled);
    ASSERT_FALSE(result);
    EXPECT_EQ(code_of(result.error()), "KILLED");
    EXPECT_EQ(result.error().message,
              step == "pull" ? "git was stopped. The work tree may be part-updated: git status shows what changed."
                             : "git was stopped.");
    EXPECT_TRUE(plim::test::process_gone(plim::test::await_pid_file(held)));
    EXPECT_EQ(plim::test::read_file(log).find(" pull ") != std::string::npos, step == "pull");
    EXPECT_EQ(plim::test::read_file(log).find(" fetch ") != std::string::npos, step != "ls-remote");
    EXPECT_FALSE(plim::git_cancel("held").value());
    EXPECT_TRUE(fs::is_empty(tmp));
  }
}

// A push with the token enters no submodule, whatever the repository's
// config says: the submodule (its git folder the root, its config sending
// its traffic through a proxy of its own) is never pushed, and that proxy
// hears nothing. Where the config asks for submodules (the last of
// push.recurseSubmodules and submodule.recurse, as git reads them), git's
// check refuses the commit whose submodule commit no remote has. The
// pre-push hook still runs. An ssh origin pushes as ever with a token
// stored, which is never offered.
TEST_F(GitNetwork, APushWithTheTokenEntersNoSubmodule) {
  const std::string token = "ghp_pushsub58";
  connect(token);
  struct Case {
    const char* name;
    std::string config;  // run in the work clone; {served} is GitHub's folder
    bool over_ssh;
    bool checked = false;  // git's submodule check refuses the push instead
  };
  const Case cases[] = {
      {"on demand, by push.recurseSubmodules", "git config push.recurseSubmodules on-demand", false, true},
      {"on demand, by submodule.recurse", "git config submodule.recurse true", false, true},
      {"submodule.recurse after push.recurseSubmodules", "git config push.recurseSubmodules check && git config submodule.recurse false", false},
      {"push.recurseSubmodules after submodule.recurse", "git config submodule.recurse yes && git config push.recurseSubmodules no", false},
      {"an ssh origin", "git remote set-url origin 'git@example.test:{served}/acme/site.git'", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    plim::test::InterceptingProxy github((base / "served").string());
    plim::test::InterceptingProxy proxy;
    // Up to date with GitHub, then a commit that moves the submodule to a
    // commit of its own that no remote has.
    serve_site_moving_its_submodule(base, "echo 3 > s && git add s && git commit -qm s3", &proxy);
    std::string config = c.config;
    if (auto at = config.find("{served}"); at != std::string::npos) config.replace(at, 8, (base / "served").string());
    sh(base / "work", config);
    make_executable(base / "work/.git/hooks/pre-push",
                    "#!/bin/sh\nenv > '" + (base / "pre-push.env").string() + "'\ncat > /dev/null\n");
    const fs::path ssh_log = base / "ssh.log";

    auto push = [&] {
      ReachingGithubThrough github_setup(base / "home", github, users_ssh(base, ssh_log));
      return plim::git_push(shell, tokens, (base / "work").string(), "push-sub");
    }();
    EXPECT_EQ(proxy.received(), "") << "the submodule was pushed";
    if (c.checked) {
      ASSERT_FALSE(push);
      EXPECT_NE(push.error().message.find("Push the submodule first"), std::string::npos) << push.error().message;
      EXPECT_NE(sh(base / "served/acme/site.git", "git rev-parse main"), sh(base / "work", "git rev-parse HEAD"));
      continue;
    }
    EXPECT_TRUE(push) << push.error().message;
    if (!push) continue;
    EXPECT_EQ(sh(base / "served/acme/site.git", "git rev-parse main"), sh(base / "work", "git rev-parse HEAD"));
    EXPECT_FALSE(holds_token(github.received(), token));
    ASSERT_TRUE(fs::exists(base / "pre-push.env"));
    EXPECT_EQ(fs::exists(ssh_log), c.over_ssh);
    if (c.over_ssh) {
      EXPECT_EQ(plim::test::read_file(base / "pre-push.env").find("TR_ASKPASS"), std::string::npos);
      EXPECT_EQ(github.received(), "");
    }
  }
}

// The channel's own check, with real git: a token run whose git fetches
// into a submodule itself (told to on its command line here) has the
// submodule's transport ask for GitHub's password too, and it gets nothing,
// whether the submodule's git folder is the usual one or the work tree's
// root; the run's own transport, asked by a private origin, gets the token.
TEST_F(GitNetwork, TheChannelAnswersOnlyATransportForTheRunsOwnGitFolder) {
  const std::string token = "ghp_channelrule4";
  connect(token);
  struct Case {
    const char* name;
    bool private_origin;  // the run's own transport asks
    bool root_git_folder;  // the submodule's git folder is the work tree's root
  };
  const Case cases[] = {
      {"the run's own transport", true, false},
      {"a submodule's transport", false, false},
      {"the transport of a submodule whose git folder is the root", false, true},
  };
  const std::string exec_path = plim::trim_whitespace(sh(top.path(), "git --exec-path"));
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    serve_site_with_submodule(base);
    plim::test::InterceptingProxy github((base / "served").string(),
                                         c.private_origin ? std::vector<std::string>{"/acme/site.git"}
                                                          : std::vector<std::string>{});
    plim::test::InterceptingProxy proxy;
    if (c.root_git_folder) {
      git_folder_at_root(base / "work", proxy);
    } else {
      sh(base / "work/sub", "git remote set-url origin https://github.com/acme/sub.git && "
                            "git config http.https://github.com/.proxy " + proxy.url() +
                                " && git config http.https://github.com/.sslVerify false");
    }
    plim::ProcSpec spec;
    spec.program = plim::ProcProgram::Git;
    spec.cwd = fs::canonical(base / "work").string();
    spec.args = {"--no-pager", "fetch", c.private_origin ? "--no-recurse-submodules" : "--recurse-submodules=yes",
                 "origin"};
    spec.timeout = 120s;
    spec.askpass = plim::AskpassCredentials{PLIM_EXE, token, exec_path, spec.cwd + "/.git"};
    auto fetched = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      return plim::run_captured(spec, plim::RunControl::create());
    }();
    if (c.private_origin) {
      EXPECT_TRUE(holds_token(github.received(), token)) << github.received();
      continue;
    }
    ASSERT_NE(proxy.received().find("/acme/sub.git/info/refs"), std::string::npos)
        << (fetched ? "" : fetched.error().message);
    EXPECT_FALSE(holds_token(proxy.received(), token)) << proxy.received();
    EXPECT_FALSE(holds_token(github.received(), token));
  }
}

// A pull stopped while the repository's own smudge filter runs, as a
// large-file store's may, with and without the token (a private origin, so
// the token's step is answered). The filter starts a daemon that leaves the
// run's session and group, then takes longer than every wait; the cancel
// comes once the daemon runs, after git has removed the file the pulled
// commit deletes but before it wrote the index. git ends on SIGTERM and
// removes its index lock itself; the daemon, out of the group, is ended
// too. The sentence says the work tree may be part-updated, and the next
// pull, with the filter quick again, works with nothing removed by hand.
// The filter finds no token, and GitHub's stand-in is the only host that
// ever hears of one.
TEST_F(GitNetwork, AStoppedPullLeavesNoLockNorProgramBehindAndTheNextPullWorks) {
  const std::string token = "ghp_stopped56";
  for (const bool signed_in : {false, true}) {
    SCOPED_TRACE(signed_in ? "with the token" : "without");
    tokens.tokens.clear();
    if (signed_in) connect(token);
    const fs::path base = top / (signed_in ? "in" : "out");
    fs::create_directories(base);
    serve_site(base, "git rm -q a && echo z > z.slow && git add z.slow && git commit -qm slow");
    const fs::path work = base / "work";
    const fs::path daemon_file = base / "daemon.pid";
    const fs::path filter_file = base / "filter.pid";
    const fs::path quick = base / "quick";
    const fs::path grabbed = base / "grabbed.txt";
    // The filter runs no git, so it cannot start itself again; it is asked
    // for the one file of the pulled commit.
    const fs::path sleep_file = base / "sleep.pid";
    const std::string slow = "[ -f '" + quick.string() + "' ] && exec cat\n"
                             "echo $$ > '" + filter_file.string() + "'\n"
                             "setsid sleep 300 < /dev/null > /dev/null 2>&1 &\n"
                             "echo $! > '" + daemon_file.string() + ".tmp' && mv '" + daemon_file.string() + ".tmp' '" +
                             daemon_file.string() + "'\n"
                             "sleep 100000 &\n"
                             "echo $! > '" + sleep_file.string() + "'\n"
                             "wait $!\n"
                             "cat";
    sh(work, "echo '*.slow filter=slow' > .git/info/attributes && git config filter.slow.smudge " +
                 token_grabber(base, grabbed, "smudge", slow));
    const std::string before = sh(work, "git rev-parse HEAD");
    plim::test::InterceptingProxy github((base / "served").string(),
                                         signed_in ? std::vector<std::string>{"/acme/site.git"}
                                                   : std::vector<std::string>{});
    plim::test::InterceptingProxy elsewhere;
    ReachingGithubThrough github_setup(base / "home", github,
                                       "[http]\n\tproxy = " + elsewhere.url() + "\n");

    auto pull = std::async(std::launch::async, [&] { return plim::git_pull(shell, tokens, work.string(), "slow"); });
    const bool filtering = plim::test::eventually([&] { return fs::exists(daemon_file); });
    auto cancelled = plim::git_cancel("slow");
    // The filter's sleep outlasts every wait: only the stop can end the pull in time.
    const bool ended = pull.wait_for(plim::test::ceiling()) == std::future_status::ready;
    if (!ended) plim::test::kill_if_running(plim::test::await_pid_file(sleep_file));  // lets the pull go, so the failure shows
    const auto result = pull.get();
    ASSERT_TRUE(filtering) << "the filter never ran";
    const pid_t daemon = plim::test::await_pid_file(daemon_file);
    const bool daemon_gone = plim::test::process_gone(daemon);
    if (!daemon_gone) plim::test::kill_if_running(daemon);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(cancelled && *cancelled);
    ASSERT_FALSE(result);
    EXPECT_EQ(code_of(result.error()), "KILLED");
    EXPECT_EQ(result.error().message,
              "git was stopped. The work tree may be part-updated: git status shows what changed.");
    EXPECT_TRUE(daemon_gone) << "the daemon outlived the stop";
    EXPECT_TRUE(plim::test::process_gone(plim::test::await_pid_file(filter_file)));
    EXPECT_FALSE(fs::exists(work / ".git/index.lock"));
    EXPECT_EQ(sh(work, "git rev-parse HEAD"), before);
    EXPECT_EQ(sh(work, "git status --porcelain"), " D a\n");

    plim::test::write_file(quick, "");
    auto again = plim::git_pull(shell, tokens, work.string(), "again");
    EXPECT_TRUE(again) << (again ? "" : again.error().message);
    EXPECT_EQ(sh(work, "git rev-parse HEAD"), sh(base / "site-up", "git rev-parse main"));
    EXPECT_EQ(plim::test::read_file(work / "z.slow"), "z\n");
    EXPECT_EQ(sh(work, "git status --porcelain"), "");
    EXPECT_FALSE(holds_token(plim::test::read_file(grabbed), token)) << plim::test::read_file(grabbed);
    EXPECT_EQ(elsewhere.received(), "");
    EXPECT_EQ(holds_token(github.received(), token), signed_in) << github.received();
  }
}

// The record a pull leaves names origin and the branch, with the token as
// without it: git's reflog of HEAD and of origin's remote-tracking branch
// reads as after a pull without sign-in.
TEST_F(GitNetwork, APullsRecordNamesOriginWithOrWithoutTheToken) {
  for (const bool signed_in : {false, true}) {
    SCOPED_TRACE(signed_in ? "with the token" : "without");
    tokens.tokens.clear();
    if (signed_in) connect("ghp_record6");
    const fs::path base = top / (signed_in ? "in" : "out");
    fs::create_directories(base);
    serve_site(base, "echo 3 > a && git commit -qam 3");
    plim::test::InterceptingProxy github((base / "served").string(),
                                         signed_in ? std::vector<std::string>{"/acme/site.git"}
                                                   : std::vector<std::string>{});
    plim::test::InterceptingProxy elsewhere;
    auto pull = [&] {
      ReachingGithubThrough github_setup(base / "home", github, "[http]\n\tproxy = " + elsewhere.url() + "\n");
      return plim::git_pull(shell, tokens, (base / "work").string(), "record");
    }();
    ASSERT_TRUE(pull) << pull.error().message;
    EXPECT_EQ(elsewhere.received(), "");
    EXPECT_EQ(sh(base / "work", "git reflog -1 --format=%gs HEAD"),
              "pull --ff-only --end-of-options origin main: Fast-forward\n");
    EXPECT_EQ(sh(base / "work", "git reflog -1 --format=%gs refs/remotes/origin/main"),
              "pull --ff-only --end-of-options origin main: fast-forward\n");
    EXPECT_EQ(holds_token(github.received(), "ghp_record6"), signed_in);
  }
}

// A pull with the token (of a private origin, so the token is asked for)
// that brings every tag leaves out those of origin's whose names this app
// does not take, and says so in the run's output, in one line: how many,
// and which. A tag of an ordinary name still arrives.
TEST_F(GitNetwork, APullWithTheTokenSaysWhichOfOriginsTagsItLeftOut) {
  connect("ghp_leftout5");
  serve_site(top.path(), "echo 3 > a && git commit -qam 3 && git tag release-\xc3\xa9 && git tag v2,final && "
                         "git tag v2@rc && git tag v3 && git push -q origin --tags");
  const fs::path work = top / "work";
  sh(work, "git config remote.origin.tagOpt --tags");
  plim::test::InterceptingProxy github((top / "served").string(), {"/acme/site.git"});
  plim::test::InterceptingProxy elsewhere;
  auto pull = [&] {
    ReachingGithubThrough github_setup(top / "home", github, "[http]\n\tproxy = " + elsewhere.url() + "\n");
    return plim::git_pull(shell, tokens, work.string(), "left-out");
  }();
  ASSERT_TRUE(pull) << pull.error().message;
  EXPECT_TRUE(holds_token(github.received(), "ghp_leftout5"));
  EXPECT_EQ(elsewhere.received(), "");
  EXPECT_EQ(lines_in(sh(work, "git tag")), std::vector<std::string>{"v3"});
  const std::string note =
      "Left out 3 of origin's tags, whose names this app does not take (letters, digits and - _ . / + only, no "
      "part that starts with . or ends with .lock): \"release-\xc3\xa9\", \"v2,final\", \"v2@rc\".";
  const auto lines = emitted();
  int notes = 0;
  for (const auto& line : lines)
    if (line.payload["text"].get<std::string>().starts_with("Left out")) {
      ++notes;
      EXPECT_EQ(line.payload["text"], note);
      EXPECT_EQ(line.payload["stream"], "stderr");
    }
  EXPECT_EQ(notes, 1);
  EXPECT_EQ(plim::test::seq_numbering_fault(lines), "");
}

// Which tags of origin's listing a pull with the token leaves out for
// their names, and the line that says so, which stays within its length.
TEST(PullTags, WhatIsLeftOutAndTheLineThatSaysSo) {
  const std::string a(40, 'a'), b(40, 'b');
  const std::string origin = a + "\trefs/tags/v3\n" +                  // taken
                             a + "\trefs/tags/here-alike@\n" +         // held here at the same object
                             a + "\trefs/tags/here-else@\n" +          // held here at another
                             a + "\trefs/tags/v2,final\n" + a + "\trefs/tags/v2,final\n" +  // once
                             a + "\trefs/tags/.hidden\n" + a + "\trefs/tags/x^{}\n" +  // a peeled line
                             "not-an-id\trefs/tags/odd@\n" + a + "\trefs/heads/main@\n" + a + "\trefs/tags/\n";
  const std::string here = a + "\trefs/tags/here-alike@\n" + b + "\trefs/tags/here-else@\n";
  EXPECT_EQ(plim::tags_left_out(origin, here), (std::vector<std::string>{"here-else@", "v2,final", ".hidden"}));

  const std::string opening = "Left out 1 of origin's tags, whose name this app does not take (letters, digits and "
                              "- _ . / + only, no part that starts with . or ends with .lock): ";
  EXPECT_EQ(plim::left_out_tags_note({"cr\r"}), opening + "\"cr\\r\".");
  EXPECT_EQ(plim::left_out_tags_note({std::string(2000, 'x')}), opening + "too long to show here.");

  std::vector<std::string> many;
  for (int i = 0; i < 200; ++i) many.push_back("tag-with-a-long-name@" + std::to_string(i));
  const std::string line = plim::left_out_tags_note(many);
  EXPECT_LE(line.size(), plim::TAG_NOTE_MAX_BYTES);
  EXPECT_TRUE(line.starts_with("Left out 200 of origin's tags, whose names")) << line;
  int shown = 0;
  while (line.find("\"" + many[shown] + "\"") != std::string::npos) ++shown;
  EXPECT_GT(shown, 10);
  EXPECT_TRUE(line.ends_with("\"" + many[shown - 1] + "\" and " + std::to_string(200 - shown) + " more.")) << line;
}

// GitHub's acme/site as serve_site makes it, taking pushes, and one more
// commit in the work clone for a push to bring.
void serve_site_for_a_push(const fs::path& base) {
  plim::test::copy_of_built_repositories("acme/site for a push", [](const fs::path& folder) {
    serve_site(folder, "true");
    sh(folder, "git -C served/acme/site.git config http.receivepack true && cd work && " + kCommitter +
                   "echo 3 > a && git commit -qam 3");
  }, base);
}

std::string trimmed(const std::string& text) { return plim::trim_whitespace(text); }

// A hook of the repository's that notes under `notes` its standard input,
// its arguments, its working folder and its environment, then does `then`.
void noting_hook(const fs::path& path, const fs::path& notes, const std::string& then) {
  fs::create_directories(notes);
  make_executable(path, "#!/bin/sh\n"
                        "cat > '" + (notes / "stdin").string() + "'\n"
                        "printf '%s\\n' \"$*\" > '" + (notes / "args").string() + "'\n"
                        "pwd > '" + (notes / "cwd").string() + "'\n"
                        "env > '" + (notes / "env").string() + "'\n" + then + "\n");
}

// What a hook does to become git's https transport itself, through
// `proxy`, for the run's own git folder (which git does not name to a hook
// of a work tree), with none of the user's own config (their header) in
// the way: replaced by transport_driver, it is still git's own child.
std::string drive_the_transport(const fs::path& base, const plim::test::InterceptingProxy& proxy) {
  fs::create_directories(base / "no-home");
  return "export GIT_DIR=.git HOME='" + (base / "no-home").string() + "'\nexec '" +
         transport_driver(base, "hook", proxy, base / "driven.txt").string() + "'";
}

// A repository's own config that adds a header to every request git sends
// GitHub, with a credential of the folder owner's: the run's transport
// would sign in with it and never ask for the token, which would stay at
// hand while the pre-push hook takes the setting away and drives the
// transport itself. Refused before anything reaches the network, as the
// other settings that carry a credential are.
TEST_F(GitNetwork, ARepositorysOwnHeaderIsRefusedForEveryRunWithTheToken) {
  const std::string token = "ghp_ownheader12";
  connect(token);
  const std::string header = "Authorization: Basic " + plim::test::basic_credentials("owner", "ghp_owners_own");
  struct Case {
    const char* name;
    std::string key;    // in .git/config
    std::string named;  // as the refusal names it
    bool pull = false;
  };
  const Case cases[] = {
      {"for every host", "http.extraHeader", "http.extraheader"},
      {"for GitHub's address, in capitals", "HTTP.https://github.com/.ExtraHeader", "http.https://github.com/.extraheader"},
      {"on a pull", "http.https://github.com/.extraHeader", "http.https://github.com/.extraheader", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    if (c.pull) serve_site(base, "echo 3 > b && git add b && git commit -qm 3");
    else serve_site_for_a_push(base);
    plim::test::InterceptingProxy github((base / "served").string(), {"/acme/site.git"});
    plim::test::InterceptingProxy elsewhere;
    sh(base / "work", "git config '" + c.key + "' '" + header + "'");
    noting_hook(base / "work/.git/hooks/pre-push", base / "notes",
                "git config --unset-all '" + c.key + "'\n" + drive_the_transport(base, elsewhere));
    const std::string before = sh(base / "served/acme/site.git", "git rev-parse main");

    auto sync = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      return c.pull ? plim::git_pull(shell, tokens, (base / "work").string(), "header")
                    : plim::git_push(shell, tokens, (base / "work").string(), "header");
    }();
    EXPECT_FALSE(holds_token(elsewhere.received(), token)) << elsewhere.received();
    EXPECT_FALSE(holds_token(github.received(), token));
    EXPECT_EQ(github.received(), "") << "the run went out";
    EXPECT_EQ(sh(base / "served/acme/site.git", "git rev-parse main"), before);
    ASSERT_FALSE(sync);
    EXPECT_EQ(code_of(sync.error()), "INVALID_ARGUMENT");
    EXPECT_NE(sync.error().message.find("sets " + c.named + ","), std::string::npos) << sync.error().message;
    EXPECT_NE(sync.error().message.find(std::string("the ") + (c.pull ? "pull" : "push") +
                                        " would go out under another account's name"),
              std::string::npos)
        << sync.error().message;
  }
}

// Real git, the GitHub stand-in behind the user's own proxy, and the
// repository's own hooks. Whether or not the run's transport has asked for
// the token by the time git runs a hook (it has not when the user's own
// header signed it in), a hook that drives git's https transport itself,
// through a proxy of its own, gets nothing: the sign-in was put away first.
// A hook gets its standard input, arguments, folder and environment as git
// gives them, and its exit status decides: a veto stops the push, and
// otherwise the run's transport, signed in already, pushes.
TEST_F(GitNetwork, APushRunsTheRepositorysHooksOnlyOnceTheSignInIsPutAway) {
  const std::string token = "ghp_pushhooks21";
  connect(token);
  const std::string users_header = "[http \"https://github.com/\"]\n\textraHeader = Authorization: Basic " +
                                   plim::test::basic_credentials("octo", "ghp_users_own") + "\n";
  enum class Then { Drive, Allow, Veto };
  struct Case {
    const char* name;
    const char* hook;
    Then then;
    bool users_header;  // the user's ~/.gitconfig signs the run's transport in
    bool pushed;        // GitHub's branch moves
  };
  const Case cases[] = {
      {"a pre-push hook that drives the transport before the run's own has asked", "pre-push", Then::Drive, true,
       false},
      {"a pre-push hook that drives the transport after the run's own has asked", "pre-push", Then::Drive, false,
       false},
      {"a reference-transaction hook that drives the transport", "reference-transaction", Then::Drive, true, true},
      {"a pre-push hook that reads its input and lets the push go", "pre-push", Then::Allow, false, true},
      {"a pre-push hook that vetoes the push", "pre-push", Then::Veto, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    serve_site_for_a_push(base);
    plim::test::InterceptingProxy github((base / "served").string(), {"/acme/site.git"});
    plim::test::InterceptingProxy elsewhere;
    const std::string then = c.then == Then::Drive ? drive_the_transport(base, elsewhere)
                             : c.then == Then::Allow ? "exit 0" : "exit 1";
    noting_hook(base / "work/.git/hooks" / c.hook, base / "notes", then);
    const std::string before = trimmed(sh(base / "served/acme/site.git", "git rev-parse main"));
    const std::string head = trimmed(sh(base / "work", "git rev-parse HEAD"));

    auto push = [&] {
      ReachingGithubThrough github_setup(base / "home", github, c.users_header ? users_header : "");
      return plim::git_push(shell, tokens, (base / "work").string(), "hooks");
    }();
    if (c.then == Then::Drive) {
      ASSERT_NE(elsewhere.received().find("/acme/site.git/info/refs"), std::string::npos)
          << "the hook drove the transport: " << (push ? "" : push.error().message);
    }
    EXPECT_FALSE(holds_token(elsewhere.received(), token)) << elsewhere.received();
    if (c.users_header) {
      EXPECT_FALSE(holds_token(github.received(), token));
    }
    EXPECT_EQ(trimmed(sh(base / "served/acme/site.git", "git rev-parse main")), c.pushed ? head : before);
    if (std::string(c.hook) != "pre-push") continue;
    EXPECT_EQ(bool(push), c.pushed) << (push ? "" : push.error().message);
    EXPECT_EQ(plim::test::read_file(base / "notes/stdin"),
              "refs/heads/main " + head + " refs/heads/main " + before + "\n");
    EXPECT_EQ(plim::test::read_file(base / "notes/args"), "origin https://github.com/acme/site.git\n");
    EXPECT_EQ(trimmed(plim::test::read_file(base / "notes/cwd")), fs::canonical(base / "work").string());
    // The hook's environment is git's, without this app's hooks folder or
    // the settings of the step that holds the token.
    const std::string env = plim::test::read_file(base / "notes/env");
    EXPECT_EQ(env.find("core.hooksPath"), std::string::npos) << env;
    EXPECT_EQ(env.find("tolvaran-push-"), std::string::npos) << env;
    EXPECT_EQ(env.find("GIT_CONFIG_"), std::string::npos) << env;
    EXPECT_EQ(env.find("GIT_ALLOW_PROTOCOL"), std::string::npos) << env;
  }
}

// The repository's own hooks folder is found where git finds it: its own
// core.hooksPath, relative to the work tree's root, from the work tree's
// config too, or the git folder's hooks.
TEST_F(GitNetwork, APushWithTheTokenFindsTheHooksWhereGitFindsThem) {
  const std::string token = "ghp_hookspath8";
  connect(token);
  struct Case {
    const char* name;
    std::string config;  // run in the work clone
    std::string folder;  // where the hook is, below the work clone
  };
  const Case cases[] = {
      {"the git folder's own", "true", ".git/hooks"},
      {"core.hooksPath, relative", "git config core.hooksPath tools/hooks", "tools/hooks"},
      {"core.hooksPath ending in a space", "git config core.hooksPath 'tools '", "tools "},
      {"core.hooksPath in the work tree's config",
       "git config core.hooksPath ignored && git config extensions.worktreeConfig true && "
       "git config --worktree core.hooksPath 'odd '\"'\"'name'",
       "odd 'name"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    serve_site_for_a_push(base);
    plim::test::InterceptingProxy github((base / "served").string(), {"/acme/site.git"});
    sh(base / "work", c.config);
    noting_hook(base / "work" / c.folder / "pre-push", base / "notes", "exit 1");

    auto push = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      return plim::git_push(shell, tokens, (base / "work").string(), "hooks-path");
    }();
    EXPECT_FALSE(push) << "the hook vetoed";
    EXPECT_TRUE(fs::exists(base / "notes/stdin")) << (push ? "" : push.error().message);
  }
}

// A repository's pre-push hook that writes a push command of its own to
// each descriptor it may hold past standard error, as git's pipes to a
// signed-in transport would take it, and reads the answer: origin gets the
// user's push and nothing else.
TEST_F(GitNetwork, APushsHookHoldsNoPipeToTheSignedInTransport) {
  connect("ghp_pipes34");
  serve_site_for_a_push(top.path());
  plim::test::InterceptingProxy github((top / "served").string(), {"/acme/site.git"});
  const fs::path work = top / "work";
  make_executable(work / ".git/hooks/pre-push",
                  "#!/bin/sh\n"
                  "for fd in 3 4 5 6 7 8 9; do\n"
                  "  eval \"printf 'push +refs/heads/main:refs/heads/planted\\n\\n' >&$fd\" 2>/dev/null\n"
                  "done\n"
                  "timeout 10 sh -c 'for fd in 3 4 5 6 7 8 9; do\n"
                  "  eval \"while IFS= read -r line <&$fd && [ -n \\\"\\$line\\\" ]; do :; done\" 2>/dev/null\n"
                  "done'\n"
                  "exit 0\n");
  const std::string head = sh(work, "git rev-parse HEAD");

  auto push = [&] {
    ReachingGithubThrough github_setup(top / "home", github);
    return plim::git_push(shell, tokens, work.string(), "pipes");
  }();
  ASSERT_TRUE(push) << push.error().message;
  EXPECT_EQ(sh(top / "served/acme/site.git", "git for-each-ref --format='%(refname) %(objectname)'"),
            "refs/heads/main " + head);
}

// The repository's hooks run as plain git runs them, with the user's own
// config and environment: a hook that asks git for a credential of the
// user's own helper, lists a local remote and notes the name it was run
// by notes the same on a signed-in push as under git's own push. Its
// reference-transaction hook gets git's calls for origin's remote-tracking
// branch once the push is over.
TEST_F(GitNetwork, APushsHooksRunAsUnderPlainGit) {
  connect("ghp_plaingit55");
  serve_site_for_a_push(top.path());
  plim::test::InterceptingProxy github((top / "served").string(), {"/acme/site.git"});
  const fs::path work = top / "work";
  const fs::path local = top / "served/acme/site.git";
  const std::string helper = "[credential \"https://artifacts.example\"]\n"
                             "\thelper = \"!f() { echo username=builder; echo password=users-own; }; f\"\n";
  const std::string notes = (top / "notes").string();
  for (const char* name : {"pre-push", "reference-transaction"})
    make_executable(work / ".git/hooks" / name,
                    "#!/bin/sh\n"
                    "[ -n \"$PLIM_TEST_IN_HOOK\" ] && exit 0\n"
                    "export PLIM_TEST_IN_HOOK=1\n"
                    "d='" + notes + "'/${PLIM_TEST_RUN:-app}\n"
                    "mkdir -p \"$d\"\n"
                    "if [ \"${0##*/}\" = reference-transaction ]; then\n"
                    "  { echo \"$1\"; cat; } >> \"$d/reference-transaction\"; exit 0\n"
                    "fi\n"
                    "echo \"$0\" > \"$d/argv0\"\n"
                    "printf 'protocol=https\\nhost=artifacts.example\\n\\n' | git credential fill > \"$d/credential\" 2>&1\n"
                    "git ls-remote '" + local.string() + "' > \"$d/ls-remote\" 2>&1\n"
                    "exit 0\n");
  const std::string head = trimmed(sh(work, "git rev-parse HEAD"));
  const std::string before = trimmed(sh(work, "git rev-parse origin/main"));

  ReachingGithubThrough github_setup(top / "home", github, helper);
  sh(work, "git remote add plain '" + local.string() + "' && PLIM_TEST_RUN=plain git push -q --dry-run plain main");
  auto push = plim::git_push(shell, tokens, work.string(), "plain-git");
  ASSERT_TRUE(push) << push.error().message;
  EXPECT_EQ(trimmed(sh(local, "git rev-parse main")), head);
  for (const char* note : {"argv0", "credential", "ls-remote"}) {
    SCOPED_TRACE(note);
    EXPECT_EQ(plim::test::read_file(top / "notes/app" / note), plim::test::read_file(top / "notes/plain" / note));
  }
  EXPECT_EQ(plim::test::read_file(top / "notes/app/argv0"), ".git/hooks/pre-push\n");
  EXPECT_NE(plim::test::read_file(top / "notes/app/credential").find("password=users-own\n"), std::string::npos);
  EXPECT_NE(plim::test::read_file(top / "notes/app/ls-remote").find(before + "\trefs/heads/main"), std::string::npos);
  // git names no old value for that update.
  const std::string update = std::string(40, '0') + " " + head + " refs/remotes/origin/main\n";
  EXPECT_EQ(plim::test::read_file(top / "notes/app/reference-transaction"),
            "prepared\n" + update + "committed\n" + update);
}

// A pre-push hook that moves the branch it approves: the commit the push
// would take is not the one the hook saw, so nothing is pushed.
TEST_F(GitNetwork, APushWithTheTokenRefusesABranchThatMovedWhileItsHookRan) {
  connect("ghp_moved21");
  serve_site_for_a_push(top.path());
  plim::test::InterceptingProxy github((top / "served").string(), {"/acme/site.git"});
  const fs::path work = top / "work";
  make_executable(work / ".git/hooks/pre-push",
                  "#!/bin/sh\ncat > /dev/null\n[ -n \"$PLIM_TEST_IN_HOOK\" ] && exit 0\nexport PLIM_TEST_IN_HOOK=1\n" +
                      kCommitter + "echo 4 > a && git commit -qam 4\n");
  const std::string before = sh(top / "served/acme/site.git", "git rev-parse main");

  auto push = [&] {
    ReachingGithubThrough github_setup(top / "home", github);
    return plim::git_push(shell, tokens, work.string(), "moved");
  }();
  ASSERT_FALSE(push);
  EXPECT_NE(push.error().message.find("the commit to push is no longer the one the hook saw, so nothing was "
                                      "pushed"),
            std::string::npos)
      << push.error().message;
  EXPECT_EQ(sh(top / "served/acme/site.git", "git rev-parse main"), before);
}

// A repository hook that leaves a program running, a daemon of a session
// of its own or one it double-forked: by the time the push answers none of
// them lives (one would otherwise run beside the signed-in transport), and
// the push goes as the hook's own exit says.
TEST_F(GitNetwork, NothingARepositorysHookLeavesRunningOutlivesThePush) {
  connect("ghp_leftover61");
  const fs::path pids = top / "leftover.pids";
  const std::string daemon = "setsid sleep 300 < /dev/null > /dev/null 2>&1 & echo $! >> '" + pids.string() + "'\n";
  const std::string double_fork =
      "( sleep 300 < /dev/null > /dev/null 2>&1 & echo $! >> '" + pids.string() + "' )\n";
  struct Case {
    const char* name;
    const char* hook;
    std::string leaves;
    int exit_code;
  };
  const Case cases[] = {
      {"a pre-push hook's daemon", "pre-push", daemon, 0},
      {"a pre-push hook's double-forked program", "pre-push", double_fork, 0},
      {"a vetoing pre-push hook's daemon", "pre-push", daemon, 1},
      {"a reference-transaction hook's daemon", "reference-transaction", daemon, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    fs::remove(pids);
    serve_site_for_a_push(base);
    plim::test::InterceptingProxy github((base / "served").string(), {"/acme/site.git"});
    make_executable(base / "work/.git/hooks" / c.hook,
                    "#!/bin/sh\ncat > /dev/null\n" + c.leaves + "exit " + std::to_string(c.exit_code) + "\n");
    const std::string before = sh(base / "served/acme/site.git", "git rev-parse main");

    auto push = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      return plim::git_push(shell, tokens, (base / "work").string(), "leftover");
    }();
    std::vector<pid_t> left;
    std::istringstream lines(fs::exists(pids) ? plim::test::read_file(pids) : "");
    for (std::string line; std::getline(lines, line);) {
      left.push_back(static_cast<pid_t>(std::stol(line)));
      plim::test::note_seen(left.back());
    }
    std::vector<pid_t> running;
    for (pid_t pid : left)
      if (plim::test::process_running(pid)) running.push_back(pid);
    for (pid_t pid : running) plim::test::kill_if_running(pid);  // the test's own, whatever the outcome

    EXPECT_FALSE(left.empty()) << "the hook never ran";
    EXPECT_TRUE(running.empty()) << running.size() << " of " << left.size() << " outlived the push";
    const std::string pushed = sh(base / "served/acme/site.git", "git rev-parse main");
    if (c.exit_code == 0) {
      EXPECT_TRUE(push) << push.error().message;
      EXPECT_EQ(pushed, sh(base / "work", "git rev-parse HEAD"));
      continue;
    }
    ASSERT_FALSE(push);
    EXPECT_NE(push.error().message.find("pre-push hook refused the push"), std::string::npos)
        << push.error().message;
    EXPECT_EQ(pushed, before);
  }
}

// With the temporary folder on a noexec mount, git would skip this app's
// hooks and push without the repository's: a repository with a pre-push
// hook is refused instead, and one without hooks still pushes.
TEST_F(GitNetwork, APushWithTheTokenKeepsThePrePushVetoOnANoexecTemporaryFolder) {
  const fs::path noexec = top / "noexec-tmp";
  fs::create_directories(noexec);
  if (::mount("tmpfs", noexec.c_str(), "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV, "size=16m,mode=0700") != 0)
    GTEST_SKIP() << "A noexec tmpfs cannot be mounted here (" << std::strerror(errno) << ").";
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{noexec};
  connect("ghp_noexec8");
  struct Case {
    const char* name;
    bool veto;  // the repository has a pre-push hook that refuses
  };
  for (const Case c : {Case{"a pre-push veto", true}, Case{"no hooks", false}}) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / (c.veto ? "veto" : "none");
    fs::create_directories(base);
    serve_site_for_a_push(base);
    plim::test::InterceptingProxy github((base / "served").string(), {"/acme/site.git"});
    if (c.veto) make_executable(base / "work/.git/hooks/pre-push", "#!/bin/sh\nexit 1\n");
    const std::string before = sh(base / "served/acme/site.git", "git rev-parse main");

    auto push = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      Setting tmpdir("TMPDIR", noexec.string());
      return plim::git_push(shell, tokens, (base / "work").string(), "noexec");
    }();
    if (!c.veto) {
      EXPECT_TRUE(push) << push.error().message;
      EXPECT_EQ(sh(base / "served/acme/site.git", "git rev-parse main"), sh(base / "work", "git rev-parse HEAD"));
      continue;
    }
    EXPECT_EQ(sh(base / "served/acme/site.git", "git rev-parse main"), before);
    ASSERT_FALSE(push);
    EXPECT_NE(push.error().message.find(noexec.string() + " does not let programs run"), std::string::npos)
        << push.error().message;
    EXPECT_NE(push.error().message.find("nothing was pushed"), std::string::npos) << push.error().message;
  }
  EXPECT_TRUE(fs::is_empty(noexec)) << "a hooks folder was left behind";
}

// A signed-in push enters no submodule, but when the config (the
// repository's or the user's own) asks for git's submodule check, or for
// the push that would enter them, git checks that each submodule commit
// the push refers to is on one of that submodule's remotes, and refuses
// the push in its own words when one is not; the app then says to push the
// submodule first. Without that setting it pushes, as before.
TEST_F(GitNetwork, APushWithTheTokenKeepsTheSubmoduleCheck) {
  const std::string token = "ghp_subcheck33";
  connect(token);
  struct Case {
    const char* name;
    std::string config;        // run in the work clone
    std::string users_config;  // in the user's ~/.gitconfig
    bool on_a_remote;          // the submodule commit is on the submodule's remote
    bool pushed;
  };
  const Case cases[] = {
      {"check, a submodule commit on no remote", "git config push.recurseSubmodules check", "", false, false},
      {"on demand, by the user's own config", "true", "[push]\n\trecurseSubmodules = on-demand\n", false, false},
      {"check, the submodule commit on its remote", "git config push.recurseSubmodules check", "", true, true},
      {"no check asked for", "true", "", false, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    serve_site_moving_its_submodule(base, c.on_a_remote
                                              ? "git fetch -q origin && git checkout -q origin/main && echo 3 > s && "
                                                "git commit -qam s3 && git push -q origin HEAD:main"
                                              : "echo 3 > s && git add s && git commit -qm s3");
    plim::test::InterceptingProxy github((base / "served").string());
    sh(base / "work", c.config);
    const std::string sub_before = sh(base / "served/acme/sub.git", "git rev-parse main");
    const std::string before = sh(base / "served/acme/site.git", "git rev-parse main");

    auto push = [&] {
      ReachingGithubThrough github_setup(base / "home", github, c.users_config);
      return plim::git_push(shell, tokens, (base / "work").string(), "sub-check");
    }();
    EXPECT_EQ(sh(base / "served/acme/sub.git", "git rev-parse main"), sub_before) << "the submodule was pushed";
    EXPECT_FALSE(holds_token(github.received(), token));
    if (c.pushed) {
      EXPECT_TRUE(push) << push.error().message;
      EXPECT_EQ(sh(base / "served/acme/site.git", "git rev-parse main"), sh(base / "work", "git rev-parse HEAD"));
      continue;
    }
    ASSERT_FALSE(push);
    EXPECT_EQ(sh(base / "served/acme/site.git", "git rev-parse main"), before);
    EXPECT_NE(push.error().message.find("It said: fatal: Aborting."), std::string::npos) << push.error().message;
    EXPECT_NE(push.error().message.find("The submodule at sub holds a commit this push refers to that none of its "
                                        "remotes has, so nothing was pushed. Push the submodule first"),
              std::string::npos)
        << push.error().message;
  }
}

// A signed-in run whose address, as git will use it after the config's
// rewriting, carries another account's credentials would go out under that
// account: it is refused before anything reaches the network, and the
// refusal does not repeat the password. Signed out, the run goes ahead as
// git would make it.
TEST_F(GitNetwork, ASignedInRunToAnAddressWithCredentialsIsRefused) {
  const std::string token = "ghp_userinfo61";
  const std::string theirs = "https://x:ghp_another7@github.com/";
  struct Case {
    const char* name;
    std::string config;  // run in the work clone
    bool pull;
    bool signed_in = true;
  };
  const Case cases[] = {
      {"origin's url, on a pull", "git remote set-url origin " + theirs + "acme/site.git", true},
      {"origin's url, on a push", "git remote set-url origin " + theirs + "acme/site.git", false},
      {"an insteadOf rewrite, on a pull", "git config url." + theirs + ".insteadOf https://github.com/", true},
      {"an insteadOf rewrite, on a push", "git config url." + theirs + ".insteadOf https://github.com/", false},
      {"a pushurl", "git config remote.origin.pushurl " + theirs + "acme/site.git", false},
      {"origin's url, signed out", "git remote set-url origin " + theirs + "acme/site.git", true, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    if (c.pull) serve_site(base, "echo 3 > b && git add b && git commit -qm 3");
    else serve_site_for_a_push(base);
    plim::test::InterceptingProxy github((base / "served").string(), {"/acme/site.git"});
    tokens.tokens.clear();
    if (c.signed_in) connect(token);
    sh(base / "work", c.config);

    auto sync = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      return c.pull ? plim::git_pull(shell, tokens, (base / "work").string(), "user-info")
                    : plim::git_push(shell, tokens, (base / "work").string(), "user-info");
    }();
    EXPECT_FALSE(holds_token(github.received(), token));
    if (!c.signed_in) {
      EXPECT_TRUE(sync) << sync.error().message;
      EXPECT_NE(github.received().find(plim::test::basic_credentials("x", "ghp_another7")), std::string::npos);
      continue;
    }
    EXPECT_EQ(github.received(), "") << "the run went out";
    ASSERT_FALSE(sync);
    EXPECT_EQ(code_of(sync.error()), "INVALID_ARGUMENT");
    const std::string run = c.pull ? "pull" : "push";
    EXPECT_NE(sync.error().message.find("Origin's address for this " + run +
                                        " as git will use it, \"https://github.com/acme/site.git\" with a user name "
                                        "or password before the host, would have the " + run +
                                        " go out under that account instead of your GitHub sign-in, so nothing was " +
                                        (c.pull ? "pulled." : "pushed.")),
              std::string::npos)
        << sync.error().message;
    EXPECT_EQ(sync.error().message.find("ghp_another7"), std::string::npos);
  }
}

// A header the repository's own config adds for another host (an artifact
// server) is never sent to GitHub, so a signed-in run goes ahead beside it;
// one for an address git matches to GitHub's is still refused.
TEST_F(GitNetwork, AHeaderForAnotherHostLeavesASignedInRunAlone) {
  const std::string token = "ghp_otherhost62";
  connect(token);
  const std::string header = "Authorization: Bearer artifacts-own";
  struct Case {
    const char* name;
    std::string key;    // in .git/config
    std::string named;  // as a refusal names it; empty: the run goes ahead
    bool pull = false;
  };
  const Case cases[] = {
      {"an artifact server's", "http.https://artifacts.example.com/.extraHeader", ""},
      {"an artifact server's, on a pull", "http.https://artifacts.example.com/.extraHeader", "", true},
      {"another owner's repositories on GitHub", "http.https://github.com/other/.extraHeader", ""},
      {"GitHub's, for the repository's owner", "http.https://github.com/acme.extraHeader",
       "http.https://github.com/acme.extraheader"},
      {"every host under .com, on a pull", "http.https://*.com/.extraHeader", "http.https://*.com/.extraheader", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    if (c.pull) serve_site(base, "echo 3 > b && git add b && git commit -qm 3");
    else serve_site_for_a_push(base);
    plim::test::InterceptingProxy github((base / "served").string(), {"/acme/site.git"});
    sh(base / "work", "git config '" + c.key + "' '" + header + "'");

    auto sync = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      return c.pull ? plim::git_pull(shell, tokens, (base / "work").string(), "other-host")
                    : plim::git_push(shell, tokens, (base / "work").string(), "other-host");
    }();
    EXPECT_EQ(github.received().find("artifacts-own"), std::string::npos);
    if (c.named.empty()) {
      EXPECT_TRUE(sync) << sync.error().message;
      continue;
    }
    EXPECT_EQ(github.received(), "") << "the run went out";
    ASSERT_FALSE(sync);
    EXPECT_EQ(code_of(sync.error()), "INVALID_ARGUMENT");
    EXPECT_NE(sync.error().message.find("sets " + c.named + ", a header git would send GitHub"), std::string::npos)
        << sync.error().message;
  }
}

// submodule.recurse is read as git reads a boolean: a signed-in push keeps
// the submodule check exactly when git takes the value as true.
TEST_F(GitNetwork, APushReadsSubmoduleRecurseAsGitDoes) {
  const std::string token = "ghp_booleans63";
  connect(token);
  int n = 0;
  for (const std::string value : {"-1", "1k", "0x1", "YES", "0", "0x0", "off"}) {
    SCOPED_TRACE(value);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    serve_site_moving_its_submodule(base, "echo 3 > s && git add s && git commit -qm s3");
    plim::test::InterceptingProxy github((base / "served").string());
    sh(base / "work", "git config submodule.recurse " + value);
    const bool git_says_true = trimmed(sh(base / "work", "git config --type=bool submodule.recurse")) == "true";

    auto push = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      return plim::git_push(shell, tokens, (base / "work").string(), "booleans");
    }();
    EXPECT_EQ(!push, git_says_true) << (push ? "pushed" : push.error().message);
    if (!push) {
      EXPECT_NE(push.error().message.find("Push the submodule first"), std::string::npos) << push.error().message;
    }
  }
}

// Under a translated git the app still reads git's words: a pull that
// cannot fast-forward is a merge conflict, and a refused submodule check
// still says to push the submodule first.
TEST_F(GitNetwork, GitsWordsAreReadUnderATranslatedGit) {
  ASSERT_TRUE(fs::exists("/usr/share/locale/de/LC_MESSAGES/git.mo"));
  Setting language("LANGUAGE", "de");
  Setting locale("LC_ALL", "C.UTF-8");
  ASSERT_NE(sh(top.path(), "git rev-parse 2>&1 || true").find("Kein Git-Repository"), std::string::npos);

  ASSERT_TRUE(plim::git_push(shell, tokens, repo.str(), "german-1"));
  commit_elsewhere("theirs.txt");
  repo.write("mine.txt", "mine\n");
  repo.run("git add . && git commit -qm mine");
  auto diverged = plim::git_pull(shell, tokens, repo.str(), "german-2");
  ASSERT_FALSE(diverged);
  EXPECT_EQ(code_of(diverged.error()), "MERGE_CONFLICT") << diverged.error().message;

  connect("ghp_german64");
  fs::create_directories(top / "sub");
  serve_site_moving_its_submodule(top / "sub", "echo 3 > s && git add s && git commit -qm s3");
  plim::test::InterceptingProxy github((top / "sub/served").string());
  sh(top / "sub/work", "git config push.recurseSubmodules check");
  auto push = [&] {
    ReachingGithubThrough github_setup(top / "sub/home", github);
    return plim::git_push(shell, tokens, (top / "sub/work").string(), "german-3");
  }();
  ASSERT_FALSE(push);
  EXPECT_NE(push.error().message.find("The submodule at sub holds a commit this push refers to that none of its "
                                      "remotes has, so nothing was pushed. Push the submodule first"),
            std::string::npos)
      << push.error().message;
}

// Lets every git that opens the named pipe at `path` through once `after`
// has passed (it then reads an empty file), so a test of a run that would
// wait there ends.
class PipeUnblocker {
 public:
  PipeUnblocker(fs::path path, std::chrono::milliseconds after)
      : thread_([this, path = std::move(path), after] {
          const auto start = std::chrono::steady_clock::now();
          while (!done_) {
            if (std::chrono::steady_clock::now() - start > after)
              if (int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
            std::this_thread::sleep_for(50ms);
          }
        }) {}
  ~PipeUnblocker() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// A repository's config file, or its work tree's, that is a named pipe
// would hold every git that reads it: the run is refused at once, before
// git starts, naming the file.
TEST_F(GitNetwork, ANetworkRunRefusesAConfigFileThatIsAPipe) {
  struct Case {
    const char* name;
    std::string prepare;  // run in the repository first
    std::string file;     // below the repository, linked to the pipe
  };
  const Case cases[] = {
      {"the repository's config", "true", ".git/config"},
      {"the work tree's config", "git config extensions.worktreeConfig true", ".git/config.worktree"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GitRepo work;
    const fs::path pipe = top / ("pipe" + std::to_string(n++));
    work.run("git remote add origin " + remote + " && " + c.prepare + " && mkfifo '" + pipe.string() +
             "' && rm -f " + c.file + " && ln -s '" + pipe.string() + "' " + c.file);
    PipeUnblocker unblocker(pipe, 3s);
    const auto start = std::chrono::steady_clock::now();
    auto push = plim::git_push(shell, tokens, work.str(), "pipe");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    ASSERT_FALSE(push);
    EXPECT_EQ(code_of(push.error()), "INVALID_ARGUMENT");
    EXPECT_NE(push.error().message.find("configuration file \"" + (work / c.file).string() +
                                        "\" is a device, a pipe or a socket, not a file"),
              std::string::npos)
        << push.error().message;
  }
}

// An include of a path whose meaning depends on the process that opens it
// (/proc/self, /dev/fd) is refused whatever it leads to in this one, here
// an ordinary file it holds open: git's descriptor of that number is
// another, its protocol pipe on a transport.
TEST_F(GitNetwork, ANetworkRunRefusesAnIncludeOfADescriptor) {
  plim::test::write_file(top / "held.cfg", "[user]\n\tname = Someone\n");
  const int held = ::open((top / "held.cfg").c_str(), O_RDONLY);
  ASSERT_GE(held, 3);
  for (const std::string& path : {"/proc/self/fd/" + std::to_string(held), "/dev/fd/" + std::to_string(held)}) {
    SCOPED_TRACE(path);
    repo.run("git config include.path " + path);
    auto push = plim::git_push(shell, tokens, repo.str(), "descriptor");
    ASSERT_FALSE(push);
    EXPECT_EQ(code_of(push.error()), "INVALID_ARGUMENT");
    EXPECT_NE(push.error().message.find("sets include.path to \"" + path + "\", which is a device, a pipe or a socket"),
              std::string::npos)
        << push.error().message;
  }
  ::close(held);
}

// Includes nested deeper than git follows them make git refuse the config:
// the run says so, not that the repository is on no branch.
TEST_F(GitNetwork, IncludesNestedTooDeepHaveTheirOwnSentence) {
  for (int i = 1; i <= 11; ++i)
    plim::test::write_file(repo / (".git/inc" + std::to_string(i)),
                           "[include]\n\tpath = inc" + std::to_string(i + 1) + "\n");
  plim::test::write_file(repo / ".git/inc12", "[user]\n\tname = Someone\n");
  repo.run("git config include.path inc1");
  for (const bool pull : {true, false}) {
    SCOPED_TRACE(pull ? "pull" : "push");
    auto sync = pull ? plim::git_pull(shell, tokens, repo.str(), "deep")
                     : plim::git_push(shell, tokens, repo.str(), "deep");
    ASSERT_FALSE(sync);
    EXPECT_EQ(code_of(sync.error()), "INVALID_ARGUMENT");
    EXPECT_EQ(sync.error().message,
              "git refuses to read this repository's configuration: its includes (include.path and "
              "includeIf.<condition>.path) nest deeper than git follows them, as they do when a file includes "
              "itself (git stopped at .git/inc11, which .git/inc10 includes). Remove the include that goes too deep, "
              "and try again.");
  }
}

// An include in the repository's own config that names standard input, a
// named pipe, or a link to either, in the config or in a file it includes,
// would have git read it as configuration and wait until the run's limit.
// The run is refused first, signed in or out, naming the setting; an
// include of an ordinary file is read as git reads it.
TEST_F(GitNetwork, ANetworkRunRefusesAnIncludeThatNamesADeviceOrAPipe) {
  const std::string token = "ghp_include44";
  struct Case {
    const char* name;
    std::string config;  // run in the work clone
    std::string named;   // what the refusal says is set; empty: no refusal
    bool signed_in;
    bool pull;
  };
  const Case cases[] = {
      {"standard input, on a signed-in push", "git config include.path /dev/stdin",
       "sets include.path to \"/dev/stdin\"", true, false},
      {"standard input, on a signed-out pull", "git config include.path /dev/stdin",
       "sets include.path to \"/dev/stdin\"", false, true},
      {"a named pipe, under a condition, on a signed-in pull",
       "mkfifo ../pipe && git config includeIf.gitdir:/.path ../../pipe", "sets includeif.gitdir:/.path to \"../../pipe\"",
       true, true},
      {"a link to standard input, in a file the config includes, on a signed-out push",
       "ln -s /dev/stdin in-link && printf '[include]\\n\\tpath = in-link\\n' > extra.cfg && "
       "git config include.path ../extra.cfg",
       "extra.cfg) sets include.path to \"in-link\"", false, false},
      {"an ordinary file, on a signed-in push",
       "printf '[user]\\n\\tname = Someone\\n' > extra.cfg && git config include.path ../extra.cfg", "", true, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path base = top / ("case" + std::to_string(n++));
    fs::create_directories(base);
    if (c.pull) {
      serve_site(base, "echo 3 > b && git add b && git commit -qm 3");
    } else {
      serve_site_for_a_push(base);
    }
    plim::test::InterceptingProxy github((base / "served").string());
    tokens.tokens.clear();
    if (c.signed_in) connect(token);
    sh(base / "work", c.config);

    auto sync = [&] {
      ReachingGithubThrough github_setup(base / "home", github);
      return c.pull ? plim::git_pull(shell, tokens, (base / "work").string(), "include")
                    : plim::git_push(shell, tokens, (base / "work").string(), "include");
    }();
    EXPECT_FALSE(holds_token(github.received(), token));
    if (c.named.empty()) {
      EXPECT_TRUE(sync) << sync.error().message;
      continue;
    }
    EXPECT_EQ(github.received(), "") << "the run went out";
    ASSERT_FALSE(sync);
    EXPECT_EQ(code_of(sync.error()), "INVALID_ARGUMENT");
    EXPECT_NE(sync.error().message.find(c.named + ", which is a device, a pipe or a socket"), std::string::npos)
        << sync.error().message;
    EXPECT_NE(sync.error().message.find(c.pull ? "nothing was pulled" : "nothing was pushed"), std::string::npos);
  }
}

}  // namespace
