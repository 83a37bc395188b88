#pragma once
// What the set-up hook asks of the window it paints. The shell implements
// it; the hook itself (app/setup_hook) sits above the shell and the
// commands it wires together.
#include "builtin_config.hpp"
#include "settings_store.hpp"
#include "shell_services.hpp"

#include <optional>
#include <string>

namespace plim {

enum class WindowTheme { Light, Dark };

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

}  // namespace plim
