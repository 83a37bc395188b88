#include "askpass.hpp"
#include "utf8.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace plim {

namespace {

std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The token goes only to GitHub over https: the prompt must name an https URL
// whose host is github.com (git asks "Password for 'https://x-access-token@github.com': ").
bool names_github_over_https(const std::string& lowered) {
  const std::string scheme = "https://";
  auto at = lowered.find(scheme);
  if (at == std::string::npos) return false;
  std::size_t start = at + scheme.size();
  std::size_t end = lowered.find_first_of("/'\" ?#\t\r\n", start);
  std::string authority = lowered.substr(start, end == std::string::npos ? std::string::npos
                                                                         : end - start);
  auto user_end = authority.rfind('@');
  std::string host = user_end == std::string::npos ? authority : authority.substr(user_end + 1);
  return host == "github.com";
}

bool write_all(const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(STDOUT_FILENO, s.data() + done, s.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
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
  return write_all(*answer + "\n") ? 0 : 1;
}

}  // namespace plim
