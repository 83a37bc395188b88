#include "askpass.hpp"
#include "fd_write.hpp"
#include "text.hpp"
#include "utf8.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

}  // namespace

std::optional<std::string> askpass_answer(const std::string& prompt,
                                          const std::optional<std::string>& token) {
  const std::string lowered = ascii_lower(prompt);
  if (lowered.find("username") != std::string::npos) return std::string(ASKPASS_USER_NAME);
  if (lowered.find("password") == std::string::npos) return std::nullopt;
  if (!names_github_over_https(lowered)) return std::nullopt;
  if (!token || token->empty() || !is_valid_utf8(*token)) return std::nullopt;
  return *token;
}

int askpass_helper_main(int argc, char** argv) {
  const std::string prompt = argc > 1 && argv[1] ? argv[1] : "";
  const char* raw = std::getenv("TR_ASKPASS_TOKEN");
  std::optional<std::string> token;
  if (raw) token = std::string(raw);
  auto answer = askpass_answer(prompt, token);
  if (!answer) return 1;
  // One write of answer and line feed; stdout is unbuffered at this level.
  return write_all(STDOUT_FILENO, *answer + "\n") ? 0 : 1;
}

}  // namespace plim
