#pragma once
// The one HTTP client setting for the native side's own calls (GitHub,
// exchange rates, signing invitation). An HTTP error status is an answer for
// the caller to judge; only a failure to connect, send or receive, or the
// timeout, is a transport error.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plim {

inline constexpr const char* USER_AGENT = "tolvaran-plim/0.8.0";
inline constexpr std::chrono::milliseconds HTTP_TIMEOUT{20000};
// The most body bytes read of one answer unless a call sets its own cap.
inline constexpr std::size_t HTTP_BODY_MAX_BYTES = 1024 * 1024;

struct HttpClientSettings {
  std::string user_agent;
  std::chrono::milliseconds timeout = HTTP_TIMEOUT;
  int max_redirects = 0;  // 0: follow none
  // A longer body is not read on: the answer is HttpBodyTooLarge. Each
  // command sets the cap its replies need.
  std::size_t max_body_bytes = HTTP_BODY_MAX_BYTES;
  // Test seam: also allow plain http on 127.0.0.1 (tests' local servers).
  bool allow_plain_http = false;

  // Exchange-rate and invitation calls: no redirect.
  static HttpClientSettings no_redirects();
  // GitHub: up to 10 redirects, https only. A redirect to another scheme,
  // host or port drops every header the caller set.
  static HttpClientSettings github();
};

// Sets USER_AGENT on a client setting; every request made with it sends it.
HttpClientSettings with_user_agent(HttpClientSettings settings);

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  // Streaming a success answer (2xx) instead of keeping it in `body`:
  // `on_start` first, with the announced length (nothing for a chunked
  // answer), then `on_chunk` for each piece as it arrives. The client's
  // `max_body_bytes` bounds a streamed answer as it does a kept one.
  std::function<void(std::optional<std::uint64_t> content_length)> on_start;
  std::function<void(std::string_view chunk)> on_chunk;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  // Header names lower-cased; the last value wins.
  std::map<std::string, std::string> headers;
};

struct HttpTransportError {
  std::string message;  // the client's own error text
  bool timed_out = false;
};

// The server answered with more body than the call's cap: a bad answer,
// not a transport failure, and nothing of the body is kept.
struct HttpBodyTooLarge {
  long status = 0;
  std::size_t limit = 0;
};

using HttpResult = std::variant<HttpResponse, HttpTransportError, HttpBodyTooLarge>;

HttpResult http_send(const HttpRequest& request, const HttpClientSettings& settings);

}  // namespace plim
