// Where the outside services are reached: the built-in addresses, the test
// build's replacements, and the shipped build's deafness to them.
#include "service_endpoints.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

TEST(ServiceEndpoints, ReplacementsAreHttpsOrPlainHttpToLoopbackOnly) {
  const auto builtin = plim::builtin_service_endpoints();
  EXPECT_EQ(builtin.github_web, "https://github.com");
  EXPECT_EQ(builtin.github_api, "https://api.github.com");
  // Must run before the first override below, since the addresses in force are shared by the whole
  // process.
  EXPECT_EQ(plim::service_endpoints().fx, builtin.fx);

  struct Case {
    const char* url;
    bool usable;
  };
  const Case cases[] = {
      {"https://ghe.example", true},
      {"http://127.0.0.1:8123", true},
      {"http://127.0.0.1:8123/", true},
      {"http://127.0.0.1/api", true},
      {"http://localhost:8123", false},
      {"http://127.0.0.1.evil.example", false},
      {"http://127.0.0.1:80x", false},
      {"http://127.0.0.1@evil.example", false},
      {"http://10.0.0.1", false},
      {"ftp://127.0.0.1", false},
      {"https://", false},
      {"https://user@host.example", false},
      {"https://host.example/a b", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Read afresh for each row, because an accepted address stays in force for the rows after it.
    const auto before = plim::service_endpoints();
    // The answer is the refusal text, and empty when the addresses were taken. The second place is
    // the GitHub API address.
    auto refused = plim::override_service_endpoints({std::nullopt, c.url, std::nullopt, std::nullopt});
    EXPECT_EQ(!refused, c.usable) << refused.value_or("");
    if (!c.usable) {
      EXPECT_EQ(plim::service_endpoints().github_api, before.github_api);
      EXPECT_NE(refused->find("the GitHub API address \"" + std::string(c.url) + "\" is not usable"), std::string::npos)
          << *refused;
    }
  }

  // One refused address leaves every other as it was.
  ASSERT_FALSE(plim::override_service_endpoints({"http://127.0.0.1:9000/", std::nullopt, "client-9", std::nullopt}));
  // Two usable values come with one bad one, and none of the three may take effect.
  EXPECT_TRUE(plim::override_service_endpoints({"http://127.0.0.1:9001", std::nullopt, "other", "http://10.1.1.1"}));
  const auto now = plim::service_endpoints();
  // The slash at the end of the accepted address has been dropped.
  EXPECT_EQ(now.github_web, "http://127.0.0.1:9000");
  EXPECT_EQ(now.github_client_id, "client-9");
  EXPECT_EQ(now.fx, builtin.fx);
}

// A file that can't be opened gives an empty string. The caller asserts against that, as a search
// in an empty string would find no names and pass.
std::string read_binary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The shipped executable has no code that reads the variables (their names
// are nowhere in it); the WebDriver-enabled build reads each of them.
TEST(ServiceEndpoints, OnlyTheWebDriverBuildReadsTheVariables) {
  const std::string shipped = read_binary(PLIM_EXE);
  const std::string automation = read_binary(PLIM_AUTOMATION_EXE);
  ASSERT_FALSE(shipped.empty());
  ASSERT_FALSE(automation.empty());
  for (const char* name : {"PLIM_GITHUB_WEB_URL", "PLIM_GITHUB_API_URL", "PLIM_GITHUB_CLIENT_ID", "PLIM_FX_URL"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(shipped.find(name), std::string::npos);
    EXPECT_NE(automation.find(name), std::string::npos);
  }
}

}  // namespace
