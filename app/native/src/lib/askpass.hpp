#pragma once
// git's askpass helper: the executable started with TR_ASKPASS set answers one
// credential prompt on standard output and exits. No window, no thread, no
// settings, nothing on standard error.
//
// The token is nowhere in what git and the programs it starts inherit: no
// variable holds it and no descriptor leads to it. For GitHub's password
// prompt the helper asks the application over the socket named in
// TR_ASKPASS_SOCKET (sending the prompt, then ending its side), and the
// application answers the token, or closes without a word, once it has
// checked who is asking (commands/proc/askpass_channel.hpp).
//
// The same socket takes one more request, with which the hooks a run holding
// the token starts put the sign-in away before the repository's own hook
// runs: from then on the run answers no one.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plim {

inline constexpr const char* ASKPASS_USER_NAME = "x-access-token";
inline constexpr const char* ASKPASS_MODE_ENV = "TR_ASKPASS";
inline constexpr const char* ASKPASS_CHANNEL_ENV = "TR_ASKPASS_SOCKET";
// The request that closes the channel for the rest of its run, sent as the
// helper's argument; it names neither a user name nor a password, so git
// never sends it. The channel confirms with ASKPASS_CLOSED.
inline constexpr const char* ASKPASS_CLOSE_REQUEST = "tolvaran-plim: put the GitHub sign-in away";
inline constexpr const char* ASKPASS_CLOSED = "closed";
// Longest prompt and longest answer either side reads.
inline constexpr std::size_t ASKPASS_CHANNEL_MAX_BYTES = 4096;

// Whether `prompt` is the one a token answers: git asking for the password
// of an https address on GitHub.
bool asks_for_github_password(const std::string& prompt);

// The answer for `prompt`, or nothing when the prompt gets no answer.
// `token` is what the channel answered (nothing when it refused or failed).
std::optional<std::string> askpass_answer(const std::string& prompt,
                                          const std::optional<std::string>& token);

// One side of the channel's exchange on a connected socket: all of `bytes`
// sent (never raising SIGPIPE), or everything up to the peer's end when it
// is at most ASKPASS_CHANNEL_MAX_BYTES long. False / nothing on any failure,
// a timeout included.
bool send_on_channel(int fd, std::string_view bytes);
std::optional<std::string> receive_on_channel(int fd);

// Whole helper mode: reads argv[1], asks the channel when the prompt needs
// the token, and writes the answer. Given ASKPASS_CLOSE_REQUEST it writes
// nothing and exits 0 only once the channel has confirmed it is closed.
int askpass_helper_main(int argc, char** argv);

}  // namespace plim
