#pragma once
// The set-up hook: runs once on the main thread after the window and its
// web view exist and before the page is served. It registers the updater
// service, opens the settings
// store, re-grants the stored Plim repository folder, and paints the
// window's ground in the stored theme so the first frame matches the page.
#include "builtin_config.hpp"
#include "settings_store.hpp"
#include "shell_services.hpp"

#include <optional>
#include <string>

namespace plim {

inline constexpr Rgba DARK_GROUND{10, 10, 10, 255};     // #0A0A0A
inline constexpr Rgba LIGHT_GROUND{250, 247, 242, 255};  // #FAF7F2

enum class WindowTheme { Light, Dark };

// What the hook asks of the window it paints. Implemented by the shell.
class SetupHost {
 public:
  virtual ~SetupHost() = default;
  // Adds the updater plug-in service; the error text when it cannot be.
  virtual std::optional<std::string> register_updater() = 0;
  virtual SettingsStore* open_settings_store(std::string* error) = 0;
  virtual ShellResult grant_read_scope(const std::string& folder) = 0;
  virtual bool has_main_window() = 0;
  // An explicit theme leaves the toolkit's own preference alone; following
  // the system adopts the desktop's colour-scheme preference.
  virtual bool set_theme(std::optional<WindowTheme> explicit_theme) = 0;
  // The desktop's appearance; nothing when it cannot be read.
  virtual std::optional<WindowTheme> system_theme() = 0;
  virtual bool set_window_background(Rgba colour) = 0;
  virtual bool set_webview_background(Rgba colour) = 0;
};

struct Paint {
  std::optional<WindowTheme> explicit_theme;  // nothing: follow the system
  Rgba colour;
};

// The theme choice for a stored value (exact, case-sensitive), and the
// colour given what the system says when it is followed.
Paint choose_paint(const std::optional<Json>& stored_theme, std::optional<WindowTheme> system);

// Runs the hook; the error text ends start-up.
std::optional<std::string> setup(SetupHost& host);

}  // namespace plim
