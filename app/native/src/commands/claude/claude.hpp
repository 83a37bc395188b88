#pragma once
// How the Claude Code tool is invoked: its three modes, their argument lists
// and time limits, the check of texts handed to a session and the framing
// of a user message in its stream-json input.
#include "commands/proc/proc.hpp"

#include <chrono>
#include <string>

namespace plim {

inline constexpr std::chrono::seconds DEFAULT_RUN_TIMEOUT{1800};
inline constexpr std::chrono::seconds QA_RUN_TIMEOUT{5400};
inline constexpr std::chrono::seconds INTERVIEW_RUN_TIMEOUT{3600};
inline constexpr std::chrono::seconds PREFLIGHT_TIMEOUT{20};

inline constexpr std::size_t PROMPT_MAX_BYTES = 1048576;
// How much of a refused text its sentence quotes.
inline constexpr std::size_t PROMPT_QUOTE_MAX_CHARS = 200;

struct ClaudeMode {
  enum class Kind { Version, Print, Interview };
  Kind kind;
  std::string text;  // the prompt (Print) or the kickoff (Interview)

  static ClaudeMode version() { return {Kind::Version, {}}; }
  static ClaudeMode print(std::string prompt) { return {Kind::Print, std::move(prompt)}; }
  static ClaudeMode interview(std::string kickoff) { return {Kind::Interview, std::move(kickoff)}; }
};

// A `claude` run in `folder` (already through validate_cwd) with the default
// time limit; callers replace the limit where their run needs another.
ProcSpec claude_spec(const ClaudeMode& mode, const std::string& folder);

struct Prompt {
  // The text unchanged, or InvalidArgument when it is blank or over 1 MiB.
  static Expected<std::string, ProcError> parse(const std::string& text);
};

// One line of stream-json input: the user message and a newline.
std::string stream_json_user_message(const std::string& text);

}  // namespace plim
