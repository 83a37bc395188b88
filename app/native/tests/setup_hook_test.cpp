/*
 * Drives the start-up hook through a fake host that records what it is asked to do, with a real
 * settings store on a temporary file behind it. Each test picks the stored settings and the host's
 * answers, calls setup once per host, then reads the recorded theme, colours, grants and calls.
 * The tests separate failures that end start-up, where setup returns the error text, from those it
 * passes over, where it returns nothing and carries on. A host's answers must be set before setup
 * runs.
 */
#include "setup_hook.hpp"
#include "settings_file_store.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

namespace plim {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// Only the updater and store requests go into calls, in order; the other requests are kept in
// fields of their own. With its defaults the host accepts everything, has a window and reports no
// system theme.
class FakeHost : public SetupHost {
 public:
  explicit FakeHost(std::shared_ptr<FileSettingsStore> s) : store(std::move(s)) {}
  std::optional<std::string> register_updater() override {
    calls.push_back("register_updater");
    return updater_error;
  }
  SettingsStore* open_settings_store(std::string* error) override {
    calls.push_back("open_settings_store");
    // The error text is written only when there is no store, so a successful open leaves the
    // caller's string alone.
    if (!store) *error = "cannot open";
    return store.get();
  }
  ShellResult grant_read_scope(const std::string& folder) override {
    // Recorded before the answer is chosen, so a refused folder is listed in granted as well.
    granted.push_back(folder);
    return grant_error ? ShellResult::failure(*grant_error) : ShellResult::success();
  }
  bool has_main_window() override { return window; }
  bool set_theme(std::optional<WindowTheme> t) override {
    // An empty entry means setup asked for no explicit theme, which differs from an empty list,
    // where it never asked.
    themes.push_back(t);
    return true;
  }
  std::optional<WindowTheme> system_theme() override { return system; }
  bool set_window_background(Rgba c) override {
    window_colour = c;
    return window_accepts;
  }
  bool set_webview_background(Rgba c) override {
    view_colour = c;
    return true;
  }

  // The host shares ownership, which keeps the raw pointer from open_settings_store valid for as
  // long as the host lives.
  std::shared_ptr<FileSettingsStore> store;
  std::vector<std::string> calls;
  std::optional<std::string> updater_error;
  std::vector<std::string> granted;
  std::optional<std::string> grant_error;
  bool window = true;
  bool window_accepts = true;
  std::optional<WindowTheme> system;
  std::vector<std::optional<WindowTheme>> themes;
  // Both stay empty until painted, so a test can tell "never painted" from any colour.
  std::optional<Rgba> window_colour, view_colour;
};

std::shared_ptr<FileSettingsStore> store_with(const TempDir& dir, const std::string& content) {
  // Empty content writes no file at all, so the store opens on a missing file rather than a blank
  // one.
  if (!content.empty()) write_file(dir / "settings.json", content);
  std::string error;
  return FileSettingsStore::open(dir / "settings.json", &error);
}

TEST(SetupHook, ThemeAndGround) {
  struct Case {
    const char* settings;
    std::optional<WindowTheme> system;
    std::optional<WindowTheme> explicit_theme;
    Rgba colour;
  };
  // An exact "dark" or "light" beats the system theme. Anything else sets no explicit theme and
  // the ground follows the system: the number 7 with a dark system gives DARK_GROUND. With no
  // system theme either, as for "Dark" with its capital, the ground is light.
  const std::vector<Case> cases = {
      {R"({"theme":"dark"})", WindowTheme::Light, WindowTheme::Dark, DARK_GROUND},
      {R"({"theme":"light"})", WindowTheme::Dark, WindowTheme::Light, LIGHT_GROUND},
      {R"({"theme":"system"})", WindowTheme::Dark, std::nullopt, DARK_GROUND},
      {R"({"theme":"system"})", std::nullopt, std::nullopt, LIGHT_GROUND},
      {R"({"theme":"Dark"})", std::nullopt, std::nullopt, LIGHT_GROUND},
      {R"({"theme":7})", WindowTheme::Dark, std::nullopt, DARK_GROUND},
      {"", std::nullopt, std::nullopt, LIGHT_GROUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    TempDir dir;
    FakeHost host(store_with(dir, c.settings));
    host.system = c.system;
    EXPECT_FALSE(setup(host));
    ASSERT_EQ(host.themes.size(), 1u);
    EXPECT_EQ(host.themes[0], c.explicit_theme);
    EXPECT_EQ(host.window_colour, c.colour);
    EXPECT_EQ(host.view_colour, c.colour);
  }
}

TEST(SetupHook, ARefusedWindowColourLeavesTheViewUnpainted) {
  TempDir dir;
  FakeHost host(store_with(dir, R"({"theme":"dark"})"));
  // The window is asked first and its refusal ends the painting, so window and view never show
  // different grounds. It is not an error for start-up.
  host.window_accepts = false;
  EXPECT_FALSE(setup(host));
  EXPECT_FALSE(host.view_colour);
}

TEST(SetupHook, NoWindowPaintsNothing) {
  TempDir dir;
  FakeHost host(store_with(dir, R"({"theme":"dark"})"));
  host.window = false;
  EXPECT_FALSE(setup(host));
  EXPECT_FALSE(host.window_colour);
}

TEST(SetupHook, AnUnopenableStoreEndsStartUp) {
  // A null store makes the host report "cannot open", and setup must hand that text back
  // unchanged.
  FakeHost host(nullptr);
  EXPECT_EQ(setup(host), "cannot open");
}

TEST(SetupHook, RegrantsOnlyAStoredPlimClone) {
  TempDir dir;
  const fs::path clone = dir / "plim";
  write_file(clone / "README.md", "#");
  write_file(clone / "docs/00-start-here.md", "#");
  write_file(clone / "templates/brief.md", "#");
  fs::create_directories(clone / "skills");
  fs::create_directories(clone / "lessons");
  write_file(clone / ".git/HEAD", "ref: refs/heads/main\n");
  write_file(dir / "not-a-clone/README.md", "#");
  // A home folder holding a link into the clone: "<home>/<link>/.." passes
  // the clone check yet, read lexically, names the whole home folder.
  write_file(dir / "home/.ssh/id_rsa", "key");
  // Followed on disk, "into-clone/.." goes to plim/docs and then up to plim; worked out from the
  // text alone it is "home", which holds the key file.
  fs::create_symlink(clone / "docs", dir / "home/into-clone");

  struct Case {
    std::string settings;
    std::vector<std::string> granted;
  };
  // Grants are expected as canonical paths, so the plain path and the one through the link both
  // give the same single folder. A path that is gone, a folder with only a README and a value that
  // is not a string give no grant and no error.
  const std::vector<Case> cases = {
      {Json{{"plim_repo_path", clone.string()}}.dump(), {fs::canonical(clone).string()}},
      {Json{{"plim_repo_path", (dir / "home/into-clone/..").string()}}.dump(),
       {fs::canonical(clone).string()}},
      {Json{{"plim_repo_path", (dir / "gone").string()}}.dump(), {}},
      {Json{{"plim_repo_path", (dir / "not-a-clone").string()}}.dump(), {}},
      {R"({"plim_repo_path": 12})", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    // A fresh folder for each case keeps one case's settings file from reaching the next.
    TempDir store_dir;
    FakeHost host(store_with(store_dir, c.settings));
    EXPECT_FALSE(setup(host)) << "start-up continues";
    EXPECT_EQ(host.granted, c.granted);
  }

  TempDir store_dir;
  FakeHost refusing(store_with(store_dir, Json{{"plim_repo_path", clone.string()}}.dump()));
  refusing.grant_error = "refused";
  EXPECT_FALSE(setup(refusing)) << "a failed grant is skipped, not fatal";
  EXPECT_TRUE(refusing.window_colour) << "the paint still happens";
}

TEST(SetupHook, ACorruptSettingsFileDoesNotStopStartUp) {
  TempDir dir;
  FakeHost host(store_with(dir, "{ broken"));
  // Checked first because a null store would make setup fail for a different reason than the
  // broken content.
  ASSERT_TRUE(host.store);
  EXPECT_FALSE(setup(host));
  // The broken file leaves no stored theme and the fake reports no system one, so the light
  // default applies.
  EXPECT_EQ(host.window_colour, LIGHT_GROUND);
}

TEST(SetupHook, RegistersTheUpdaterFirstAndStopsWhenItCannot) {
  TempDir dir;
  FakeHost host(store_with(dir, R"({"theme":"dark"})"));
  EXPECT_FALSE(setup(host));
  ASSERT_FALSE(host.calls.empty());
  EXPECT_EQ(host.calls.front(), "register_updater");

  FakeHost refused(store_with(dir, R"({"theme":"dark"})"));
  refused.updater_error = "the updater service is already registered";
  EXPECT_EQ(setup(refused), "the updater service is already registered");
  // Comparing the whole list shows that the settings store was not even asked for once the updater
  // had failed.
  EXPECT_EQ(refused.calls, std::vector<std::string>{"register_updater"});
  EXPECT_FALSE(refused.window_colour);
}

}  // namespace
}  // namespace plim
