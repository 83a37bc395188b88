#pragma once
// Where the application reaches its outside services: GitHub's sign-in and
// API, and the exchange-rate service. The addresses are compiled in; only the
// WebDriver-enabled test build may point them at local stand-ins, once, at
// start (its environment: PLIM_GITHUB_WEB_URL, PLIM_GITHUB_API_URL,
// PLIM_GITHUB_CLIENT_ID, PLIM_FX_URL). The shipped build has no code that
// reads them.
#include <optional>
#include <string>

namespace plim {

struct ServiceEndpoints {
  std::string github_web;        // the device-flow sign-in: "https://github.com"
  std::string github_api;        // "https://api.github.com"
  std::string github_client_id;  // empty: sign-in is not configured in this build
  std::string fx;                // the exchange-rate service's origin
};

// The addresses compiled into this build.
ServiceEndpoints builtin_service_endpoints();

// The addresses in effect: the built-in ones unless replaced at start.
ServiceEndpoints service_endpoints();

// Replacements for some of the addresses; a missing one keeps its value.
struct ServiceEndpointOverrides {
  std::optional<std::string> github_web;
  std::optional<std::string> github_api;
  std::optional<std::string> github_client_id;
  std::optional<std::string> fx;
};

// Replaces the addresses given. Each must be an https address, or plain http
// to 127.0.0.1 (a stand-in on this machine); otherwise nothing changes and
// the answer says which one was refused and why.
std::optional<std::string> override_service_endpoints(const ServiceEndpointOverrides& overrides);

// "http://127.0.0.1" followed by nothing, a port or a path: the one place
// plain http may go.
bool is_loopback_http(const std::string& url);

}  // namespace plim
