#pragma once
// The GitHub connection of this machine: the OAuth device-flow sign-in, the
// identity behind a token, and where both are kept (the token in the Secret
// Service, the identity in the settings store). The page only ever sees an
// identity; the token stays on this side.
#include "commands/proc/proc.hpp"
#include "shell_services.hpp"
#include "token_store.hpp"

#include "json.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace plim {

class CommandTable;

// In this order; the position is the code's number.
enum class GithubErrorCode {
  NOT_CONFIGURED,
  NETWORK,
  BAD_RESPONSE,
  DENIED,
  EXPIRED,
  NO_FLOW,
  KEYCHAIN,
  STORE_UNREADABLE,
  UNAUTHORIZED,
  RATE_LIMITED,
  INTERNAL,
};

const char* github_error_code_name(GithubErrorCode code);

struct GithubError {
  GithubErrorCode code;
  std::string message;
  Json to_json() const;  // {code, message}
};

template <typename T>
using GithubResult = Expected<T, GithubError>;

struct GithubIdentity {
  std::string login;
  std::string avatar_url;
  std::vector<std::string> scopes;
  bool verified = false;
};
Json to_json(const GithubIdentity& identity);

// GitHub's two hosts and the application's OAuth client id: one value of the
// build. Tests point both hosts at 127.0.0.1 with a short timeout.
struct GithubEndpoints {
  std::string web_base;  // "https://github.com"
  std::string api_base;  // "https://api.github.com"
  std::string client_id;  // empty: sign-in is not configured in this build
  std::chrono::milliseconds timeout;
  bool allow_plain_http = false;
};
GithubEndpoints build_github_endpoints();

inline constexpr const char* GITHUB_SCOPE = "repo";
inline constexpr std::uint64_t MIN_POLL_INTERVAL_SECONDS = 5;
inline constexpr std::uint64_t SLOW_DOWN_STEP_SECONDS = 5;
inline constexpr std::uint64_t DEFAULT_CODE_LIFETIME_SECONDS = 900;
inline constexpr std::size_t GITHUB_BODY_MAX_BYTES = 262144;
inline constexpr const char* GITHUB_API_VERSION = "2022-11-28";

struct DeviceStart {
  std::string flow_id;
  std::string user_code;
  std::string verification_uri;
  std::uint64_t interval_seconds = 0;
  std::uint64_t expires_in_seconds = 0;
};
Json to_json(const DeviceStart& start);

struct DevicePoll {
  enum class State { Pending, SlowDown, Connected } state;
  std::uint64_t interval_seconds = 0;  // SlowDown
  GithubIdentity identity;             // Connected
};
Json to_json(const DevicePoll& poll);

// "refused": GitHub answered 401 for the token.
struct GithubRefused {};
using GithubUser = std::variant<GithubIdentity, GithubRefused>;
GithubResult<GithubUser> fetch_github_user(const GithubEndpoints& endpoints, const std::string& token);

GithubResult<DeviceStart> github_device_start(const GithubEndpoints& endpoints);
GithubResult<DevicePoll> github_device_poll(ShellServices& shell, TokenStore& tokens,
                                            const GithubEndpoints& endpoints,
                                            const std::string& flow_id);
// Empties the pending flow, whatever flow it holds.
void forget_pending_flow();

// The stored identity (verified false), or none.
GithubResult<std::optional<GithubIdentity>> read_github_identity(ShellServices& shell);
std::optional<GithubError> save_github_identity(ShellServices& shell, const GithubIdentity& identity);
std::optional<GithubError> remove_github_identity(ShellServices& shell);

GithubResult<std::optional<std::string>> load_github_token(ShellServices& shell, TokenStore& tokens);
std::optional<GithubError> store_github_token(TokenStore& tokens, const std::string& login,
                                              const std::string& token);
std::optional<GithubError> delete_github_token(TokenStore& tokens, const std::string& login);

// The three identity commands.
GithubResult<std::optional<GithubIdentity>> github_identity(ShellServices& shell);
GithubResult<std::optional<GithubIdentity>> github_identity_verify(ShellServices& shell,
                                                                   TokenStore& tokens,
                                                                   const GithubEndpoints& endpoints);
std::optional<GithubError> github_disconnect(ShellServices& shell, TokenStore& tokens);

void register_github_commands(CommandTable& table);

}  // namespace plim
