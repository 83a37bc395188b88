// The streaming line scanner against the summariser it replaced, kept here
// as the oracle: each line gathered whole and parsed by a validating DOM
// parser (simdjson). Both read the same generated logs, through reads of
// every size, and must give the same summary.
#include "commands/sessions/sessions_blocks.hpp"
#include "commands/sessions/sessions_summary.hpp"
#include "commands/sessions/sessions_time.hpp"
#include "utf8.hpp"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace plim {
namespace {

// --- the oracle ----------------------------------------------------------

namespace oracle {

namespace dom = simdjson::dom;
// simdjson may read this many bytes past the end of the text, so each buffer handed to it needs
// that much room behind the line.
constexpr std::size_t PADDING = simdjson::SIMDJSON_PADDING;

// True when the bytes are the start of a multi-byte space but not yet a whole one: E2 80 is, E2 80
// 80 is not. Empty input would match too, so the caller passes at least one byte.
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

// Tells whether a line is all white space from pieces of it, without storing the line. At most two
// bytes are carried over, for a space cut in two by a read.
class BlankRun {
 public:
  void feed(std::string_view piece) {
    if (!blank_) return;
    std::string s = std::move(carry_);
    // A string that was moved from holds an unspecified value, so it is cleared before it is used
    // again.
    carry_.clear();
    s.append(piece);
    const std::size_t i = skip_unicode_space(s);
    if (i == s.size()) return;
    // The longest space is three bytes, so a cut-off one has one or two. E2 is carried, and when
    // 80 80 follows the joined bytes are skipped as one space.
    if (s.size() - i < 3 && begins_space_character(std::string_view(s).substr(i))) {
      carry_ = s.substr(i);
      return;
    }
    blank_ = false;
  }
  // Bytes still carried at the end are a broken character, not a space, so such a line isn't
  // blank.
  bool blank() const { return blank_ && carry_.empty(); }
  void reset() {
    blank_ = true;
    carry_.clear();
  }

 private:
  bool blank_ = true;
  std::string carry_;
};

enum class Line { Text, TooLong, ReadFailed };

// Gathers each line whole (a line past the cap only followed for blankness).
void read_lines(const ReadSome& read, const std::function<void(Line, std::string_view)>& sink) {
  // The extra room is never filled by a read. It is there because a line lying whole in the buffer
  // is parsed in place.
  char buffer[SESSION_READ_BUFFER_BYTES + PADDING];
  std::string line;
  bool overlong = false;
  BlankRun rest;
  auto append = [&](std::string_view piece) {
    if (!overlong) {
      // The one extra byte leaves room for a '\r' that emit takes off, so a line of exactly the
      // cap with "\r\n" still counts as text.
      if (line.size() + piece.size() <= SESSION_LINE_MAX_BYTES + 1) {
        line.append(piece);
        return;
      }
      overlong = true;
      // What was gathered so far goes through the blank check before it is dropped, since the
      // verdict covers the whole line.
      rest.feed(line);
      line.clear();
    }
    rest.feed(piece);
  };
  auto emit = [&](std::string_view text) {
    // One '\r' is removed at most. A blank line is not reported at all, so it counts neither as
    // parsed nor as skipped.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (!is_unicode_blank(text)) sink(text.size() > SESSION_LINE_MAX_BYTES ? Line::TooLong : Line::Text, text);
  };
  auto finish_gathered = [&] {
    if (overlong) {
      if (!rest.blank()) sink(Line::TooLong, {});
    } else {
      // Reserving may move the text, so it happens before emit takes a view of it; the parser then
      // reads past the end within the allocation.
      line.reserve(line.size() + PADDING);
      emit(line);
    }
    line.clear();
    overlong = false;
    rest.reset();
  };
  for (;;) {
    const ssize_t got = read(buffer, SESSION_READ_BUFFER_BYTES);
    if (got < 0) {
      // An interrupted read is tried again. Any other error is reported once, and the unfinished
      // line is dropped with it.
      if (errno == EINTR) continue;
      sink(Line::ReadFailed, {});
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
      // With nothing gathered, the line lies whole in the buffer and needs no copy.
      if (line.empty() && !overlong) {
        emit(std::string_view(buffer + at, end - at));
      } else {
        append(std::string_view(buffer + at, end - at));
        finish_gathered();
      }
      at = end + 1;
    }
  }
  // A last line without a line end still counts; after a final newline nothing is gathered and
  // nothing is emitted.
  if (!line.empty() || overlong) finish_gathered();
}

// get answers with an error code, so a missing key or another type, such as the string "true",
// gives false.
bool is_true(simdjson::simdjson_result<dom::element> value) {
  bool b = false;
  return !value.get_bool().get(b) && b;
}

// Anything but a whole number from 0 to 2^64 - 1 counts as 0: a missing key, -1, 1.0 or "5".
std::uint64_t token_count(simdjson::simdjson_result<dom::element> value) {
  std::uint64_t n = 0;
  return value.get_uint64().get(n) ? 0 : n;
}

// 0 Claude event, 1 prompt, -1 neither.
int classify(dom::object line) {
  std::string_view type;
  if (line["type"].get_string().get(type)) return -1;
  if (type == "assistant" || type == "system" || type == "tool_use" || type == "tool_result" || type == "progress")
    return 0;
  if (type != "user" || is_true(line["isMeta"])) return -1;
  // A user line from a sidechain was not typed by a person, so it is timed as a Claude event.
  if (is_true(line["isSidechain"])) return 0;
  dom::element content;
  if (line.at_pointer("/message/content").get(content)) return -1;
  if (content.is_string()) return 1;
  dom::array parts;
  if (content.get_array().get(parts)) return -1;
  // One tool_result part is enough to make the line a Claude event. An array without one, even an
  // empty array, is a prompt.
  for (dom::element part : parts) {
    std::string_view part_type;
    if (part.is_object() && !part["type"].get_string().get(part_type) && part_type == "tool_result") return 0;
  }
  return 1;
}

// The ids already seen last across files, so a line repeated in a second log is not counted again.
// The events belong to one file and are cleared after it.
class Summariser {
 public:
  void add_file(const ReadSome& read) {
    ++m_.files_seen;
    read_lines(read, [this](Line kind, std::string_view text) {
      // An overlong line, a failed read and a line that count_line refuses each add one to the
      // skipped count.
      if (kind != Line::Text || !count_line(text)) ++m_.lines_skipped;
    });
    // A file without a counted event is seen but makes no session.
    if (events_.empty()) return;
    // Log lines may be out of time order. The sort is stable so that events at the same instant
    // keep their file order, which decides whose kind the next gap is charged to.
    std::stable_sort(events_.begin(), events_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ++m_.session_count;
    ++m_.touchpoint_count;
    // A gap is charged to the event that ends it. With a prompt at 0 ms, Claude at 1000 and a
    // prompt at 4000, Claude gets 1000 and the human 3000, as long as both stay under their caps.
    for (std::size_t i = 1; i < events_.size(); ++i) {
      const std::int64_t gap = std::max<std::int64_t>(0, events_[i].first - events_[i - 1].first);
      if (events_[i].second == 0) {
        m_.claude_ms += static_cast<std::uint64_t>(std::min(gap, MACHINE_GAP_CAP_MS));
      } else {
        m_.human_ms += static_cast<std::uint64_t>(std::min(gap, HUMAN_GAP_CAP_MS));
        // A human pause that reaches the cap begins a new touchpoint; the first one was counted
        // with the session.
        if (gap >= HUMAN_GAP_CAP_MS) ++m_.touchpoint_count;
      }
    }
    events_.clear();
  }
  SessionMetrics result() const { return m_; }

 private:
  bool count_line(std::string_view text) {
    dom::element root;
    // The stated capacity promises PADDING readable bytes behind the text. read_lines keeps that
    // promise for both its buffer and its gathered line.
    if (parser_.parse(simdjson::padded_string_view(text.data(), text.size(), text.size() + PADDING)).get(root))
      return false;
    dom::object line;
    if (root.get_object().get(line)) return false;
    // For a repeated key the lookup gives the first match, and keys are compared after their
    // escapes are resolved. The scanner has to agree on both.
    const int kind = classify(line);
    std::string_view stamp;
    if (line["timestamp"].get_string().get(stamp)) return false;
    const auto at = parse_event_instant(stamp);
    if (!at || kind < 0) return false;
    std::string_view uuid;
    // Checked after the time and the kind, so a refused line does not use up its uuid and a later
    // good copy still counts. Lines without a uuid are not compared.
    if (!line["uuid"].get_string().get(uuid) && !event_ids_.insert(std::string(uuid)).second) return false;
    ++m_.lines_parsed;
    if (!m_.window_start || *at < *m_.window_start) m_.window_start = at;
    if (!m_.window_end || *at > *m_.window_end) m_.window_end = at;
    if (kind == 1) ++m_.prompt_count;
    events_.emplace_back(*at, kind);
    add_tokens(line);
    return true;
  }

  void add_tokens(dom::object line) {
    dom::object message, usage;
    if (line["message"].get_object().get(message) || message["usage"].get_object().get(usage)) return;
    std::string_view key;
    // The message id comes first; requestId is read when the id is missing or not a string. With
    // neither, the tokens are counted without a check for repeats.
    const bool keyed = !message["id"].get_string().get(key) || !line["requestId"].get_string().get(key);
    // Lines that share a key add their tokens once, though each is still counted as an event.
    if (keyed && !token_keys_.insert(std::string(key)).second) return;
    // Tokens that fill the cache are input; those read from it have a total of their own. Sums
    // wrap at 2^64, and the generated counts go up to 18446744073709551615.
    const std::uint64_t input = token_count(usage["input_tokens"]) + token_count(usage["cache_creation_input_tokens"]);
    const std::uint64_t output = token_count(usage["output_tokens"]);
    m_.tokens_input += input;
    m_.tokens_output += output;
    m_.tokens_cache_read += token_count(usage["cache_read_input_tokens"]);
    std::string_view model;
    // A missing or odd model name is gathered under one label, so its tokens still show in the
    // table.
    if (message["model"].get_string().get(model) || !is_model_id(model)) model = UNRECOGNISED_MODEL;
    auto& entry = m_.tokens_by_model[std::string(model)];
    entry.input += input;
    entry.output += output;
  }

  dom::parser parser_;
  std::unordered_set<std::string> event_ids_, token_keys_;
  std::vector<std::pair<std::int64_t, int>> events_;
  SessionMetrics m_;
};

}  // namespace oracle

// --- logs to read -------------------------------------------------------

// A source that answers reads of the given sizes in turn, then fails with
// EIO at `fail_at` bytes when that is set.
ReadSome chunked(const std::string& log, std::vector<std::size_t> sizes, std::size_t fail_at = std::string::npos) {
  // Held by shared pointers so that copies of the returned function go on from the same place. The
  // log is held by reference and must outlive the function.
  auto at = std::make_shared<std::size_t>(0);
  auto turn = std::make_shared<std::size_t>(0);
  return [&log, sizes, at, turn, fail_at](char* buffer, std::size_t room) -> ssize_t {
    // When `fail_at` equals the log's size, the error comes after the last byte, in place of the
    // end of the file.
    if (*at >= fail_at) {
      errno = EIO;
      return -1;
    }
    // A log of 10 bytes read by sizes {4} gives 4, 4, 2 and then 0, the end. A size of 0 in the
    // list would look like the end too early.
    const std::size_t want = std::min({room, sizes[(*turn)++ % sizes.size()], log.size() - *at, fail_at - *at});
    std::memcpy(buffer, log.data() + *at, want);
    *at += want;
    return static_cast<ssize_t>(want);
  };
}

Json summary_by_scanner(const std::vector<std::string>& logs, const std::vector<std::size_t>& sizes,
                        std::size_t fail_at = std::string::npos) {
  SessionSummariser summary;
  for (const auto& log : logs) summary.add_file(chunked(log, sizes, fail_at));
  return to_json(summary.result("/logs"));
}

Json summary_by_oracle(const std::vector<std::string>& logs, std::size_t fail_at = std::string::npos) {
  oracle::Summariser summary;
  for (const auto& log : logs) summary.add_file(chunked(log, {SESSION_READ_BUFFER_BYTES}, fail_at));
  SessionMetrics m = summary.result();
  // The scanner is given the folder with result(), so it is set by hand here to make the two JSON
  // values comparable.
  m.dir = "/logs";
  return to_json(m);
}

// Fields without braces: a counted event, to which a test adds its own fields.
const std::string EVENT = R"("type":"assistant","timestamp":"2026-08-16T09:00:00Z")";
// Leaves three objects open, so a line ends with the token value and three closing braces.
const std::string USAGE_OPEN = R"("type":"assistant","timestamp":"2026-08-16T09:00:00Z","message":{"usage":{"input_tokens":)";

// Lines whose reading turns on one detail of UTF-8, JSON or the fields kept.
std::vector<std::string> edge_lines() {
  std::vector<std::string> lines;
  // Each oddity is set in an otherwise countable event, so accepting or refusing it shows in the
  // summary.
  auto with = [&](const std::string& extra) { lines.push_back("{" + EVENT + "," + extra + "}"); };
  for (const char* number :
       {"1", "-0", "-0.0", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
        "-9223372036854775809", "123456789012345678901234567890", "1e400", "1e-400", "1.8e308",
        "1.7976931348623158e308", "1.7976931348623159e308", "0.000001e-330", "100e306", "01", "1.", ".5", "-",
        "1e", "1e+", "1E5", "1e+5", "-01", "2.5e-3", "0e999"})
    with(std::string(R"("n":)") + number);
  for (const char* token : {"5", "0", "-1", "1.0", "1e2", "9223372036854775808", "18446744073709551615", "\"5\"",
                            "true", "null", "[5]"})
    lines.push_back("{" + USAGE_OPEN + token + "}}}");
  for (const std::string text :
       {"x\x01y", "x\ty", "x\x7fy", "\\ud800", "\\ud800x", "\\ud800\\ud800", "\\udc00", "\\ud83d\\ude00",
        "\\ud800\\n", "\\ud800\\u0041", "\\u0000", "\\x", "\\uABCD", "\\u00e9", "\\u12", "\xC0\x80", "\xED\xA0\x80",
        "\xF4\x90\x80\x80", "\xF0\x9F\x98\x80", "\xE0\x9F\x80", "\xF0\x8F\x80\x80", "\xC3", "\xC3\xA9", "\xFF",
        "\xE2\x80\xA8", "na\xC3\xAFve \xE2\x80\x94 \xE6\x97\xA5"})
    with(R"("s":")" + text + "\"");
  for (const char* extra :
       {R"("type":"summary")", R"("message":{"usage":{"input_tokens":5,"input_tokens":7}})",
        R"("message":{"usage":{"input_tokens":5}},"message":{"usage":{"input_tokens":7}})",
        R"("m\u0065ssage":{"usage":{"input_tokens":5}})", R"("a":tru)", R"("a":truex)", R"("a":1x)", R"("a":[1 2])",
        R"("a":{"b" 1})", R"("a":{1:2})", R"("a":[,])", R"("a":[1,])", R"("a":{},)", R"("a":[] )", R"("":1)",
        R"("a"  :  [ 1 , { "b" : null } , false ] )"})
    with(extra);
  // Nesting around the parser's limit, with and without content at the bottom.
  for (int depth : {1021, 1022, 1023, 1024}) {
    // The event object is a level of its own: 1023 arrays inside it make 1024 levels.
    with(R"("a":)" + std::string(depth, '[') + std::string(depth, ']'));
    std::string objects = R"("a":)";
    for (int i = 0; i < depth; ++i) objects += R"({"b":)";
    with(objects + "1" + std::string(depth, '}'));
    objects = R"("a":)";
    // One wrapper fewer, because the empty object at the bottom is a level too.
    for (int i = 0; i < depth - 1; ++i) objects += R"({"b":)";
    with(objects + "{}" + std::string(depth - 1, '}'));
  }
  // Long strings are checked in blocks: a character or an escape cut off by
  // the closing quote, an escape or the next block, at every offset.
  for (std::size_t pad = 56; pad < 136; ++pad)
    for (const std::string tail : {"\xC3", "\xE6\x97", "\xC3\\n", "\\", "\xF0\x9F\x98\x80", "\\\\\\\"x", "\x01"})
      with(R"("s":")" + std::string(pad, 'x') + tail + "\"");
  // Around the object: white space of every kind, and what may not follow.
  for (const std::string around : {"", " \t ", "\r", "\xC2\xA0", "\f", "\v", "\xE3\x80\x80", "x"}) {
    lines.push_back(around + "{" + EVENT + "}");
    lines.push_back("{" + EVENT + "}" + around);
  }
  // Not all of these are blank: a cut-off space such as C2 alone is text, and counts as a skipped
  // line.
  for (const std::string blank : {"", " ", "\t\r", "\xC2\xA0", "\xE2\x80\x80\xE2\x80\xAF", "\xC2", "\xE2\x80", "\xC2 ",
                                  "\xE2\x80" "A", "\f\v", "\r\r"})
    lines.push_back(blank);
  return lines;
}

// Random lines in the shapes Claude Code writes, with the faults real logs
// hold: cut-off writes, repeats, odd types, escapes and wide characters.
class LineMaker {
 public:
  // A fixed seed repeats the same lines with the same standard library. Another library may draw
  // differently, as the distributions are left to it.
  explicit LineMaker(std::uint64_t seed) : rng_(seed) {}

  std::string line() {
    // Of twelve equal draws, one gives a damaged event, one an edge line, one up to three spaces,
    // and nine an ordinary event.
    switch (pick(0, 11)) {
      case 0: return mangle(event());
      case 1: return edge_[static_cast<std::size_t>(pick(0, static_cast<int>(edge_.size()) - 1))];
      case 2: return std::string(static_cast<std::size_t>(pick(0, 3)), ' ');
      default: return event();
    }
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  template <typename T>
  const T& any(const std::vector<T>& from) { return from[static_cast<std::size_t>(pick(0, static_cast<int>(from.size()) - 1))]; }

  // The words are already escaped for JSON, so str needs to add just the quotes. Whole words are
  // added, so the text may run a little past `bytes`.
  std::string text(int bytes) {
    static const std::vector<std::string> words = {"the", "config", "\\\"quoted\\\"", "\\t", "\\n", "\\\\", "\\/",
                                                   "na\xC3\xAFve", "\xE2\x80\x94", "\xE6\x97\xA5\xE6\x9C\xAC",
                                                   "\xF0\x9F\x98\x80", "\\u00e9", "\\ud83d\\ude00", "{", "}", "[",
                                                   "]", ":", ",", "tool_result", "type"};
    std::string s;
    while (static_cast<int>(s.size()) < bytes) s += any(words) + " ";
    return s;
  }
  std::string str(const std::string& s) { return "\"" + s + "\""; }
  std::string stamp() {
    static const std::vector<std::string> forms = {
        "2026-08-16T09:%02d:%02dZ",          "2026-08-16T09:%02d:%02d.123456Z", "2026-08-16 09:%02d:%02d",
        "2026-08-16T09:%02d:%02d+02:00",      "2026-08-16T09:%02d:%02d.5-0130",  " 2026-08-16T09:%02d:%02dZ ",
        "2026-08-16T09:%02d:%02d.",           "2026-08-16T09:%02d:%02dX",        "2026-02-31T09:%02d:%02dz"};
    char out[64];
    // Each form is used as the format string, so a new one needs exactly two integer places and
    // must fit in 64 bytes.
    std::snprintf(out, sizeof out, any(forms).c_str(), pick(0, 59), pick(0, 59));
    return out;
  }
  // There are 401 possible numbers, few enough for ids to repeat and put the duplicate checks to
  // work.
  std::string id(const char* prefix) { return std::string(prefix) + std::to_string(pick(0, 400)); }

  std::string event() {
    std::vector<std::string> fields;
    static const std::vector<std::string> types = {"assistant", "user", "user", "user", "system", "tool_use",
                                                   "tool_result", "progress", "summary", "Assistant", "us\\u0065r"};
    // A draw of 0 leaves the field out, here once in 21 times; one type in 31 is a number instead
    // of a string.
    if (pick(0, 20)) fields.push_back("\"type\":" + (pick(0, 30) ? str(any(types)) : std::string("7")));
    if (pick(0, 20)) fields.push_back("\"timestamp\":" + str(stamp()));
    if (pick(0, 3)) fields.push_back("\"uuid\":" + str(id("u-")));
    if (pick(0, 2) == 0) fields.push_back("\"requestId\":" + str(id("req_")));
    // any returns a reference into the temporary list, which lives until the end of the whole
    // expression, long enough for the joining.
    if (pick(0, 5) == 0) fields.push_back(std::string("\"isMeta\":") + any<std::string>({"true", "false", "\"true\""}));
    if (pick(0, 5) == 0) fields.push_back(std::string("\"isSidechain\":") + any<std::string>({"true", "1", "null"}));
    if (pick(0, 6)) fields.push_back("\"message\":" + message());
    if (pick(0, 2) == 0) fields.push_back("\"cwd\":" + str("/work/app") + ",\"note\":" + str(text(pick(0, 300))));
    if (pick(0, 8) == 0) fields.push_back("\"big\":" + str(text(pick(8000, 40000))));
    // Adding an element of the vector to itself is allowed by the standard, even when the vector
    // has to grow.
    if (pick(0, 10) == 0 && !fields.empty()) fields.push_back(any(fields));  // a repeated key
    // Mixed order puts the type, the time and the message in any sequence, so a reader can't count
    // on one coming first.
    std::shuffle(fields.begin(), fields.end(), rng_);
    std::string out = "{";
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
    return out + "}";
  }

  std::string message() {
    if (pick(0, 15) == 0) return any<std::string>({"null", "\"text\"", "[]"});
    std::vector<std::string> fields;
    if (pick(0, 3)) fields.push_back("\"id\":" + (pick(0, 10) ? str(id("msg_")) : std::string("12")));
    static const std::vector<std::string> models = {"claude-sonnet-5", "claude-haiku-4-5", "a/b", "",
                                                    std::string(65, 'm'), "x@y:z_1.2", "caf\xC3\xA9"};
    if (pick(0, 4)) fields.push_back("\"model\":" + str(any(models)));
    if (pick(0, 5)) fields.push_back("\"content\":" + content());
    if (pick(0, 2)) fields.push_back("\"usage\":" + usage());
    if (pick(0, 10) == 0 && !fields.empty()) fields.push_back(any(fields));
    std::shuffle(fields.begin(), fields.end(), rng_);
    std::string out = "{";
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
    return out + "}";
  }

  std::string content() {
    switch (pick(0, 6)) {
      case 0: return str(text(pick(0, 200)));
      case 1: return "{\"type\":\"tool_result\"}";
      case 2: return "7";
      default: {
        std::string out = "[";
        const int parts = pick(0, 3);
        for (int i = 0; i < parts; ++i) {
          static const std::vector<std::string> kinds = {"text", "tool_result", "tool_use", "tool_\\u0072esult"};
          out += i ? "," : "";
          // One part in seven is a bare string that says tool_result, which must not be taken for
          // a part of that type.
          out += pick(0, 6) ? "{\"type\":" + str(any(kinds)) + ",\"text\":" + str(text(pick(0, 2000))) + "}"
                            : std::string("\"tool_result\"");
        }
        return out + "]";
      }
    }
  }

  std::string usage() {
    if (pick(0, 12) == 0) return "[1]";
    static const std::vector<std::string> counts = {"0", "17", "4000", "-3", "2.0", "1e3", "\"9\"", "null",
                                                    "18446744073709551615"};
    std::string out = "{";
    const char* keys[] = {"input_tokens", "cache_creation_input_tokens", "output_tokens", "cache_read_input_tokens",
                          "service_tier"};
    // Three values in four are plain counts; the others include negatives, fractions, strings and
    // the largest 64-bit number.
    for (int i = 0; i < 5; ++i) out += std::string(i ? "," : "") + "\"" + keys[i] + "\":" + (pick(0, 3) ? std::to_string(pick(0, 5000)) : any(counts));
    return out + "}";
  }

  // A fault a real log holds: cut off mid-write, a byte broken or dropped.
  std::string mangle(std::string line) {
    // An empty line has no byte to damage, and the draw below would get an upper bound of -1.
    if (line.empty()) return line;
    const auto at = static_cast<std::size_t>(pick(0, static_cast<int>(line.size()) - 1));
    switch (pick(0, 3)) {
      case 0: return line.substr(0, at);
      // The new byte may be a line end, which makes two lines out of one in the log.
      case 1: line[at] = static_cast<char>(pick(0, 255)); return line == "\n" ? "" : line;
      case 2: return line.erase(at, 1);
      default: return line.insert(at, 1, static_cast<char>(pick(0, 255)));
    }
  }

  std::mt19937_64 rng_;
  std::vector<std::string> edge_ = edge_lines();
};

std::string log_of(const std::vector<std::string>& lines, const char* end = "\n") {
  std::string out;
  for (const auto& line : lines) {
    // A byte that was meant to break a line ends it; the rest is another line.
    out += line;
    out += end;
  }
  return out;
}

// --- the checks ---------------------------------------------------------

TEST(SessionScanner, EachEdgeLineReadsAsTheDomParserReadsIt) {
  for (const auto& line : edge_lines()) {
    // The cut at 120 bytes can fall inside a character, so the text is repaired before it is used
    // as a trace.
    SCOPED_TRACE(to_utf8_lossy(line.substr(0, 120)));
    const std::vector<std::string> logs = {line + "\n"};
    const Json want = summary_by_oracle(logs);
    EXPECT_EQ(summary_by_scanner(logs, {SESSION_READ_BUFFER_BYTES}), want);
    EXPECT_EQ(summary_by_scanner(logs, {1}), want);  // every byte a read of its own
  }
}

TEST(SessionScanner, GeneratedLogsSummariseAsTheDomParserSummarisesThem) {
  LineMaker maker(0x5e551);
  // Read sizes have a generator of their own, so changing them does not change the generated
  // lines.
  std::mt19937_64 rng(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::string> logs;
    for (int f = 0; f < 3; ++f) {
      std::vector<std::string> lines;
      for (int i = 0; i < 120; ++i) lines.push_back(maker.line());
      logs.push_back(log_of(lines, round % 4 == 0 ? "\r\n" : "\n"));
      // Takes off just the '\n'. In rounds 0, 12, 24 and 36 the lines end in "\r\n", so a '\r' is
      // left at the very end.
      if (round % 3 == 0) logs.back().resize(logs.back().size() - 1);  // the last line without its end
    }
    const Json want = summary_by_oracle(logs);
    // Two summaries that counted nothing would be equal as well, so each round must hold both
    // parsed and skipped lines.
    ASSERT_GT(want["linesParsed"].get<int>(), 0);
    ASSERT_GT(want["linesSkipped"].get<int>(), 0);
    // Reads of the full buffer, of a few bytes, and of sizes that land
    // line ends, escapes and wide characters on every side of a boundary.
    const std::vector<std::size_t> sizes = {static_cast<std::size_t>(rng() % 8192 + 1), rng() % 7 + 1, rng() % 300 + 1};
    EXPECT_EQ(summary_by_scanner(logs, {SESSION_READ_BUFFER_BYTES}), want);
    EXPECT_EQ(summary_by_scanner(logs, sizes), want);
  }
}

TEST(SessionScanner, HugeLinesAroundTheCapReadAsTheDomParserReadsThem) {
  const std::string head = "{" + EVENT + R"(,"pad":")";
  // Gives a line of exactly `size` bytes. Whole fillers go in while they fit beside the two
  // closing bytes, then single x's make up the rest, as a six-byte filler seldom ends on the mark.
  auto padded_to = [&](std::size_t size, const std::string& filler) {
    std::string line = head;
    while (line.size() + filler.size() + 2 <= size) line += filler;
    line.append(size - line.size() - 2, 'x');
    return line + "\"}";
  };
  for (const std::string filler : {"x", "\\\"\xE6\x97\xA5 "}) {
    for (std::size_t size : {SESSION_LINE_MAX_BYTES - 1, SESSION_LINE_MAX_BYTES, SESSION_LINE_MAX_BYTES + 1}) {
      SCOPED_TRACE(size);
      // The '\r' must not count towards the cap, and the short event after it shows that reading
      // picks up again behind a line that was too long.
      const std::vector<std::string> logs = {padded_to(size, filler) + "\r\n" + "{" + EVENT + "}\n",
                                             padded_to(size, filler) + "\n"};
      const Json want = summary_by_oracle(logs);
      EXPECT_EQ(summary_by_scanner(logs, {SESSION_READ_BUFFER_BYTES}), want);
      EXPECT_EQ(summary_by_scanner(logs, {4093, 8192, 7}), want);
    }
  }
}

TEST(SessionScanner, AReadFailingPartWayCountsAsTheDomParserCountsIt) {
  LineMaker maker(99);
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) lines.push_back(maker.line());
  const std::vector<std::string> logs = {log_of(lines)};
  // Failures before the first byte, on a round offset, half way through, and after the last byte
  // in place of the end.
  for (std::size_t fail_at : {std::size_t{0}, std::size_t{8192}, logs[0].size() / 2, logs[0].size()}) {
    SCOPED_TRACE(fail_at);
    const Json want = summary_by_oracle(logs, fail_at);
    // The oracle's reads are whole buffers; the failure lands where it lands for both.
    EXPECT_EQ(summary_by_scanner(logs, {SESSION_READ_BUFFER_BYTES}, fail_at), want);
  }
}

// The scanner runs the widest block reader the processor has; every other
// one this build holds must read each block the same, so the byte-by-byte
// reader stands for them all.
TEST(SessionScanner, EveryBlockReaderGivesTheSameMasks) {
  int count = 0;
  const BlockReader* readers = block_readers(&count);
  // With a single reader the loop below would compare nothing and the test would pass.
  ASSERT_GE(count, 2);
  // A mask missing from this list is not compared, so a new one has to be added here.
  auto fields = [](const BlockMasks& m) {
    return std::make_tuple(m.quote, m.backslash, m.control, m.high, m.from_c0, m.from_e0, m.from_f0, m.simple_escape,
                           m.u, m.odd_lead);
  };
  // The bytes the masks tell apart, and any byte at all.
  const std::string telling = std::string("\"\\/bfnrtuxa \x01\x1f\x7f") + "\x80\xbf\xc0\xc1\xc2\xdf\xe0\xed\xef\xf0\xf4\xf5\xff";
  std::mt19937_64 rng(3);
  for (int round = 0; round < 20000; ++round) {
    char block[64];
    for (char& c : block) {
      // One round in eight is lower-case letters alone, a block with nothing to mark. In the
      // others about two bytes in three come from the telling ones.
      if (round % 8 == 0) c = static_cast<char>('a' + rng() % 26);  // plain text
      else c = rng() % 3 ? telling[rng() % telling.size()] : static_cast<char>(rng());
    }
    BlockMasks want;
    const bool want_special = readers[0](block, want);
    for (int i = 1; i < count; ++i) {
      BlockMasks got;
      const bool special = readers[i](block, got);
      ASSERT_EQ(special, want_special) << "reader " << i << ", round " << round;
      // For a block with nothing special, these four masks must be zero; the others are not
      // compared, so users shouldn't rely on them then.
      if (special) ASSERT_EQ(fields(got), fields(want)) << "reader " << i << ", round " << round;
      else ASSERT_EQ(std::make_tuple(got.quote, got.backslash, got.control, got.high), std::make_tuple(0ull, 0ull, 0ull, 0ull));
    }
  }
}

}  // namespace
}  // namespace plim
