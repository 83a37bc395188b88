// The real application under a virtual display: the test build is the
// shipped code plus small hooks (its own start page, console to stdout,
// two test commands and a paint report). A run that has not ended once the
// test's wait for it is over is ended by the test.
#include "child_process.hpp"
#include "git_repo.hpp"
#include "http_client.hpp"
#include "local_http_server.hpp"
#include "minisign_tool.hpp"
#include "recording_browser.hpp"
#include "temp_dir.hpp"
#include "virtual_display.hpp"
#include "wait.hpp"
#include "webdriver.hpp"
#include "json.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace plim {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;
using test::webdriver;

struct AppRun {
  test::ChildResult child;
  std::vector<Json> reports;
};

std::string encode(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.') out += static_cast<char>(c);
    else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::map<std::string, std::string> app_env(const fs::path& home, const std::string& start) {
  return {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
          {"HOME", home.string()},
          {"XDG_DATA_HOME", (home / "data").string()},
          {"XDG_CACHE_HOME", (home / "cache").string()},
          {"XDG_RUNTIME_DIR", (home / "run").string()},
          {"PLIM_TEST_START", start}};
}

// The virtual display's one screen, and a desktop panel keeping its top rows.
struct Screen {
  std::string size = "1280x800";
  int panel = 0;
};

AppRun run_app(const fs::path& home, const std::string& start,
               const std::map<std::string, std::string>& extra_env = {},
               const std::string& exe = PLIM_TEST_EXE, const Screen& screen = {},
               const test::ChildWatch& watch = {{}, test::ceiling()}) {
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all);
  AppRun r;
  auto env = app_env(home, start);
  env.insert(extra_env.begin(), extra_env.end());
  test::VirtualDisplay display(screen.size);
  if (!display.failure().empty()) {
    r.child.err = display.failure();
    return r;
  }
  if (screen.panel > 0 && !display.reserve_top(screen.panel)) {
    r.child.err = "the panel's work area could not be set on the display";
    return r;
  }
  env["DISPLAY"] = display.name();
  r.child = test::run_child({exe}, env, "", watch);
  // The page's console goes to stderr, the native reports to stdout.
  std::istringstream lines(r.child.out + "\n" + r.child.err);
  std::string line;
  const std::string marker = "PLIM-TEST ";
  while (std::getline(lines, line)) {
    auto at = line.find(marker);
    if (at == std::string::npos) continue;
    Json j = Json::parse(line.substr(at + marker.size()), nullptr, false);
    if (!j.is_discarded()) r.reports.push_back(j);
  }
  return r;
}

// The one report with `key`, or null.
Json report_with(const AppRun& r, const std::string& key) {
  for (const auto& j : r.reports)
    if (j.contains(key)) return j;
  return nullptr;
}

std::string diagnostics(const AppRun& r) {
  return "exit " + std::to_string(r.child.exit_code) + (r.child.ended_by_test ? " (still running when the test's wait ended)" : "") + "\nstdout:\n" + r.child.out + "\nstderr:\n" +
         r.child.err.substr(0, 4000);
}

void make_handbook_clone(const fs::path& root) {
  write_file(root / "README.md", "# Plim handbook\n");
  write_file(root / "docs/00-start-here.md", "# Start\n");
  write_file(root / "templates/brief.md", "# Brief\n");
  fs::create_directories(root / "skills");
  fs::create_directories(root / "lessons");
  write_file(root / ".git/HEAD", "ref: refs/heads/main\n");
}

TEST(ShellEndToEnd, BridgeCommandsEventsScopeAndStore) {
  TempDir home;
  const fs::path repo = home / "plim";
  make_handbook_clone(repo);
  write_file(home / "outside/secret.txt", "secret");
  fs::create_symlink(home / "outside/secret.txt", repo / "docs/link-out.txt");
  write_file(home / "data/io.tolvaran.plim/settings.json",
             Json{{"plim_repo_path", repo.string()}, {"theme", "light"}}.dump());

  AppRun r = run_app(home.path(), "/index.html?case=bridge&repo=" + encode(repo.string()) +
                                   "&outside=" + encode((home / "outside/secret.txt").string()));
  ASSERT_EQ(r.child.exit_code, 0) << diagnostics(r);
  Json out = report_with(r, "bridgeAtStart");
  ASSERT_TRUE(out.is_object()) << diagnostics(r);
  ASSERT_FALSE(out.contains("crashed")) << out.dump(2);

  EXPECT_EQ(out["bridgeAtStart"], "object") << "the global is there before any page script";
  EXPECT_EQ(out["inlineScriptRan"], false) << "the policy refuses inline script";
  EXPECT_EQ(out["index"]["status"], 200);
  EXPECT_EQ(out["index"]["type"], "text/html; charset=utf-8");
  EXPECT_NE(out["index"]["csp"].get<std::string>().find("script-src 'self'"), std::string::npos);
  EXPECT_EQ(out["script"]["type"], "text/javascript; charset=utf-8");
  EXPECT_EQ(out["missing"]["status"], 404);
  EXPECT_TRUE(out["missing"]["csp"].is_string()) << "every answer carries the policy";

  EXPECT_EQ(out["valid"]["ok"], true);
  EXPECT_EQ(out["valid"]["value"]["root"], fs::canonical(repo).string());
  EXPECT_EQ(out["empty"], (Json{{"ok", false},
                                {"error", {{"code", "PATH_EMPTY"},
                                           {"message", "No Plim repo path is configured. Set it in Settings."},
                                           {"missing", Json::array()}}}}));
  EXPECT_EQ(out["noArgs"]["ok"], false);
  EXPECT_TRUE(out["noArgs"]["error"].is_string()) << "an argument refusal is plain text";
  EXPECT_EQ(out["unknown"], (Json{{"ok", false}, {"error", "Command no_such_command not found"}}));

  EXPECT_EQ(out["emitted"]["ok"], true);
  EXPECT_EQ(out["events"], (Json{{"count", 300}, {"ordered", true}}));
  EXPECT_EQ(out["badEvent"]["ok"], false);

  EXPECT_EQ(out["readGranted"], (Json{{"ok", true}, {"value", "# Plim handbook\n"}}))
      << "the set-up hook granted the stored clone";
  for (const char* refused : {"readOutside", "readDotDot", "readLinkOut", "writeFile", "openFile"}) {
    EXPECT_EQ(out[refused]["ok"], false) << refused;
    EXPECT_TRUE(out[refused]["error"].is_string()) << refused;
  }
  EXPECT_EQ(out["clicks"], (Json{{"blank", true}, {"ctrl", true}, {"metaBlank", false}, {"altBlank", false},
                                 {"plain", false}}));
  EXPECT_EQ(out["storeTheme"]["value"], (Json{{"exists", true}, {"value", "light"}}));
  EXPECT_EQ(out["storeSave"]["ok"], true);
  const std::string saved = test::read_file(home / "data/io.tolvaran.plim/settings.json");
  EXPECT_EQ(Json::parse(saved)["e2e"], "yes");
  EXPECT_NE(saved.find("\n  \"e2e\": \"yes\""), std::string::npos) << saved;

  // The page's own storage outlives the run.
  AppRun again = run_app(home.path(), "/index.html?case=persist");
  ASSERT_EQ(again.child.exit_code, 0) << diagnostics(again);
  EXPECT_EQ(report_with(again, "persisted")["persisted"], "kept");
}

// The stored clone path reaches the clone through a link in the home
// folder and back up with "..": only the clone becomes readable. The page
// then tries to get past the bridge.
TEST(ShellEndToEnd, PageCodeCannotGetPastTheBridgeOrWidenTheScope) {
  TempDir home;
  const fs::path repo = home / "plim";
  make_handbook_clone(repo);
  write_file(home / "outside/secret.txt", "secret");
  fs::create_symlink(repo / "docs", home / "into-clone");
  write_file(home / "data/io.tolvaran.plim/settings.json",
             Json{{"plim_repo_path", (home / "into-clone/..").string()}}.dump());

  AppRun r = run_app(home.path(), "/index.html?case=guard&repo=" + encode(repo.string()) +
                                   "&outside=" + encode((home / "outside/secret.txt").string()));
  ASSERT_EQ(r.child.exit_code, 0) << diagnostics(r);
  Json out = report_with(r, "tokenSeen");
  ASSERT_TRUE(out.is_object()) << diagnostics(r);
  ASSERT_FALSE(out.contains("crashed")) << out.dump(2);

  EXPECT_EQ(out["viaForgedToJson"]["error"]["code"], "PATH_EMPTY") << "the call itself still works";
  EXPECT_EQ(out["tokenSeen"], false) << "the envelope never passes through page code";
  // The engine settles a message left unanswered with undefined; what
  // must never come back is the bridge's envelope.
  EXPECT_EQ(out["frameAnswer"].get<std::string>().find('{'), std::string::npos) << out.dump(2);
  EXPECT_EQ(out["frameCommandRan"], false);
  EXPECT_EQ(out["afterJunk"]["error"]["code"], "PATH_EMPTY") << "malformed messages leave the application answering";

  EXPECT_EQ(out["deep"]["ok"], false);
  EXPECT_TRUE(out["deep"]["error"].is_string()) << out["deep"].dump();
  EXPECT_EQ(out["afterDeep"]["error"]["code"], "PATH_EMPTY") << "the application is still answering";

  const std::string outside = (home / "outside/secret.txt").string();
  EXPECT_EQ(out["revealOutside"], (Json{{"ok", false}, {"error", "Nothing exists at " + outside + " to show."}}));
  EXPECT_EQ(out["revealMissing"]["error"], "Nothing exists at " + outside + ".gone to show.");
  EXPECT_EQ(out["readGranted"], (Json{{"ok", true}, {"value", "# Plim handbook\n"}}));
  EXPECT_EQ(out["readOutside"]["ok"], false) << "the home folder was not granted";
  EXPECT_EQ(out["existsOutside"], (Json{{"ok", true}, {"value", false}}));
}

// A page script writes files through the export: it reaches the folder the
// dialog returned, by the id it handed out, and nothing else in the home.
TEST(ShellEndToEnd, PageCodeWritesOnlyIntoTheFolderTheDialogReturned) {
  TempDir home;
  fs::create_directories(home / "client-repo/.git/hooks");
  AppRun r = run_app(home.path(), "/index.html?case=export&home=" + encode(home.path().string()),
                     {{"PLIM_TEST_PICK", (home / "client-repo").string()}});
  ASSERT_EQ(r.child.exit_code, 0) << diagnostics(r);
  Json out = report_with(r, "pick");
  ASSERT_TRUE(out.is_object()) << diagnostics(r);
  ASSERT_FALSE(out.contains("crashed")) << out.dump(2);

  ASSERT_EQ(out["pick"]["ok"], true) << out.dump(2);
  EXPECT_EQ(out["pick"]["value"]["path"], (home / "client-repo").string());
  EXPECT_NE(out["pick"]["value"]["id"], (home / "client-repo").string()) << "the page holds an id, not the path";
  EXPECT_EQ(out["written"]["ok"], true) << out.dump(2);
  EXPECT_EQ(test::read_file(home / "client-repo/BRIEF.md"), "# Brief\n");

  EXPECT_EQ(out["reused"]["error"]["code"], "DEST_NOT_PICKED") << "a pick serves one run";
  EXPECT_EQ(out["forgedPath"]["error"]["code"], "DEST_NOT_PICKED") << out.dump(2);
  EXPECT_EQ(out["forgedId"]["error"]["code"], "DEST_NOT_PICKED");
  EXPECT_EQ(out["hidden"]["error"]["code"], "REL_PATH_HIDDEN");
  EXPECT_EQ(out["cloneForged"]["error"]["code"], "INVALID_ARGUMENT");
  EXPECT_EQ(out["cloneWithExportPick"]["error"]["code"], "INVALID_ARGUMENT") << "a pick serves its own command";
  EXPECT_EQ(out["pickForNothing"]["ok"], false);
  EXPECT_FALSE(fs::exists(home / ".bashrc"));
  EXPECT_FALSE(fs::exists(home / "client-repo/AGAIN.md"));
  EXPECT_FALSE(fs::exists(home / "client-repo/.git/hooks/pre-commit"));
  EXPECT_FALSE(fs::exists(home / "c"));
  EXPECT_FALSE(fs::exists(home / "client-repo/c"));
}

// Page code opens a writing pick aimed at ~/.config and one click on Open
// would return it: the pick is refused with the sentence naming the folder,
// and the dialog cannot be aimed at a set-up folder or the home folder.
TEST(ShellEndToEnd, AWritingPickOfTheConfigurationFolderIsRefused) {
  TempDir home;
  fs::create_directories(home / ".config/autostart");
  const std::string config = (home / ".config").string();
  AppRun r = run_app(home.path(), "/index.html?case=pick-refused&home=" + encode(home.path().string()),
                     {{"PLIM_TEST_PICK", config}});
  ASSERT_EQ(r.child.exit_code, 0) << diagnostics(r);
  Json out = report_with(r, "picked");
  ASSERT_TRUE(out.is_object()) << diagnostics(r);

  EXPECT_EQ(out["picked"], (Json{{"ok", false},
                                 {"error", "This app does not write into " + config +
                                               ": it is in your configuration folder " + config +
                                               ", where programs keep their settings and what starts at login. "
                                               "Choose the project's own folder instead."}}));
  const std::string aimed = out["aimed"].value("error", "");
  EXPECT_EQ(aimed.rfind("This app does not write into " + config + "/autostart: ", 0), 0u) << out.dump(2);
  const std::string aimed_home = out["aimedHome"].value("error", "");
  EXPECT_NE(aimed_home.find("it is your home folder"), std::string::npos) << out.dump(2);
}

TEST(ShellEndToEnd, ForcedNavigationAndNewWindowsAreRefused) {
  TempDir home;
  AppRun r = run_app(home.path(), "/index.html?case=navigate");
  ASSERT_EQ(r.child.exit_code, 0) << diagnostics(r);
  Json out = report_with(r, "after");
  ASSERT_TRUE(out.is_object()) << diagnostics(r);
  EXPECT_EQ(out["after"], out["before"]);
  EXPECT_EQ(out["after"].get<std::string>().rfind("app://localhost/", 0), 0u);
  EXPECT_EQ(out["windowOpenRefused"], true);
}

// Page script asks the opener for addresses whenever it likes; the desktop's
// handler is handed one only after a click or key press reached the window,
// one address for each.
TEST(ShellEndToEnd, TheOpenerOpensAnAddressOnlyAfterTheUsersOwnInput) {
  TempDir home;
  const fs::path opened = home / "opened.txt";
  AppRun r = run_app(home.path(), "/index.html?case=opener-gesture", test::install_recording_browser(home.path(), opened));
  ASSERT_EQ(r.child.exit_code, 0) << diagnostics(r);
  Json out = report_with(r, "unprompted");
  ASSERT_TRUE(out.is_object()) << diagnostics(r);
  ASSERT_FALSE(out.contains("crashed")) << out.dump(2);

  const auto refused = [](const std::string& name) {
    return Json{{"ok", false},
                {"error", "Opening https://example.invalid/" + name +
                              " needs a click or key press in the window first; nothing was opened."}};
  };
  EXPECT_EQ(out["unprompted"], refused("unprompted"));
  EXPECT_EQ(out["afterClick"], (Json{{"ok", true}, {"value", nullptr}})) << out.dump(2);
  EXPECT_EQ(out["again"], refused("again")) << "one click opens one address";
  EXPECT_EQ(out["afterKey"], (Json{{"ok", true}, {"value", nullptr}})) << out.dump(2);
  EXPECT_EQ(out["afterEscape"], refused("after-escape"));
  EXPECT_EQ(out["afterShift"], refused("after-shift")) << "a lone Shift is not input";
  EXPECT_EQ(out["afterControl"], refused("after-control")) << "a lone Control is not input";
  EXPECT_EQ(out["afterCapital"], (Json{{"ok", true}, {"value", nullptr}})) << out.dump(2);
  EXPECT_NE(out["badScheme"].value("error", "").find("is not allowed"), std::string::npos) << out.dump(2);
  EXPECT_EQ(out["afterBadScheme"]["ok"], true) << "a refused address does not spend the click";

  // Each address starts a handler of its own, and they may finish in any order.
  const std::multiset<std::string> expected = {"https://example.invalid/after-bad-scheme",
                                               "https://example.invalid/after-capital",
                                               "https://example.invalid/after-click",
                                               "https://example.invalid/after-key"};
  std::multiset<std::string> seen;
  test::eventually([&] {
    seen.clear();
    std::istringstream lines(fs::exists(opened) ? test::read_file(opened) : "");
    for (std::string line; std::getline(lines, line);) seen.insert(line);
    return seen.size() >= expected.size();
  });
  EXPECT_EQ(seen, expected) << "the handler saw only the addresses the person's input let through";
}

bool inside(const Json& rect, const Json& area) {
  return rect["x"] >= area["x"] && rect["y"] >= area["y"] &&
         rect["x"].get<int>() + rect["width"].get<int>() <= area["x"].get<int>() + area["width"].get<int>() &&
         rect["y"].get<int>() + rect["height"].get<int>() <= area["y"].get<int>() + area["height"].get<int>();
}

// The window opens at its own size where the work area holds it, and as
// much of it as there is otherwise: the whole of the smallest screen the
// window allows, or a screen less its panel. The folder dialog, which the
// toolkit sizes for a larger screen, settles whole inside the work area.
TEST(ShellEndToEnd, TheWindowAndTheFolderDialogOpenInsideTheWorkArea) {
  struct Case {
    Screen screen;
    Json area;  // the work area
    int width, height;  // the window's first size
  };
  const auto rect = [](int x, int y, int width, int height) {
    return Json{{"x", x}, {"y", y}, {"width", width}, {"height", height}};
  };
  const Case cases[] = {
      {{"1024x640", 0}, rect(0, 0, 1024, 640), 1024, 640},
      {{"1280x800", 0}, rect(0, 0, 1280, 800), 1280, 800},
      {{"1280x800", 32}, rect(0, 32, 1280, 768), 1280, 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen.size + " with a panel of " + std::to_string(c.screen.panel));
    TempDir home;
    AppRun r = run_app(home.path(), "/index.html?case=window-fit", {}, PLIM_TEST_EXE, c.screen);
    const Json start = report_with(r, "atStart")["atStart"];
    ASSERT_TRUE(start.is_object()) << diagnostics(r);
    const Json& area = start["workArea"];
    const Json& window = start["window"];
    EXPECT_EQ(area, c.area);
    EXPECT_EQ(window["width"], c.width) << window.dump();
    EXPECT_EQ(window["height"], c.height) << window.dump();
    EXPECT_TRUE(inside(window, area)) << window.dump();

    // The page waits for the dialog to lie inside the work area; a dialog
    // that never does leaves the run to the test's end of it.
    ASSERT_EQ(r.child.exit_code, 0) << diagnostics(r);
    Json out = report_with(r, "withDialog");
    ASSERT_TRUE(out.is_object()) << diagnostics(r);
    ASSERT_FALSE(out.contains("crashed")) << out.dump(2);
    ASSERT_EQ(out["withDialog"]["dialogs"].size(), 1u) << out.dump(2);
    const Json& dialog = out["withDialog"]["dialogs"][0];
    EXPECT_EQ(dialog["title"], "Choose the Plim repository");
    EXPECT_TRUE(inside(dialog["frame"], out["withDialog"]["workArea"])) << dialog.dump();
    EXPECT_EQ(out["picked"], (Json{{"ok", true}, {"value", nullptr}})) << "cancelled, nothing picked";
  }
}

// The page's window.close() ends the application only after the person's
// own click, the way the window's close button does; page script alone
// cannot, and the page hears of the refusal. Without the test's quit
// (stay=1) only the close ends the run.
TEST(ShellEndToEnd, ThePageClosesTheWindowOnlyAfterTheUsersOwnInput) {
  {
    SCOPED_TRACE("unprompted");
    TempDir home;
    AppRun r = run_app(home.path(), "/index.html?case=close");
    ASSERT_EQ(r.child.exit_code, 0) << diagnostics(r);
    const Json stayed = report_with(r, "stayedOpen");
    ASSERT_TRUE(stayed.is_object()) << diagnostics(r);
    EXPECT_EQ(stayed.value("refused", false), true) << "the shell told the page it refused";
  }
  {
    SCOPED_TRACE("after a click");
    TempDir home;
    AppRun r = run_app(home.path(), "/index.html?case=close&click=1&stay=1");
    EXPECT_TRUE(report_with(r, "closing").is_object()) << diagnostics(r);
    EXPECT_EQ(r.child.exit_code, 0) << "the close, not the test, ended it\n" << diagnostics(r);
    EXPECT_FALSE(r.child.ended_by_test) << diagnostics(r);
  }
}

// Which colour each stored theme (or a missing or corrupt file) gives is
// the set-up hook's, tested without a window; here the stored dark theme
// reaches the real window before the page's first request.
TEST(ShellEndToEnd, StoredThemeIsPaintedBeforeThePageLoads) {
  TempDir home;
  write_file(home / "data/io.tolvaran.plim/settings.json", R"({"theme":"dark"})");
  AppRun r = run_app(home.path(), "/index.html?case=paint");
  ASSERT_EQ(r.child.exit_code, 0) << diagnostics(r);
  EXPECT_EQ(report_with(r, "firstRequest")["firstRequest"]["background"], "#0a0a0a") << diagnostics(r);
  EXPECT_EQ(report_with(r, "loaded")["title"], "Shell test page");
}

TEST(ShellEndToEnd, ServesFromTheExecutableAloneAfterTheFrontEndFolderIsGone) {
  const fs::path dist = PLIM_TEST_DIST;
  fs::path moved = dist;
  moved += ".moved-" + std::to_string(::getpid());
  fs::rename(dist, moved);
  struct Restore {
    fs::path from, to;
    ~Restore() { fs::rename(from, to); }
  } restore{moved, dist};
  TempDir home;
  AppRun r = run_app(home.path(), "/index.html?case=paint");
  ASSERT_EQ(r.child.exit_code, 0) << diagnostics(r);
  EXPECT_EQ(report_with(r, "loaded")["title"], "Shell test page");
}

// ---- children at the application's end ----

struct ProcStat {
  char state = '?';
  pid_t ppid = 0;
  pid_t pgrp = 0;
};

std::optional<ProcStat> proc_stat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(close + 2));
  ProcStat st;
  rest >> st.state >> st.ppid >> st.pgrp;
  return st;
}

// Live (not zombie) processes of a process group.
std::vector<pid_t> live_members(pid_t group) {
  std::vector<pid_t> out;
  if (!test::group_may_live(group)) return out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = static_cast<pid_t>(std::stol(name));
    auto st = proc_stat(pid);
    if (st && st->pgrp == group && st->state != 'Z' && st->state != 'X') out.push_back(pid);
  }
  return out;
}

// What is left of the group once it has emptied, or when the ceiling passed.
std::vector<pid_t> live_members_left(pid_t group) {
  std::vector<pid_t> left;
  test::eventually([&] {
    left = live_members(group);
    return left.empty();
  });
  return left;
}

// The application runs a commit whose pre-commit hook sleeps (far past any
// ceiling; the test kills what is left of it), deaf to SIGTERM
// and SIGINT; the hook says who it is, and the test ends the application with
// `signal` while git and the hook still run. Returns git's process group and the application's run.
// The application runs until it ends or the test ends it: with SIGKILL once
// a wait is over, for the hook or for the application's own end.
struct HookedRun {
  pid_t git = 0;
  AppRun app;
};

HookedRun end_app_during_hooked_commit(int signal) {
  TempDir home;
  test::GitRepo repo;
  repo.write("a.txt", "a\n");
  const fs::path mark = home / "hook.pids";
  repo.write(".git/hooks/pre-commit", "#!/bin/sh\necho \"$$ $PPID\" > " + mark.string() + ".tmp\nmv " +
                                          mark.string() + ".tmp " + mark.string() + "\ntrap '' TERM INT\nexec sleep 100000\n");
  fs::permissions(repo / ".git/hooks/pre-commit", fs::perms::owner_all);

  HookedRun result;
  std::atomic<pid_t> app_pid{0};
  std::atomic<bool> over{false};
  const test::ChildWatch watch{[&](pid_t pid) { app_pid = pid; }, std::nullopt};
  std::thread app([&] {
    result.app = run_app(home.path(), "/index.html?stay=1&case=hooked-commit&repo=" + encode(repo.str()), {},
                         PLIM_TEST_EXE, {}, watch);
    over = true;
  });
  test::eventually([&] { return fs::exists(mark) || over; });
  std::istringstream pids(fs::exists(mark) ? test::read_file(mark) : "");
  pid_t hook = 0;
  pids >> hook >> result.git;
  test::note_seen(result.git);
  // The application, which started git (through a keeper of its own).
  if (result.git > 0) test::kill_if_running(app_pid, signal);
  if (const pid_t pid = app_pid; pid > 0 && !test::process_gone(pid)) test::kill_if_running(pid);
  app.join();
  return result;
}

TEST(ShellEndToEnd, AnOrderlyExitStopsEveryRunningChildsGroup) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    HookedRun r = end_app_during_hooked_commit(signal);
    ASSERT_GT(r.git, 0) << "the hook never ran\n" << diagnostics(r.app);
    EXPECT_EQ(r.app.child.exit_code, 0) << diagnostics(r.app);
    auto left = live_members_left(r.git);
    EXPECT_TRUE(left.empty()) << left.size() << " processes of git's group outlived the application";
    for (pid_t pid : left) test::kill_if_running(pid);
  }
}

// SIGKILL leaves the application no moment to act: git's hook, a grandchild
// that ignores every polite signal, must still go with it.
TEST(ShellEndToEnd, AKilledApplicationTakesEveryChildsWholeGroupWithIt) {
  HookedRun r = end_app_during_hooked_commit(SIGKILL);
  ASSERT_GT(r.git, 0) << "the hook never ran\n" << diagnostics(r.app);
  auto left = live_members_left(r.git);
  EXPECT_TRUE(left.empty()) << left.size() << " processes of git's group outlived the killed application";
  for (pid_t pid : left) test::kill_if_running(pid);
}

// ---- WebDriver ----

TEST(ShellEndToEnd, WebDriverDrivesTheApplicationWindow) {
  TempDir home;
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all);
  test::WebDriverProcess driver(app_env(home.path(), "/index.html?case=paint&stay=1"));
  ASSERT_EQ(driver.failure(), "");
  ASSERT_TRUE(driver.ready());
  const std::string base = driver.base();

  Json caps = {{"capabilities",
                {{"alwaysMatch",
                  {{"webkitgtk:browserOptions", {{"binary", PLIM_TEST_EXE}, {"args", {"--automation"}}}}}}}}};
  Json session = webdriver("POST", base + "/session", caps);
  ASSERT_TRUE(session["value"].contains("sessionId")) << session.dump();
  const std::string id = session["value"]["sessionId"];
  const std::string s = base + "/session/" + id;

  Json title;
  test::eventually([&] {
    title = webdriver("GET", s + "/title");
    return title["value"] == "Shell test page";
  });
  EXPECT_EQ(title["value"], "Shell test page") << title.dump();
  Json answer = webdriver(
      "POST", s + "/execute/async",
      {{"script", "const done = arguments[arguments.length - 1];"
                  "window.__PLIM_SHELL__.invoke('validate_plim_repo', {path: ' '}).then(done);"},
       {"args", Json::array()}});
  EXPECT_EQ(answer["value"]["error"]["code"], "PATH_EMPTY") << answer.dump();
  webdriver("DELETE", s);
}

// A copy of the test build in a folder of its own, so that installing over
// it replaces the copy and never the build under test.
fs::path copy_of_test_build(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path exe = folder / "tolvaran-plim";
  fs::copy_file(PLIM_TEST_EXE, exe);
  fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  return exe;
}

TEST(ShellEndToEnd, UpdatesCheckDownloadInstallAndRelaunch) {
  TempDir home;
  auto keys = test::minisign_keys(home, "release");
  const fs::path marker = home / "relaunched.txt";
  const std::string script = "#!/bin/sh\necho \"relaunched $#\" > \"$PLIM_TEST_MARKER\"\n";
  const std::string signature = test::release_sign(home, keys, script, "0.9.0");
  std::string served = script;
  std::string manifest;  // set below, once the server's port is known, before any request
  test::LocalHttpServer feed([&](const test::RecordedRequest& r) {
    if (r.target == "/pkg") return test::CannedResponse{200, served, {}};
    if (r.target == "/latest.json") return test::CannedResponse{200, manifest, {}};
    return test::CannedResponse{404, "", {}};
  });
  manifest = Json{{"version", "v0.9.0"},
                  {"notes", "Signed test build."},
                  {"platforms",
                   {{"linux-x86_64", {{"url", feed.url("/pkg")}, {"signature", test::base64_encode(signature)}}}}}}
                 .dump();
  const std::map<std::string, std::string> env = {
      {"PLIM_TEST_UPDATER_ENDPOINT", feed.url("/latest.json")},
      {"PLIM_TEST_UPDATER_PUBKEY", keys.pubkey},
      {"PLIM_TEST_MARKER", marker.string()}};

  {
    SCOPED_TRACE("a signed build installs and the relaunch runs it");
    const fs::path exe = copy_of_test_build(home / "signed");
    AppRun r = run_app(home.path(), "/index.html?case=update&relaunch=1", env, exe.string());
    ASSERT_EQ(r.child.exit_code, 0) << diagnostics(r);
    Json out = report_with(r, "check");
    ASSERT_TRUE(out.is_object()) << diagnostics(r);
    EXPECT_EQ(out["check"]["value"]["version"], "0.9.0") << out.dump(2);
    EXPECT_EQ(out["check"]["value"]["currentVersion"], "0.8.0");
    EXPECT_EQ(out["download"]["ok"], true) << out.dump(2);
    ASSERT_GE(out["events"].size(), 3u);
    EXPECT_EQ(out["events"].front()["event"], "Started");
    EXPECT_EQ(out["events"].front()["data"]["contentLength"], script.size());
    EXPECT_EQ(out["events"].back()["event"], "Finished");
    std::size_t sum = 0;
    for (std::size_t i = 1; i + 1 < out["events"].size(); ++i) {
      EXPECT_EQ(out["events"][i]["event"], "Progress");
      sum += out["events"][i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(sum, script.size());
    EXPECT_EQ(out["install"]["ok"], true) << out.dump(2);
    EXPECT_EQ(test::read_file(exe), script);
    ASSERT_TRUE(fs::exists(marker)) << diagnostics(r);
    EXPECT_EQ(test::read_file(marker), "relaunched 0\n");
  }
  {
    SCOPED_TRACE("a tampered package is refused and nothing changes");
    served = script + "rm -rf \"$HOME\"\n";
    fs::remove(marker);
    const fs::path exe = copy_of_test_build(home / "tampered");
    AppRun r = run_app(home.path(), "/index.html?case=update&relaunch=1", env, exe.string());
    ASSERT_EQ(r.child.exit_code, 0) << diagnostics(r);
    Json out = report_with(r, "check");
    ASSERT_TRUE(out.is_object()) << diagnostics(r);
    EXPECT_EQ(out["download"]["ok"], false);
    EXPECT_NE(out["download"]["error"].get<std::string>().find("signature"), std::string::npos) << out.dump(2);
    EXPECT_EQ(out["install"]["ok"], false);
    EXPECT_EQ(test::read_file(exe), test::read_file(PLIM_TEST_EXE));
    EXPECT_FALSE(fs::exists(marker));
  }
}

}  // namespace
}  // namespace plim
