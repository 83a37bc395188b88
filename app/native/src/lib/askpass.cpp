#include "askpass.hpp"
#include "fd_write.hpp"
#include "text.hpp"
#include "utf8.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace plim {

namespace {

// The token goes only to GitHub over https. Git quotes the remote in its
// prompt ("Password for 'https://x-access-token@github.com': "); the quoted
// text runs from the first quote to the last, and is read by the URL
// grammar: scheme, then the authority up to the first "/", "?" or "#",
// whose user information ends at its last "@", then host and port. So
// "'https://x@github.com'@evil.com'" names evil.com, as git itself reads it.
// An "@" after the host ("'https://x@github.com/@evil.com'") is refused too:
// that is how a git that prints user names decoded would show a user name
// holding "github.com/" in front of another host.
bool names_github_over_https(const std::string& lowered) {
  const auto open = lowered.find('\'');
  const auto close = lowered.rfind('\'');
  if (open == std::string::npos || close == open) return false;
  const std::string url = lowered.substr(open + 1, close - open - 1);
  const std::string scheme = "https://";
  if (url.compare(0, scheme.size(), scheme) != 0) return false;
  const std::size_t start = scheme.size();
  const std::size_t end = url.find_first_of("/?#", start);
  if (end != std::string::npos && url.find('@', end) != std::string::npos) return false;
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  std::string host = authority, port;
  if (auto colon = authority.rfind(':'); colon != std::string::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  return host == "github.com" && (port.empty() || port == "443");
}

// Seconds the helper waits for the application's answer: it comes at once
// unless the application is gone.
constexpr int CHANNEL_WAIT_SECONDS = 10;

// The application's answer to `request`, sent over the socket named in the
// environment. Nothing when the variable is missing or not an absolute
// path, or the application refused or did not answer.
std::optional<std::string> ask_channel(const std::string& request) {
  const char* address = std::getenv(ASKPASS_CHANNEL_ENV);
  sockaddr_un peer{};
  peer.sun_family = AF_UNIX;
  if (!address || address[0] != '/' || std::strlen(address) >= sizeof peer.sun_path) return std::nullopt;
  std::memcpy(peer.sun_path, address, std::strlen(address));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  const timeval wait{CHANNEL_WAIT_SECONDS, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  std::optional<std::string> answer;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 && send_on_channel(fd, request) &&
      ::shutdown(fd, SHUT_WR) == 0)
    answer = receive_on_channel(fd);
  ::close(fd);
  if (answer && answer->empty()) return std::nullopt;
  return answer;
}

}  // namespace

bool send_on_channel(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> receive_on_channel(int fd) {
  std::string bytes;
  char buf[512];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > ASKPASS_CHANNEL_MAX_BYTES) return std::nullopt;
  }
}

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
  if (prompt == ASKPASS_CLOSE_REQUEST) return ask_channel(prompt) == std::string(ASKPASS_CLOSED) ? 0 : 1;
  std::optional<std::string> token;
  if (asks_for_github_password(prompt)) token = ask_channel(prompt);
  // From here on it holds the token, so no other program of the user may
  // open its memory. Not before: the application tells the helper from a
  // stand-in by /proc/<pid>/exe, which the kernel shows another process of
  // the user only while this one is dumpable.
  ::prctl(PR_SET_DUMPABLE, 0);
  auto answer = askpass_answer(prompt, token);
  if (!answer) return 1;
  // One write of answer and line feed; stdout is unbuffered at this level.
  return write_all(STDOUT_FILENO, *answer + "\n") ? 0 : 1;
}

}  // namespace plim
