// The Secret Service token store against a real gnome-keyring in a private
// D-Bus session. The outer cases start this executable again inside
// dbus-run-session; the DISABLED_ cases are what runs in there.
#include "child_process.hpp"
#include "commands/github/github.hpp"
#include "commands/github/token_store.hpp"
#include "fake_shell.hpp"
#include "git_repo.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using plim::test::run_child;

// any_file_holds() searches for this text, so it must be distinctive enough not to turn up in an
// unrelated file.
const char* const kToken = "gho_SecretServiceRoundTrip42";

// Resolves the running binary however it was started, so the inner run uses the same build as the
// outer one.
std::string self_exe() { return fs::read_symlink("/proc/self/exe").string(); }

// A home of its own, so the keyring's files land where the test can read them.
std::map<std::string, std::string> private_env(const plim::test::TempDir& home) {
  fs::create_directories(home / "run");
  // The runtime folder is expected to be open to its owner alone.
  fs::permissions(home / "run", fs::perms::owner_all);
  return {{"PATH", std::getenv("PATH")},
          {"HOME", home.path().string()},
          {"XDG_RUNTIME_DIR", (home / "run").string()},
          {"XDG_DATA_HOME", (home / "data").string()},
          {"XDG_CONFIG_HOME", (home / "config").string()},
          {"PLIM_TOKEN_HOME", home.path().string()}};
}

TEST(SecretService, StoresFindsReplacesAndRemovesInAKeyring) {
  plim::test::TempDir home;
  // The shell gets the keyring daemon going first, then exec puts the inner test run in the
  // shell's place, so the exit code checked below is that of the inner run.
  const std::string script =
      "printf '' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec '" + self_exe() +
      "' --gtest_also_run_disabled_tests --gtest_filter='SecretServiceInside.DISABLED_*'";
  auto result = run_child({"/usr/bin/dbus-run-session", "--", "sh", "-c", script}, private_env(home));
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  // A filter that matches no test also exits with 0, so the summary line proves that the inner
  // case ran. The count must change if a second case joins that suite.
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
}

TEST(SecretService, WithoutASecretServiceNothingIsStoredAnywhere) {
  plim::test::TempDir home;
  auto env = private_env(home);
  // Nothing creates this socket, so connecting to the bus fails. Setting the address also keeps
  // the inner run off a session bus that the machine may already have.
  env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (home / "no-bus").string();
  auto result = run_child({self_exe(), "--gtest_also_run_disabled_tests",
                           "--gtest_filter=SecretServiceAbsent.DISABLED_*"},
                          env);
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
}

// Stops at the first regular file under root that contains the needle, comparing raw bytes.
// Folders that deny access are skipped instead of throwing.
bool any_file_holds(const fs::path& root, const std::string& needle) {
  for (const auto& entry : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.find(needle) != std::string::npos) return true;
  }
  return false;
}

TEST(SecretServiceInside, DISABLED_RoundTrip) {
  auto store = plim::make_secret_service_store(plim::SecretCollection::Session);
  auto missing = store->find("octo");
  // find() answers on two levels: the outer result says whether the store could be asked, the
  // inner optional whether it holds a token for that login.
  ASSERT_TRUE(missing) << missing.error().reason;
  EXPECT_FALSE(*missing);
  EXPECT_FALSE(store->remove("octo"));  // nothing there counts as removed

  // store() and remove() return a value only on failure, so false means success here.
  ASSERT_FALSE(store->store("octo", "first"));
  ASSERT_FALSE(store->store("octo", kToken));  // replaces, no second item
  ASSERT_FALSE(store->store("other", "theirs"));
  EXPECT_EQ(store->find("octo").value(), std::optional<std::string>(kToken));
  // A second login is stored to show that replacing or removing one entry leaves the other alone.
  EXPECT_EQ(store->find("other").value(), std::optional<std::string>("theirs"));

  // The identity goes to the settings file, the token never does.
  const fs::path home = std::getenv("PLIM_TOKEN_HOME");
  plim::test::FakeShell shell;
  plim::test::MemorySettingsStore settings;
  shell.store = &settings;
  settings.set(plim::GITHUB_IDENTITY_KEY, {{"login", "octo"}});
  // The call is given no login, only the shell and the store, so the login has to come from the
  // identity set in the settings above.
  auto loaded = plim::load_github_token(shell, *store);
  ASSERT_TRUE(loaded) << loaded.error().message;
  EXPECT_EQ(*loaded, std::optional<std::string>(kToken));
  EXPECT_FALSE(any_file_holds(home, kToken));

  ASSERT_FALSE(store->remove("octo"));
  EXPECT_FALSE(store->find("octo").value());
  EXPECT_EQ(store->find("other").value(), std::optional<std::string>("theirs"));
  ASSERT_FALSE(store->remove("other"));
}

// Runs with the bus address that leads nowhere. Each call has to report an error with opened
// false, which sets a store that could not be reached apart from one that merely holds no token.
TEST(SecretServiceAbsent, DISABLED_EveryCallFailsToOpen) {
  auto store = plim::make_secret_service_store(plim::SecretCollection::Default);
  auto found = store->find("octo");
  ASSERT_FALSE(found);
  EXPECT_FALSE(found.error().opened);
  EXPECT_FALSE(found.error().reason.empty());
  auto stored = store->store("octo", kToken);
  // The opposite of the round trip: a value is expected here, because it carries the error.
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->opened);

  plim::test::FakeShell shell;
  plim::test::MemorySettingsStore settings;
  shell.store = &settings;
  settings.set(plim::GITHUB_IDENTITY_KEY, {{"login", "octo"}});
  auto loaded = plim::load_github_token(shell, *store);
  // An unreachable store must surface as an error and not as a successful load without a token,
  // which would look like being signed out.
  ASSERT_FALSE(loaded);
  EXPECT_EQ(plim::github_error_code_name(loaded.error().code), std::string("KEYCHAIN"));
  // Only the fixed beginning is compared, since the text after the bracket can vary.
  EXPECT_TRUE(loaded.error().message.starts_with("This machine's credential store could not be opened ("))
      << loaded.error().message;
  // Covers the failed store() above: it must not fall back to writing the token to a file.
  EXPECT_FALSE(any_file_holds(std::getenv("PLIM_TOKEN_HOME"), kToken));
}

}  // namespace
