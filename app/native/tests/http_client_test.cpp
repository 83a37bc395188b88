/*
 * Runs the client's send call against real servers on the loopback interface, each started inside
 * its test with a handler that picks the answer and a log of the requests that arrived. Settings
 * come from one of two presets, no_redirects or github, and usually pass through a helper that
 * lets plain http through. The returned variant holds a response, a transport error or an
 * oversized-body error, so each check first asks which one it is. The server's log or a hit
 * counter then shows what really went over the wire, which the result alone cannot prove.
 */
#include "http_client.hpp"
#include "local_http_server.hpp"
#include "wait.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

namespace {

using namespace std::chrono_literals;
using plim::test::CannedResponse;
using plim::test::LocalHttpServer;
using plim::test::RecordedRequest;

// Works on its own copy, so a caller can pass a preset straight in and keep every other setting as
// the preset chose it.
plim::HttpClientSettings local(plim::HttpClientSettings s) {
  s.allow_plain_http = true;
  return s;
}

TEST(HttpClient, SendsTheUserAgentAndReadsErrorStatusesAsAnswers) {
  LocalHttpServer server([](const RecordedRequest&) {
    return CannedResponse{500, R"({"error":"down"})", {{"Content-Type", "application/json"}}};
  });
  // A 500 must still arrive as an HttpResponse: the error alternatives are for calls that brought
  // back no usable answer, not for unhappy statuses.
  auto result = plim::http_send({"GET", server.url("/v1/latest?base=ILS"), {}, {}},
                                local(plim::HttpClientSettings::no_redirects()));
  ASSERT_TRUE(std::holds_alternative<plim::HttpResponse>(result));
  const auto& res = std::get<plim::HttpResponse>(result);
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.body, R"({"error":"down"})");
  // The server wrote the name as Content-Type, so this lookup holds only if response headers can
  // be found in lower case.
  EXPECT_EQ(res.headers.at("content-type"), "application/json");
  auto requests = server.requests();
  // Stops the test here if nothing arrived, since the lines below index the first request.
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
  // The server holds the request until it is closed: only the timeout ends the call in time.
  std::optional<LocalHttpServer> server(std::in_place, [](const RecordedRequest&) {
    CannedResponse r;
    r.hang = true;
    return r;
  });
  auto settings = local(plim::HttpClientSettings::no_redirects());
  settings.timeout = 300ms;
  // Copied out beforehand, because the sending lambda must not touch the server once the other
  // callback may have destroyed it.
  const std::string url = server->url("/");
  auto start = std::chrono::steady_clock::now();
  auto result = plim::test::returns_in_time([&] { return plim::http_send({"GET", url, {}, {}}, settings); },
                                            [&] { server.reset(); });
  ASSERT_TRUE(result) << "the call outlived its timeout";
  // The bound sits 10 ms under the 300 ms timeout, so slight differences in timer rounding do not
  // fail the test.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 290ms);  // and did not give up before it
  ASSERT_TRUE(std::holds_alternative<plim::HttpTransportError>(*result));
  EXPECT_TRUE(std::get<plim::HttpTransportError>(*result).timed_out);
}

TEST(HttpClient, RedirectsAreNotFollowedWhereTheyAreOff) {
  int hits = 0;
  // Any target but /start gets a 200, so a client that followed the redirect would show both a
  // different status and a second hit.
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
  // The preset goes in without the helper, so its own plain http rule applies. The empty request
  // log then shows that the refusal came before anything was sent.
  auto result = plim::http_send({"GET", server.url("/"), {}, {}}, github);
  EXPECT_TRUE(std::holds_alternative<plim::HttpTransportError>(result));
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, GithubSettingsFollowRedirects) {
  LocalHttpServer server([](const RecordedRequest& req) {
    // The Location is a bare path, so the client has to resolve it against the address of the
    // first request.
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

// Every header the caller set stays with the origin it was meant for: a
// redirect to another host or port arrives without any of them.
TEST(HttpClient, ARedirectToAnotherOriginDropsEveryHeaderTheCallerSet) {
  // One server takes the redirects of both cross-origin cases, so its log grows from case to case
  // and has to be compared with its earlier size.
  LocalHttpServer other([](const RecordedRequest&) { return CannedResponse{200, "other"}; });
  const std::string other_port = std::to_string(other.port());
  struct Case {
    const char* name;
    // A function rather than a string, because the same-origin address contains the port of a
    // server that is only started inside the loop.
    std::function<std::string(const LocalHttpServer&)> location;
    bool headers_kept;
  };
  const Case cases[] = {
      {"same origin", [](const LocalHttpServer& self) { return self.url("/landed"); }, true},
      {"another host", [&](const LocalHttpServer&) { return "http://localhost:" + other_port + "/landed"; },
       false},
      {"another port", [&](const LocalHttpServer&) { return "http://127.0.0.1:" + other_port + "/landed"; },
       false},
  };
  const std::vector<std::pair<std::string, std::string>> sent = {
      {"Authorization", "Bearer secret-token"}, {"apikey", "anon-key"}, {"X-Client-Info", "plim"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the server and captured by reference: the handler reads it when a request
    // arrives, by which time it has been filled in, and it outlives the server that uses it.
    std::string location;
    LocalHttpServer first([&](const RecordedRequest& req) {
      if (req.target == "/landed") return CannedResponse{200, "same"};
      return CannedResponse{302, "", {{"Location", location}}};
    });
    location = c.location(first);
    const auto before = other.requests().size();
    auto result = plim::http_send({"GET", first.url("/user"), sent, {}},
                                  local(plim::HttpClientSettings::github()));
    ASSERT_TRUE(std::holds_alternative<plim::HttpResponse>(result));
    auto requests = first.requests();
    // A same-origin redirect leaves both requests in the first server's log. Otherwise the second
    // one landed on the other server and is appended here, so that index 1 is the redirected
    // request in every case.
    if (!c.headers_kept) {
      auto landed = other.requests();
      ASSERT_EQ(landed.size(), before + 1);
      requests.push_back(landed.back());
    }
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headers["apikey"], "anon-key");
    for (const char* name : {"authorization", "apikey", "x-client-info"})
      EXPECT_EQ(requests[1].headers.count(name), c.headers_kept ? 1u : 0u) << name;
    EXPECT_EQ(requests[1].headers["user-agent"], "tolvaran-plim/0.8.0") << "the client's own header stays";
  }
}

// A body past the call's cap is a bad answer of its own: never a transport
// failure, never the part that was read.
TEST(HttpClient, ABodyPastTheCapIsABadAnswerNotAPartialOne) {
  const std::size_t cap = 64 * 1024;
  struct Case {
    std::size_t size;
    int status;
    bool fits;
  };
  // The cap itself, 65536 bytes, still fits and 65537 does not. An oversized 500 is reported as
  // too large as well, and an empty 204 counts as a normal response.
  const Case cases[] = {{cap, 200, true}, {cap + 1, 200, false}, {5 * 1024 * 1024, 200, false},
                        {cap + 1, 500, false}, {0, 204, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, status " + std::to_string(c.status));
    LocalHttpServer server([&](const RecordedRequest&) {
      return CannedResponse{c.status, std::string(c.size, 'x')};
    });
    auto settings = local(plim::HttpClientSettings::no_redirects());
    settings.max_body_bytes = cap;
    auto result = plim::http_send({"GET", server.url("/"), {}, {}}, settings);
    if (c.fits) {
      ASSERT_TRUE(std::holds_alternative<plim::HttpResponse>(result));
      EXPECT_EQ(std::get<plim::HttpResponse>(result).body.size(), c.size);
    } else {
      ASSERT_TRUE(std::holds_alternative<plim::HttpBodyTooLarge>(result));
      EXPECT_EQ(std::get<plim::HttpBodyTooLarge>(result).limit, cap);
      EXPECT_EQ(std::get<plim::HttpBodyTooLarge>(result).status, c.status);
    }
  }
  EXPECT_EQ(plim::HttpClientSettings::github().max_body_bytes, plim::HTTP_BODY_MAX_BYTES);
}

TEST(HttpClient, RedirectsStopAtTheLimit) {
  int hits = 0;
  // Every answer redirects back to the same server, so only the client's own limit can end the
  // chain.
  LocalHttpServer server([&](const RecordedRequest&) {
    ++hits;
    return CannedResponse{302, "", {{"Location", "/again"}}};
  });
  auto result = plim::http_send({"GET", server.url("/start"), {}, {}},
                                local(plim::HttpClientSettings::github()));
  ASSERT_TRUE(std::holds_alternative<plim::HttpTransportError>(result));
  // The first request plus the ten redirects the github preset allows. The eleventh 302 is not
  // handed back as a response but turns the call into a transport error.
  EXPECT_EQ(hits, 11);
}

}  // namespace
