/*
 * Covers the notify command from the checks on its two inputs to the result of the call. The
 * origin and token checks are called directly with tables of inputs. After that notify_agreement
 * runs against loopback servers, to see what it posts and how a reply, a redirect or silence
 * becomes either a report or an error record with a code and a message. The last test also goes
 * through the command table with a fake shell, where the arguments are decoded before the command
 * runs.
 */
#include "commands/notify.hpp"
#include "command_registry.hpp"
#include "fake_shell.hpp"
#include "local_http_server.hpp"

#include <gtest/gtest.h>

namespace plim {
namespace {

using test::CannedResponse;
using test::LocalHttpServer;
using test::RecordedRequest;

// Passes the token check, and being plain letters it needs no escaping, so the expected JSON body
// can be built by joining strings.
const std::string TOKEN(43, 'T');

std::string origin_reason(const std::string& origin) {
  auto r = check_notify_origin(origin);
  if (auto* ok = std::get_if<NotifyEndpoint>(&r)) return "ok " + ok->url;
  std::string message = std::get<Json>(r)["message"];
  const std::string head = "The signing app's address is not one this app will call (";
  EXPECT_EQ(message.rfind(head, 0), 0u) << message;
  return message.substr(head.size(), message.find("). It is set in") - head.size());
}

TEST(NotifyOrigin, IsCheckedDownToABareHost) {
  const std::string no_http = "plain http is only allowed for a local signing app";
  const std::string not_bare = "it must be a bare origin — no path, query or credentials";
  const std::string bad_chars = "its host contains characters a hostname cannot";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  https://sign.example.com/ ", "ok https://sign.example.com/api/notify"},
      {"https://sign.example.com:8443", "ok https://sign.example.com:8443/api/notify"},
      {"https://", "it names no host"},
      {"https:///", "it names no host"},
      {"http://localhost", "ok http://localhost/api/notify"},
      {"http://localhost:5173/", "ok http://localhost:5173/api/notify"},
      {"http://127.0.0.1", "ok http://127.0.0.1/api/notify"},
      {"http://127.0.0.1:8080", "ok http://127.0.0.1:8080/api/notify"},
      {"http://localhostile.com", no_http},
      {"http://127.0.0.2", no_http},
      {"http://10.0.0.5", no_http},
      {"http://sign.example.com", no_http},
      {"ftp://sign.example.com", "it does not begin with https://"},
      {"sign.example.com", "it does not begin with https://"},
      {"https://sign.example.com/a", not_bare},
      {"https://sign.example.com?x=1", not_bare},
      {"https://sign.example.com#top", not_bare},
      {"https://user:pw@sign.example.com", not_bare},
      {"https://sign example.com", bad_chars},
      {"https://sign_app.example.com", bad_chars},
  };
  for (const auto& [origin, expected] : cases) {
    SCOPED_TRACE(origin);
    EXPECT_EQ(origin_reason(origin), expected);
  }
  EXPECT_EQ(std::get<Json>(check_notify_origin("ftp://x"))["code"], "BAD_ORIGIN");
}

TEST(NotifyToken, IsTrimmedAndShapeChecked) {
  const std::string none = "There is no signing link to send an invitation for.";
  const std::string wrong = "That signing link is not a shape this app recognises, so nothing was sent.";
  // The third row is U+3000, a wide space that is trimmed like the ASCII ones and leaves nothing.
  // 512 characters is the longest token accepted. Inside a token, a space, a line break, U+00A0,
  // U+0085 and a control byte are all refused. The split literals matter: in "\x01cd" the letters
  // c and d would be read as more hex digits.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", none},
      {" \t\n", none},
      {"\xe3\x80\x80", none},
      {std::string(512, 'a'), "ok"},
      {std::string(513, 'a'), wrong},
      {"ab cd", wrong},
      {"ab\ncd", wrong},
      {"ab\xc2\xa0" "cd", wrong},
      {"ab\x01" "cd", wrong},
      {"ab\xc2\x85" "cd", wrong},
  };
  for (const auto& [token, expected] : cases) {
    SCOPED_TRACE(token);
    auto r = check_notify_token(token);
    if (expected == "ok") {
      EXPECT_TRUE(std::holds_alternative<std::string>(r));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Json>(r));
    EXPECT_EQ(std::get<Json>(r)["code"], "BAD_TOKEN");
    EXPECT_EQ(std::get<Json>(r)["message"], expected);
  }
  // On success the variant carries the trimmed token, which is the value to send on, not the raw
  // input.
  EXPECT_EQ(std::get<std::string>(check_notify_token("  abc \n")), "abc");
}

// Plain http gets past the origin check here because the host is 127.0.0.1.
std::string local_origin(const LocalHttpServer& server) { return "http://127.0.0.1:" + std::to_string(server.port()); }

TEST(NotifyAgreement, PostsExactlyTheTokenToTheEndpoint) {
  LocalHttpServer server([](const RecordedRequest&) { return CannedResponse{200, R"({"outcome":"SENT","maskedContact":"t•••@x.example"})"}; });
  // The extra slash and spaces show that the cleaned values, not the raw arguments, end up in the
  // target and the body.
  Outcome out = notify_agreement(local_origin(server) + "/", "  " + TOKEN + " ");
  ASSERT_TRUE(out.ok) << out.value.dump();
  EXPECT_EQ(out.value, (Json{{"outcome", "SENT"}, {"maskedContact", "t•••@x.example"}}));
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/notify");
  EXPECT_EQ(requests[0].headers["accept"], "application/json");
  EXPECT_EQ(requests[0].headers["content-type"], "application/json");
  EXPECT_EQ(requests[0].headers["user-agent"], USER_AGENT);
  // Compared as a whole string, so an additional field or a stray space in the body would fail.
  EXPECT_EQ(requests[0].body, R"({"token":")" + TOKEN + R"("})");
}

TEST(NotifyAgreement, TheReplyBodyAloneDecides) {
  struct Case {
    std::string name;
    CannedResponse reply;
    bool ok;
    Json expected;  // the report, or the error record
  };
  const std::string html = "<html><body>Internal Server Error</body></html>";
  // A 429 that carries an outcome is still a successful report. Outcomes match by exact case, so
  // "sent" becomes UNKNOWN, and an empty mask is reported as null just like an absent one.
  const std::vector<Case> cases = {
      {"429 rate limited", {429, R"({"outcome":"RATE_LIMITED"})"}, true, {{"outcome", "RATE_LIMITED"}, {"maskedContact", nullptr}}},
      {"a lower-case outcome", {200, R"({"outcome":"sent"})"}, true, {{"outcome", "UNKNOWN"}, {"maskedContact", nullptr}}},
      {"an empty mask", {200, R"({"outcome":"SENT","maskedContact":""})"}, true, {{"outcome", "SENT"}, {"maskedContact", nullptr}}},
      {"no outcome", {200, R"({"ok":true})"}, false,
       {{"code", "BAD_RESPONSE"}, {"message", "The signing app's reply carried no outcome, so what happened to the invitation is unknown."}}},
      {"an outcome that is not text", {200, R"({"outcome":3})"}, false,
       {{"code", "BAD_RESPONSE"}, {"message", "The signing app's reply carried no outcome, so what happened to the invitation is unknown."}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalHttpServer server([&](const RecordedRequest&) { return c.reply; });
    Outcome out = notify_agreement(local_origin(server), TOKEN);
    EXPECT_EQ(out.ok, c.ok);
    EXPECT_EQ(out.value, c.expected);
  }

  LocalHttpServer broken([&](const RecordedRequest&) { return CannedResponse{500, html, {{"Content-Type", "text/html"}}}; });
  Outcome not_json = notify_agreement(local_origin(broken), TOKEN);
  ASSERT_FALSE(not_json.ok);
  EXPECT_EQ(not_json.value["code"], "BAD_RESPONSE");
  // rfind with position 0 tests for a prefix, which leaves the bracketed detail after it free to
  // vary.
  EXPECT_EQ(std::string(not_json.value["message"]).rfind("The signing app's reply was not the JSON this app expects (", 0), 0u);

  // Valid JSON with a SENT outcome at its front, but over 70000 bytes long. The call must fail on
  // the length and not report the outcome from the part that was read.
  LocalHttpServer flood([](const RecordedRequest&) {
    return CannedResponse{200, R"({"outcome":"SENT","pad":")" + std::string(70000, 'x') + R"("})"};
  });
  Outcome too_long = notify_agreement(local_origin(flood), TOKEN);
  ASSERT_FALSE(too_long.ok);
  EXPECT_EQ(too_long.value["code"], "BAD_RESPONSE");
  EXPECT_EQ(std::string(too_long.value["message"]).rfind("The signing app's reply could not be read (", 0), 0u);
}

TEST(NotifyAgreement, ARedirectIsNotFollowedSoTheTokenStaysWithTheFirstHost) {
  LocalHttpServer second([](const RecordedRequest&) { return CannedResponse{200, R"({"outcome":"SENT"})"}; });
  // The other server has to exist first, since this handler asks it for its address.
  LocalHttpServer first([&](const RecordedRequest&) {
    return CannedResponse{302, "", {{"Location", second.url("/api/notify")}}};
  });
  Outcome out = notify_agreement(local_origin(first), TOKEN);
  ASSERT_FALSE(out.ok);
  // The 302 is taken as the final answer, and its empty body has no outcome to report.
  EXPECT_EQ(out.value["code"], "BAD_RESPONSE");
  EXPECT_EQ(first.requests().size(), 1u);
  EXPECT_TRUE(second.requests().empty());
}

TEST(NotifyAgreement, NoReplyIsANetworkFailure) {
  // Nobody listens on this port, so the failure comes from connecting, while the silent server
  // below accepts the request and never replies.
  const int port = test::unused_local_port();
  Outcome closed = notify_agreement("http://127.0.0.1:" + std::to_string(port), TOKEN);
  ASSERT_FALSE(closed.ok);
  EXPECT_EQ(closed.value["code"], "NETWORK");
  EXPECT_NE(std::string(closed.value["message"]).find("The link itself is live — copy it and send it by hand."), std::string::npos);

  LocalHttpServer silent([](const RecordedRequest&) {
    CannedResponse hang;
    hang.hang = true;
    return hang;
  });
  // Passed as the optional third argument, so the test waits 300 ms instead of the command's usual
  // timeout.
  HttpClientSettings quick = HttpClientSettings::no_redirects();
  quick.timeout = std::chrono::milliseconds(300);
  Outcome timed_out = notify_agreement(local_origin(silent), TOKEN, quick);
  ASSERT_FALSE(timed_out.ok);
  EXPECT_EQ(timed_out.value["code"], "NETWORK");
}

TEST(NotifyAgreement, ChecksComeBeforeAnyRequestAndArgumentsAreDecodedByTheShell) {
  LocalHttpServer server([](const RecordedRequest&) { return CannedResponse{200, R"({"outcome":"SENT"})"}; });
  // Each call pairs one bad input with a good one, so the code tells which check refused it.
  EXPECT_EQ(notify_agreement("http://example.com", TOKEN).value["code"], "BAD_ORIGIN");
  EXPECT_EQ(notify_agreement(local_origin(server), "a b").value["code"], "BAD_TOKEN");
  EXPECT_TRUE(server.requests().empty());

  test::FakeShell shell;
  auto table = build_command_table();
  // The token argument is left out. The error is then a plain string, unlike the record with a
  // code that the command itself returns.
  auto [ok, err] = test::invoke_and_wait(table, shell, "notify_agreement", Json{{"origin", local_origin(server)}});
  EXPECT_FALSE(ok);
  EXPECT_TRUE(err.is_string()) << err.dump();
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace plim
