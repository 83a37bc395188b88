#pragma once
// The machine-local settings store `settings.json`: one JSON object shared by
// the page and the native side. Values are JSON; most keys hold strings.
#include "json.hpp"

#include <optional>
#include <string>

namespace plim {

inline constexpr const char* SETTINGS_STORE = "settings.json";
inline constexpr const char* THEME_KEY = "theme";
inline constexpr const char* PLIM_REPO_PATH_KEY = "plim_repo_path";
inline constexpr const char* GITHUB_IDENTITY_KEY = "github_identity";

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The key's value, or nothing when absent.
  virtual std::optional<Json> get(const std::string& key) = 0;
  // Changes are saved shortly after (autosave); save() persists at once.
  virtual void set(const std::string& key, Json value) = 0;
  virtual bool remove(const std::string& key) = 0;
  // Writes the file now; the error text on failure.
  virtual std::optional<std::string> save() = 0;
};

}  // namespace plim
