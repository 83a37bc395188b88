#include "setup_hook.hpp"

#include "commands/plimlib/plimlib.hpp"

#include <iostream>

namespace plim {

Paint choose_paint(const std::optional<Json>& stored, std::optional<WindowTheme> system) {
  if (stored && stored->is_string()) {
    const std::string& theme = stored->get_ref<const std::string&>();
    if (theme == "dark") return {WindowTheme::Dark, DARK_GROUND};
    if (theme == "light") return {WindowTheme::Light, LIGHT_GROUND};
  }
  return {std::nullopt, system == WindowTheme::Dark ? DARK_GROUND : LIGHT_GROUND};
}

namespace {

// Re-grants the folder chosen in an earlier run, but only when it still is
// a Plim clone: a stale or wrong path must neither widen the page's reads
// nor stop the application from starting (the Library reports it).
void regrant_repo(SetupHost& host, SettingsStore& store) {
  auto stored = store.get(PLIM_REPO_PATH_KEY);
  if (!stored || !stored->is_string()) return;
  const std::string path = stored->get<std::string>();
  auto checked = validate_repo(path);
  if (auto* err = std::get_if<Json>(&checked)) {
    std::cerr << "Tolvaran Plim: the stored Plim repo folder is not granted: "
              << (*err)["message"].get<std::string>() << "\n";
    return;
  }
  const auto& v = std::get<RepoValidation>(checked);
  if (!v.ok()) {
    std::cerr << "Tolvaran Plim: the stored Plim repo folder is not granted: "
              << not_a_clone_error(v.missing)["message"].get<std::string>() << "\n";
    return;
  }
  // The grant is of the folder that passed the check, as resolved; the text
  // as stored could name somewhere else once read lexically.
  ShellResult granted = host.grant_read_scope(v.root);
  if (!granted.ok)
    std::cerr << "Tolvaran Plim: the stored Plim repo folder could not be granted: " << granted.error
              << "\n";
}

}  // namespace

std::optional<std::string> setup(SetupHost& host) {
  if (auto err = host.register_updater()) return err;
  std::string error;
  SettingsStore* store = host.open_settings_store(&error);
  if (!store) return error;

  regrant_repo(host, *store);

  std::optional<Json> theme = store->get(THEME_KEY);
  if (theme && !theme->is_string()) theme.reset();

  if (!host.has_main_window()) return std::nullopt;

  Paint paint = choose_paint(theme, std::nullopt);
  if (!paint.explicit_theme) {
    host.set_theme(std::nullopt);  // a failure to follow is ignored
    paint = choose_paint(theme, host.system_theme());
  } else {
    host.set_theme(paint.explicit_theme);
  }
  if (host.set_window_background(paint.colour)) host.set_webview_background(paint.colour);
  return std::nullopt;
}

}  // namespace plim
