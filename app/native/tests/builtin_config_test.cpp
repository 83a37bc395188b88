#include "builtin_config.hpp"

#include <gtest/gtest.h>

namespace plim {
namespace {

TEST(BuiltinConfig, CompiledInValues) {
  AppContext ctx = produce_app_context();
  EXPECT_EQ(ctx.product_name, "Tolvaran Plim");
  EXPECT_EQ(ctx.version, "0.8.0");
  EXPECT_EQ(ctx.identifier, "io.tolvaran.plim");
  EXPECT_EQ(ctx.window.label, "main");
  EXPECT_EQ(ctx.window.title, "Tolvaran Plim");
  EXPECT_EQ(ctx.window.url, "index.html");
  EXPECT_EQ(std::make_pair(ctx.window.width, ctx.window.height), std::make_pair(1280, 800));
  EXPECT_EQ(std::make_pair(ctx.window.min_width, ctx.window.min_height), std::make_pair(1024, 640));
  EXPECT_EQ(ctx.window.background, (Rgba{250, 247, 242, 255}));
  EXPECT_EQ(ctx.capability.identifier, "default");
  EXPECT_TRUE(ctx.capability.fs_scope.empty()) << "no static read scope";
}

TEST(BuiltinConfig, PolicyHasTheTenDirectivesWithTheBackendFilledIn) {
  AppContext ctx = parse_app_context(
      R"({"productName":"P","version":"1","identifier":"x.y","build":{"capabilities":["default"]},
          "window":{"label":"main","url":"index.html","title":"P","width":10,"height":10,"minWidth":5,
                    "minHeight":5,"backgroundColor":[1,2,3,255]},
          "security":{"csp":{"default-src":"'self'","connect-src":"'self' https://*.{backendDomain}"}},
          "updater":{"endpoints":["{backendUrl}/feed.json"],"pubkey":"{updaterPubkey}"}})",
      R"({"identifier":"default","windows":["main"],"services":{}})",
      {"example.co", "https://abc.example.co", "KEY"});
  EXPECT_EQ(ctx.csp, "default-src 'self'; connect-src 'self' https://*.example.co");
  EXPECT_EQ(ctx.updater.endpoints, std::vector<std::string>{"https://abc.example.co/feed.json"});
  EXPECT_EQ(ctx.updater.pubkey, "KEY");

  AppContext shipped = produce_app_context();
  for (const char* directive : {"base-uri 'self'", "default-src 'self'", "font-src 'self' data:",
                                "form-action 'none'", "frame-src 'none'", "object-src 'none'",
                                "script-src 'self';", "style-src 'self' 'unsafe-inline'"})
    EXPECT_NE(shipped.csp.find(directive), std::string::npos) << directive;
  for (const char* unserved : {"ipc:", "ipc.localhost", "asset:", "asset.localhost"})
    EXPECT_EQ(shipped.csp.find(unserved), std::string::npos) << unserved;
}

// A build that names its backend project admits that project alone; one
// without a backend admits no backend at all.
TEST(BuiltinConfig, PolicyAdmitsExactlyTheBuildsBackend) {
  struct Case {
    std::string url;
    std::string connect, img;
  };
  const Case cases[] = {
      {"https://abcdefghijklmnopqrst.supabase.co",
       "connect-src 'self' https://abcdefghijklmnopqrst.supabase.co wss://abcdefghijklmnopqrst.supabase.co;",
       "img-src 'self' data: blob: https://abcdefghijklmnopqrst.supabase.co https://avatars.githubusercontent.com;"},
      {"https://abcdefghijklmnopqrst.supabase.co/",
       "connect-src 'self' https://abcdefghijklmnopqrst.supabase.co wss://abcdefghijklmnopqrst.supabase.co;",
       "img-src 'self' data: blob: https://abcdefghijklmnopqrst.supabase.co https://avatars.githubusercontent.com;"},
      {"", "connect-src 'self';", "img-src 'self' data: blob: https://avatars.githubusercontent.com;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string csp = produce_app_context({"supabase.co", c.url, ""}).csp + ";";
    EXPECT_NE(csp.find(c.connect), std::string::npos) << csp;
    EXPECT_NE(csp.find(c.img), std::string::npos) << csp;
    EXPECT_EQ(csp.find("*."), std::string::npos) << csp;
    if (c.url.empty()) {
      EXPECT_EQ(csp.find("supabase"), std::string::npos) << csp;
    }
  }
}

// The page shows the feed as the backend's origin plus the feed path; the
// native endpoint is the same address whatever follows the host.
TEST(BuiltinConfig, FeedIsTheBackendOriginPlusTheFeedPath) {
  const std::string feed = "/storage/v1/object/public/releases/latest.json";
  for (const char* url : {"https://abc.supabase.co", "https://abc.supabase.co/", "https://abc.supabase.co/rest/v1",
                          "https://abc.supabase.co?x=1"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(produce_app_context({"supabase.co", url, ""}).updater.endpoints,
              std::vector<std::string>{"https://abc.supabase.co" + feed});
  }
}

TEST(BuiltinConfig, NoFeedWithoutABackend) {
  AppContext ctx = parse_app_context(
      R"({"productName":"P","version":"1","identifier":"x.y","build":{"capabilities":["default"]},
          "window":{"label":"main","url":"i","title":"P","width":1,"height":1,"minWidth":1,"minHeight":1,
                    "backgroundColor":[0,0,0,0]},
          "security":{"csp":{"default-src":"'self'"}},
          "updater":{"endpoints":["{backendUrl}/feed.json"],"pubkey":""}})",
      R"({"identifier":"default","windows":["main"],"services":{}})", {"d", "", ""});
  EXPECT_TRUE(ctx.updater.endpoints.empty());
}

TEST(Capability, GateOfThePage) {
  const Capability& cap = produce_app_context().capability;
  struct Case {
    const char* service;
    const char* op;
    bool allowed;
  };
  for (const Case& c : std::vector<Case>{
           {"fs", "read_file", true},        {"fs", "read_text_file", true}, {"fs", "stat", true},
           {"fs", "write_file", false},      {"fs", "remove", false},        {"fs", "mkdir", false},
           {"dialog", "open", true},         {"dialog", "message", true},    {"store", "set", true},
           {"store", "save", true},          {"opener", "open_url", true},   {"opener", "open_path", false},
           {"process", "restart", true},     {"process", "exit", false},     {"shell", "execute", false},
           {"deep-link", "register", false},
       })
    EXPECT_EQ(cap.allows(c.service, c.op), c.allowed) << c.service << "." << c.op;
}

TEST(Capability, OpenerAddresses) {
  const Capability& cap = produce_app_context().capability;
  for (const char* url : {"https://github.com/x", "http://localhost:3000/", "mailto:a@b.c", "tel:+972"})
    EXPECT_TRUE(cap.opener_allows(url)) << url;
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "app://localhost/", "HTTPS:",
                          "smb://host/share", ""})
    EXPECT_FALSE(cap.opener_allows(url)) << url;
  // Addresses that could trick the desktop's handler.
  for (const char* url : {"https://bank.example@evil.example/", "http://user:pass@host/x",
                          "HTTPS://a@b/", "https://x:y@github.com",
                          "mailto:a@b.c?attach=/home/me/.ssh/id_rsa",
                          "mailto:a@b.c?subject=hi&Attachment=%2Fetc%2Fpasswd",
                          "mailto:a@b.c?%61ttach=/etc/passwd", "https://example.com/a b",
                          "https://example.com/\tx", "https://example.com/\nx", "tel:+972\r",
                          "mailto:a@b.c\x7f", "https:///bank.example@evil.example/",
                          "https:////bank.example@evil.example/", "https:///", "https://",
                          "https://?q", "https://#x"})
    EXPECT_FALSE(cap.opener_allows(url)) << url;
  for (const char* url : {"https://example.com/a@b", "https://example.com/?q=a@b", "mailto:a@b.c?subject=attach",
                          "mailto:a@b.c?cc=d@e.f&body=see%20attached", "https://example.com/a%20b"})
    EXPECT_TRUE(cap.opener_allows(url)) << url;
}

TEST(GlobMatch, StarsMatchAnyRun) {
  EXPECT_TRUE(glob_match("a*c", "abbbc"));
  EXPECT_TRUE(glob_match("*", ""));
  EXPECT_TRUE(glob_match("a**", "a"));
  EXPECT_FALSE(glob_match("a*c", "abcd"));
  EXPECT_FALSE(glob_match("abc", "ab"));
}

TEST(BuiltinConfig, RefusesAConfigurationItCannotUse) {
  const std::string cap = R"({"identifier":"default","windows":["main"],"services":{}})";
  EXPECT_THROW(parse_app_context("{", cap, {}), std::runtime_error);
  EXPECT_THROW(parse_app_context(R"({"productName":"P"})", cap, {}), std::runtime_error);
}

}  // namespace
}  // namespace plim
