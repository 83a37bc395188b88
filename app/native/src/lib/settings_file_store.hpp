#pragma once
// The file behind SettingsStore: one JSON object in a file of the
// application's data folder, shared by the page (through the shell's store
// service) and by native code. One instance per file for the whole process.
#include "settings_store.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plim {

inline constexpr std::chrono::milliseconds STORE_AUTOSAVE_DELAY{100};

class FileSettingsStore : public SettingsStore {
 public:
  // Loads `file`. A file that is not a JSON object, or cannot be read, is
  // renamed aside to "<name>.corrupt-<UTC time>" and the store starts
  // empty; only a failure to do even that is an error. Temporary files a
  // killed save left beside it are removed first.
  static std::shared_ptr<FileSettingsStore> open(const std::filesystem::path& file,
                                                 std::string* error);
  ~FileSettingsStore() override;

  std::optional<Json> get(const std::string& key) override;
  void set(const std::string& key, Json value) override;
  bool remove(const std::string& key) override;
  std::optional<std::string> save() override;

  bool has(const std::string& key);
  Json entries();  // the whole object
  void clear();
  // Replaces the contents with the file's; the error text on failure.
  std::optional<std::string> reload();
  // Writes now if an autosave is pending.
  void flush_pending();
  const std::filesystem::path& file() const { return file_; }
  // Where a corrupt file was set aside at opening, or empty.
  const std::filesystem::path& set_aside() const { return set_aside_; }

 private:
  explicit FileSettingsStore(std::filesystem::path file);
  void changed();
  void autosave_loop();
  std::optional<std::string> save_locked();

  std::filesystem::path file_;
  std::filesystem::path set_aside_;
  std::mutex mu_;
  std::condition_variable cv_;
  Json data_ = Json::object();
  std::optional<std::chrono::steady_clock::time_point> due_;
  bool stopping_ = false;
  std::thread saver_;
};

// The application's data folder, $XDG_DATA_HOME (else ~/.local/share)
// joined with `identifier`, created with mode 0700 when absent and kept
// private when present.
std::optional<std::filesystem::path> app_data_dir(const std::string& identifier,
                                                  std::string* error);

// The shared store of `SETTINGS_STORE` (or another plain file name) in
// `data_dir`: the first call opens it, later calls get the same instance.
std::shared_ptr<FileSettingsStore> open_settings_store(const std::filesystem::path& data_dir,
                                                       std::string* error,
                                                       const std::string& file_name = SETTINGS_STORE);

// Writes every store with a pending autosave now (before the process exits).
void flush_settings_stores();

// Writes `content` to `file` whole or not at all: a temporary file beside
// it, synced, then renamed over it. Mode 0600.
std::optional<std::string> write_file_atomically(const std::filesystem::path& file,
                                                 const std::string& content);

}  // namespace plim
