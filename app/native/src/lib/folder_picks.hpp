#pragma once
// Folders the user chose in the shell's own folder dialog for a command that
// writes into them, each filed under an id the page cannot make up. A command
// takes such an id instead of a path, so page code can write only where the
// user pointed the dialog, only through the command the dialog was opened
// for, and only once, soon after.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace plim {

// The commands that write into a picked folder; every pick names one.
inline constexpr const char* EXPORT_PICK_COMMAND = "export_brief_pack";
inline constexpr const char* CLONE_PICK_COMMAND = "git_clone";
bool is_pick_command(const std::string& command);

// The user's own set-up folders: a write landing in one of them can change
// what runs at the next login (autostart entries, user services, git config).
struct WriteFolderRoots {
  std::string home;         // $HOME (else the password database's)
  std::string config_home;  // $XDG_CONFIG_HOME, else ~/.config
  std::string data_home;    // $XDG_DATA_HOME, else ~/.local/share
  // Relative XDG values are ignored, as the base-directory rules say; empty
  // when the home folder cannot be found either.
  static WriteFolderRoots from_environment();
};

// Why the app may not write into `folder` on the page's behalf, naming it,
// or nothing when it may. Judged on the folder with its links resolved: the
// home folder itself or a folder holding it, the configuration or data
// folder or anything below them, and any folder with a hidden component.
std::optional<std::string> write_folder_refusal(const std::string& folder, const WriteFolderRoots& roots);

struct FolderRefused {
  std::string message;
  bool operator==(const FolderRefused&) const = default;
};
// What a command gets for a pick id: the folder with its links resolved, or
// the sentence refusing it.
using PickedFolder = std::variant<std::string, FolderRefused>;

class FolderPicks {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Long enough to pick, gather a pack's attachments and press on.
  static constexpr std::chrono::minutes LIFETIME{5};

  explicit FolderPicks(WriteFolderRoots roots = WriteFolderRoots::from_environment(),
                       Clock clock = [] { return std::chrono::steady_clock::now(); });

  const WriteFolderRoots& roots() const { return roots_; }

  // Files `path`, chosen for `command`, under a fresh random id.
  std::string remember(const std::string& path, const std::string& command);

  // Spends `id` (it never answers twice) and judges its folder afresh.
  // Nothing when `id` was not handed out, was handed out for another
  // command, is spent or is older than LIFETIME.
  std::optional<PickedFolder> take(const std::string& id, const std::string& command);

 private:
  struct Pick {
    std::string path;
    std::string command;
    std::chrono::steady_clock::time_point at;
  };
  void drop_expired(std::chrono::steady_clock::time_point now);

  WriteFolderRoots roots_;
  Clock clock_;
  std::mutex mu_;
  std::map<std::string, Pick> picks_;
};

}  // namespace plim
