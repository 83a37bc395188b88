/*
 * Asks Frankfurter what one shekel is worth in the requested currencies and turns the quotes into
 * shekels per unit. The registered command calls fetch_fx_rates_at, which sends one request and
 * then narrows the reply in steps: transport, size, UTF-8, JSON, usable quotes. The first step
 * that fails returns an FxError, while a reply with at least one usable quote counts as success.
 * Nothing is kept between calls.
 */
#include "fx.hpp"

#include "http_client.hpp"
#include "service_endpoints.hpp"
#include "utf8.hpp"

#include <cmath>

namespace plim {
namespace {

constexpr const char* NONE_NAMED =
    "Frankfurter's reply named none of the studio's currencies (USD, EUR, GBP), so no rate could be read.";

std::string request_url(const std::string& base) {
  std::string symbols;
  for (const char* code : REQUESTED_CURRENCIES) {
    if (!symbols.empty()) symbols += ",";
    symbols += code;
  }
  std::string origin = base;
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  return origin + "/v1/latest" + "?base=ILS&symbols=" + symbols;
}

FxError unreadable(const std::string& reason) {
  return {"BAD_RESPONSE", "Frankfurter's reply could not be read (" + reason + ")."};
}

}  // namespace

// The rate is the reciprocal of the quote: 0.27 gives 3.7037037..., which is 3703704 after scaling
// and rounding, so 3.703704. The caller must have ruled out zero.
double ils_per_unit(double quote) { return std::round(1.0 / quote * 1'000'000.0) / 1'000'000.0; }

std::variant<FxRates, FxError> fetch_fx_rates_at(const std::string& base, std::chrono::milliseconds timeout) {
  HttpClientSettings settings = HttpClientSettings::no_redirects();
  settings.timeout = timeout;
  settings.max_body_bytes = FX_REPLY_MAX_BYTES;
  settings.allow_plain_http = is_loopback_http(base);

  HttpRequest request;
  request.url = request_url(base);
  request.headers = {{"Accept", "application/json"}};
  auto result = http_send(request, settings);

  if (auto* failed = std::get_if<HttpTransportError>(&result)) {
    return FxError{"NETWORK", "Frankfurter could not be reached (" + failed->message +
                                  "), so the rates were not refreshed. The existing rates keep working — "
                                  "this is a normal offline day."};
  }
  if (auto* large = std::get_if<HttpBodyTooLarge>(&result)) {
    return unreadable("the reply is longer than " + std::to_string(large->limit) + " bytes");
  }
  // An HTTP error status is an answer: its body is judged like any other.
  const auto& response = std::get<HttpResponse>(result);
  if (!is_valid_utf8(response.body)) return unreadable("the body is not UTF-8 text");

  Json value;
  try {
    value = Json::parse(response.body);
  } catch (const Json::parse_error& e) {
    return FxError{"BAD_RESPONSE", std::string("Frankfurter's reply was not the JSON this app expects (") +
                                       e.what() + ")."};
  }

  FxRates out;
  // Points into `value`, so it must not outlive it. It stays null when the reply is not an object
  // or holds no "rates" object.
  const Json* quotes = nullptr;
  if (value.is_object()) {
    if (auto date = value.find("date"); date != value.end() && date->is_string()) out.as_of = date->get<std::string>();
    if (auto rates = value.find("rates"); rates != value.end() && rates->is_object()) quotes = &*rates;
  }
  if (quotes != nullptr) {
    for (const char* code : REQUESTED_CURRENCIES) {
      auto quote = quotes->find(code);
      // A missing or unusable quote drops that currency alone: without EUR, the answer still
      // carries USD and GBP.
      if (quote == quotes->end() || !quote->is_number()) continue;
      double q = quote->get<double>();
      if (!std::isfinite(q) || q <= 0) continue;
      out.rates.push_back({code, ils_per_unit(q)});
    }
  }
  // An HTTP error whose JSON body carries no rates also ends here.
  if (out.rates.empty()) return FxError{"BAD_RESPONSE", NONE_NAMED};
  return out;
}

Json to_json(const FxRates& rates) {
  Json list = Json::array();
  for (const auto& r : rates.rates) list.push_back({{"currency", r.currency}, {"ilsRate", r.ils_rate}});
  return {{"rates", list}, {"asOf", rates.as_of}};
}

Json to_json(const FxError& error) { return command_error(error.code, error.message); }

void register_fx_commands_at(CommandTable& table, const std::function<std::string()>& base) {
  // `base` is called inside the handler, so a changed service origin takes effect on the next call
  // without registering again.
  table.add({"fetch_fx_rates", {}, Placement::Pool, UnfinishedFamily::Fx, [base](const Args&, CommandContext&) {
               auto r = fetch_fx_rates_at(base(), HTTP_TIMEOUT);
               if (auto* err = std::get_if<FxError>(&r)) return Outcome::failure(to_json(*err));
               return Outcome::success(to_json(std::get<FxRates>(r)));
             }});
}

void register_fx_commands(CommandTable& table) {
  register_fx_commands_at(table, [] { return service_endpoints().fx; });
}

}  // namespace plim
