#include "sessions_lines.hpp"

#include "utf8.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace plim {

namespace {

// Whether the bytes could begin a multi-byte white-space character that the
// next read completes.
bool begins_space_character(std::string_view bytes) {
  static constexpr std::array<std::string_view, 19> SEQUENCES = {
      "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
      "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
      "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
      "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
  for (auto seq : SEQUENCES)
    if (bytes.size() < seq.size() && seq.substr(0, bytes.size()) == bytes) return true;
  return false;
}

// Whether a streamed line is white space only, fed piece by piece; a
// character split between two pieces is carried over.
class BlankRun {
 public:
  void feed(std::string_view piece) {
    if (!blank_) return;
    std::string s = std::move(carry_);
    carry_.clear();
    s.append(piece);
    const std::size_t i = skip_unicode_space(s);
    if (i == s.size()) return;
    if (s.size() - i < 3 && begins_space_character(std::string_view(s).substr(i))) {
      carry_ = s.substr(i);
      return;
    }
    blank_ = false;
  }
  bool blank() const { return blank_ && carry_.empty(); }
  void reset() {
    blank_ = true;
    carry_.clear();
  }

 private:
  bool blank_ = true;
  std::string carry_;
};

}  // namespace

void read_log_lines(const ReadSome& read, const LogLineSink& sink) {
  char buffer[SESSION_READ_BUFFER_BYTES + LOG_LINE_PADDING];
  // A line that does not end inside the buffer it began in gathers here.
  std::string line;
  // Set once the line outgrows the cap (plus one byte for a "\r"); from then
  // on only whether it is blank is followed.
  bool overlong = false;
  BlankRun rest;

  auto append = [&](std::string_view piece) {
    if (!overlong) {
      if (line.size() + piece.size() <= SESSION_LINE_MAX_BYTES + 1) {
        line.append(piece);
        return;
      }
      overlong = true;
      rest.feed(line);
      line.clear();
    }
    rest.feed(piece);
  };
  auto emit = [&](std::string_view text) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (!is_unicode_blank(text)) sink(text.size() > SESSION_LINE_MAX_BYTES ? LogLine::TooLong : LogLine::Text, text);
  };
  auto finish_gathered = [&] {
    if (overlong) {
      if (!rest.blank()) sink(LogLine::TooLong, {});
    } else {
      line.reserve(line.size() + LOG_LINE_PADDING);
      emit(line);
    }
    line.clear();
    overlong = false;
    rest.reset();
  };

  for (;;) {
    const ssize_t got = read(buffer, SESSION_READ_BUFFER_BYTES);
    if (got < 0) {
      if (errno == EINTR) continue;
      sink(LogLine::ReadFailed, {});
      return;
    }
    if (got == 0) break;
    const auto size = static_cast<std::size_t>(got);
    for (std::size_t at = 0; at < size;) {
      const void* newline = std::memchr(buffer + at, '\n', size - at);
      if (!newline) {
        append(std::string_view(buffer + at, size - at));
        break;
      }
      const auto end = static_cast<std::size_t>(static_cast<const char*>(newline) - buffer);
      if (line.empty() && !overlong) {
        emit(std::string_view(buffer + at, end - at));  // whole in this buffer: read in place
      } else {
        append(std::string_view(buffer + at, end - at));
        finish_gathered();
      }
      at = end + 1;
    }
  }
  if (!line.empty() || overlong) finish_gathered();
}

}  // namespace plim
