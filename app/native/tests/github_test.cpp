// The device-flow sign-in and the stored identity, against a local server
// standing in for both GitHub hosts.
#include "commands/github/github.hpp"
#include "fake_shell.hpp"
#include "fake_token_store.hpp"
#include "git_repo.hpp"
#include "local_http_server.hpp"
#include "wait.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

namespace {

using plim::Json;
using plim::test::CannedResponse;
using plim::test::LocalHttpServer;
using plim::test::RecordedRequest;
using namespace std::chrono_literals;

// Counts the saves that write the file at once; can be told to fail them.
class CountingSettingsStore : public plim::test::MemorySettingsStore {
 public:
  // Counts the attempt before answering, so a save that is told to fail is counted too.
  std::optional<std::string> save() override {
    ++saves;
    return save_error;
  }
  int saves = 0;
  // Empty means the save succeeds. A value is the reason for the failure, and ends up in the
  // brackets of the error message.
  std::optional<std::string> save_error;
};

struct Replies {
  CannedResponse start{200, R"({"device_code":"DC","user_code":"ABCD-1234","verification_uri":"https://github.com/login/device","interval":8,"expires_in":600})"};
  CannedResponse token{200, R"({"access_token":"gho_tok","token_type":"bearer"})"};
  // The scopes header has uneven spacing and an empty entry on purpose: the identity read from it
  // must come out as exactly repo, read:org and workflow.
  CannedResponse user{200, R"({"login":"octo","avatar_url":"https://avatars.githubusercontent.com/u/1"})",
                      {{"X-OAuth-Scopes", "repo, read:org,,workflow"}}};
};

class Github : public ::testing::Test {
 protected:
  // The pending flow lives outside the fixture, in state shared by the whole process, so one left
  // by an earlier test has to be dropped here.
  void SetUp() override {
    shell.store = &store;
    plim::forget_pending_flow();
  }
  // Both hosts are the same local server. The "/api" prefix on the second one lets the handler
  // tell API calls from sign-in calls.
  plim::GithubEndpoints endpoints(const LocalHttpServer& s, std::chrono::milliseconds timeout = plim::test::ceiling()) {
    return {s.url(""), s.url("/api"), "client-1", timeout, true};
  }
  // The handler captures the fixture, so a server using it must be gone before the fixture is. The
  // tests ensure this by keeping servers as locals.
  LocalHttpServer::Handler handler() {
    return [this](const RecordedRequest& r) {
      // A test swaps replies while the server may be answering; the lock covers the copy into the
      // return value.
      std::lock_guard lock(mu);
      if (r.target == "/login/device/code") return replies.start;
      if (r.target == "/login/oauth/access_token") return replies.token;
      if (r.target == "/api/user") return replies.user;
      return CannedResponse{404, "{}"};
    };
  }
  void set_token_reply(CannedResponse reply) {
    std::lock_guard lock(mu);
    replies.token = std::move(reply);
  }
  void set_user_reply(CannedResponse reply) {
    std::lock_guard lock(mu);
    replies.user = std::move(reply);
  }
  void set_start_reply(CannedResponse reply) {
    std::lock_guard lock(mu);
    replies.start = std::move(reply);
  }
  // Puts both halves of a connection in place without a sign-in: the identity in the settings and
  // the token under the same login. The avatar "old" is a marker that shows later whether the
  // record was refreshed.
  void store_identity(const std::string& login, const std::string& token) {
    store.set(plim::GITHUB_IDENTITY_KEY, {{"login", login}, {"avatarUrl", "old"}, {"scopes", {"repo"}}});
    tokens.tokens[login] = token;
  }

  std::mutex mu;
  Replies replies;
  plim::test::FakeShell shell;
  CountingSettingsStore store;
  plim::test::FakeTokenStore tokens;
};

std::string code_of(const plim::GithubError& e) { return plim::github_error_code_name(e.code); }

TEST_F(Github, StartAsksForTheRepoScopeAndReadsIntervalAndLifetime) {
  LocalHttpServer server(handler());
  struct Case {
    std::string fields;
    std::uint64_t interval, lifetime;
  };
  // Missing, negative or non-numeric values fall back to an interval of 5 and a lifetime of 900.
  // The string "9" is not converted, so it also gives 5. A lifetime of 0 is a valid number and is
  // kept, not replaced by 900.
  const Case cases[] = {
      {R"("interval":8,"expires_in":600)", 8, 600},
      {R"("interval":5.5)", 5, 900},
      {R"("interval":5,"expires_in":0)", 5, 0},
      {R"("interval":-7,"expires_in":-1)", 5, 900},
      {"\"interval\":\"9\"", 5, 900},
      {R"("other":1)", 5, 900},
      {R"("interval":6)", 6, 900},
  };
  for (const auto& c : cases) {
    set_start_reply({200, R"({"device_code":"DC","user_code":"U","verification_uri":"https://github.com/login/device",)" + c.fields + "}"});
    auto start = plim::github_device_start(endpoints(server));
    ASSERT_TRUE(start) << start.error().message;
    EXPECT_EQ(start->interval_seconds, c.interval) << c.fields;
    EXPECT_EQ(start->expires_in_seconds, c.lifetime) << c.fields;
  }
  // The loop has made one start per row; the first request stands for them, as the rows differ
  // only in the reply.
  const auto request = server.requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, "client_id=client-1&scope=repo");
  EXPECT_EQ(request.headers.at("accept"), "application/json");
  EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(request.headers.at("user-agent"), "tolvaran-plim/0.8.0");
}

TEST_F(Github, StartRefusals) {
  LocalHttpServer server(handler());
  // With no client id the start must fail before it reaches the network, which the empty request
  // list below confirms.
  auto none = endpoints(server);
  none.client_id.clear();
  auto unconfigured = plim::github_device_start(none);
  ASSERT_FALSE(unconfigured);
  EXPECT_EQ(code_of(unconfigured.error()), "NOT_CONFIGURED");
  EXPECT_TRUE(server.requests().empty());

  struct Case {
    CannedResponse reply;
    std::string message;
  };
  // The 502 row shows that the body is parsed before the status is judged: HTML is reported as bad
  // JSON, while a 500 with a readable "{}" is reported by its status. A user_code of the wrong
  // type counts as absent, and the last body is one byte over the limit.
  const Case cases[] = {
      {{500, "{}"}, "GitHub answered 500 when asked to start the sign-in."},
      {{502, "<html>bad gateway</html>"},
       "GitHub's reply was not the JSON this app expects (the body does not parse as JSON)."},
      {{200, R"({"user_code":"U","verification_uri":"v"})"},
       "GitHub's reply had no device_code, so the connection could not be completed."},
      {{200, R"({"device_code":"D","user_code":1,"verification_uri":"v"})"},
       "GitHub's reply had no user_code, so the connection could not be completed."},
      {{200, std::string(262145, ' ')},
       "GitHub's reply could not be read (it is longer than 262144 bytes)."},
  };
  for (const auto& c : cases) {
    set_start_reply(c.reply);
    auto start = plim::github_device_start(endpoints(server));
    ASSERT_FALSE(start);
    EXPECT_EQ(code_of(start.error()), "BAD_RESPONSE");
    EXPECT_EQ(start.error().message, c.message);
  }
  // Exactly at the limit: 2 leading spaces, 58 bytes of JSON and 262084 trailing spaces make
  // 262144 bytes, which must still be accepted.
  set_start_reply({200, "  " + std::string(R"({"device_code":"D","user_code":"U","verification_uri":"v"})") +
                            std::string(262144 - 60, ' ')});
  EXPECT_TRUE(plim::github_device_start(endpoints(server)));
}

TEST_F(Github, UnreachableAndStalledHostsAreNetworkFailures) {
  int closed_port = 0;
  {
    // Opened and closed just to obtain a port number on which nothing listens any more, so that
    // connecting to it fails.
    LocalHttpServer gone(handler());
    closed_port = gone.port();
  }
  plim::GithubEndpoints closed{"http://127.0.0.1:" + std::to_string(closed_port),
                               "http://127.0.0.1:" + std::to_string(closed_port), "client-1", 2s, true};
  auto start = plim::github_device_start(closed);
  ASSERT_FALSE(start);
  EXPECT_EQ(code_of(start.error()), "NETWORK");
  // Only the two ends are compared, because the reason in the brackets comes from the network
  // layer and can vary.
  EXPECT_TRUE(start.error().message.starts_with("Could not reach GitHub ("));
  EXPECT_TRUE(start.error().message.ends_with("). Check the connection and try again."));

  // A server that holds the request until it is closed: only the timeout ends the call in time.
  std::optional<LocalHttpServer> stalled(std::in_place, [](const RecordedRequest&) { return CannedResponse{200, "", {}, true}; });
  const auto at = endpoints(*stalled, 500ms);
  // The second callback closes the server, which releases a call still being held. The result is
  // nested: the outer value says whether the call came back in time, the inner one is what it
  // answered.
  auto user = plim::test::returns_in_time([&] { return plim::fetch_github_user(at, "t"); }, [&] { stalled.reset(); });
  ASSERT_TRUE(user) << "the call outlived its timeout";
  ASSERT_FALSE(*user);
  EXPECT_EQ(code_of(user->error()), "NETWORK");
}

// One flow id is used from start to finish. Each reply before the last leaves the flow pending, so
// the final poll can still connect, and only that success uses the flow up.
TEST_F(Github, PollAnswersByGithubsWordsAndConnects) {
  LocalHttpServer server(handler());
  auto start = plim::github_device_start(endpoints(server));
  ASSERT_TRUE(start);
  const std::string id = start->flow_id;

  // The error word decides, not the status: a 400 carrying authorization_pending is an ordinary
  // PENDING answer, while the 400 below without an error word is a failure.
  set_token_reply({400, R"({"error":"authorization_pending"})"});
  auto poll = plim::github_device_poll(shell, tokens, endpoints(server), id);
  ASSERT_TRUE(poll) << poll.error().message;
  EXPECT_EQ(plim::to_json(*poll), Json({{"state", "PENDING"}}));

  set_token_reply({400, R"({"message":"no"})"});
  poll = plim::github_device_poll(shell, tokens, endpoints(server), id);
  ASSERT_FALSE(poll);
  EXPECT_EQ(poll.error().message, "GitHub answered 400 while completing the sign-in.");

  // The flow's own interval (8) stays: each slow-down adds 5 to it.
  set_token_reply({200, R"({"error":"slow_down"})"});
  // Two rounds show that the increase does not pile up: both answer 8 + 5 = 13, and the second is
  // not 18.
  for (int i = 0; i < 2; ++i) {
    poll = plim::github_device_poll(shell, tokens, endpoints(server), id);
    ASSERT_TRUE(poll);
    EXPECT_EQ(plim::to_json(*poll), Json({{"state", "SLOW_DOWN"}, {"intervalSeconds", 13}}));
  }
  // An interval named in the reply is used in place of the sum of 13, but not below 5, so 3
  // becomes 5.
  set_token_reply({200, R"({"error":"slow_down","interval":3})"});
  EXPECT_EQ(plim::github_device_poll(shell, tokens, endpoints(server), id)->interval_seconds, 5u);

  set_token_reply({200, R"({"token_type":"bearer"})"});
  poll = plim::github_device_poll(shell, tokens, endpoints(server), id);
  ASSERT_FALSE(poll);
  EXPECT_EQ(poll.error().message, "GitHub's reply had no access_token, so the connection could not be completed.");

  // A freshly built Replies gives back the default token reply. From here the token request
  // succeeds and the user request decides the outcome.
  set_token_reply(Replies{}.token);
  // 401 means the token was refused, while 403 and 429 are both reported as a rate limit.
  for (int status : {401, 403, 429}) {
    set_user_reply({status, "{}"});
    poll = plim::github_device_poll(shell, tokens, endpoints(server), id);
    ASSERT_FALSE(poll);
    EXPECT_EQ(code_of(poll.error()), status == 401 ? "UNAUTHORIZED" : "RATE_LIMITED") << status;
  }
  set_user_reply({500, "{}"});
  EXPECT_EQ(plim::github_device_poll(shell, tokens, endpoints(server), id).error().message,
            "GitHub answered 500 when asked who this connection belongs to.");
  // Several tokens have been granted by now, yet nothing may be written until GitHub has said
  // which login they belong to, since the token is stored under that login.
  EXPECT_EQ(tokens.stores, 0);
  EXPECT_EQ(store.saves, 0);

  set_user_reply(Replies{}.user);
  poll = plim::github_device_poll(shell, tokens, endpoints(server), id);
  ASSERT_TRUE(poll) << poll.error().message;
  EXPECT_EQ(plim::to_json(*poll), Json::parse(R"({"state":"CONNECTED","identity":{"login":"octo",
      "avatarUrl":"https://avatars.githubusercontent.com/u/1","scopes":["repo","read:org","workflow"],"verified":true}})"));
  EXPECT_EQ(tokens.tokens.at("octo"), "gho_tok");
  // Comparing the dumped text pins the key order as well. The stored record has no "verified",
  // which belongs to the answer of a single check and not to the settings.
  EXPECT_EQ(store.get(plim::GITHUB_IDENTITY_KEY)->dump(),
            R"({"login":"octo","avatarUrl":"https://avatars.githubusercontent.com/u/1","scopes":["repo","read:org","workflow"]})");
  EXPECT_EQ(store.saves, 1);
  EXPECT_EQ(code_of(plim::github_device_poll(shell, tokens, endpoints(server), id).error()), "NO_FLOW");

  // Without these flags the checks in the loop would pass unnoticed if no such request had been
  // made.
  bool saw_token_poll = false, saw_user = false;
  for (const auto& r : server.requests()) {
    if (r.target == "/login/oauth/access_token") {
      saw_token_poll = true;
      EXPECT_EQ(r.body, "client_id=client-1&device_code=DC&grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code");
      EXPECT_EQ(r.headers.at("accept"), "application/json");
    }
    if (r.target == "/api/user") {
      saw_user = true;
      EXPECT_EQ(r.method, "GET");
      EXPECT_EQ(r.headers.at("authorization"), "Bearer gho_tok");
      EXPECT_EQ(r.headers.at("accept"), "application/vnd.github+json");
      EXPECT_EQ(r.headers.at("x-github-api-version"), "2022-11-28");
    }
  }
  EXPECT_TRUE(saw_token_poll && saw_user);
}

TEST_F(Github, ErrorWordsThatEndTheFlow) {
  LocalHttpServer server(handler());
  struct Case {
    std::string word, code, message;
  };
  // The first two words have codes of their own. Any other word falls to BAD_RESPONSE and is
  // quoted in the message, as the third row shows.
  const Case cases[] = {
      {"access_denied", "DENIED", "The sign-in was cancelled on github.com."},
      {"expired_token", "EXPIRED", "The sign-in code expired. Start again for a fresh one."},
      {"unsupported_grant_type", "BAD_RESPONSE", "GitHub refused the sign-in (unsupported_grant_type)."},
  };
  for (const auto& c : cases) {
    auto start = plim::github_device_start(endpoints(server));
    ASSERT_TRUE(start);
    set_token_reply({200, R"({"error":")" + c.word + "\"}"});
    auto poll = plim::github_device_poll(shell, tokens, endpoints(server), start->flow_id);
    ASSERT_FALSE(poll);
    EXPECT_EQ(code_of(poll.error()), c.code);
    EXPECT_EQ(poll.error().message, c.message);
    // The server would still answer with the same error word, so NO_FLOW can only mean that the
    // first answer removed the flow.
    EXPECT_EQ(code_of(plim::github_device_poll(shell, tokens, endpoints(server), start->flow_id).error()), "NO_FLOW");
  }
}

TEST_F(Github, FlowIdsLifetimesAndReplacedFlows) {
  LocalHttpServer server(handler());
  auto first = plim::github_device_start(endpoints(server));
  auto second = plim::github_device_start(endpoints(server));
  ASSERT_TRUE(first && second);
  // Reads the number between the first two dashes: in "gh-12-34" the search from position 3 finds
  // the dash at 5, so two characters are taken, "12".
  auto counter = [](const std::string& id) {
    EXPECT_TRUE(id.starts_with("gh-")) << id;
    return std::stoull(id.substr(3, id.find('-', 3) - 3));
  };
  // The counter is shared by the whole process and depends on which tests ran before, so only the
  // step between two starts can be checked.
  EXPECT_EQ(counter(second->flow_id), counter(first->flow_id) + 1);
  // The part after the last dash must be a number of at least 19 digits, so an id cannot be formed
  // from the counter alone.
  EXPECT_GT(std::stoull(second->flow_id.substr(second->flow_id.rfind('-') + 1)), 1'000'000'000'000'000'000ull);
  // A second start replaces the first flow, as only one can be pending at a time.
  EXPECT_EQ(code_of(plim::github_device_poll(shell, tokens, endpoints(server), first->flow_id).error()), "NO_FLOW");
  EXPECT_EQ(code_of(plim::github_device_poll(shell, tokens, endpoints(server), "gh-1-1").error()), "NO_FLOW");

  // A lifetime of 0 makes the flow expire at once. Polling it must answer EXPIRED without asking
  // the server, and the second round shows that the expired flow is still known and does not turn
  // into NO_FLOW.
  set_start_reply({200, R"({"device_code":"D","user_code":"U","verification_uri":"v","expires_in":0})"});
  auto brief = plim::github_device_start(endpoints(server));
  ASSERT_TRUE(brief);
  const auto before = server.requests().size();
  for (int i = 0; i < 2; ++i) {
    auto poll = plim::github_device_poll(shell, tokens, endpoints(server), brief->flow_id);
    ASSERT_FALSE(poll);
    EXPECT_EQ(code_of(poll.error()), "EXPIRED");
  }
  EXPECT_EQ(server.requests().size(), before);
}

TEST_F(Github, AStalePollLeavesANewerFlowInPlace) {
  // The first flow's server holds its answer until a second start has
  // landed meanwhile.
  std::atomic<bool> asked{false}, second_started{false};
  // Answers the start at once, but holds the token request until second_started is set, then
  // denies it. That forces the order this test needs: the old poll's denial arrives after the
  // newer flow exists.
  LocalHttpServer slow([&](const RecordedRequest& r) {
    if (r.target == "/login/oauth/access_token") {
      asked = true;
      plim::test::eventually([&] { return second_started.load(); });
      return CannedResponse{200, R"({"error":"access_denied"})"};
    }
    return CannedResponse{200, R"({"device_code":"D1","user_code":"U","verification_uri":"v"})"};
  });
  LocalHttpServer fast(handler());
  auto first = plim::github_device_start(endpoints(slow));
  ASSERT_TRUE(first);
  // Runs on its own thread because this poll blocks until the flag set further down releases it.
  auto stale = std::async(std::launch::async, [&] {
    return plim::github_device_poll(shell, tokens, endpoints(slow), first->flow_id);
  });
  // The poll must already be waiting on the server before the second start. Otherwise the second
  // start could replace the flow first, and the poll would find NO_FLOW.
  ASSERT_TRUE(plim::test::eventually([&] { return asked.load(); }));
  auto second = plim::github_device_start(endpoints(fast));
  // Set before the result is checked, so that a failed start does not leave the held request
  // waiting.
  second_started = true;
  ASSERT_TRUE(second);
  auto denied = stale.get();
  ASSERT_FALSE(denied);
  EXPECT_EQ(code_of(denied.error()), "DENIED");

  // PENDING shows that the late denial removed only its own flow. Had it cleared whatever was
  // pending, this poll would answer NO_FLOW.
  set_token_reply({200, R"({"error":"authorization_pending"})"});
  auto poll = plim::github_device_poll(shell, tokens, endpoints(fast), second->flow_id);
  ASSERT_TRUE(poll) << poll.error().message;
  EXPECT_EQ(poll->state, plim::DevicePoll::State::Pending);
}

TEST_F(Github, KeychainAndSettingsFailuresDuringTheFlow) {
  LocalHttpServer server(handler());
  auto start = plim::github_device_start(endpoints(server));
  // The flag chooses the message: false says the credential store could not be opened, true that
  // it was open but the token could not be saved. Neither failure ends the flow, so the same id is
  // polled again each time.
  tokens.failure = plim::TokenStoreFailure{false, "no Secret Service"};
  auto poll = plim::github_device_poll(shell, tokens, endpoints(server), start->flow_id);
  ASSERT_FALSE(poll);
  EXPECT_EQ(code_of(poll.error()), "KEYCHAIN");
  EXPECT_EQ(poll.error().message, "This machine's credential store could not be opened (no Secret Service).");
  tokens.failure = plim::TokenStoreFailure{true, "locked"};
  EXPECT_EQ(plim::github_device_poll(shell, tokens, endpoints(server), start->flow_id).error().message,
            "The GitHub token could not be saved to this machine's credential store (locked).");

  tokens.failure.reset();
  // The token store works again and the settings now fail, which moves the failure to the second
  // of the two writes.
  store.save_error = "disk full";
  poll = plim::github_device_poll(shell, tokens, endpoints(server), start->flow_id);
  ASSERT_FALSE(poll);
  EXPECT_EQ(code_of(poll.error()), "STORE_UNREADABLE");
  EXPECT_EQ(poll.error().message, "The app's settings could not be read (disk full).");
  EXPECT_EQ(tokens.tokens.at("octo"), "gho_tok");  // written before the identity
}

TEST_F(Github, TheStoredIdentityIsReadWithoutTheCredentialStore) {
  struct Case {
    std::optional<Json> stored;
    Json answer;
  };
  // Only a login that is a non-empty string makes an identity; anything else reads as not
  // connected, not as an error. Other fields are forgiving: a missing avatar becomes empty, the
  // number 1 is dropped from the scopes, and scopes that are not a list become an empty one.
  const Case cases[] = {
      {std::nullopt, nullptr},
      {Json{{"login", ""}}, nullptr},
      {Json{{"login", 7}}, nullptr},
      {Json{{"avatarUrl", "a"}}, nullptr},
      {Json("octo"), nullptr},
      {Json{{"login", "octo"}, {"scopes", {1, "repo"}}},
       Json::parse(R"({"login":"octo","avatarUrl":"","scopes":["repo"],"verified":false})")},
      {Json{{"login", "octo"}, {"avatarUrl", "https://a/b"}, {"scopes", "repo"}},
       Json::parse(R"({"login":"octo","avatarUrl":"https://a/b","scopes":[],"verified":false})")},
  };
  for (const auto& c : cases) {
    // Clears the previous row's record, which the row without a stored value depends on.
    store.remove(plim::GITHUB_IDENTITY_KEY);
    if (c.stored) store.set(plim::GITHUB_IDENTITY_KEY, *c.stored);
    auto identity = plim::github_identity(shell);
    ASSERT_TRUE(identity);
    // Two levels: the outer one says the settings could be read, the inner one whether they hold
    // an identity.
    EXPECT_EQ(*identity ? plim::to_json(**identity) : Json(nullptr), c.answer);
  }
  EXPECT_EQ(tokens.calls(), 0);

  // This shell is not given the fixture's store. Settings that cannot be reached must be an error
  // and not look like "not connected".
  plim::test::FakeShell broken;
  auto unreadable = plim::github_identity(broken);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().to_json().dump(),
            R"({"code":"STORE_UNREADABLE","message":"The app's settings could not be read (the settings store is not available)."})");
}

TEST_F(Github, VerifyKeepsRefreshesMovesOrRemovesTheConnection) {
  LocalHttpServer server(handler());
  // value() throws if the call failed, so this line asks for success and an empty identity
  // together.
  EXPECT_FALSE(plim::github_identity_verify(shell, tokens, endpoints(server)).value());

  // The token was removed by hand: the identity goes too.
  store.set(plim::GITHUB_IDENTITY_KEY, {{"login", "octo"}});
  EXPECT_FALSE(plim::github_identity_verify(shell, tokens, endpoints(server)).value());
  EXPECT_FALSE(store.get(plim::GITHUB_IDENTITY_KEY));

  // GitHub unreachable: the stored identity, unverified, nothing changed.
  store_identity("octo", "tok");
  plim::GithubEndpoints down{"http://127.0.0.1:1", "http://127.0.0.1:1", "c", 2s, true};
  auto offline = plim::github_identity_verify(shell, tokens, down);
  ASSERT_TRUE(offline && *offline);
  EXPECT_FALSE((*offline)->verified);
  EXPECT_EQ((*offline)->avatar_url, "old");

  // Unlike an unreachable host, a rate limit is returned as an error. It says nothing about the
  // token, so the token must stay.
  set_user_reply({429, "{}"});
  EXPECT_EQ(code_of(plim::github_identity_verify(shell, tokens, endpoints(server)).error()), "RATE_LIMITED");
  EXPECT_EQ(tokens.tokens.count("octo"), 1u);

  set_user_reply(Replies{}.user);
  // Taken as a baseline, because the steps above may already have saved.
  const int saves = store.saves;
  auto fresh = plim::github_identity_verify(shell, tokens, endpoints(server));
  ASSERT_TRUE(fresh && *fresh);
  EXPECT_TRUE((*fresh)->verified);
  EXPECT_EQ((*store.get(plim::GITHUB_IDENTITY_KEY))["avatarUrl"], "https://avatars.githubusercontent.com/u/1");
  EXPECT_EQ(store.saves, saves + 1);

  // The account was renamed on GitHub: the token moves to the new login.
  store_identity("octocat-old", "tok2");
  auto moved = plim::github_identity_verify(shell, tokens, endpoints(server));
  ASSERT_TRUE(moved && *moved);
  EXPECT_EQ((*moved)->login, "octo");
  EXPECT_EQ(tokens.tokens.count("octocat-old"), 0u);
  // The token store still held "tok" under octo from the earlier step, so this also shows that the
  // moved token replaces an existing one.
  EXPECT_EQ(tokens.tokens.at("octo"), "tok2");

  // A 401 means the token no longer works, so both records go and the answer is an empty identity,
  // not an error.
  set_user_reply({401, "{}"});
  EXPECT_FALSE(plim::github_identity_verify(shell, tokens, endpoints(server)).value());
  EXPECT_TRUE(tokens.tokens.empty());
  EXPECT_FALSE(store.get(plim::GITHUB_IDENTITY_KEY));
  for (const auto& r : server.requests())
    if (r.target == "/api/user") {
      // Both tokens used in this test, "tok" and "tok2", begin this way, so one check covers
      // requests made before and after the rename.
      EXPECT_TRUE(r.headers.at("authorization").starts_with("Bearer tok"));
    }
}

TEST_F(Github, DisconnectRemovesBothRecordsAndThePendingFlow) {
  LocalHttpServer server(handler());
  // The result is an optional error, so false means success. Disconnecting with nothing connected
  // counts as done.
  EXPECT_FALSE(plim::github_disconnect(shell, tokens));

  store_identity("octo", "tok");
  tokens.failure = plim::TokenStoreFailure{true, "locked"};
  auto refused = plim::github_disconnect(shell, tokens);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->message, "The GitHub token could not be removed from this machine's credential store (locked).");
  // When the token cannot be removed the identity stays too, so the connection is still visible
  // and the disconnect can be tried again.
  EXPECT_TRUE(store.get(plim::GITHUB_IDENTITY_KEY));

  tokens.failure.reset();
  tokens.tokens.clear();  // removed by hand: still counts as done
  // Started before the disconnect so that there is a pending flow for it to drop; otherwise a
  // sign-in in progress could connect again afterwards.
  auto start = plim::github_device_start(endpoints(server));
  const int saves = store.saves;
  EXPECT_FALSE(plim::github_disconnect(shell, tokens));
  EXPECT_FALSE(store.get(plim::GITHUB_IDENTITY_KEY));
  EXPECT_EQ(store.saves, saves + 1);
  EXPECT_EQ(code_of(plim::github_device_poll(shell, tokens, endpoints(server), start->flow_id).error()), "NO_FLOW");
}

}  // namespace
