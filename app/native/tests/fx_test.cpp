/*
 * Runs the exchange rate lookup against a small local HTTP server and checks the request it sends,
 * how it turns quotes into rates, and how failures are sorted. Each test sets up a canned reply,
 * calls the lookup with that server's origin, and reads either `FxRates` or `FxError` from the
 * result. A reply that arrives but cannot be used is `BAD_RESPONSE`, while a failure to get any
 * reply is `NETWORK`. The last test repeats one success and one failure through the command table
 * to pin the JSON that callers receive.
 */
#include "command_registry.hpp"
#include "commands/fx.hpp"
#include "fake_shell.hpp"
#include "local_http_server.hpp"
#include "wait.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;
using plim::FxError;
using plim::FxRates;
using plim::Json;
using plim::test::CannedResponse;
using plim::test::LocalHttpServer;
using plim::test::RecordedRequest;

CannedResponse json(int status, std::string body) {
  return CannedResponse{status, std::move(body), {{"Content-Type", "application/json"}}};
}

// The lookup appends a path that starts with a slash, so the final slash of the server's address
// is cut off; otherwise the request target would begin with two. The generous default timeout
// keeps a slow machine from failing tests that are not about time.
std::variant<FxRates, FxError> fetch(LocalHttpServer& server, std::chrono::milliseconds timeout = plim::test::ceiling()) {
  return plim::fetch_fx_rates_at(server.url("/").substr(0, server.url("/").size() - 1), timeout);
}

TEST(FxRates, AsksForTheThreeCurrenciesAgainstTheShekelAsJson) {
  LocalHttpServer server([](const RecordedRequest&) { return json(200, R"({"date":"2026-09-01","rates":{"USD":0.27}})"); });
  auto result = fetch(server);
  ASSERT_TRUE(std::holds_alternative<FxRates>(result));
  auto requests = server.requests();
  // Checked before `requests[0]` is read, and it also shows that one lookup sends a single
  // request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/v1/latest?base=ILS&symbols=USD,EUR,GBP");
  EXPECT_EQ(requests[0].headers["accept"], "application/json");
  EXPECT_EQ(requests[0].headers["user-agent"], "tolvaran-plim/0.8.0");
}

TEST(FxRates, KeepsOnlyFiniteNumbersAboveZeroInTheRequestedOrder) {
  struct Case {
    const char* name;
    const char* body;
    std::vector<std::pair<std::string, double>> rates;
    std::string as_of;
  };
  // The service quotes foreign units per shekel, and the result is the inverse: 0.27 gives 1 /
  // 0.27 = 3.703704 and 0.25 gives 4. The first reply lists GBP first, yet the result must run
  // USD, EUR, GBP. A quote that is zero, negative, text or boolean is dropped without spoiling the
  // others, JPY was not asked for, and a date that is missing or not text becomes an empty
  // `as_of`.
  const Case cases[] = {
      {"three rates", R"({"date":"2026-09-01","rates":{"GBP":0.21,"EUR":0.25,"USD":0.27}})",
       {{"USD", 3.703704}, {"EUR", 4.0}, {"GBP", 4.761905}}, "2026-09-01"},
      {"one rate", R"({"date":"2026-09-01","rates":{"GBP":0.21}})", {{"GBP", 4.761905}}, "2026-09-01"},
      {"zero, negative and text quotes", R"({"date":"d","rates":{"USD":0,"EUR":-0.25,"GBP":"0.21","JPY":40}})", {}, ""},
      {"a boolean quote", R"({"rates":{"USD":true,"EUR":0.25}})", {{"EUR", 4.0}}, ""},
      {"no date", R"({"rates":{"USD":0.27}})", {{"USD", 3.703704}}, ""},
      {"an integer quote", R"({"date":7,"rates":{"USD":2}})", {{"USD", 0.5}}, ""},
  };
  for (const auto& c : cases) {
    LocalHttpServer server([&](const RecordedRequest&) { return json(200, c.body); });
    auto result = fetch(server);
    // An empty list stands for a case in which no quote survives; that is an error and not an
    // empty success.
    if (c.rates.empty()) {
      ASSERT_TRUE(std::holds_alternative<FxError>(result)) << c.name;
      EXPECT_EQ(std::get<FxError>(result).code, "BAD_RESPONSE") << c.name;
      EXPECT_EQ(std::get<FxError>(result).message,
                "Frankfurter's reply named none of the studio's currencies (USD, EUR, GBP), so no rate could be read.");
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<FxRates>(result)) << c.name;
    const auto& rates = std::get<FxRates>(result);
    EXPECT_EQ(rates.as_of, c.as_of) << c.name;
    ASSERT_EQ(rates.rates.size(), c.rates.size()) << c.name;
    // Comparing by index checks the order as well as the values.
    for (std::size_t i = 0; i < c.rates.size(); ++i) {
      EXPECT_EQ(rates.rates[i].currency, c.rates[i].first) << c.name;
      EXPECT_DOUBLE_EQ(rates.rates[i].ils_rate, c.rates[i].second) << c.name;
    }
  }
}

TEST(FxRates, RoundsHalvesAwayFromZero) {
  // 1 / 0.8 = 1.25 exactly: six decimals keep it; 1 / 3 rounds down, 2 / 3 up.
  EXPECT_DOUBLE_EQ(plim::ils_per_unit(0.8), 1.25);
  EXPECT_DOUBLE_EQ(plim::ils_per_unit(3), 0.333333);
  EXPECT_DOUBLE_EQ(plim::ils_per_unit(1.5), 0.666667);
  // The quote is 2,000,000, whose inverse 0.0000005 is half of the sixth decimal. It must round up
  // to 0.000001, since rounding down would leave a rate of zero.
  EXPECT_DOUBLE_EQ(plim::ils_per_unit(1.0 / 0.0000005), 0.000001);
}

TEST(FxRates, BadAnswersAreBadResponses) {
  struct Case {
    const char* name;
    CannedResponse response;
    std::string message_start;
  };
  // The 404 carries valid JSON and is reported for its lack of rates, so the body and not the
  // status decides the message. The HTML case stops at the open bracket because the parser's own
  // wording follows. The long body is ten bytes over the cap, and the byte ff cannot occur in
  // UTF-8.
  const Case cases[] = {
      {"a 404 without rates", json(404, R"({"message":"not found"})"),
       "Frankfurter's reply named none of the studio's currencies"},
      {"an HTML 500", CannedResponse{500, "<html>down</html>", {{"Content-Type", "text/html"}}},
       "Frankfurter's reply was not the JSON this app expects ("},
      {"an over-cap body", json(200, std::string(plim::FX_REPLY_MAX_BYTES + 10, ' ')),
       "Frankfurter's reply could not be read (the reply is longer than 1048576 bytes)."},
      {"a body that is not text", json(200, "{\"date\":\"\xff\"}"),
       "Frankfurter's reply could not be read (the body is not UTF-8 text)."},
  };
  for (const auto& c : cases) {
    LocalHttpServer server([&](const RecordedRequest&) { return c.response; });
    auto result = fetch(server);
    ASSERT_TRUE(std::holds_alternative<FxError>(result)) << c.name;
    EXPECT_EQ(std::get<FxError>(result).code, "BAD_RESPONSE") << c.name;
    EXPECT_EQ(std::get<FxError>(result).message.rfind(c.message_start, 0), 0u)
        << c.name << ": " << std::get<FxError>(result).message;
  }
}

TEST(FxRates, ARedirectIsNotFollowed) {
  int hits = 0;
  LocalHttpServer server([&](const RecordedRequest&) {
    // The server redirects whatever path is asked for, so a client that followed the redirect
    // would come back and raise the count above one.
    ++hits;
    return CannedResponse{301, "", {{"Location", "/elsewhere"}}};
  });
  auto result = fetch(server);
  ASSERT_TRUE(std::holds_alternative<FxError>(result));
  EXPECT_EQ(std::get<FxError>(result).code, "BAD_RESPONSE");
  EXPECT_EQ(hits, 1);
}

TEST(FxRates, TransportFailuresAreNetwork) {
  // Nothing listens on this port, so the connection itself fails and no reply exists to be judged.
  const int port = plim::test::unused_local_port();
  auto closed = plim::fetch_fx_rates_at("http://127.0.0.1:" + std::to_string(port), 5s);
  ASSERT_TRUE(std::holds_alternative<FxError>(closed));
  EXPECT_EQ(std::get<FxError>(closed).code, "NETWORK");
  const auto& message = std::get<FxError>(closed).message;
  EXPECT_EQ(message.rfind("Frankfurter could not be reached (", 0), 0u) << message;
  // The start and the end of the message are checked separately because the text between the
  // brackets comes from the failed connection and may vary.
  EXPECT_NE(message.find("), so the rates were not refreshed. The existing rates keep working — this is a normal offline day."),
            std::string::npos);

  // A server that holds the request until it is closed: only the timeout ends the call in time.
  std::optional<LocalHttpServer> silent(std::in_place, [](const RecordedRequest&) {
    CannedResponse r;
    r.hang = true;
    return r;
  });
  // The second function closes the server and so frees a call that ignored its 300 ms limit; the
  // test can then fail with a message instead of hanging.
  auto timed_out = plim::test::returns_in_time([&] { return fetch(*silent, 300ms); }, [&] { silent.reset(); });
  ASSERT_TRUE(timed_out) << "the call outlived its timeout";
  ASSERT_TRUE(std::holds_alternative<FxError>(*timed_out));
  EXPECT_EQ(std::get<FxError>(*timed_out).code, "NETWORK");
}

TEST(FxRates, PlainHttpIsRefusedAwayFromLoopback) {
  auto result = plim::fetch_fx_rates_at("http://localhost:9", 2s);
  ASSERT_TRUE(std::holds_alternative<FxError>(result));
  EXPECT_EQ(std::get<FxError>(result).code, "NETWORK");
}

TEST(FxRates, OneDispatcherCallAnswersTheRatesOrTheFamilyRecord) {
  EXPECT_NE(plim::build_command_table().find("fetch_fx_rates"), nullptr);
  // Only the registration in the full table is inspected. The calls below use a separate table
  // whose origin is the local server, so the test never contacts the real service. The pointer
  // from `find` is used within one statement because the table is a temporary.
  EXPECT_EQ(plim::build_command_table().find("fetch_fx_rates")->placement, plim::Placement::Pool);

  std::string body = R"({"date":"2026-09-01","rates":{"USD":0.27}})";
  // `body` is captured by reference, so assigning to it later changes what the same server answers
  // to the next call.
  LocalHttpServer server([&](const RecordedRequest&) { return json(200, body); });
  std::string origin = server.url("/").substr(0, server.url("/").size() - 1);
  plim::CommandTable table;
  plim::register_fx_commands_at(table, [origin] { return origin; });
  plim::test::FakeShell shell;

  auto [ok, answer] = plim::test::invoke_and_wait(table, shell, "fetch_fx_rates", Json::object());
  ASSERT_TRUE(ok) << answer.dump();
  EXPECT_EQ(answer, Json::parse(R"({"rates":[{"currency":"USD","ilsRate":3.703704}],"asOf":"2026-09-01"})"));

  body = "{}";
  auto [failed, record] = plim::test::invoke_and_wait(table, shell, "fetch_fx_rates", Json::object());
  EXPECT_FALSE(failed);
  // Compared as text, so the key order and the exact wording are both fixed for the caller.
  EXPECT_EQ(record.dump(),
            R"({"code":"BAD_RESPONSE","message":"Frankfurter's reply named none of the studio's currencies (USD, EUR, GBP), so no rate could be read."})");
}

}  // namespace
