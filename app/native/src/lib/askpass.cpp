#include "askpass.hpp"
#include "fd_write.hpp"
#include "text.hpp"
#include "utf8.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

namespace {

// The token goes only to GitHub over https. Git quotes the remote in its
// prompt ("Password for 'https://x-access-token@github.com': "); the quoted
// text runs from the first quote to the last, and is read by the URL
// grammar: scheme, then the authority up to the first "/", "?" or "#",
// whose user information ends at its last "@", then host and port. So
// "'https://x@github.com'@evil.com'" names evil.com, as git itself reads it.
bool names_github_over_https(const std::string& lowered) {
  const auto open = lowered.find('\'');
  const auto close = lowered.rfind('\'');
  if (open == std::string::npos || close == open) return false;
  const std::string url = lowered.substr(open + 1, close - open - 1);
  const std::string scheme = "https://";
  if (url.compare(0, scheme.size(), scheme) != 0) return false;
  const std::size_t start = scheme.size();
  const std::size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  std::string host = authority, port;
  if (auto colon = authority.rfind(':'); colon != std::string::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  return host == "github.com" && (port.empty() || port == "443");
}

// The token from the channel named in the environment: a pipe, read to its
// end once. Nothing when the variable is missing or names anything else.
std::optional<std::string> read_token_channel() {
  const char* raw = std::getenv(ASKPASS_CHANNEL_ENV);
  if (!raw || !*raw) return std::nullopt;
  int fd = 0;
  for (const char* c = raw; *c; ++c) {
    if (*c < '0' || *c > '9' || fd > 100000) return std::nullopt;
    fd = fd * 10 + (*c - '0');
  }
  struct stat st;
  if (fd <= STDERR_FILENO || ::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return std::nullopt;
  std::string token;
  char buf[512];
  while (token.size() <= ASKPASS_CHANNEL_MAX_BYTES) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    token.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (token.empty() || token.size() > ASKPASS_CHANNEL_MAX_BYTES) return std::nullopt;
  return token;
}

}  // namespace

bool asks_for_github_password(const std::string& prompt) {
  const std::string lowered = ascii_lower(prompt);
  return lowered.find("username") == std::string::npos && lowered.find("password") != std::string::npos &&
         names_github_over_https(lowered);
}

std::optional<std::string> askpass_answer(const std::string& prompt,
                                          const std::optional<std::string>& token) {
  if (ascii_lower(prompt).find("username") != std::string::npos) return std::string(ASKPASS_USER_NAME);
  if (!asks_for_github_password(prompt)) return std::nullopt;
  if (!token || token->empty() || !is_valid_utf8(*token)) return std::nullopt;
  return *token;
}

int askpass_helper_main(int argc, char** argv) {
  const std::string prompt = argc > 1 && argv[1] ? argv[1] : "";
  std::optional<std::string> token;
  if (asks_for_github_password(prompt)) token = read_token_channel();
  auto answer = askpass_answer(prompt, token);
  if (!answer) return 1;
  // One write of answer and line feed; stdout is unbuffered at this level.
  return write_all(STDOUT_FILENO, *answer + "\n") ? 0 : 1;
}

}  // namespace plim
