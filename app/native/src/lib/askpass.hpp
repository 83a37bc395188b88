#pragma once
// git's askpass helper: the executable started with TR_ASKPASS set answers one
// credential prompt on standard output and exits. No window, no thread, no
// settings, nothing on standard error.
#include <optional>
#include <string>

namespace plim {

inline constexpr const char* ASKPASS_USER_NAME = "x-access-token";

// The answer for `prompt`, or nothing when the prompt gets no answer.
// `token` is TR_ASKPASS_TOKEN as found (nothing when unset).
std::optional<std::string> askpass_answer(const std::string& prompt,
                                          const std::optional<std::string>& token);

// Whole helper mode: reads argv[1] and TR_ASKPASS_TOKEN, writes the answer.
int askpass_helper_main(int argc, char** argv);

}  // namespace plim
