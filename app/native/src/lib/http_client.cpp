/*
 * Sends an HTTP request through libcurl and follows redirects itself, one transfer per hop.
 * `http_send` keeps the deadline, the hop count and the origin of the first URL; `send_once` sets
 * up a fresh handle for a hop and reports the answer and the redirect target. During a transfer
 * `on_header` fills the header map, and `on_body` either keeps the body or streams it to the
 * caller's callbacks, stopping at the cap.
 */
#include "http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace plim {

namespace {

void global_init_once() {
  static std::once_flag once;
  // Requests may start on several threads; the global set-up must run once and be finished before
  // a handle is made.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State for `on_body` during one transfer; its pointers are borrowed. `over` tells `send_once`
// afterwards that the cap, not the network, ended the transfer.
struct BodySink {
  CURL* handle;
  const HttpRequest* request;
  std::string* body;
  std::size_t cap;
  bool started = false;
  bool over = false;
  std::uint64_t streamed = 0;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  if (sink->request->on_chunk) {
    long status = 0;
    curl_easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &status);
    // Only a 2xx answer is streamed. An error page or a redirect's body falls through and is kept
    // in `body`, so the caller's stream sees nothing of the hops before the final answer.
    if (status >= 200 && status < 300) {
      // A streamed body keeps the cap too: an announced length above it
      // ends the transfer before anything is handed on, a running total
      // above it as soon as it gets there.
      const std::size_t n = size * count;
      if (!sink->started) {
        sink->started = true;
        curl_off_t length = -1;
        curl_easy_getinfo(sink->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0 && static_cast<std::uint64_t>(length) > sink->cap) {
          sink->over = true;
          return 0;
        }
        if (sink->request->on_start)
          sink->request->on_start(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length))
                                               : std::nullopt);
      }
      sink->streamed += n;
      // With a cap of 100 and pieces of 60 and 50, the first is handed on, the total reaches 110
      // and the second is withheld. A total of exactly 100 passes.
      if (sink->streamed > sink->cap) {
        sink->over = true;
        return 0;
      }
      sink->request->on_chunk(std::string_view(data, n));
      return n;
    }
  }
  const std::size_t n = size * count;
  if (sink->body->size() + n > sink->cap) {
    sink->over = true;
    return 0;  // stops the transfer
  }
  sink->body->append(data, n);
  return n;
}

// Scheme, host and port of a URL (the port filled in from the scheme).
struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin&) const = default;
};

// Nothing for a URL that does not parse or has no scheme. Letters are lowered and the default port
// is filled in, so an https URL without a port equals the same one with port 443.
std::optional<Origin> origin_of(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  Origin o;
  auto part = [&](CURLUPart which, unsigned flags, std::string& out) {
    char* text = nullptr;
    if (curl_url_get(u.get(), which, &text, flags) != CURLUE_OK) return false;
    out = text;
    curl_free(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return true;
  };
  if (!part(CURLUPART_SCHEME, 0, o.scheme) || !part(CURLUPART_HOST, 0, o.host) ||
      !part(CURLUPART_PORT, CURLU_DEFAULT_PORT, o.port))
    return std::nullopt;
  return o;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Runs once for each header line, status lines included; the blank closing line matches neither
// branch. Returning less than the full size would abort the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* headers = static_cast<std::map<std::string, std::string>*>(user);
  std::string line(data, size * count);
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string value = line.substr(colon + 1);
    auto first = value.find_first_not_of(" \t");
    auto last = value.find_last_not_of(" \t\r\n");
    value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    (*headers)[name] = value;
  } else if (line.rfind("HTTP/", 0) == 0) {
    headers->clear();  // a new response (after a redirect) starts afresh
  }
  return size * count;
}

}  // namespace

HttpClientSettings HttpClientSettings::no_redirects() {
  HttpClientSettings s = with_user_agent({});
  s.max_redirects = 0;
  return s;
}

HttpClientSettings HttpClientSettings::github() {
  HttpClientSettings s = with_user_agent({});
  s.max_redirects = 10;
  return s;
}

HttpClientSettings with_user_agent(HttpClientSettings settings) {
  settings.user_agent = USER_AGENT;
  return settings;
}

namespace {

// What the next transfer sends, rewritten by `http_send` from hop to hop. `headers` and `request`
// point into the caller's request, so a hop must not outlive it.
struct Hop {
  std::string method, url;
  std::optional<std::string> body;
  const std::vector<std::pair<std::string, std::string>>* headers;  // none after leaving the origin
  const HttpRequest* request;  // the caller's stream callbacks
};

// One request, no redirect followed. The redirect's target, when the
// answer is one, comes back in `location`.
HttpResult send_once(const Hop& hop, const HttpClientSettings& settings,
                     std::chrono::milliseconds remaining, std::string* location) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return HttpTransportError{"could not create an HTTP client"};
  CURL* h = curl.get();

  HttpResponse response;
  const char* protocols = settings.allow_plain_http ? "https,http" : "https";
  curl_easy_setopt(h, CURLOPT_URL, hop.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // libcurl reads 0 as no timeout at all, hence the floor of 1 ms.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, remaining.count())));
  curl_easy_setopt(h, CURLOPT_USERAGENT, settings.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  BodySink sink{h, hop.request, &response.body, settings.max_body_bytes};
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &response.headers);

  struct curl_slist* headers = nullptr;
  if (hop.headers)
    for (const auto& [name, value] : *hop.headers)
      headers = curl_slist_append(headers, (name + ": " + value).c_str());
  // libcurl keeps the pointer without copying the list, so the list must live until the transfer
  // is done.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers,
                                                                          curl_slist_free_all);
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

  if (hop.method == "POST") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // A POST without a body sends an empty one; with no fields set, libcurl would ask its read
    // callback for data. The size goes in before the copy, since `CURLOPT_COPYPOSTFIELDS` would
    // otherwise stop at the first zero byte.
    const std::string& body = hop.body ? *hop.body : std::string();
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.c_str());
  } else if (hop.method != "GET") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    if (hop.body) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(hop.body->size()));
      curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, hop.body->c_str());
    }
  }

  CURLcode rc = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  // Tested before `rc`, because a callback that stops the transfer also makes libcurl report a
  // write error.
  if (sink.over) return HttpBodyTooLarge{response.status, settings.max_body_bytes};
  if (rc != CURLE_OK) return HttpTransportError{curl_easy_strerror(rc), rc == CURLE_OPERATION_TIMEDOUT};
  char* next = nullptr;
  // libcurl makes the target absolute and owns the string, so it is copied before the handle goes.
  if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next) *location = next;
  // An empty success answer still starts (and ends) its stream.
  const HttpRequest& request = *hop.request;
  if (request.on_chunk && !sink.started && response.status >= 200 && response.status < 300 && request.on_start) {
    curl_off_t length = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    request.on_start(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
  }
  return response;
}

}  // namespace

HttpResult http_send(const HttpRequest& request, const HttpClientSettings& settings) {
  global_init_once();
  // One deadline covers all hops: when the first takes 15 s of a 20 s timeout, the next has 5 s
  // left.
  const auto deadline = std::chrono::steady_clock::now() + settings.timeout;
  const auto first = origin_of(request.url);
  Hop hop{request.method, request.url, request.body, &request.headers, &request};
  // Redirects are followed here rather than by the library, so that every
  // header the caller set (keys as well as credentials) stays with the
  // origin it was meant for.
  for (int followed = 0;; ++followed) {
    auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0)
      return HttpTransportError{curl_easy_strerror(CURLE_OPERATION_TIMEDOUT), true};
    std::string location;
    HttpResult result = send_once(hop, settings, remaining, &location);
    auto* response = std::get_if<HttpResponse>(&result);
    if (!response || settings.max_redirects <= 0 || !is_redirect(response->status) || location.empty())
      return result;
    // With a limit of 10, the tenth redirect is followed and the eleventh ends the call with an
    // error.
    if (followed >= settings.max_redirects)
      return HttpTransportError{curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS)};
    auto next = origin_of(location);
    if (!next || (next->scheme != "https" && !(settings.allow_plain_http && next->scheme == "http")))
      return HttpTransportError{curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)};
    // Once dropped, the headers stay dropped, even when a later hop returns to the first origin.
    if (!first || *next != *first) hop.headers = nullptr;
    // A 303 turns the request into a GET whatever its method, a 301 or 302 only when it was a
    // POST; 307 and 308 repeat method and body.
    if (response->status == 303 || ((response->status == 301 || response->status == 302) && hop.method == "POST")) {
      hop.method = "GET";
      hop.body.reset();
    }
    hop.url = location;
  }
}

}  // namespace plim
