// The WebDriver-enabled executable reaching its outside services through the
// addresses named in its environment at start: GitHub's device-flow sign-in
// against a stand-in of GitHub, with the token kept in a real Secret Service,
// and the rate refresh against a stand-in rate service. Every address is on
// 127.0.0.1.
#include "child_process.hpp"
#include "commands/github/token_store.hpp"
#include "desktop_journey.hpp"
#include "local_http_server.hpp"
#include "recording_browser.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace plim {
namespace {

namespace fs = std::filesystem;
using test::CannedResponse;
using test::LocalHttpServer;
using test::RecordedRequest;

const char* const GITHUB_TOKEN = "gho_StandInJourney42";
const char* const LOGIN = "octo-journey";
const char* const CLIENT_ID = "Iv1.journeyclient";

std::string origin_of(const LocalHttpServer& server) {
  std::string url = server.url("/");
  url.pop_back();
  return url;
}

// What the keyring holds for the login; a failed read fails the test.
std::optional<std::string> stored_token(TokenStore& keyring) {
  auto found = keyring.find(LOGIN);
  EXPECT_TRUE(found) << found.error().reason;
  return found ? *found : std::nullopt;
}

CannedResponse json_reply(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {}) {
  headers.emplace_back("Content-Type", "application/json");
  return CannedResponse{status, std::move(body), std::move(headers)};
}

TEST(ShellOutsideServices, TheRateRefreshReachesTheStandInNamedAtStart) {
  LocalHttpServer rates([](const RecordedRequest&) {
    return json_reply(200, R"({"amount":1.0,"base":"ILS","date":"2026-12-15","rates":{"EUR":0.25,"GBP":0.2,"USD":0.3125}})");
  });
  test::DesktopJourney page({{"PLIM_FX_URL", origin_of(rates)}});
  ASSERT_EQ(page.start(), "");
  ASSERT_TRUE(page.until("document.querySelector('main')")) << page.text();
  page.run("window.__fx = null; window.__PLIM_SHELL__.invoke('fetch_fx_rates', {})"
           ".then((answer) => { window.__fx = JSON.stringify(answer); });");
  ASSERT_TRUE(page.until("window.__fx")) << page.text();
  const Json answer = Json::parse(page.run("return window.__fx;").get<std::string>());
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(answer["value"]["asOf"], "2026-12-15");
  EXPECT_EQ(answer["value"]["rates"],
            Json::parse(R"([{"currency":"USD","ilsRate":3.2},{"currency":"EUR","ilsRate":4.0},{"currency":"GBP","ilsRate":5.0}])"));
  ASSERT_EQ(rates.requests().size(), 1u);
  EXPECT_EQ(rates.requests()[0].target, "/v1/latest?base=ILS&symbols=USD,EUR,GBP");
}

TEST(ShellOutsideServices, AnAddressTheBuildRefusesEndsTheStart) {
  test::TempDir home;
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"PLIM_FX_URL", "http://localhost:9"}, {"PLIM_GITHUB_API_URL", "http://192.0.2.1"}}) {
    SCOPED_TRACE(name);
    auto result = test::run_child({PLIM_AUTOMATION_EXE}, {{"PATH", "/usr/bin:/bin"}, {"HOME", home.path().string()}, {name, value}});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find("\"" + value + "\" is not usable: only https, or plain http to 127.0.0.1, is allowed."),
              std::string::npos)
        << result.err;
  }
}

// The sign-in needs a Secret Service: the journey runs again inside a D-Bus
// session of its own with a keyring daemon. The token goes to the default
// collection, which a fresh daemon would ask a person to create, so the test
// plants an empty-password login keyring (the daemon's plain-text form) as
// the default in its own data folder first.
TEST(ShellOutsideServices, TheDeviceFlowSignsInStoresTheTokenInTheSecretServiceAndSignsOut) {
  test::TempDir keyring_home{"plim-journey-keyring-"};
  fs::create_directories(keyring_home / "run");
  fs::permissions(keyring_home / "run", fs::perms::owner_all);
  const fs::path keyrings = keyring_home / "data" / "keyrings";
  test::write_file(keyrings / "login.keyring",
                   "[keyring]\ndisplay-name=Login\nctime=0\nmtime=0\nlock-on-idle=false\nlock-after=false\n");
  test::write_file(keyrings / "default", "login\n");
  fs::permissions(keyrings, fs::perms::owner_all);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string script =
      "printf '' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec '" + self +
      "' --gtest_also_run_disabled_tests --gtest_filter='ShellOutsideServicesInside.DISABLED_*'";
  auto result = test::run_child({"/usr/bin/dbus-run-session", "--", "sh", "-c", script},
                                {{"PATH", std::getenv("PATH")},
                                 {"HOME", keyring_home.path().string()},
                                 {"XDG_RUNTIME_DIR", (keyring_home / "run").string()},
                                 {"XDG_DATA_HOME", (keyring_home / "data").string()},
                                 {"XDG_CONFIG_HOME", (keyring_home / "config").string()}});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
}

TEST(ShellOutsideServicesInside, DISABLED_DeviceFlowAgainstAStandInOfGithub) {
  std::atomic<int> polls{0};
  std::string device_page;
  LocalHttpServer github([&](const RecordedRequest& r) {
    if (r.method == "POST" && r.target == "/login/device/code")
      return json_reply(200, R"({"device_code":"DC-journey","user_code":"WDJB-MJHT","verification_uri":")" +
                                 device_page + R"(","interval":5,"expires_in":900})");
    if (r.method == "POST" && r.target == "/login/oauth/access_token")
      return ++polls == 1 ? json_reply(200, R"({"error":"authorization_pending"})")
                          : json_reply(200, std::string(R"({"access_token":")") + GITHUB_TOKEN +
                                                R"(","token_type":"bearer","scope":"repo"})");
    if (r.method == "GET" && r.target == "/api/user")
      return json_reply(200, std::string(R"({"login":")") + LOGIN + R"(","avatar_url":""})",
                        {{"X-OAuth-Scopes", "repo"}});
    return json_reply(404, "{}");
  });
  device_page = origin_of(github) + "/login/device";
  auto keyring = make_secret_service_store(SecretCollection::Default);
  ASSERT_EQ(stored_token(*keyring), std::nullopt);

  test::DesktopJourney page({{"PLIM_GITHUB_WEB_URL", origin_of(github)},
                             {"PLIM_GITHUB_API_URL", origin_of(github) + "/api"},
                             {"PLIM_GITHUB_CLIENT_ID", CLIENT_ID}});
  const fs::path opened = page.tmp() / "opened.txt";
  for (const auto& [key, value] : test::install_recording_browser(page.home(), opened)) page.set_env(key, value);
  ASSERT_EQ(page.start(), "");
  ASSERT_TRUE(page.until("document.querySelector('main')")) << page.text();
  ASSERT_TRUE(page.visit("#/settings")) << page.text();
  ASSERT_TRUE(page.until("j.button('Connect GitHub')")) << page.text();
  // A real click: the device page opens only on the person's own input.
  ASSERT_EQ(page.click("j.button('Connect GitHub')"), "");

  // The code GitHub handed out is shown, and its page opened for the user.
  ASSERT_TRUE(page.until("document.querySelector('[aria-label=\"Your GitHub device code\"]')")) << page.text();
  EXPECT_EQ(page.run("return document.querySelector('[aria-label=\"Your GitHub device code\"]').textContent;"),
            "WDJB-MJHT");
  // GitHub paces the polls at five seconds or more: the first is pending, the second connects.
  // The pacing's own seconds come on top of the ceiling.
  ASSERT_TRUE(page.until(std::string("j.leaf('") + LOGIN + "')", test::ceiling() + std::chrono::seconds(30))) << page.text();
  EXPECT_EQ(polls.load(), 2);
  EXPECT_EQ(test::read_file(opened), device_page + "\n");

  // The token is in the Secret Service, never in the settings file.
  EXPECT_EQ(stored_token(*keyring), std::optional<std::string>(GITHUB_TOKEN));
  EXPECT_EQ(test::read_file(page.settings_file()).find(GITHUB_TOKEN), std::string::npos);
  for (const auto& r : github.requests()) {
    if (r.method != "POST") continue;
    EXPECT_NE(r.body.find(std::string("client_id=") + CLIENT_ID), std::string::npos) << r.body;
  }
  bool asked_who = false;
  for (const auto& r : github.requests())
    if (r.target == "/api/user") asked_who = r.headers.at("authorization") == std::string("Bearer ") + GITHUB_TOKEN;
  EXPECT_TRUE(asked_who);

  // Signing out removes the token from the Secret Service.
  page.run("j.button('Disconnect').click();");
  ASSERT_TRUE(page.until("j.button('Keep it')")) << page.text();
  page.run("j.button('Disconnect').click();");
  ASSERT_TRUE(page.until("j.button('Connect GitHub')")) << page.text();
  EXPECT_EQ(stored_token(*keyring), std::nullopt);
}

}  // namespace
}  // namespace plim
