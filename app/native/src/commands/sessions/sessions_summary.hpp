#pragma once
// The session-log summariser: the events of every log file of one folder,
// de-duplicated across files, summed into one reporting window.
#include "command_error.hpp"
#include "sessions_lines.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace plim {

inline constexpr std::int64_t MACHINE_GAP_CAP_MS = 5 * 60 * 1000;
inline constexpr std::int64_t HUMAN_GAP_CAP_MS = 15 * 60 * 1000;
inline constexpr std::string_view UNRECOGNISED_MODEL = "unrecognised-model";

struct ModelTokens {
  std::uint64_t input = 0;   // input plus cache-creation input tokens
  std::uint64_t output = 0;
};

// Every counter adds without an overflow check (64-bit wrap-around).
struct SessionMetrics {
  std::string dir;
  std::uint64_t session_count = 0;
  std::uint64_t prompt_count = 0;
  std::uint64_t touchpoint_count = 0;
  std::uint64_t claude_ms = 0;  // summed in milliseconds, truncated to seconds once
  std::uint64_t human_ms = 0;
  std::uint64_t tokens_input = 0;
  std::uint64_t tokens_output = 0;
  std::uint64_t tokens_cache_read = 0;
  std::map<std::string, ModelTokens, std::less<>> tokens_by_model;  // byte order
  std::optional<std::int64_t> window_start;                        // ms since 1970 UTC
  std::optional<std::int64_t> window_end;
  std::uint64_t files_seen = 0;
  std::uint64_t files_skipped = 0;
  std::uint64_t lines_parsed = 0;
  std::uint64_t lines_skipped = 0;
};

// The record the page receives, keys in its fixed order.
Json to_json(const SessionMetrics& metrics);

// Whether a model id is kept as it is: 1 to 64 bytes of ASCII letters,
// digits, "-", ".", ":", "_" and "@".
bool is_model_id(std::string_view id);

// One summarising call: its own parser, id sets, map and counters.
class SessionSummariser {
 public:
  SessionSummariser();
  ~SessionSummariser();
  SessionSummariser(const SessionSummariser&) = delete;
  SessionSummariser& operator=(const SessionSummariser&) = delete;

  // A listed log file passed over unread.
  void skip_file();
  // A listed log file, read to its end or to its first read failure; the
  // events read before a failure still count.
  void add_file(const ReadSome& read);
  // The summary of the files so far, as read from the folder `dir`.
  SessionMetrics result(const std::string& dir) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace plim
