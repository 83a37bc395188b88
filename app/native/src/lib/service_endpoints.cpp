/*
 * Holds one process-wide set of service addresses behind a mutex. Readers get a copy of the
 * replaced set, or of the built-in one while nothing has been replaced. An override is checked and
 * built in a separate copy, which is stored only when every given address has passed.
 */
#include "service_endpoints.hpp"

#include "build_settings.hpp"

#include <mutex>

namespace plim {

namespace {

std::mutex endpoints_mu;
std::optional<ServiceEndpoints> replaced;

// An https address with a host, or plain http to 127.0.0.1; the reason otherwise.
std::optional<std::string> address_refusal(const std::string& url) {
  if (is_loopback_http(url)) return std::nullopt;
  const std::string https = "https://";
  if (!url.starts_with(https)) return "only https, or plain http to 127.0.0.1, is allowed";
  const auto end = url.find_first_of("/?#", https.size());
  const std::string authority = url.substr(https.size(), end == std::string::npos ? std::string::npos : end - https.size());
  if (authority.empty() || authority.find('@') != std::string::npos) return "it names no plain host";
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7F) return "it holds a space, a control or a non-ASCII character";
  return std::nullopt;
}

}  // namespace

bool is_loopback_http(const std::string& url) {
  const std::string prefix = "http://127.0.0.1";
  if (!url.starts_with(prefix)) return false;
  if (url.size() == prefix.size()) return true;
  std::size_t i = prefix.size();
  if (url[i] == ':') {
    const std::size_t digits = ++i;
    while (i < url.size() && url[i] >= '0' && url[i] <= '9') ++i;
    if (i == digits || i - digits > 5) return false;
    if (i == url.size()) return true;
  }
  return url[i] == '/';
}

ServiceEndpoints builtin_service_endpoints() {
  return ServiceEndpoints{"https://github.com", "https://api.github.com", generated::GITHUB_CLIENT_ID, generated::FX_URL};
}

ServiceEndpoints service_endpoints() {
  std::lock_guard lock(endpoints_mu);
  return replaced.value_or(builtin_service_endpoints());
}

std::optional<std::string> override_service_endpoints(const ServiceEndpointOverrides& overrides) {
  std::lock_guard lock(endpoints_mu);
  // Starts from the addresses in effect, so successive overrides add up. An early return below
  // drops this copy and leaves `replaced` untouched.
  ServiceEndpoints next = replaced.value_or(builtin_service_endpoints());
  const std::pair<const std::optional<std::string>*, std::string*> addresses[] = {
      {&overrides.github_web, &next.github_web}, {&overrides.github_api, &next.github_api}, {&overrides.fx, &next.fx}};
  // Must stay in the order of `addresses`, since one index serves both.
  const char* names[] = {"the GitHub web address", "the GitHub API address", "the exchange-rate address"};
  for (std::size_t i = 0; i < std::size(addresses); ++i) {
    const auto& [given, slot] = addresses[i];
    if (!*given) continue;
    // Trailing slashes are trimmed before the check and the trimmed form is stored; a refusal
    // quotes the text as given.
    std::string url = **given;
    while (url.size() > 1 && url.back() == '/') url.pop_back();
    if (auto refusal = address_refusal(url)) return std::string(names[i]) + " \"" + **given + "\" is not usable: " + *refusal + ".";
    *slot = url;
  }
  if (overrides.github_client_id) next.github_client_id = *overrides.github_client_id;
  replaced = std::move(next);
  return std::nullopt;
}

}  // namespace plim
