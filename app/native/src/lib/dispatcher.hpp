#pragma once
// The single entry from the page to our own native commands: a table of
// named commands, their argument decoders, where their body runs, and the
// body itself. GTK-free: the shell hands in an Invocation and a Responder.
#include "command_error.hpp"
#include "shell_services.hpp"
#include "task_pool.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plim {

// Answers the page's call exactly once.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(Json value) = 0;
  // `error` is a family's CommandError record, or a plain JSON string for a
  // refusal of the shell (unknown command, undecodable argument).
  virtual void reject(Json error) = 0;
};

enum class ArgType {
  Text,          // JSON string
  OptionalText,  // JSON string, null or missing
  Bool,          // JSON boolean
  TextList,      // JSON array of strings
  OptionalTextList,  // JSON array of strings, null or missing (an empty list)
  ExportFiles,   // JSON array of {relPath, contents: {kind:"text",text}|{kind:"base64",base64}}
};

struct ArgSpec {
  std::string key;
  ArgType type;
};

// One decoded argument value.
struct ExportContents {
  enum class Kind { Text, Base64 } kind;
  std::string value;  // the text, or the base64 text
};
struct ExportFile {
  std::string rel_path;
  ExportContents contents;
};
using ArgValue = std::variant<std::monostate, std::string, bool, std::vector<std::string>,
                              std::vector<ExportFile>>;

class Args {
 public:
  void set(const std::string& key, ArgValue value) { values_[key] = std::move(value); }
  const std::string& text(const std::string& key) const;
  std::optional<std::string> optional_text(const std::string& key) const;
  bool boolean(const std::string& key) const;
  const std::vector<std::string>& text_list(const std::string& key) const;
  // An OptionalTextList's strings; none when it was null or missing.
  std::vector<std::string> optional_text_list(const std::string& key) const;
  const std::vector<ExportFile>& export_files(const std::string& key) const;

 private:
  std::map<std::string, ArgValue> values_;
};

// A body's answer: a success value or a family error record.
struct Outcome {
  bool ok;
  Json value;
  static Outcome success(Json v = nullptr) { return {true, std::move(v)}; }
  static Outcome failure(Json record) { return {false, std::move(record)}; }
};

class Executor;

// What a body can reach while it runs.
struct CommandContext {
  ShellServices& shell;
  Executor& executor;
};

enum class Placement {
  Task,  // the body runs inside the command's own task
  Pool,  // the body runs on the blocking pool; the task awaits it
};

using Body = std::function<Outcome(const Args&, CommandContext&)>;

struct CommandSpec {
  std::string name;
  std::vector<ArgSpec> args;
  Placement placement;
  // Which "did not finish" sentence answers when the body throws.
  UnfinishedFamily family;
  Body body;
};

// Most command tasks alive at once. A task only decodes and hands its body
// on, unless the body runs in the task (pickers, walks of a folder).
inline constexpr std::size_t TASK_WORKERS_MAX = 64;
// Most blocking bodies alive at once: git and network calls, and the QA and
// interview workers that hold a worker for a whole run.
inline constexpr std::size_t BLOCKING_WORKERS_MAX = 128;
// Calls that wait for a free worker once a pool is at its cap; past that a
// call is answered at once with its family's "did not finish" record.
inline constexpr std::size_t WAITING_CALLS_MAX = 4096;

// Async tasks and the blocking pool. Both grow under load up to their cap,
// then hold up to `waiting_cap` calls each for the next free worker; a job
// that cannot be placed comes back as the reason.
class Executor {
 public:
  explicit Executor(std::size_t task_cap = TASK_WORKERS_MAX,
                    std::size_t blocking_cap = BLOCKING_WORKERS_MAX,
                    std::size_t waiting_cap = WAITING_CALLS_MAX);
  [[nodiscard]] std::optional<std::string> spawn_task(std::function<void()> job) {
    return tasks_.spawn(std::move(job));
  }
  [[nodiscard]] std::optional<std::string> spawn_blocking(std::function<void()> job) {
    return blocking_.spawn(std::move(job));
  }

 private:
  TaskPool tasks_;
  TaskPool blocking_;
};

class CommandTable {
 public:
  void add(CommandSpec spec);
  const CommandSpec* find(const std::string& name) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, CommandSpec> commands_;
};

// Decodes `args` by the spec: the plain-text refusal on the first missing
// or ill-typed key, in table order; nothing on success.
std::optional<std::string> decode_args(const CommandSpec& spec, const Json& args, Args& out);

class Dispatcher {
 public:
  Dispatcher(const CommandTable& table, ShellServices& shell, Executor& executor);

  // True when `name` is a command: its task is spawned and answers through
  // `responder`. False leaves the call to the shell ("Command NAME not found").
  bool invoke_handler(const std::string& name, Json args, std::shared_ptr<Responder> responder);

 private:
  const CommandTable& table_;
  ShellServices& shell_;
  Executor& executor_;
};

// The shell's plain-text refusal for a name no one handles.
std::string command_not_found(const std::string& name);

// Deepest nesting of arrays and objects a page's message may have. Values
// are copied and freed recursively, so deeper input would exhaust the stack.
inline constexpr std::size_t MESSAGE_DEPTH_MAX = 512;

// Whether JSON text nests deeper than `bound`, found by a scan of the text
// before anything is built from it.
bool json_nested_deeper_than(std::string_view text, std::size_t bound);

// The shell's plain-text refusal of a message nested too deeply.
std::string message_too_deep();

}  // namespace plim
