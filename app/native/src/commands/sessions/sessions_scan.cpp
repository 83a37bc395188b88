/*
 * Checks one log line as JSON while its bytes stream in, and picks out the few fields the summary
 * needs without building a tree. feed passes each piece to scan, a state machine whose position
 * lives in members, so a piece may end at any byte, even inside an escape. frames_ holds the open
 * containers and their roles; role and key together give target_, which decides where the next
 * value goes. A breach of the grammar leads to Skip, which only reset leaves. Call feed as often
 * as needed, then finish, then reset before the next line.
 */
#include "sessions_scan.hpp"

#include "sessions_blocks.hpp"

#include "text.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plim {

enum class LogLineScanner::State : std::uint8_t {
  LineStart,   // JSON white space only so far
  BlankCheck,  // other white space seen: blank, or skipped at the first other character
  Skip,        // the line is skipped whatever follows
  ObjectOpen,  // after "{": a key or "}"
  KeyNext,     // after "," in an object
  Colon,
  ValueNext,  // after ":", or after "," in an array
  ArrayOpen,  // after "[": a value or "]"
  String,
  // A character cut by the end of a read; utf8_need_ counts its bytes still due.
  Utf8Tail,
  Escape,
  Hex,
  LowBackslash,  // a high surrogate read: its low half must follow
  LowU,
  Number,
  Literal,
  AfterValue,
  Done,  // the object closed: white space only
};

// What a container is to the summary.
enum class LogLineScanner::Role : std::uint8_t { Top, Message, Usage, Content, Part, Other };

// What the value being read is to the summary.
enum class LogLineScanner::Target : std::uint8_t {
  None,
  Type,
  Timestamp,
  Uuid,
  RequestId,
  IsMeta,
  IsSidechain,
  Message,
  Content,
  Usage,
  MessageId,
  Model,
  InputTokens,
  CreationTokens,
  OutputTokens,
  CacheReadTokens,
  Part,
  PartType,
};

namespace {

// A parser with a nesting limit refuses a container with content this deep
// (the line's object itself is level 1); an empty one is allowed anywhere.
constexpr std::size_t NESTING_LIMIT = 1024;
// Longer keys cannot be any the summary reads.
constexpr std::size_t KEY_KEPT_BYTES = 32;

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Only gathers characters: 1-2 passes here as a whole and is then refused by is_json_number.
bool is_number_char(char c) { return is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'; }

// Where the run of bytes a string holds as they are ends: at a quote, a
// backslash, a control character or a byte of a multi-byte character.
const char* plain_run_end(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(0x20);
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed: bytes from 0x80 up compare below a space too.
    const __m128i stop =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), _mm_cmplt_epi8(v, space));
    // The lowest set bit belongs to the first byte that ends the run.
    if (const int bits = _mm_movemask_epi8(stop)) return p + __builtin_ctz(static_cast<unsigned>(bits));
  }
#endif
  for (; p < end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
  }
  return p;
}

// JSON's number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view s) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    return i - from;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    // After a leading zero only a point or an exponent may follow, so 01 stops at i = 1 and fails
    // the length test at the end.
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

// For a number out of a double's range: whether it is too large (refused)
// rather than too small (read as 0). Its first significant digit's place
// decides, which is far from 0 either way.
bool is_too_large(std::string_view s) {
  // Relies on s having passed is_json_number: s[0] exists, and at least one digit follows an "e"
  // and its sign.
  std::size_t i = s[0] == '-' ? 1 : 0;
  const std::size_t int_from = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  const std::string_view int_part = s.substr(int_from, i - int_from);
  std::string_view fraction;
  if (i < s.size() && s[i] == '.') {
    const std::size_t from = ++i;
    while (i < s.size() && is_digit(s[i])) ++i;
    fraction = s.substr(from, i - from);
  }
  long long exponent = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    const bool negative = s[i] == '-';
    if (s[i] == '+' || s[i] == '-') ++i;
    // The cap is applied at each digit, so an exponent with very many digits cannot overflow.
    for (; i < s.size(); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), 1'000'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  long long place;
  if (const auto first = int_part.find_first_not_of('0'); first != std::string_view::npos) {
    // The place is counted from the decimal point: 1e400 gives 1 + 400 = 401, too large, and
    // 1e-400 gives -399, too small.
    place = static_cast<long long>(int_part.size() - first) + exponent;
  } else if (const auto first_fraction = fraction.find_first_not_of('0'); first_fraction != std::string_view::npos) {
    // Zeros after the point push the place down: 0.001e-400 has two, so the place is -402.
    place = exponent - static_cast<long long>(first_fraction);
  } else {
    // Every digit is 0, so the value is 0 whatever the exponent.
    return false;
  }
  return place > 0;
}

// The character each two-byte escape stands for; 0 for "\\u" and for what
// is no escape at all.
constexpr auto SIMPLE_ESCAPES = [] {
  std::array<char, 256> table{};
  table['"'] = '"';
  table['\\'] = '\\';
  table['/'] = '/';
  table['b'] = '\b';
  table['f'] = '\f';
  table['n'] = '\n';
  table['r'] = '\r';
  table['t'] = '\t';
  return table;
}();

char simple_escape(char c) { return SIMPLE_ESCAPES[static_cast<unsigned char>(c)]; }

}  // namespace

LogLineScanner::LogLineScanner() : state_(State::LineStart), target_(Target::None) {
  // The nesting check keeps frames_ within this capacity, and clear() keeps the storage, so
  // pushing a frame never reallocates.
  frames_.reserve(NESTING_LIMIT + 1);
}

void LogLineScanner::reset() {
  // key_, number_, keep_ and the counters for hex digits and UTF-8 bytes are left alone, because
  // each is set again before the state that reads it. high_surrogate_ must be cleared here: a line
  // can be given up between the two halves of a pair.
  state_ = State::LineStart;
  length_ = 0;
  last_ = 0;
  frames_.clear();
  target_ = Target::None;
  seen_ = 0;
  texts_.clear();
  blank_carry_size_ = 0;
  high_surrogate_ = 0;
  fields_ = LogLineFields{};
}

LineVerdict LogLineScanner::finish() const {
  switch (state_) {
    case State::LineStart:
      return LineVerdict::Blank;
    case State::BlankCheck:
      // A carry left over is the start of a multi-byte character that never became white space.
      return blank_carry_size_ == 0 ? LineVerdict::Blank : LineVerdict::Skipped;
    case State::Done: {
      // A final "\r" is taken as part of the line ending and does not count towards the limit.
      const std::size_t length = length_ - (last_ == '\r' ? 1 : 0);
      return length > SESSION_LINE_MAX_BYTES ? LineVerdict::Skipped : LineVerdict::Object;
    }
    default:
      return LineVerdict::Skipped;
  }
}

void LogLineScanner::feed(const char* begin, const char* end) {
  if (begin == end) return;
  length_ += static_cast<std::size_t>(end - begin);
  // Remembered across calls because the "\r" may arrive in a piece of its own, and finish needs to
  // know it came last.
  last_ = end[-1];
  if (state_ == State::Skip) return;
  // Too long whatever it holds, once it is known not to be blank.
  if (length_ > SESSION_LINE_MAX_BYTES + 1 && state_ != State::LineStart && state_ != State::BlankCheck) {
    // The one byte of slack is for a final "\r", which finish discounts. Lines still blank are
    // exempt here; if an object follows the white space, the next feed or finish applies the
    // limit.
    fail();
    return;
  }
  scan(begin, end);
}

void LogLineScanner::fail() { state_ = State::Skip; }

// Writes a decoded escape as UTF-8. U+00E9 takes the second branch: 0xE9 >> 6 is 3, giving 0xC3,
// and the low six bits 0x29 give 0xA9.
void LogLineScanner::put_code_point(std::uint32_t cp) {
  if (cp < 0x80) {
    put(static_cast<char>(cp));
  } else if (cp < 0x800) {
    put(static_cast<char>(0xC0 | (cp >> 6)));
    put(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    put(static_cast<char>(0xE0 | (cp >> 12)));
    put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    put(static_cast<char>(0xF0 | (cp >> 18)));
    put(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    put(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    put(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

LogLineScanner::Target LogLineScanner::key_target() const {
  if (key_too_long_) return Target::None;
  const std::string_view key = key_;
  // The same key means different things by place: "type" at the top is the line's type, in a
  // content part it is the part's, and elsewhere it is ignored.
  switch (frames_.back().role) {
    case Role::Top:
      if (key == "type") return Target::Type;
      if (key == "timestamp") return Target::Timestamp;
      if (key == "uuid") return Target::Uuid;
      if (key == "requestId") return Target::RequestId;
      if (key == "isMeta") return Target::IsMeta;
      if (key == "isSidechain") return Target::IsSidechain;
      if (key == "message") return Target::Message;
      return Target::None;
    case Role::Message:
      if (key == "content") return Target::Content;
      if (key == "usage") return Target::Usage;
      if (key == "id") return Target::MessageId;
      if (key == "model") return Target::Model;
      return Target::None;
    case Role::Usage:
      if (key == "input_tokens") return Target::InputTokens;
      if (key == "cache_creation_input_tokens") return Target::CreationTokens;
      if (key == "output_tokens") return Target::OutputTokens;
      if (key == "cache_read_input_tokens") return Target::CacheReadTokens;
      return Target::None;
    case Role::Part:
      return key == "type" ? Target::PartType : Target::None;
    default:
      return Target::None;
  }
}

// The new container's role comes only from target_, so a "message" or "usage" key inside unrelated
// data opens an Other container whose keys are not even kept. An array under "message" is Other
// too. The result is always true, which lets begin_value return it directly.
bool LogLineScanner::open(bool array) {
  Role role = Role::Other;
  if (array) {
    if (target_ == Target::Content) {
      fields_.content = ContentShape::Parts;
      role = Role::Content;
    }
  } else if (target_ == Target::Message) {
    fields_.message = true;
    role = Role::Message;
  } else if (target_ == Target::Usage) {
    fields_.usage = true;
    role = Role::Usage;
  } else if (target_ == Target::Part) {
    part_type_seen_ = false;
    role = Role::Part;
  }
  if (!array && target_ == Target::Content) fields_.content = ContentShape::Other;
  frames_.push_back({array, role});
  state_ = array ? State::ArrayOpen : State::ObjectOpen;
  return true;
}

void LogLineScanner::close() {
  // The frame pushed by the line's first "{" is the last to go, and its end is the end of the JSON
  // value.
  frames_.pop_back();
  state_ = frames_.empty() ? State::Done : State::AfterValue;
}

bool LogLineScanner::begin_value(char c) {
  // A number or a literal as content is Other; strings, arrays and objects set their own shape
  // further on.
  if (target_ == Target::Content && c != '"' && c != '[' && c != '{') fields_.content = ContentShape::Other;
  switch (c) {
    case '"': {
      in_key_ = false;
      const bool wanted = target_ == Target::Type || target_ == Target::Timestamp || target_ == Target::Uuid ||
                          target_ == Target::RequestId || target_ == Target::MessageId || target_ == Target::Model ||
                          target_ == Target::PartType;
      keep_ = wanted ? &texts_ : nullptr;
      // Kept values share texts_, one after another, so a field is an offset and a length, which
      // stay right when the buffer grows and moves.
      text_start_ = texts_.size();
      if (target_ == Target::Content) fields_.content = ContentShape::Text;
      state_ = State::String;
      return true;
    }
    case '{':
      return open(false);
    case '[':
      return open(true);
    case 't':
      literal_ = "true";
      break;
    case 'f':
      literal_ = "false";
      break;
    case 'n':
      literal_ = "null";
      break;
    default:
      if (c != '-' && !is_digit(c)) return false;
      number_.assign(1, c);
      state_ = State::Number;
      return true;
  }
  // The first letter has just been matched, so comparison goes on at index 1.
  literal_at_ = 1;
  state_ = State::Literal;
  return true;
}

bool LogLineScanner::end_string() {
  if (in_key_) {
    Target target = key_target();
    // Only a key's first occurrence in its object counts.
    if (target == Target::PartType) {
      // A line can hold many parts, so this flag is cleared as each part opens instead of using a
      // bit in seen_.
      if (part_type_seen_) target = Target::None;
      part_type_seen_ = true;
    } else if (target != Target::None) {
      // One set of bits serves the whole line, because the top, message and usage objects each
      // open at most once with their role. The bit is set whatever value follows: after "type": 5,
      // a later "type": "user" is ignored. Target values must stay below 32 for this shift.
      const std::uint32_t bit = 1u << static_cast<unsigned>(target);
      if (seen_ & bit) target = Target::None;
      seen_ |= bit;
    }
    target_ = target;
    state_ = State::Colon;
    return true;
  }
  // The leading true marks the field as present, so an empty string differs from a missing one.
  // For a string that was not kept the length is 0, and no case below uses it.
  const TextField text{true, text_start_, texts_.size() - text_start_};
  switch (target_) {
    case Target::Type: fields_.type = text; break;
    case Target::Timestamp: fields_.timestamp = text; break;
    case Target::Uuid: fields_.uuid = text; break;
    case Target::RequestId: fields_.request_id = text; break;
    case Target::MessageId: fields_.message_id = text; break;
    case Target::Model: fields_.model = text; break;
    case Target::PartType:
      // One such part is enough; later parts of other types do not take the flag back.
      if (this->text(text) == "tool_result") fields_.content_has_tool_result = true;
      break;
    default: break;
  }
  keep_ = nullptr;
  state_ = State::AfterValue;
  return true;
}

bool LogLineScanner::end_number() {
  const std::string_view s = number_;
  if (!is_json_number(s)) return false;
  const char* first = s.data();
  const char* last = first + s.size();
  const bool integer = s.find_first_of(".eE") == std::string_view::npos;
  // Stays 0 for negative and fractional numbers, so a token count of -5 or 12.5 is stored as 0.
  std::uint64_t count = 0;
  if (integer && s[0] != '-') {
    if (std::from_chars(first, last, count).ec != std::errc()) return false;  // beyond 64 bits
  } else if (integer) {
    std::int64_t negative = 0;
    // Integers below zero must fit a signed 64-bit value, though the value itself is not used.
    if (std::from_chars(first, last, negative).ec != std::errc()) return false;
  } else {
    double value = 0;
    // from_chars reports the same error for too large and too small, so the text has to decide; a
    // tiny number is accepted.
    if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range && is_too_large(s)) return false;
  }
  switch (target_) {
    case Target::InputTokens: fields_.input_tokens = count; break;
    case Target::CreationTokens: fields_.cache_creation_input_tokens = count; break;
    case Target::OutputTokens: fields_.output_tokens = count; break;
    case Target::CacheReadTokens: fields_.cache_read_input_tokens = count; break;
    default: break;
  }
  state_ = State::AfterValue;
  return true;
}

void LogLineScanner::end_literal() {
  // false and null leave the flags as they are.
  if (literal_[0] == 't') {
    if (target_ == Target::IsMeta) fields_.is_meta = true;
    if (target_ == Target::IsSidechain) fields_.is_sidechain = true;
  }
  state_ = State::AfterValue;
}

const char* LogLineScanner::scan_blank(const char* p, const char* end) {
  for (; p < end; ++p) {
    const char c = *p;
    // With no character half read, an ASCII byte settles the matter at once. Otherwise the byte
    // joins the carry, whatever it is.
    if (blank_carry_size_ == 0) {
      if (is_ascii_space(c)) continue;
      if (static_cast<unsigned char>(c) < 0x80) {
        fail();
        return end;
      }
    }
    // White space beyond ASCII is two or three bytes, which may come in two reads.
    blank_carry_[blank_carry_size_++] = c;
    const std::string_view carried(blank_carry_, blank_carry_size_);
    if (unicode_space_at(carried, 0) == carried.size()) {
      blank_carry_size_ = 0;
    } else if (blank_carry_size_ == 3) {
      // Three bytes that still make no white space never will, and the carry must not grow past
      // three.
      fail();
      return end;
    }
  }
  return p;
}

void LogLineScanner::keep_kept(const char* from, const char* to) {
  auto size = static_cast<std::size_t>(to - from);
  if (in_key_) {
    // A key over the limit is cut and marked, and key_target then ignores it. The longest name
    // compared there, cache_creation_input_tokens, has 27 bytes and fits.
    const std::size_t room = KEY_KEPT_BYTES - key_.size();
    if (size > room) {
      key_too_long_ = true;
      size = room;
    }
  }
  keep_->append(from, size);
}

// The common case stays in this loop: plain runs, two-byte escapes and whole
// multi-byte characters. What a read splits, and "\\u", goes through the states.
const char* LogLineScanner::scan_string(const char* p, const char* end) {
  static const BlockReader read_block = block_reader();
  for (;;) {
    // Most of a log's bytes are in long strings kept nowhere: whole blocks.
    while (!keep_ && end - p >= 64) {
      BlockMasks masks;
      if (!read_block(p, masks)) {
        p += 64;
        continue;
      }
      // judge_block needs a block that begins outside any escape or character. That holds because
      // it stops before an unfinished one, and because the Escape, Hex and Utf8Tail states
      // complete theirs before String is entered again.
      const BlockStep step = judge_block(masks);
      if (step.end == BlockEnd::Invalid) {
        fail();
        return end;
      }
      // p has not moved. The code below takes the plain run and one special item, then blocks are
      // tried again from there, so every round makes progress.
      if (step.end == BlockEnd::Slow) break;
      p += step.at;
      if (step.end == BlockEnd::Closes) break;  // read below, at the quote
    }
    const char* run = plain_run_end(p, end);
    keep(p, run);
    p = run;
    if (p == end) return p;
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      end_string();
      return p + 1;
    }
    if (c == '\\') {
      // A backslash that is the last byte available gives 0 as well, since p[1] may not be read;
      // the Escape state then takes the next byte from the following read.
      const char out = end - p >= 2 ? simple_escape(p[1]) : 0;
      if (out == 0) {
        state_ = State::Escape;
        return p + 1;
      }
      put(out);
      p += 2;
      continue;
    }
    if (c < 0x80 || !utf8_lead(c, utf8_need_, utf8_lo_, utf8_hi_)) {
      fail();  // a control character, or a byte no character begins with
      return end;
    }
    // The whole character is at hand: the lead and utf8_need_ bytes after it. Only the second byte
    // has a range that depends on the lead; the others need just the 10xxxxxx form.
    if (end - p > utf8_need_) {
      const auto second = static_cast<unsigned char>(p[1]);
      bool valid = second >= utf8_lo_ && second <= utf8_hi_;
      for (int k = 2; k <= utf8_need_; ++k) valid = valid && (static_cast<unsigned char>(p[k]) & 0xC0) == 0x80;
      if (!valid) {
        fail();
        return end;
      }
      keep(p, p + utf8_need_ + 1);
      p += utf8_need_ + 1;
      continue;
    }
    put(static_cast<char>(c));
    state_ = State::Utf8Tail;
    return p + 1;
  }
}

void LogLineScanner::scan(const char* p, const char* end) {
  while (p < end) {
    switch (state_) {
      case State::LineStart: {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\r') {
          ++p;
        } else if (c == '{') {
          ++p;
          // Only an object may open a line; an array, string or number is refused below.
          frames_.push_back({false, Role::Top});
          state_ = State::ObjectOpen;
        } else if (is_ascii_space(c) || static_cast<unsigned char>(c) >= 0x80) {
          // p stays where it is, so that scan_blank judges this same byte.
          state_ = State::BlankCheck;
        } else {
          return fail();
        }
        break;
      }
      case State::BlankCheck:
        p = scan_blank(p, end);
        break;
      case State::Skip:
        return;
      case State::ObjectOpen:
      case State::KeyNext: {
        const char c = *p++;
        if (is_json_space(c)) break;
        // "}" is accepted only straight after "{", which refuses a comma before the closing brace.
        if (c == '}' && state_ == State::ObjectOpen) {
          close();
          break;
        }
        if (c != '"') return fail();
        // Tested at the first key, not at the brace, so {} is still accepted as level 1024 while
        // an object with a key there is not. Arrays do the same at their first value.
        if (state_ == State::ObjectOpen && frames_.size() >= NESTING_LIMIT) return fail();
        const Role role = frames_.back().role;
        in_key_ = true;
        key_.clear();
        key_too_long_ = false;
        // Keys that cannot matter are checked but not stored, which also lets scan_string take
        // them in whole blocks.
        keep_ = role == Role::Other || role == Role::Content ? nullptr : &key_;
        state_ = State::String;
        break;
      }
      case State::Colon: {
        const char c = *p++;
        if (is_json_space(c)) break;
        if (c != ':') return fail();
        state_ = State::ValueNext;
        break;
      }
      case State::ArrayOpen:
      case State::ValueNext: {
        const char c = *p++;
        if (is_json_space(c)) break;
        const bool in_array = frames_.back().array;
        if (state_ == State::ArrayOpen) {
          if (c == ']') {
            close();
            break;
          }
          if (frames_.size() >= NESTING_LIMIT) return fail();
        }
        // An array element has no key to set target_, which may still hold what an earlier element
        // left there.
        if (in_array) target_ = frames_.back().role == Role::Content ? Target::Part : Target::None;
        // A "]" after a comma ends up here and is refused, as no value begins with it.
        if (!begin_value(c)) return fail();
        break;
      }
      case State::String:
        p = scan_string(p, end);
        break;
      case State::Utf8Tail: {
        const auto c = static_cast<unsigned char>(*p++);
        if (c < utf8_lo_ || c > utf8_hi_) return fail();
        put(static_cast<char>(c));
        // The narrower range set by the lead applies to the second byte only; those after it may
        // be anything from 0x80 to 0xBF.
        utf8_lo_ = 0x80;
        utf8_hi_ = 0xBF;
        if (--utf8_need_ == 0) state_ = State::String;
        break;
      }
      case State::Escape: {
        const char c = *p++;
        if (c == 'u') {
          hex_digits_ = 0;
          code_unit_ = 0;
          state_ = State::Hex;
          break;
        }
        const char out = simple_escape(c);
        if (out == 0) return fail();
        put(out);
        state_ = State::String;
        break;
      }
      case State::Hex: {
        const char c = *p++;
        unsigned digit;
        if (is_digit(c)) digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return fail();
        code_unit_ = code_unit_ << 4 | digit;
        if (++hex_digits_ < 4) break;
        const bool low = code_unit_ >= 0xDC00 && code_unit_ <= 0xDFFF;
        // Not 0 means a first half is waiting; no high surrogate is 0, so the value serves as its
        // own flag.
        if (high_surrogate_ != 0) {
          if (!low) return fail();
          put_code_point(0x10000 + ((high_surrogate_ - 0xD800) << 10) + (code_unit_ - 0xDC00));
          high_surrogate_ = 0;
          state_ = State::String;
        } else if (code_unit_ >= 0xD800 && code_unit_ <= 0xDBFF) {
          high_surrogate_ = code_unit_;
          state_ = State::LowBackslash;
        } else if (low) {
          return fail();  // a low surrogate alone
        } else {
          put_code_point(code_unit_);
          state_ = State::String;
        }
        break;
      }
      case State::LowBackslash:
        if (*p++ != '\\') return fail();
        state_ = State::LowU;
        break;
      case State::LowU:
        if (*p++ != 'u') return fail();
        hex_digits_ = 0;
        code_unit_ = 0;
        state_ = State::Hex;
        break;
      case State::Number: {
        const char* from = p;
        while (p < end && is_number_char(*p)) ++p;
        number_.append(from, p);
        // More digits may come with the next read, so the number is judged only once another
        // character ends it.
        if (p == end) return;
        if (!end_number()) return fail();  // the character after it is read as what follows a value
        break;
      }
      case State::Literal: {
        if (*p++ != literal_[literal_at_]) return fail();
        // The terminating zero of the literal marks its end. A letter too many, as in truex, is
        // refused by AfterValue.
        if (literal_[++literal_at_] == '\0') end_literal();
        break;
      }
      case State::AfterValue: {
        const char c = *p++;
        if (is_json_space(c)) break;
        const bool in_array = frames_.back().array;
        if (c == ',') {
          // After a comma something must follow, so neither of these states accepts a closing
          // bracket.
          state_ = in_array ? State::ValueNext : State::KeyNext;
        } else if (c == (in_array ? ']' : '}')) {
          close();
        } else {
          return fail();
        }
        break;
      }
      case State::Done:
        // A second value on the same line makes the whole line skipped, even though the first was
        // complete.
        if (!is_json_space(*p++)) return fail();
        break;
    }
  }
}

}  // namespace plim
