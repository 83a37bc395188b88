#include "sessions_summary.hpp"

#include "sessions_time.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <vector>

namespace plim {

namespace {

// Texts seen so far: open addressing over one arena holding their bytes, so
// a lookup reads one slot array and an insert allocates only to grow.
class SeenSet {
 public:
  explicit SeenSet(std::size_t slots) : slots_(std::bit_ceil(slots)) {}

  // Whether `key` is new to the set; it is in the set afterwards.
  bool first_sighting(std::string_view key) {
    // 0 marks a free slot; the top bit keeps a hash from being 0 without
    // touching the low bits that place it.
    const std::uint64_t hash = std::hash<std::string_view>{}(key) | 1ull << 63;
    Slot& slot = find(hash, key);
    if (slot.hash != 0) return false;
    slot = {hash, arena_.size(), key.size()};
    arena_.append(key);
    if (++count_ * 2 > slots_.size()) grow();
    return true;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
  };

  // The slot holding `key`, else the free slot where it belongs.
  Slot& find(std::uint64_t hash, std::string_view key) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.hash == 0) return slot;
      if (slot.hash == hash && std::string_view(arena_).substr(slot.offset, slot.size) == key) return slot;
    }
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.hash == 0) continue;
      std::size_t i = slot.hash & mask;
      while (slots_[i].hash != 0) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::string arena_;
  std::size_t count_ = 0;
};

enum class EventKind : std::uint8_t { Claude, Prompt };

struct Event {
  std::int64_t at;  // ms since 1970 UTC
  EventKind kind;
};

bool is_claude_type(std::string_view type) {
  return type == "assistant" || type == "system" || type == "tool_use" || type == "tool_result" || type == "progress";
}

// Claude event, human prompt, or nothing for a line that counts for neither.
std::optional<EventKind> classify(const LogLineFields& line, const LogLineScanner& scanned) {
  if (!line.type.present) return std::nullopt;
  const std::string_view type = scanned.text(line.type);
  if (is_claude_type(type)) return EventKind::Claude;
  if (type != "user" || line.is_meta) return std::nullopt;
  if (line.is_sidechain) return EventKind::Claude;
  if (line.content == ContentShape::Text) return EventKind::Prompt;
  if (line.content != ContentShape::Parts) return std::nullopt;
  return line.content_has_tool_result ? EventKind::Claude : EventKind::Prompt;
}

}  // namespace

bool is_model_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (unsigned char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == ':' || c == '_' || c == '@';
    if (!ok) return false;
  }
  return true;
}

struct SessionSummariser::State {
  LogLineScanner scanner;  // one for every line of the call
  // Sized for a busy folder up front: growing touches fresh memory, which
  // costs more than the lookups it serves.
  SeenSet event_ids{1 << 16};
  SeenSet token_keys{1 << 15};
  std::vector<Event> events;  // the current file's only
  SessionMetrics m;

  void line(LineVerdict verdict, const LogLineScanner& scanned) {
    if (verdict == LineVerdict::Blank) return;
    if (verdict != LineVerdict::Object || !count_line(scanned.fields(), scanned)) ++m.lines_skipped;
  }

  // Whether the line became a counted event.
  bool count_line(const LogLineFields& line, const LogLineScanner& scanned) {
    const auto kind = classify(line, scanned);
    if (!line.timestamp.present) return false;
    const auto at = parse_event_instant(scanned.text(line.timestamp));
    if (!at || !kind) return false;
    if (line.uuid.present && !event_ids.first_sighting(scanned.text(line.uuid))) return false;

    ++m.lines_parsed;
    if (!m.window_start || *at < *m.window_start) m.window_start = at;
    if (!m.window_end || *at > *m.window_end) m.window_end = at;
    if (*kind == EventKind::Prompt) ++m.prompt_count;
    events.push_back({*at, *kind});
    add_tokens(line, scanned);
    return true;
  }

  void add_tokens(const LogLineFields& line, const LogLineScanner& scanned) {
    if (!line.usage) return;
    const TextField& key = line.message_id.present ? line.message_id : line.request_id;
    if (key.present && !token_keys.first_sighting(scanned.text(key))) return;

    const std::uint64_t input = line.input_tokens + line.cache_creation_input_tokens;
    const std::uint64_t output = line.output_tokens;
    m.tokens_input += input;
    m.tokens_output += output;
    m.tokens_cache_read += line.cache_read_input_tokens;

    std::string_view model = line.model.present ? scanned.text(line.model) : UNRECOGNISED_MODEL;
    if (!is_model_id(model)) model = UNRECOGNISED_MODEL;
    auto entry = m.tokens_by_model.find(model);
    if (entry == m.tokens_by_model.end()) entry = m.tokens_by_model.emplace(std::string(model), ModelTokens{}).first;
    entry->second.input += input;
    entry->second.output += output;
  }

  // The file's timeline: machine time before Claude events, bounded human
  // time before prompts, and a new touch-point after a long silence.
  void close_file() {
    if (events.empty()) return;
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    ++m.session_count;
    ++m.touchpoint_count;
    for (std::size_t i = 1; i < events.size(); ++i) {
      const std::int64_t gap = std::max<std::int64_t>(0, events[i].at - events[i - 1].at);
      if (events[i].kind == EventKind::Claude) {
        m.claude_ms += static_cast<std::uint64_t>(std::min(gap, MACHINE_GAP_CAP_MS));
      } else {
        m.human_ms += static_cast<std::uint64_t>(std::min(gap, HUMAN_GAP_CAP_MS));
        if (gap >= HUMAN_GAP_CAP_MS) ++m.touchpoint_count;
      }
    }
    events.clear();
  }
};

SessionSummariser::SessionSummariser() : state_(std::make_unique<State>()) {}
SessionSummariser::~SessionSummariser() = default;

void SessionSummariser::skip_file() {
  ++state_->m.files_seen;
  ++state_->m.files_skipped;
}

void SessionSummariser::add_file(const ReadSome& read) {
  ++state_->m.files_seen;
  read_log_lines(read, state_->scanner,
                 [this](LineVerdict verdict, const LogLineScanner& scanned) { state_->line(verdict, scanned); });
  state_->close_file();
}

SessionMetrics SessionSummariser::result(const std::string& dir) const {
  SessionMetrics out = state_->m;
  out.dir = dir;
  return out;
}

Json to_json(const SessionMetrics& m) {
  auto instant = [](const std::optional<std::int64_t>& at) {
    return at ? Json(civil_from_epoch_ms(*at)) : Json(nullptr);
  };
  Json by_model = Json::object();
  for (const auto& [model, tokens] : m.tokens_by_model) {
    Json entry = Json::object();
    entry["input"] = tokens.input;
    entry["output"] = tokens.output;
    by_model[model] = std::move(entry);
  }
  Json j = Json::object();
  j["dir"] = to_utf8_lossy(m.dir);
  j["sessionCount"] = m.session_count;
  j["promptCount"] = m.prompt_count;
  j["touchpointCount"] = m.touchpoint_count;
  j["claudeSeconds"] = m.claude_ms / 1000;
  j["humanSeconds"] = m.human_ms / 1000;
  j["tokensInput"] = m.tokens_input;
  j["tokensOutput"] = m.tokens_output;
  j["tokensCacheRead"] = m.tokens_cache_read;
  j["tokensByModel"] = std::move(by_model);
  j["windowStart"] = instant(m.window_start);
  j["windowEnd"] = instant(m.window_end);
  j["filesSeen"] = m.files_seen;
  j["filesSkipped"] = m.files_skipped;
  j["linesParsed"] = m.lines_parsed;
  j["linesSkipped"] = m.lines_skipped;
  return j;
}

}  // namespace plim
