/*
 * Cuts a byte stream into lines, feeding the scanner piece by piece and giving the sink each
 * line's verdict before the scanner is reset for the next.
 */
#include "sessions_lines.hpp"

#include <cerrno>
#include <cstring>

namespace plim {

void read_log_lines(const ReadSome& read, LogLineScanner& scanner, const LogLineSink& sink) {
  char buffer[SESSION_READ_BUFFER_BYTES];
  bool open_line = false;  // bytes of a line not yet ended have been scanned
  auto end_line = [&] {
    sink(scanner.finish(), scanner);
    scanner.reset();
    open_line = false;
  };
  for (;;) {
    const ssize_t got = read(buffer, SESSION_READ_BUFFER_BYTES);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Whatever was scanned of the open line is dropped first, so the sink sees no half-read
      // fields.
      scanner.reset();
      sink(LineVerdict::Skipped, scanner);
      return;
    }
    if (got == 0) break;
    const char* at = buffer;
    const char* const end = buffer + got;
    while (at < end) {
      const auto* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      scanner.feed(at, newline ? newline : end);
      if (!newline) {
        open_line = true;
        break;
      }
      end_line();
      at = newline + 1;
    }
  }
  // Input that ends in a newline has no open line here, so no extra blank line is reported.
  if (open_line) end_line();
}

}  // namespace plim
