#pragma once
// The exchange-rate refresh: one GET to the public Frankfurter service, its
// quotes turned into shekels per unit. Nothing here writes a rate; the front
// end stores what this answers.
#include "dispatcher.hpp"

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace plim {

inline constexpr std::array<const char*, 3> REQUESTED_CURRENCIES = {"USD", "EUR", "GBP"};
// The reply is a few hundred bytes; the cap matches the invitation call's.
inline constexpr std::size_t FX_REPLY_MAX_BYTES = 1024 * 1024;

struct FxRate {
  std::string currency;
  double ils_rate = 0;
};

struct FxRates {
  std::vector<FxRate> rates;  // in REQUESTED_CURRENCIES order
  std::string as_of;          // the service's reference date; empty when the reply has none
};

struct FxError {
  std::string code;  // NETWORK, BAD_RESPONSE or INTERNAL
  std::string message;
};

// `base` is the service's origin ("https://host"); plain http is allowed only on 127.0.0.1.
std::variant<FxRates, FxError> fetch_fx_rates_at(const std::string& base, std::chrono::milliseconds timeout);

// A quote (foreign units per shekel) as shekels per unit, six decimals, halves away from zero.
double ils_per_unit(double quote);

Json to_json(const FxRates& rates);
Json to_json(const FxError& error);

// The command against the service in effect when it runs
// (service_endpoints); `_at` names the origin each call asks for.
void register_fx_commands(CommandTable& table);
void register_fx_commands_at(CommandTable& table, const std::function<std::string()>& base);

}  // namespace plim
