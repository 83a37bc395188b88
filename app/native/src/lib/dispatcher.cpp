/*
 * Takes a command call from its name and JSON arguments to an answer on its Responder.
 * invoke_handler looks the name up and queues a task, which decodes the arguments against the
 * command's spec and then runs the body in place or hands it to the blocking pool. Bodies read
 * their decoded values through Args, whose getters rely on decode_args having run first. Refused
 * arguments are answered with a plain string, while a body that throws or finds no worker is
 * answered with its family's error record. A separate scan measures how deeply a message is nested
 * without parsing it.
 */
#include "dispatcher.hpp"

#include <stdexcept>

namespace plim {

namespace {

// Strings and numbers are shown through dump(), so a string appears quoted and escaped. The number
// 7 where text is wanted reads "invalid type: integer `7`, expected a string".
std::string describe_found(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::string: return "string " + v.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_type(const Json& v, const std::string& expected) {
  return "invalid type: " + describe_found(v) + ", expected " + expected;
}

// Decodes one ExportContents; the decoder's message on failure.
std::optional<std::string> decode_contents(const Json& v, ExportContents& out) {
  if (!v.is_object()) return invalid_type(v, "internally tagged enum ExportContents");
  auto kind = v.find("kind");
  if (kind == v.end()) return std::string("missing field `kind`");
  if (!kind->is_string()) return invalid_type(*kind, "a string");
  const std::string tag = kind->get<std::string>();
  // The tag also names the field that holds the data: {"kind":"text","text":"hi"} is read from
  // "text", and with kind "base64" a "text" field would not be looked at.
  const char* member = nullptr;
  if (tag == "text") {
    out.kind = ExportContents::Kind::Text;
    member = "text";
  } else if (tag == "base64") {
    out.kind = ExportContents::Kind::Base64;
    member = "base64";
  } else {
    return "unknown variant `" + tag + "`, expected `text` or `base64`";
  }
  auto m = v.find(member);
  if (m == v.end()) return "missing field `" + std::string(member) + "`";
  if (!m->is_string()) return invalid_type(*m, "a string");
  // The value is kept as received; base64 is neither checked nor decoded at this point.
  out.value = m->get<std::string>();
  return std::nullopt;
}

// Stops at the first bad entry and may leave earlier ones in `out`, so decode_value passes a local
// vector and drops it on failure. An empty list is accepted.
std::optional<std::string> decode_export_files(const Json& v, std::vector<ExportFile>& out) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  for (const Json& item : v) {
    if (!item.is_object()) return invalid_type(item, "struct ExportFile");
    auto rel = item.find("relPath");
    if (rel == item.end()) return std::string("missing field `relPath`");
    if (!rel->is_string()) return invalid_type(*rel, "a string");
    auto contents = item.find("contents");
    if (contents == item.end()) return std::string("missing field `contents`");
    ExportFile file;
    file.rel_path = rel->get<std::string>();
    if (auto err = decode_contents(*contents, file.contents)) return err;
    out.push_back(std::move(file));
  }
  return std::nullopt;
}

// Decodes one present value; the decoder's message on failure.
std::optional<std::string> decode_value(ArgType type, const Json& v, ArgValue& out) {
  // The optional types share the branches of the required ones because decode_args has already
  // dealt with an absent or null optional value.
  switch (type) {
    case ArgType::Text:
    case ArgType::OptionalText:
      if (!v.is_string()) return invalid_type(v, "a string");
      out = v.get<std::string>();
      return std::nullopt;
    case ArgType::Bool:
      if (!v.is_boolean()) return invalid_type(v, "a boolean");
      out = v.get<bool>();
      return std::nullopt;
    case ArgType::TextList:
    case ArgType::OptionalTextList: {
      if (!v.is_array()) return invalid_type(v, "a sequence");
      std::vector<std::string> list;
      for (const Json& item : v) {
        if (!item.is_string()) return invalid_type(item, "a string");
        list.push_back(item.get<std::string>());
      }
      out = std::move(list);
      return std::nullopt;
    }
    case ArgType::ExportFiles: {
      std::vector<ExportFile> files;
      if (auto err = decode_export_files(v, files)) return err;
      out = std::move(files);
      return std::nullopt;
    }
  }
  return std::string("unsupported argument type");
}

// A key that was not decoded or has another type means the body and its spec disagree, so this
// throws logic_error. Inside a body run_body catches it, and the caller gets the family's record.
template <typename T>
const T& get_as(const std::map<std::string, ArgValue>& values, const std::string& key) {
  auto it = values.find(key);
  if (it == values.end()) throw std::logic_error("argument not decoded: " + key);
  const T* v = std::get_if<T>(&it->second);
  if (!v) throw std::logic_error("argument of another type: " + key);
  return *v;
}

}  // namespace

// The reference points into this Args, so a body must copy the text if it is to outlive the call.
const std::string& Args::text(const std::string& key) const {
  return get_as<std::string>(values_, key);
}

// Unlike text(), this does not throw: an absent key, a null stored as monostate and a value of
// another type all give nothing.
std::optional<std::string> Args::optional_text(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::nullopt;
}

bool Args::boolean(const std::string& key) const { return get_as<bool>(values_, key); }

const std::vector<std::string>& Args::text_list(const std::string& key) const {
  return get_as<std::vector<std::string>>(values_, key);
}

// An argument left out and an empty list look the same to the body.
std::vector<std::string> Args::optional_text_list(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  if (const auto* list = std::get_if<std::vector<std::string>>(&it->second)) return *list;
  return {};
}

const std::vector<ExportFile>& Args::export_files(const std::string& key) const {
  return get_as<std::vector<ExportFile>>(values_, key);
}

Executor::Executor(std::size_t task_cap, std::size_t blocking_cap, std::size_t waiting_cap)
    : tasks_("task", task_cap, waiting_cap), blocking_("blocking", blocking_cap, waiting_cap) {}

void CommandTable::add(CommandSpec spec) {
  // The name is copied first because the spec is moved into the table, while the name still serves
  // as key and in the error text.
  const std::string name = spec.name;
  if (!commands_.emplace(name, std::move(spec)).second)
    throw std::logic_error("command registered twice: " + name);
}

// The pointer leads into the table, and queued tasks go on using it, so the table has to outlive
// them.
const CommandSpec* CommandTable::find(const std::string& name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, _] : commands_) out.push_back(name);
  return out;
}

std::optional<std::string> decode_args(const CommandSpec& spec, const Json& args, Args& out) {
  auto refuse = [&](const std::string& key, const std::string& why) {
    return "invalid args `" + key + "` for command `" + spec.name + "`: " + why;
  };
  // Arguments are checked in the order the spec lists them and the first failure is returned. Keys
  // the spec does not name are ignored.
  for (const ArgSpec& arg : spec.args) {
    const Json* value = nullptr;
    // Arguments that are not an object are treated as if every key were absent, so a command
    // without required arguments still runs.
    if (args.is_object()) {
      auto it = args.find(arg.key);
      if (it != args.end()) value = &*it;
    }
    const bool optional = arg.type == ArgType::OptionalText || arg.type == ArgType::OptionalTextList;
    if (optional && (value == nullptr || value->is_null())) {
      out.set(arg.key, std::monostate{});
      continue;
    }
    // A required key that is present but null passes this test and is refused by decode_value
    // instead, as "invalid type: null, expected a string".
    if (value == nullptr)
      return refuse(arg.key, "command " + spec.name + " missing required key " + arg.key);
    ArgValue decoded;
    if (auto err = decode_value(arg.type, *value, decoded)) return refuse(arg.key, *err);
    out.set(arg.key, std::move(decoded));
  }
  return std::nullopt;
}

std::string command_not_found(const std::string& name) {
  return "Command " + name + " not found";
}

// Counts open brackets without recursion, so the depth of the text costs no stack. With a bound of
// 2, "[[1]]" passes and "[[[" is refused at its third bracket. It does not check that the text is
// valid JSON.
bool json_nested_deeper_than(std::string_view text, std::size_t bound) {
  std::size_t depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and brackets behind it are still not counted.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // Closing brackets lower the depth only above zero; a stray one would otherwise wrap the
      // unsigned counter and make the next check meaningless.
      if (++depth > bound) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

std::string message_too_deep() {
  return "The bridge refused a message nested deeper than " + std::to_string(MESSAGE_DEPTH_MAX) +
         " levels.";
}

Dispatcher::Dispatcher(const CommandTable& table, ShellServices& shell, Executor& executor)
    : table_(table), shell_(shell), executor_(executor) {}

namespace {

void answer(Responder& responder, Outcome outcome) {
  if (outcome.ok)
    responder.resolve(std::move(outcome.value));
  else
    responder.reject(std::move(outcome.value));
}

// Runs a body, turning an escaped exception into the family's record.
Outcome run_body(const CommandSpec& spec, const Args& args, CommandContext& ctx) {
  // Nothing thrown by the body leaves this function, so the worker survives and the caller gets a
  // record. The second handler is for thrown values that are not std::exception.
  try {
    return spec.body(args, ctx);
  } catch (const std::exception& e) {
    return Outcome::failure(unfinished_error(spec.family, e.what()));
  } catch (...) {
    return Outcome::failure(unfinished_error(spec.family, "the task panicked"));
  }
}

}  // namespace

bool Dispatcher::invoke_handler(const std::string& name, Json args,
                                std::shared_ptr<Responder> responder) {
  const CommandSpec* spec = table_.find(name);
  // False means the name is unknown and the responder was not touched, so the caller has to
  // answer. True means this function has taken charge of the answer, even when that is a refusal.
  if (!spec) return false;
  // The tasks capture these pointers and not the dispatcher itself; the shell services and the
  // executor must therefore outlive every queued call.
  ShellServices* shell = &shell_;
  Executor* executor = &executor_;
  // A call no worker can take still gets its family's answer.
  auto refused = executor_.spawn_task([spec, shell, executor, args = std::move(args),
                                       responder]() mutable {
    Args decoded;
    if (auto refusal = decode_args(*spec, args, decoded)) {
      responder->reject(Json(*refusal));
      return;
    }
    // A Task body runs on the worker that decoded its arguments. Other placements go to the
    // blocking pool, which keeps this worker free for further calls.
    if (spec->placement == Placement::Task) {
      CommandContext ctx{*shell, *executor};
      answer(*responder, run_body(*spec, decoded, ctx));
      return;
    }
    // The decoded arguments are moved into the second job and must not be read here afterwards.
    // The responder is copied, because it is still needed below if the pool takes no more work.
    auto unplaced = executor->spawn_blocking(
        [spec, shell, executor, decoded = std::move(decoded), responder]() mutable {
          CommandContext ctx{*shell, *executor};
          answer(*responder, run_body(*spec, decoded, ctx));
        });
    if (unplaced) responder->reject(unfinished_error(spec->family, *unplaced));
  });
  // Works because the task captured a copy of the responder and of the spec pointer, leaving both
  // usable here when the task was not accepted.
  if (refused) responder->reject(unfinished_error(spec->family, *refused));
  return true;
}

}  // namespace plim
