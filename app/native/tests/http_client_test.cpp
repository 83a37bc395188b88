#include "http_client.hpp"
#include "local_http_server.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using plim::test::CannedResponse;
using plim::test::LocalHttpServer;
using plim::test::RecordedRequest;

plim::HttpClientSettings local(plim::HttpClientSettings s) {
  s.allow_plain_http = true;
  return s;
}

TEST(HttpClient, SendsTheUserAgentAndReadsErrorStatusesAsAnswers) {
  LocalHttpServer server([](const RecordedRequest&) {
    return CannedResponse{500, R"({"error":"down"})", {{"Content-Type", "application/json"}}};
  });
  auto result = plim::http_send({"GET", server.url("/v1/latest?base=ILS"), {}, {}},
                                local(plim::HttpClientSettings::no_redirects()));
  ASSERT_TRUE(std::holds_alternative<plim::HttpResponse>(result));
  const auto& res = std::get<plim::HttpResponse>(result);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.body, R"({"error":"down"})");
  EXPECT_EQ(res.headers.at("content-type"), "application/json");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].headers["user-agent"], "tolvaran-plim/0.8.0");
  EXPECT_EQ(requests[0].target, "/v1/latest?base=ILS");
}

TEST(HttpClient, PostsTheBodyWithItsHeaders) {
  LocalHttpServer server([](const RecordedRequest&) { return CannedResponse{200, "ok"}; });
  auto result = plim::http_send(
      {"POST", server.url("/api/notify"), {{"Content-Type", "application/json"}}, R"({"a":1})"},
      local(plim::HttpClientSettings::no_redirects()));
  ASSERT_TRUE(std::holds_alternative<plim::HttpResponse>(result));
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, R"({"a":1})");
  EXPECT_EQ(requests[0].headers["content-type"], "application/json");
}

TEST(HttpClient, AServerThatNeverAnswersIsATransportFailureAfterTheTimeout) {
  LocalHttpServer server([](const RecordedRequest&) {
    CannedResponse r;
    r.hang = true;
    return r;
  });
  auto settings = local(plim::HttpClientSettings::no_redirects());
  settings.timeout = 300ms;
  auto start = std::chrono::steady_clock::now();
  auto result = plim::http_send({"GET", server.url("/"), {}, {}}, settings);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(std::holds_alternative<plim::HttpTransportError>(result));
  EXPECT_TRUE(std::get<plim::HttpTransportError>(result).timed_out);
  EXPECT_GE(took, 290ms);
  EXPECT_LT(took, 5s);
}

TEST(HttpClient, RedirectsAreNotFollowedWhereTheyAreOff) {
  int hits = 0;
  LocalHttpServer server([&](const RecordedRequest& req) {
    ++hits;
    if (req.target == "/start") return CannedResponse{302, "", {{"Location", "/elsewhere"}}};
    return CannedResponse{200, "followed"};
  });
  auto result = plim::http_send({"GET", server.url("/start"), {}, {}},
                                local(plim::HttpClientSettings::no_redirects()));
  ASSERT_TRUE(std::holds_alternative<plim::HttpResponse>(result));
  EXPECT_EQ(std::get<plim::HttpResponse>(result).status, 302);
  EXPECT_EQ(hits, 1);
}

TEST(HttpClient, GithubSettingsFollowRedirectsButNeverToPlainHttp) {
  auto github = plim::HttpClientSettings::github();
  EXPECT_EQ(github.max_redirects, 10);
  EXPECT_EQ(github.user_agent, "tolvaran-plim/0.8.0");
  EXPECT_EQ(github.timeout, 20000ms);
  // Without the test seam plain http is refused outright.
  LocalHttpServer server([](const RecordedRequest&) { return CannedResponse{200, "x"}; });
  auto result = plim::http_send({"GET", server.url("/"), {}, {}}, github);
  EXPECT_TRUE(std::holds_alternative<plim::HttpTransportError>(result));
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, GithubSettingsFollowRedirects) {
  LocalHttpServer server([](const RecordedRequest& req) {
    if (req.target == "/start") return CannedResponse{302, "", {{"Location", "/end"}}};
    return CannedResponse{200, "arrived"};
  });
  auto result = plim::http_send({"GET", server.url("/start"), {}, {}},
                                local(plim::HttpClientSettings::github()));
  ASSERT_TRUE(std::holds_alternative<plim::HttpResponse>(result));
  EXPECT_EQ(std::get<plim::HttpResponse>(result).body, "arrived");
}

}  // namespace

namespace {

TEST(HttpClient, CredentialsAreNotForwardedToAnotherHost) {
  LocalHttpServer other([](const RecordedRequest&) { return CannedResponse{200, "other"}; });
  // Same machine, another host name: a redirect there must drop the token.
  const std::string elsewhere = "http://localhost:" + std::to_string(other.port()) + "/landed";
  LocalHttpServer first([&](const RecordedRequest&) {
    return CannedResponse{302, "", {{"Location", elsewhere}}};
  });
  auto result = plim::http_send(
      {"GET", first.url("/user"), {{"Authorization", "Bearer secret-token"}}, {}},
      local(plim::HttpClientSettings::github()));
  ASSERT_TRUE(std::holds_alternative<plim::HttpResponse>(result));
  EXPECT_EQ(std::get<plim::HttpResponse>(result).body, "other");
  ASSERT_EQ(first.requests().size(), 1u);
  EXPECT_EQ(first.requests()[0].headers["authorization"], "Bearer secret-token");
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_EQ(other.requests()[0].headers.count("authorization"), 0u);
}

}  // namespace
