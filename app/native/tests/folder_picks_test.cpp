// Which folders a folder pick may hand a command that writes into them, and
// how long and for what the pick's id serves.
#include "folder_picks.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace plim {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Lays out a small home folder with ordinary, hidden and linked folders, plus places outside it,
// so that the rules can be tried on real paths.
class WriteFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"home/projects/site", "home/.config/autostart", "home/.local/share/applications",
                          "home/.ssh", "home/work/.hidden/deep", "elsewhere/client", "settings/git", "appdata"})
      fs::create_directories(dir / d);
    // `cfg` and `config-link` look harmless by name but lead to the configuration folder, one from
    // inside home and one from outside; `alias` leads to a permitted folder.
    fs::create_directory_symlink(dir / "home/.config", dir / "home/projects/cfg");
    fs::create_directory_symlink(dir / "home/projects/site", dir / "home/projects/alias");
    fs::create_directory_symlink(dir / "home/.config", dir / "config-link");
  }
  // Keeps the path as spelt, links included; `real` resolves it and therefore needs the folder to
  // exist.
  std::string at(const std::string& rel) const { return (dir / rel).string(); }
  std::string real(const std::string& rel) const { return fs::canonical(dir / rel).string(); }

  // Has to be declared before the two sets of roots: members are initialised in order of
  // declaration, and `at` reads `dir`.
  TempDir dir{"plim-picks-"};
  // The XDG defaults below the home folder, and a set-up whose XDG folders
  // carry no dot at all.
  WriteFolderRoots standard{at("home"), at("home/.config"), at("home/.local/share")};
  WriteFolderRoots custom{at("home"), at("settings"), at("appdata")};
};

TEST_F(WriteFolders, RefusesTheHomeItsSetUpFoldersAndHiddenOnesLinksResolved) {
  struct Case {
    std::string folder;
    const WriteFolderRoots* roots;
    std::string why;  // a fragment of the refusal; empty: the folder may be written
  };
  // Where several rules apply, the expected text pins which one speaks. `.config` is reported as
  // the configuration folder under `standard`, but merely as hidden under `custom`, whose
  // configuration lies elsewhere. A trailing slash or `..` does not disguise home, folders above
  // home are refused as well, and `.not-made-yet` shows that a folder need not exist to be
  // refused.
  const Case cases[] = {
      {at("home/projects/site"), &standard, ""},
      {at("home/projects/alias"), &standard, ""},
      {at("elsewhere/client"), &standard, ""},
      {at("home/.config"), &custom, "a hidden folder or lies inside one"},
      {at("home"), &standard, "it is your home folder"},
      {at("home") + "/", &standard, "it is your home folder"},
      {at("home/projects/.."), &standard, "it is your home folder"},
      {dir.path().string(), &standard, "it holds your home folder " + at("home")},
      {"/", &standard, "it holds your home folder"},
      {at("home/.config"), &standard, "it is in your configuration folder " + at("home/.config")},
      {at("home/.config/autostart"), &standard, "configuration folder"},
      {at("home/projects/cfg"), &standard, "configuration folder"},
      {at("config-link"), &standard, "configuration folder"},
      {at("home/.local/share/applications"), &standard, "it is in your data folder " + at("home/.local/share")},
      {at("settings/git"), &custom, "configuration folder " + at("settings")},
      {at("appdata"), &custom, "data folder " + at("appdata")},
      {at("home/.ssh"), &standard, "a hidden folder or lies inside one"},
      {at("home/work/.hidden/deep"), &standard, "a hidden folder or lies inside one"},
      {at("home/.not-made-yet/x"), &standard, "a hidden folder or lies inside one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    auto refusal = write_folder_refusal(c.folder, *c.roots);
    if (c.why.empty()) {
      EXPECT_FALSE(refusal) << *refusal;
      continue;
    }
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->rfind("This app does not write into " + c.folder, 0), 0u) << *refusal;
    // Only a fragment is compared here; the full wording is pinned once, after the loop.
    EXPECT_NE(refusal->find(c.why), std::string::npos) << *refusal;
  }
  // A link is named as given and as what it resolves to.
  EXPECT_EQ(write_folder_refusal(at("home/projects/cfg"), standard),
            "This app does not write into " + at("home/projects/cfg") + " (that is " + real("home/.config") +
                "): it is in your configuration folder " + at("home/.config") +
                ", where programs keep their settings and what starts at login. Choose the project's own folder "
                "instead.");
}

TEST(WriteFolderRootsFromEnvironment, TakesAbsoluteXdgFoldersAndDefaultsTheRest) {
  struct Env {
    const char* name;
    std::optional<std::string> saved;
  };
  // The old values are copied because a later `setenv` may invalidate the pointer from `getenv`.
  // An empty optional means the variable was not set at all, which is different from being set to
  // empty text.
  std::vector<Env> env{{"HOME", {}}, {"XDG_CONFIG_HOME", {}}, {"XDG_DATA_HOME", {}}};
  for (auto& e : env)
    if (const char* v = std::getenv(e.name)) e.saved = v;

  ::setenv("HOME", "/home/casey", 1);
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
  ::unsetenv("XDG_DATA_HOME");
  // Taken before the next `setenv` calls, so it reflects a relative configuration path and no data
  // path; both must fall back to folders below `HOME`.
  const WriteFolderRoots defaults = WriteFolderRoots::from_environment();
  ::setenv("XDG_CONFIG_HOME", "/srv/casey/settings", 1);
  ::setenv("XDG_DATA_HOME", "/srv/casey/data", 1);
  const WriteFolderRoots set = WriteFolderRoots::from_environment();

  // The environment belongs to the whole process, so it is put back before the results are
  // checked. A variable that was not set is unset again instead of being left empty.
  for (const auto& e : env)
    e.saved ? ::setenv(e.name, e.saved->c_str(), 1) : ::unsetenv(e.name);
  EXPECT_EQ(defaults.home, "/home/casey");
  EXPECT_EQ(defaults.config_home, "/home/casey/.config");
  EXPECT_EQ(defaults.data_home, "/home/casey/.local/share");
  EXPECT_EQ(set.config_home, "/srv/casey/settings");
  EXPECT_EQ(set.data_home, "/srv/casey/data");
}

class Picks : public WriteFolders {
 protected:
  // A clock moved by hand. The function given to `picks` reads it at each call, so a test lets
  // time pass by adding to `now` without waiting.
  std::chrono::steady_clock::time_point now{};
  FolderPicks picks{standard, [this] { return now; }};
};

TEST_F(Picks, AnIdServesOnlyItsOwnCommandAndOnlyOnce) {
  const std::string site = at("home/projects/site");
  const std::string id = picks.remember(site, EXPORT_PICK_COMMAND);
  // `take` has three outcomes: nothing for an id that does not serve, a `PickedFolder` with the
  // resolved path, or a `FolderRefused` with the reason.
  EXPECT_EQ(picks.take(id, EXPORT_PICK_COMMAND), PickedFolder{real("home/projects/site")});
  EXPECT_EQ(picks.take(id, EXPORT_PICK_COMMAND), std::nullopt) << "spent by its run";

  const std::string for_export = picks.remember(site, EXPORT_PICK_COMMAND);
  EXPECT_EQ(picks.take(for_export, CLONE_PICK_COMMAND), std::nullopt);
  EXPECT_EQ(picks.take(for_export, EXPORT_PICK_COMMAND), std::nullopt) << "a misuse spends it too";

  const std::string a = picks.remember(site, CLONE_PICK_COMMAND);
  // The same folder and command as `a`, yet a separate id, so two picks of one folder can be spent
  // independently and in either order.
  const std::string b = picks.remember(site, CLONE_PICK_COMMAND);
  EXPECT_NE(a, b);
  EXPECT_TRUE(picks.take(b, CLONE_PICK_COMMAND));
  EXPECT_TRUE(picks.take(a, CLONE_PICK_COMMAND)) << "spending one leaves the other";
  EXPECT_EQ(picks.take("pick-0", CLONE_PICK_COMMAND), std::nullopt);
}

TEST_F(Picks, AnUnusedIdExpires) {
  const std::string site = at("home/projects/site");
  const std::string early = picks.remember(site, EXPORT_PICK_COMMAND);
  const std::string kept = picks.remember(site, EXPORT_PICK_COMMAND);
  // One second short of the lifetime the id still works. The step below lands exactly on the
  // lifetime, where `early` must be gone, so the limit itself no longer counts as valid.
  now += FolderPicks::LIFETIME - std::chrono::seconds(1);
  EXPECT_TRUE(picks.take(kept, EXPORT_PICK_COMMAND)) << "still fresh";
  now += std::chrono::seconds(1);
  EXPECT_EQ(picks.take(early, EXPORT_PICK_COMMAND), std::nullopt);
}

// What the dialog returned is judged again when the command takes it: a
// link the page had pointed somewhere harmless and then at ~/.config.
TEST_F(Picks, TheFolderIsJudgedAgainWhenTaken) {
  const fs::path link = dir / "home/projects/moving";
  fs::create_directory_symlink(dir / "home/projects/site", link);
  // At this moment the link leads to `site`, which may be written; the swap below changes the
  // target but not the path that was remembered.
  const std::string id = picks.remember(link.string(), EXPORT_PICK_COMMAND);
  fs::remove(link);
  fs::create_directory_symlink(dir / "home/.config", link);
  auto taken = picks.take(id, EXPORT_PICK_COMMAND);
  // The id itself is still good, so an answer must be present, and it is the folder that is
  // refused. An unknown or spent id would give no value at all.
  ASSERT_TRUE(taken);
  ASSERT_TRUE(std::holds_alternative<FolderRefused>(*taken));
  EXPECT_NE(std::get<FolderRefused>(*taken).message.find("configuration folder"), std::string::npos);
}

}  // namespace
}  // namespace plim
