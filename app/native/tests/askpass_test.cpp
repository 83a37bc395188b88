// The built executable in askpass mode, run as git would run it.
#include "askpass.hpp"
#include "child_process.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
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
    // A user name shown decoded: "x@github.com/" before evil.example.
    {"password_at_after_host", "Password for 'https://x@github.com/@evil.example': ", "t", 1, ""},
    {"password_at_in_path", "Password for 'https://x-access-token@github.com/acme/web.git@evil.example': ",
     "t", 1, ""},
    {"password_github_other_port", "Password for 'https://x-access-token@github.com:8443': ", "t",
     1, ""},
    {"password_unquoted_url", "Password for https://x-access-token@github.com: ", "t", 1, ""},
    {"password_token_unset", kGithubPassword, std::nullopt, 1, ""},
    {"password_token_empty", kGithubPassword, "", 1, ""},
    {"password_token_not_utf8", kGithubPassword, "\xff\xfe", 1, ""},
    {"neither_word", "Enter passphrase for key: ", "t", 1, ""},
    // Putting the sign-in away succeeds only once the channel says it is closed.
    {"close_confirmed", plim::ASKPASS_CLOSE_REQUEST, plim::ASKPASS_CLOSED, 0, ""},
    {"close_answered_otherwise", plim::ASKPASS_CLOSE_REQUEST, "ghp_abc", 1, ""},
    {"close_without_channel", plim::ASKPASS_CLOSE_REQUEST, std::nullopt, 1, ""},
    {"no_argument", std::nullopt, "t", 1, ""},
};

// The application's end of the channel, as the runner opens one: a socket
// in a private folder that answers every connection with `token` (or closes
// without a word when there is none) and notes each prompt it was sent.
class TokenServer {
 public:
  explicit TokenServer(std::optional<std::string> token) : token_(std::move(token)) {
    address_ = (folder_.path() / "socket").string();
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    std::memcpy(local.sun_path, address_.data(), address_.size());
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(listen_fd_, 4) != 0)
      throw std::runtime_error("socket failed");
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { serve(); });
  }
  ~TokenServer() {
    const std::uint64_t one = 1;
    EXPECT_EQ(::write(stop_fd_, &one, sizeof one), 8);
    thread_.join();
    ::close(listen_fd_);
    ::close(stop_fd_);
  }
  const std::string& address() const { return address_; }
  std::vector<std::string> prompts() {
    std::lock_guard lock(mu_);
    return prompts_;
  }

 private:
  void serve() {
    for (;;) {
      pollfd ready[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
      if (::poll(ready, 2, -1) < 0 || ready[1].revents) return;
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      auto prompt = plim::receive_on_channel(fd);
      {
        std::lock_guard lock(mu_);
        prompts_.push_back(prompt.value_or("<unreadable>"));
      }
      if (token_) plim::send_on_channel(fd, *token_);
      ::close(fd);
    }
  }

  plim::test::TempDir folder_{"askpass-channel-"};
  std::optional<std::string> token_;
  std::string address_;
  int listen_fd_ = -1;
  int stop_fd_ = -1;
  std::thread thread_;
  std::mutex mu_;
  std::vector<std::string> prompts_;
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
  std::optional<TokenServer> channel;
  if (c.token) {
    channel.emplace(*c.token);
    env["TR_ASKPASS_SOCKET"] = channel->address();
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

// git asks for the user name first and the password second; only the
// password prompt for GitHub reaches the application, with git's prompt as
// it stands, and the helper answers exactly what the application answered.
TEST(AskpassChannel, AsksTheApplicationOnlyForGithubsPassword) {
  plim::test::TempDir home("askpass-home-");
  auto env = helper_env(home);
  TokenServer channel("ghp_once");
  env["TR_ASKPASS_SOCKET"] = channel.address();
  EXPECT_EQ(run_child({PLIM_EXE, "Username for 'https://github.com': "}, env).out, "x-access-token\n");
  EXPECT_EQ(run_child({PLIM_EXE, "Password for 'https://evil.example': "}, env).exit_code, 1);
  EXPECT_EQ(channel.prompts(), std::vector<std::string>{});
  auto asked = run_child({PLIM_EXE, kGithubPassword}, env);
  EXPECT_EQ(asked.exit_code, 0);
  EXPECT_EQ(asked.out, "ghp_once\n");
  EXPECT_EQ(channel.prompts(), std::vector<std::string>{kGithubPassword});

  // An application that refuses closes without a word: no answer.
  TokenServer refusing(std::nullopt);
  env["TR_ASKPASS_SOCKET"] = refusing.address();
  auto refused = run_child({PLIM_EXE, kGithubPassword}, env);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refusing.prompts().size(), 1u);
}

// The token comes from the application's socket or not at all: not from a
// variable, not from an inherited pipe, not through a relative path or one
// where nothing listens.
TEST(AskpassChannel, NothingButTheSocketCarriesTheToken) {
  plim::test::TempDir home("askpass-home-");
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "ghp_pipe", 8), 8);
  ::close(fds[1]);
  struct Case {
    const char* name;
    std::map<std::string, std::string> extra;
  };
  const Case cases[] = {
      {"token variable", {{"TR_ASKPASS_TOKEN", "ghp_env"}}},
      {"inherited pipe", {{"TR_ASKPASS_FD", std::to_string(fds[0])}}},
      {"relative socket path", {{"TR_ASKPASS_SOCKET", "socket"}}},
      {"nothing listening", {{"TR_ASKPASS_SOCKET", (home.path() / "none").string()}}},
  };
  for (const auto& c : cases) {
    auto env = helper_env(home);
    env.insert(c.extra.begin(), c.extra.end());
    auto result = run_child({PLIM_EXE, kGithubPassword}, env);
    EXPECT_EQ(result.exit_code, 1) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
  }
  ::close(fds[0]);
}

}  // namespace
