#pragma once
// One session-log line read as it streams by, piece by piece, without ever
// holding it whole: the line is checked as UTF-8 and as a JSON object in
// full, and only the fields the summary reads are kept. A key that repeats
// within an object counts at its first occurrence only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plim {

inline constexpr std::size_t SESSION_LINE_MAX_BYTES = 8 * 1024 * 1024;

enum class LineVerdict : std::uint8_t {
  Blank,    // white space only (Unicode's, of any length): neither read nor skipped
  Skipped,  // not valid UTF-8 or JSON, not an object, or longer than the cap
  Object,   // a JSON object within the cap; its fields are kept
};

// A string the line holds at a key, unescaped; `present` only when the
// key's value is a string.
struct TextField {
  bool present = false;
  std::size_t offset = 0;
  std::size_t size = 0;
};

enum class ContentShape : std::uint8_t { Missing, Text, Parts, Other };

// What the summary reads from one line; the message's fields only when
// "message" is an object, the usage counts only when "usage" in it is one.
struct LogLineFields {
  TextField type, timestamp, uuid, request_id;
  bool is_meta = false;      // JSON true, nothing else
  bool is_sidechain = false;
  bool message = false;
  ContentShape content = ContentShape::Missing;
  bool content_has_tool_result = false;  // a part that is an object of type "tool_result"
  bool usage = false;
  // Non-negative integers; anything else reads as 0.
  std::uint64_t input_tokens = 0, cache_creation_input_tokens = 0, output_tokens = 0, cache_read_input_tokens = 0;
  TextField message_id, model;
};

class LogLineScanner {
 public:
  LogLineScanner();

  // The next bytes of the current line, which hold no "\n".
  void feed(const char* begin, const char* end);
  // The line has ended ("\r" before its end included); fields() and text()
  // describe it until reset().
  LineVerdict finish() const;
  const LogLineFields& fields() const { return fields_; }
  std::string_view text(const TextField& field) const {
    return std::string_view(texts_).substr(field.offset, field.size);
  }
  // Ready for the next line.
  void reset();

 private:
  enum class State : std::uint8_t;
  enum class Role : std::uint8_t;
  enum class Target : std::uint8_t;
  struct Frame {
    bool array;
    Role role;
  };

  void fail();
  void scan(const char* p, const char* end);
  const char* scan_blank(const char* p, const char* end);
  bool begin_value(char c);
  bool open(bool array);
  void close();
  bool end_string();
  bool end_number();
  void end_literal();
  void put(char c) { keep(&c, &c + 1); }
  // Most strings are kept nowhere: only those the summary reads pay for it.
  void keep(const char* from, const char* to) {
    if (keep_ && from != to) keep_kept(from, to);
  }
  void keep_kept(const char* from, const char* to);
  const char* scan_string(const char* p, const char* end);
  void put_code_point(std::uint32_t cp);
  Target key_target() const;

  State state_;
  std::size_t length_ = 0;
  char last_ = 0;
  std::vector<Frame> frames_;
  Target target_;
  std::uint32_t seen_ = 0;  // bits of the targets already met in this line
  bool part_type_seen_ = false;
  bool in_key_ = false;
  // The string being read is kept here (a key in key_, a wanted value in
  // texts_), or nowhere.
  std::string* keep_ = nullptr;
  std::string key_;
  bool key_too_long_ = false;
  std::string texts_;
  std::size_t text_start_ = 0;
  std::string number_;
  const char* literal_ = nullptr;
  std::uint8_t literal_at_ = 0;
  std::uint8_t utf8_need_ = 0, utf8_lo_ = 0, utf8_hi_ = 0;
  std::uint8_t hex_digits_ = 0;
  std::uint32_t code_unit_ = 0, high_surrogate_ = 0;
  char blank_carry_[4] = {};
  std::uint8_t blank_carry_size_ = 0;
  LogLineFields fields_;
};

}  // namespace plim
