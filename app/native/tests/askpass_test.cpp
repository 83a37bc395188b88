// The built executable in askpass mode, run as git would run it.
#include "child_process.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace {

using plim::test::run_child;

struct Case {
  const char* name;
  std::optional<std::string> prompt;  // nothing: no argument at all
  std::optional<std::string> token;   // nothing: no channel at all
  int exit_code;
  std::string out;
};

const std::string kGithubPassword = "Password for 'https://x-access-token@github.com': ";

const Case kCases[] = {
    {"username_with_token", "Username for 'https://github.com': ", "tok", 0, "x-access-token\n"},
    {"username_without_token", "Username for 'https://github.com': ", std::nullopt, 0,
     "x-access-token\n"},
    {"password_github_https", kGithubPassword, "ghp_abc", 0, "ghp_abc\n"},
    {"password_in_capitals", "PASSWORD FOR 'HTTPS://X-ACCESS-TOKEN@GITHUB.COM': ", "t", 0, "t\n"},
    {"both_words_gets_username", "username and password for 'https://github.com'", "t", 0,
     "x-access-token\n"},
    {"token_bytes_exact_with_spaces", kGithubPassword, "  spaced token  ", 0,
     "  spaced token  \n"},
    {"password_other_host", "Password for 'https://x-access-token@gitlab.com': ", "t", 1, ""},
    {"password_lookalike_host", "Password for 'https://x-access-token@github.com.evil.io': ",
     "t", 1, ""},
    {"password_plain_http", "Password for 'http://x-access-token@github.com': ", "t", 1, ""},
    {"password_no_url", "Password: ", "t", 1, ""},
    {"password_github_port_443", "Password for 'https://x-access-token@github.com:443': ", "t", 0,
     "t\n"},
    {"password_github_with_path", "Password for 'https://x-access-token@github.com/acme/web.git': ",
     "t", 0, "t\n"},
    // The user information runs to the last "@" of the authority: these name evil.com.
    {"password_quote_in_user_info", "Password for 'https://x@github.com'@evil.com': ", "t", 1, ""},
    {"password_at_in_user_info", "Password for 'https://x@github.com@evil.com': ", "t", 1, ""},
    {"password_github_in_path", "Password for 'https://evil.com/https://github.com': ", "t", 1, ""},
    {"password_github_other_port", "Password for 'https://x-access-token@github.com:8443': ", "t",
     1, ""},
    {"password_unquoted_url", "Password for https://x-access-token@github.com: ", "t", 1, ""},
    {"password_token_unset", kGithubPassword, std::nullopt, 1, ""},
    {"password_token_empty", kGithubPassword, "", 1, ""},
    {"password_token_not_utf8", kGithubPassword, "\xff\xfe", 1, ""},
    {"neither_word", "Enter passphrase for key: ", "t", 1, ""},
    {"no_argument", std::nullopt, "t", 1, ""},
};

// A token channel as the runner makes one: a pipe holding the token, its
// write end closed, its read end inherited by the helper.
class Channel {
 public:
  explicit Channel(const std::string& token) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    read_fd_ = fds[0];
    EXPECT_EQ(::write(fds[1], token.data(), token.size()), static_cast<ssize_t>(token.size()));
    ::close(fds[1]);
  }
  ~Channel() { ::close(read_fd_); }
  std::string number() const { return std::to_string(read_fd_); }

 private:
  int read_fd_ = -1;
};

std::map<std::string, std::string> helper_env(const plim::test::TempDir& home) {
  return {{"TR_ASKPASS", ""}, {"HOME", home.path().string()}, {"PATH", "/usr/bin:/bin"}};
}

// A case shows as its name in test listings, not as its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class AskpassTest : public ::testing::TestWithParam<Case> {};

TEST_P(AskpassTest, AnswersOnlyWhatItShould) {
  const Case& c = GetParam();
  plim::test::TempDir home("askpass-home-");
  auto env = helper_env(home);
  std::optional<Channel> channel;
  if (c.token) {
    channel.emplace(*c.token);
    env["TR_ASKPASS_FD"] = channel->number();
  }
  std::vector<std::string> argv = {PLIM_EXE};
  if (c.prompt) argv.push_back(*c.prompt);

  auto result = run_child(argv, env);

  EXPECT_EQ(result.exit_code, c.exit_code);
  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, "");
  // The helper never touches settings or anything else under HOME.
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

INSTANTIATE_TEST_SUITE_P(Prompts, AskpassTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// git asks for the user name first and the password second; the channel
// gives the token to the password prompt once, and to no one after it.
TEST(AskpassChannel, GivesTheTokenUpOnceAndNeverFromTheEnvironment) {
  plim::test::TempDir home("askpass-home-");
  auto env = helper_env(home);
  Channel channel("ghp_once");
  env["TR_ASKPASS_FD"] = channel.number();
  EXPECT_EQ(run_child({PLIM_EXE, "Username for 'https://github.com': "}, env).out, "x-access-token\n");
  EXPECT_EQ(run_child({PLIM_EXE, "Password for 'https://evil.example': "}, env).exit_code, 1);
  auto first = run_child({PLIM_EXE, kGithubPassword}, env);
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.out, "ghp_once\n");
  auto second = run_child({PLIM_EXE, kGithubPassword}, env);
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(second.out, "");

  // A token in the environment is not a channel, nor is a descriptor that
  // is not a pipe (standard error, say).
  auto from_env = helper_env(home);
  from_env["TR_ASKPASS_TOKEN"] = "ghp_env";
  EXPECT_EQ(run_child({PLIM_EXE, kGithubPassword}, from_env).out, "");
  from_env["TR_ASKPASS_FD"] = "2";
  EXPECT_EQ(run_child({PLIM_EXE, kGithubPassword}, from_env).out, "");
  from_env["TR_ASKPASS_FD"] = "3x";
  EXPECT_EQ(run_child({PLIM_EXE, kGithubPassword}, from_env).out, "");
}

}  // namespace
