// summarize_claude_sessions against reading the same logs in this process,
// in one run: the first argument is a throwaway home folder, filled with
// about 200 MB of generated session logs in one project folder; the page
// cache is warmed, then three steps are timed in turns: the baseline (each
// file read to its end through a 128 KiB buffer, as cat reads, without cat's
// process and per-file set-up, which swing widely on a busy machine), the
// same read loop through the 8 KiB buffer the summariser must use, and the
// summariser. Prints the median of each and the ratios to the baseline.
#include "bench_support.hpp"
#include "timing.hpp"
#include "commands/sessions/sessions.hpp"
#include "commands/sessions/sessions_lines.hpp"

#include "json.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>


namespace {

namespace fs = std::filesystem;
using Doc = plim::Json;

constexpr std::size_t FILE_COUNT = 100;
constexpr std::size_t TOTAL_BYTES = 200u * 1000 * 1000;

class HomeShell : public plim::bench::BenchShell {
 public:
  explicit HomeShell(std::string home) : home_(std::move(home)) {}
  std::optional<std::string> home_dir(std::string*) override { return home_; }

 private:
  std::string home_;
};

// Session logs as Claude Code writes them: prompts, assistant turns whose
// content blocks repeat one message id, tool calls and their (often large)
// results, progress and system lines, meta and summary lines; plus some long,
// invalid and duplicated lines.
class LogWriter {
 public:
  explicit LogWriter(std::uint64_t seed) : rng_(seed) {}

  std::string file(std::size_t index, std::size_t target_bytes) {
    std::string out;
    std::int64_t at = 1786870800000 + static_cast<std::int64_t>(index) * 86400000;  // 2026-08-16
    const std::string session = "sess-" + std::to_string(index);
    std::vector<std::string> earlier;
    std::size_t n = 0;
    while (out.size() < target_bytes) {
      at += pick(0, 9) == 0 ? pick(900000, 2400000) : pick(200, 90000);
      const std::string id = session + "-" + std::to_string(n++);
      const int kind = pick(0, 99);
      std::string line;
      if (kind < 12) {
        line = base("user", id, session, at, {{"role", "user"}, {"content", text(pick(40, 1500))}}).dump();
      } else if (kind < 42) {
        line = assistant_turn(id, session, at, out);
      } else if (kind < 72) {
        line = tool_result(id, session, at, kind < 45 ? pick(100000, 400000) : pick(200, 12000));
      } else if (kind < 84) {
        Doc p = base("progress", id, session, at, nullptr);
        p["data"] = {{"type", "bash_progress"}, {"output", text(pick(50, 600))}, {"elapsedTimeSeconds", pick(1, 90)}};
        line = p.dump();
      } else if (kind < 90) {
        Doc s = base("system", id, session, at, nullptr);
        s["subtype"] = "local_command";
        s["content"] = text(pick(40, 300));
        line = s.dump();
      } else if (kind < 94) {
        Doc m = base("user", id, session, at, {{"role", "user"}, {"content", text(pick(100, 800))}});
        m["isMeta"] = true;
        line = m.dump();
      } else if (kind < 96) {
        line = Doc{{"type", "summary"}, {"summary", text(60)}, {"leafUuid", id}}.dump();
      } else if (kind < 98 && !earlier.empty()) {
        line = earlier[static_cast<std::size_t>(pick(0, static_cast<int>(earlier.size()) - 1))];  // a duplicate
      } else {
        line = base("assistant", id, session, at, {{"role", "assistant"}}).dump();
        line.resize(line.size() / 2);  // cut off mid-write
      }
      if (earlier.size() < 64) earlier.push_back(line);
      out += line;
      out += '\n';
    }
    return out;
  }

  // A line of about `bytes`, a tool result too long to be read.
  std::string overlong_line(std::size_t bytes) {
    return base("user", "overlong", "sess-x", 1786870800000,
                {{"role", "user"}, {"content", {{{"type", "tool_result"}, {"content", std::string(bytes, 'x')}}}}})
        .dump();
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  std::string text(int bytes) {
    static const char* words[] = {"the",    "config", "return", "function", "error",  "const", "{",      "}",
                                  "value",  "=>",     "\"quoted\"", "path/to/file.ts", "\t", "\n", "naïve", "—",
                                  "日本語", "test",   "import", "async",    "await",  "null",  "0x1f",   "\\"};
    std::string s;
    while (static_cast<int>(s.size()) < bytes) {
      s += words[pick(0, 23)];
      s += ' ';
    }
    return s;
  }

  static std::string stamp(std::int64_t ms) {
    const std::time_t seconds = ms / 1000;
    char out[40];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%S", std::gmtime(&seconds));
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03dZ", out, static_cast<int>(ms % 1000));
    return full;
  }

  Doc base(const char* type, const std::string& id, const std::string& session, std::int64_t at, Doc message) {
    Doc d = {{"parentUuid", id + "-p"}, {"isSidechain", false},       {"userType", "external"},
             {"cwd", "/work/app"},      {"sessionId", session},       {"version", "2.1.4"},
             {"gitBranch", "main"},     {"type", type},               {"uuid", id},
             {"timestamp", stamp(at)}};
    if (!message.is_null()) d["message"] = std::move(message);
    return d;
  }

  // Several lines per assistant message, one per content block, the usage
  // repeated on each: the token key counts it once.
  std::string assistant_turn(const std::string& id, const std::string& session, std::int64_t at,
                             std::string& out) {
    const std::string message_id = "msg_" + id;
    const int blocks = pick(1, 3);
    std::string last;
    for (int b = 0; b < blocks; ++b) {
      Doc content = b + 1 < blocks || pick(0, 1) == 0
                        ? Doc::array({{{"type", "text"}, {"text", text(pick(80, 3000))}}})
                        : Doc::array({{{"type", "tool_use"}, {"id", "toolu_" + id}, {"name", "Read"},
                                       {"input", {{"file_path", "/work/app/src/" + id + ".ts"}}}}});
      Doc message = {{"id", message_id},
                     {"type", "message"},
                     {"role", "assistant"},
                     {"model", pick(0, 4) == 0 ? "claude-haiku-4-5" : "claude-sonnet-5"},
                     {"content", std::move(content)},
                     {"stop_reason", nullptr},
                     {"usage",
                      {{"input_tokens", pick(1, 40)},
                       {"cache_creation_input_tokens", pick(0, 20000)},
                       {"cache_read_input_tokens", pick(0, 90000)},
                       {"output_tokens", pick(1, 2000)},
                       {"service_tier", "standard"}}}};
      Doc line = base("assistant", id + "-" + std::to_string(b), session, at + b, std::move(message));
      line["requestId"] = "req_" + id;
      if (b + 1 < blocks) {
        out += line.dump();
        out += '\n';
      } else {
        last = line.dump();
      }
    }
    return last;
  }

  std::string tool_result(const std::string& id, const std::string& session, std::int64_t at, int bytes) {
    Doc d = base("user", id, session, at,
                 {{"role", "user"},
                  {"content", {{{"tool_use_id", "toolu_" + id}, {"type", "tool_result"}, {"content", text(bytes)}}}}});
    d["toolUseResult"] = {{"type", "text"}, {"file", {{"filePath", "/work/app/src/" + id + ".ts"}, {"numLines", 120}}}};
    return d.dump();
  }

  std::mt19937_64 rng_;
};

std::uint64_t generate(const fs::path& folder) {
  fs::create_directories(folder);
  LogWriter writer(0x5e55);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < FILE_COUNT; ++i) {
    std::string log = writer.file(i, TOTAL_BYTES / FILE_COUNT);
    if (i == FILE_COUNT / 2) log += writer.overlong_line(9u * 1024 * 1024) + "\n";
    char name[64];
    std::snprintf(name, sizeof name, "%08zx-4b1e-4c2a-9f00-%012zx.jsonl", i * 7919, i);
    std::ofstream out(folder / name, std::ios::binary);
    out << log;
    out.close();
    if (!out) {
      std::fprintf(stderr, "could not write %s\n", (folder / name).c_str());
      std::exit(1);
    }
    total += log.size();
  }
  return total;
}

// Every file read to its end through a buffer of `buffer_bytes`, in this
// process; false when a file could not be read.
bool read_all(const std::vector<std::string>& files, std::size_t buffer_bytes) {
  std::vector<char> buffer(buffer_bytes);
  std::size_t total = 0;
  for (const auto& f : files) {
    const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) total += static_cast<std::size_t>(n);
    ::close(fd);
    if (n < 0) return false;
  }
  return total > 0;
}

constexpr std::size_t BASELINE_BUFFER_BYTES = 128 * 1024;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s EMPTY_HOME [ROUNDS]\n", argv[0]);
    return 2;
  }
  const fs::path home = argv[1];
  const int rounds = plim::bench::rounds_arg(argc, argv, 2, 9);
  const fs::path folder = home / ".claude/projects/-work-app";
  const std::uint64_t bytes = generate(folder);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());

  HomeShell shell(home.string());
  // Warm the page cache and check every side works.
  if (!read_all(files, BASELINE_BUFFER_BYTES)) return 1;
  auto summary = plim::summarize_claude_sessions(shell, folder.string());
  if (!summary.ok) {
    std::fprintf(stderr, "summarize_claude_sessions failed: %s\n", summary.value.dump().c_str());
    return 1;
  }

  auto times = plim::bench::time_each_in_turns(
      rounds, {[&] { return read_all(files, BASELINE_BUFFER_BYTES); },
               [&] { return read_all(files, plim::SESSION_READ_BUFFER_BYTES); },
               [&] {
                 summary = plim::summarize_claude_sessions(shell, folder.string());
                 return summary.ok;
               }});
  if (!times) return 1;
  const double raw = (*times)[0], small_reads = (*times)[1], ours = (*times)[2];
  const auto& s = summary.value;
  std::printf("summarize_claude_sessions: %zu files, %.1f MB, %d rounds, alternated\n", files.size(), bytes / 1e6, rounds);
  std::printf("  lines counted %s, skipped %s; sessions %s\n", s["linesParsed"].dump().c_str(),
              s["linesSkipped"].dump().c_str(), s["sessionCount"].dump().c_str());
  std::printf("  read loop, 128 KiB buffer (baseline)  median %8.2f ms\n", raw);
  std::printf("  read loop, 8 KiB buffer               median %8.2f ms   %.2fx the baseline (the 8 KiB read rule's cost)\n",
              small_reads, small_reads / raw);
  std::printf("  summariser                            median %8.2f ms   %.2fx the baseline (target under 4x), %.2fx the 8 KiB loop\n",
              ours, ours / raw, ours / small_reads);
  return 0;
}
