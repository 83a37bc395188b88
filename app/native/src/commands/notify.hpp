#pragma once
// notify_agreement: asks the signing web app to e-mail a client their
// signing link. The origin is checked down to a bare host and the token's
// shape before any request; one POST is made, no redirect is followed, and
// the reply's body alone decides the outcome.
#include "dispatcher.hpp"
#include "http_client.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace plim {

inline constexpr std::size_t NOTIFY_REPLY_MAX_BYTES = 65536;
inline constexpr std::size_t NOTIFY_TOKEN_MAX_CHARS = 512;

// The endpoint URL of a checked origin, and whether it is a local plain-http one.
struct NotifyEndpoint {
  std::string url;
  bool plain_http = false;
};

// The endpoint, or the BAD_ORIGIN error record.
std::variant<NotifyEndpoint, Json> check_notify_origin(std::string_view origin);

// The trimmed token, or the BAD_TOKEN error record.
std::variant<std::string, Json> check_notify_token(std::string_view token);

// The whole command with the client settings it sends with (the timeout is a
// parameter so tests need not wait 20 s).
Outcome notify_agreement(std::string_view origin, std::string_view token,
                         HttpClientSettings settings = HttpClientSettings::no_redirects());

void register_notify_commands(CommandTable& table);

}  // namespace plim
