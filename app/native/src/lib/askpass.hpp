#pragma once
// git's askpass helper: the executable started with TR_ASKPASS set answers one
// credential prompt on standard output and exits. No window, no thread, no
// settings, nothing on standard error.
//
// The token never travels in the environment, where every hook, filter and
// program git starts would find it: the application writes it into a pipe
// whose read end git's children inherit, under the descriptor number in
// TR_ASKPASS_FD. The helper reads it only for GitHub's password prompt, and
// a pipe gives it up once, so whatever runs after the exchange finds nothing.
#include <optional>
#include <string>

namespace plim {

inline constexpr const char* ASKPASS_USER_NAME = "x-access-token";
inline constexpr const char* ASKPASS_MODE_ENV = "TR_ASKPASS";
inline constexpr const char* ASKPASS_CHANNEL_ENV = "TR_ASKPASS_FD";
inline constexpr std::size_t ASKPASS_CHANNEL_MAX_BYTES = 4096;

// Whether `prompt` is the one a token answers: git asking for the password
// of an https address on GitHub.
bool asks_for_github_password(const std::string& prompt);

// The answer for `prompt`, or nothing when the prompt gets no answer.
// `token` is what the channel held (nothing when it was empty or unreadable).
std::optional<std::string> askpass_answer(const std::string& prompt,
                                          const std::optional<std::string>& token);

// Whole helper mode: reads argv[1], and the channel when the prompt needs
// the token, and writes the answer.
int askpass_helper_main(int argc, char** argv);

}  // namespace plim
