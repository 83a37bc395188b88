#pragma once
// The lines of one session log, read through one fixed buffer. A line longer
// than the cap is passed over as it streams by, never held whole.
#include <cstddef>
#include <functional>
#include <string_view>
#include <sys/types.h>

namespace plim {

inline constexpr std::size_t SESSION_READ_BUFFER_BYTES = 8 * 1024;
inline constexpr std::size_t SESSION_LINE_MAX_BYTES = 8 * 1024 * 1024;
// Readable bytes after every line handed on, for a parser that reads ahead
// in whole vector blocks.
inline constexpr std::size_t LOG_LINE_PADDING = 64;

// Like read(2): bytes read, 0 at the end, below 0 on a failure (errno set).
using ReadSome = std::function<ssize_t(char*, std::size_t)>;

enum class LogLine {
  Text,        // a line that is not blank, its line end removed
  TooLong,     // a line over the cap that is not blank; its text is not given
  ReadFailed,  // the read failed; nothing more is read from the source
};

// Called once per line that is not blank. A Text line's bytes stay valid
// for the call only and are followed by LOG_LINE_PADDING readable bytes.
using LogLineSink = std::function<void(LogLine, std::string_view text)>;

// Splits at "\n" (removing a "\r" before it); a last line without "\n" counts.
// Blank lines (Unicode white space only, of any length) are not handed on.
void read_log_lines(const ReadSome& read, const LogLineSink& sink);

}  // namespace plim
