#pragma once
// The lines of one session log, read through one fixed buffer and scanned
// as they stream by, so no line is ever held whole.
#include "sessions_scan.hpp"

#include <cstddef>
#include <functional>
#include <sys/types.h>

namespace plim {

inline constexpr std::size_t SESSION_READ_BUFFER_BYTES = 8 * 1024;

// Like read(2): bytes read, 0 at the end, below 0 on a failure (errno set).
using ReadSome = std::function<ssize_t(char*, std::size_t)>;

// Called at the end of every line with its verdict, the scanner holding the
// line's fields. A failed read is one skipped line, and nothing more is read.
using LogLineSink = std::function<void(LineVerdict, const LogLineScanner&)>;

// Splits at "\n"; a last line without "\n" counts.
void read_log_lines(const ReadSome& read, LogLineScanner& scanner, const LogLineSink& sink);

}  // namespace plim
