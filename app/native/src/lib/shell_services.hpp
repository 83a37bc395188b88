#pragma once
// What command bodies may ask of the desktop shell. The shell implements it
// over GTK/WebKit; tests implement it with fakes. Nothing here names a GTK type.
#include "folder_picks.hpp"
#include "json.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plim {

class SettingsStore;  // settings_store.hpp

struct FileFilter {
  std::string name;                     // e.g. "PDF"
  std::vector<std::string> extensions;  // without dots, e.g. {"pdf"}
};

// A dialog's answer: nothing when dismissed; `path` is empty when the
// selection is not a local path.
struct DialogPick {
  bool local = true;
  std::string path;
};

// Outcome of a shell call that may fail with the shell's own error text.
struct ShellResult {
  bool ok = true;
  std::string error;
  static ShellResult success() { return {}; }
  static ShellResult failure(std::string text) { return {false, std::move(text)}; }
};

class ShellServices {
 public:
  virtual ~ShellServices() = default;

  // Delivers a payload to every page listener of `event`. Refuses names with
  // characters other than letters, digits, "-", "/", ":" and "_".
  virtual ShellResult emit(const std::string& event, const Json& payload) = 0;

  // Blocking native dialogs, marshalled to the main thread; block only the caller.
  virtual std::optional<DialogPick> pick_file(const std::string& title,
                                              const std::vector<FileFilter>& filters) = 0;
  virtual std::optional<DialogPick> pick_folder(const std::string& title,
                                                const std::optional<std::string>& start) = 0;

  // Spends the pick `id` the shell's folder dialog handed the page for
  // `command` (the page holds only the id): its folder with links resolved,
  // or the sentence refusing it; nothing for an id not given out for
  // `command`, already spent or expired (FolderPicks).
  virtual std::optional<PickedFolder> take_folder_pick(const std::string& id, const std::string& command) = 0;

  // Allows the page to read `folder` and everything below it for this run.
  virtual ShellResult grant_read_scope(const std::string& folder) = 0;

  // The user's home folder, or the reason it is unknown.
  virtual std::optional<std::string> home_dir(std::string* error) = 0;

  // The running executable's own path, or nothing when unknown.
  virtual std::optional<std::string> executable_path() = 0;

  // The one shared settings store, opened on first use; nullptr with the
  // store's error text when it cannot be opened.
  virtual SettingsStore* settings(std::string* error) = 0;
};

}  // namespace plim
