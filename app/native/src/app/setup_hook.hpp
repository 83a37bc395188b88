#pragma once
// The set-up hook: runs once on the main thread after the window and its
// web view exist and before the page is served. It registers the updater
// service, opens the settings store, re-grants the stored Plim repository
// folder, and paints the window's ground in the stored theme so the first
// frame matches the page.
#include "builtin_config.hpp"
#include "setup_host.hpp"

#include <optional>
#include <string>

namespace plim {

inline constexpr Rgba DARK_GROUND{10, 10, 10, 255};     // #0A0A0A
inline constexpr Rgba LIGHT_GROUND{250, 247, 242, 255};  // #FAF7F2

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
