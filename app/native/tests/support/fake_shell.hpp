#pragma once
// Test doubles for the shell side of a command: a shell whose services are
// scripted, and a responder whose answer can be awaited.
#include "dispatcher.hpp"
#include "folder_picks.hpp"
#include "wait.hpp"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plim::test {

class FakeShell : public ShellServices {
 public:
  struct Emitted {
    std::string event;
    Json payload;
  };

  ShellResult emit(const std::string& event, const Json& payload) override {
    std::lock_guard lock(mu);
    emitted.push_back({event, payload});
    return ShellResult::success();
  }
  std::optional<DialogPick> pick_file(const std::string&, const std::vector<FileFilter>&) override {
    return next_pick;
  }
  std::optional<DialogPick> pick_folder(const std::string& title,
                                        const std::optional<std::string>& start) override {
    std::lock_guard lock(mu);
    picked_title = title;
    picked_start = start;
    return next_pick;
  }
  std::optional<PickedFolder> take_folder_pick(const std::string& id, const std::string& command) override {
    return picks.take(id, command);
  }
  ShellResult grant_read_scope(const std::string& folder) override {
    std::lock_guard lock(mu);
    granted.push_back(folder);
    return grant_error ? ShellResult::failure(*grant_error) : ShellResult::success();
  }
  std::optional<std::string> home_dir(std::string* error) override {
    if (!home && error) *error = "no home folder";
    return home;
  }
  std::optional<std::string> executable_path() override { return exe; }
  SettingsStore* settings(std::string* error) override {
    if (!store && error) *error = store_error;
    return store;
  }

  std::mutex mu;
  FakeShell() = default;
  // A shell whose home and set-up folders are `roots` rather than the test run's own.
  explicit FakeShell(WriteFolderRoots roots) : picks(std::move(roots)) {}

  FolderPicks picks;  // what the folder dialog handed out; tests file folders here
  std::vector<Emitted> emitted;
  std::vector<std::string> granted;
  std::optional<DialogPick> next_pick;
  std::string picked_title;                 // the last folder dialog's title
  std::optional<std::string> picked_start;  // and its starting folder
  std::optional<std::string> grant_error;
  std::optional<std::string> home;
  std::optional<std::string> exe;
  SettingsStore* store = nullptr;
  std::string store_error = "the settings store is not available";
};

// What is wrong with the numbering of one streamed run's emitted lines, or
// nothing. The two readers emit at the same time, so lines of the two
// streams may arrive out of number; the contract is that the numbers are
// 0..n-1, each once, and that each stream's lines arrive in their own order.
inline std::string seq_numbering_fault(const std::vector<FakeShell::Emitted>& lines) {
  std::set<std::uint64_t> seen;
  std::map<std::string, std::uint64_t> last;
  for (const auto& line : lines) {
    const auto seq = line.payload["seq"].get<std::uint64_t>();
    const auto stream = line.payload["stream"].get<std::string>();
    if (!seen.insert(seq).second) return "seq " + std::to_string(seq) + " came twice";
    if (last.count(stream) && last[stream] > seq)
      return stream + " line " + std::to_string(seq) + " came after " + std::to_string(last[stream]);
    last[stream] = seq;
  }
  if (!seen.empty() && *seen.rbegin() != seen.size() - 1) return "the numbers are not 0.." + std::to_string(seen.size() - 1);
  return "";
}

class WaitingResponder : public Responder {
 public:
  void resolve(Json value) override { finish(true, std::move(value)); }
  void reject(Json error) override { finish(false, std::move(error)); }

  // Waits for the answer, by default up to the suite's ceiling; nothing
  // when none came in time.
  std::optional<std::pair<bool, Json>> wait(std::chrono::milliseconds timeout = plim::test::ceiling()) {
    std::unique_lock lock(mu_);
    if (!cv_.wait_for(lock, timeout, [this] { return answered_; })) return std::nullopt;
    return std::make_pair(ok_, value_);
  }
  int answers() {
    std::lock_guard lock(mu_);
    return count_;
  }

 private:
  void finish(bool ok, Json value) {
    std::lock_guard lock(mu_);
    ++count_;
    ok_ = ok;
    value_ = std::move(value);
    answered_ = true;
    cv_.notify_all();
  }
  std::mutex mu_;
  std::condition_variable cv_;
  bool answered_ = false;
  bool ok_ = false;
  int count_ = 0;
  Json value_;
};

// Invokes `name` through a dispatcher over `table` and waits for the answer.
inline std::pair<bool, Json> invoke_and_wait(const CommandTable& table, ShellServices& shell,
                                             const std::string& name, const Json& args) {
  Executor executor;
  Dispatcher dispatcher(table, shell, executor);
  auto responder = std::make_shared<WaitingResponder>();
  if (!dispatcher.invoke_handler(name, args, responder))
    return {false, Json(command_not_found(name))};
  auto answer = responder->wait();
  if (!answer) return {false, Json("no answer")};
  return *answer;
}

}  // namespace plim::test
