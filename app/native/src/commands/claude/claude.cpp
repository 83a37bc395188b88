/*
 * Builds the process description for a `claude` run and checks and frames the texts given to it.
 * Callers pass a text through Prompt::parse, then the mode to claude_spec, which picks the
 * arguments and input; follow-up messages use the same framing as an interview's kickoff.
 */
#include "claude.hpp"
#include "utf8.hpp"

#include "json.hpp"

namespace plim {

namespace {

// The first `max` characters of valid UTF-8 text, and whether it was cut.
std::pair<std::string, bool> first_chars(const std::string& text, std::size_t max) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes are not counted, so a cut falls between characters. With a maximum of 2,
    // "aéb" is cut at byte 3, after both bytes of "é".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count == max) return {text.substr(0, i), true};
    ++count;
  }
  return {text, false};
}

ProcError refuse_prompt(const std::string& text, const std::string& reason) {
  // A prompt may be a megabyte long; the sentence quotes its start only.
  auto [head, cut] = first_chars(to_utf8_lossy(text), PROMPT_QUOTE_MAX_CHARS);
  std::string value = quote_literal(head) + (cut ? "…" : "");
  return ProcError{ProcErrorKind::InvalidArgument,
                   "prompt " + value + " is not usable: " + reason + ".", {}, {}};
}

}  // namespace

ProcSpec claude_spec(const ClaudeMode& mode, const std::string& folder) {
  ProcSpec spec;
  spec.program = ProcProgram::Claude;
  spec.cwd = folder;
  spec.timeout = DEFAULT_RUN_TIMEOUT;
  switch (mode.kind) {
    case ClaudeMode::Kind::Version:
      spec.args = {"--version"};
      break;
    case ClaudeMode::Kind::Print:
      spec.args = {"--print", "--output-format", "stream-json", "--verbose"};
      spec.input = mode.text;
      break;
    case ClaudeMode::Kind::Interview:
      // The empty entry after --tools is deliberate: it gives the session no tools.
      spec.args = {"--print",       "--input-format",        "stream-json",
                   "--output-format", "stream-json",         "--verbose",
                   "--tools",       "",                      "--strict-mcp-config",
                   "--disable-slash-commands"};
      // Framed as JSON to match --input-format; Print mode passes its text plain.
      spec.input = stream_json_user_message(mode.text);
      break;
  }
  return spec;
}

Expected<std::string, ProcError> Prompt::parse(const std::string& text) {
  if (is_blank(text)) return refuse_prompt(text, "it is empty");
  // Counts bytes, not characters; exactly 1048576 is accepted.
  if (text.size() > PROMPT_MAX_BYTES) return refuse_prompt(text, "it is larger than 1 MiB");
  return text;
}

std::string stream_json_user_message(const std::string& text) {
  Json message = {{"message", {{"content", text}, {"role", "user"}}}, {"type", "user"}};
  // Invalid UTF-8 is replaced instead of throwing, and newlines inside the text are escaped, so
  // the message stays on one line.
  return message.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace plim
