/*
 * Signs the app in to GitHub by the OAuth device flow and keeps the result in two places: the
 * token in the credential store under the login, the identity in the settings. github_device_start
 * records one pending flow in memory, guarded by a mutex, and github_device_poll asks GitHub about
 * it until a token comes, checks whose token it is, then stores both parts. The identity's login
 * is the key to the token, so the order in which the two are written and removed matters
 * throughout. The commands at the end turn results and errors into JSON.
 */
#include "github.hpp"
#include "command_error.hpp"
#include "commands/git/git_pr_url.hpp"
#include "dispatcher.hpp"
#include "http_client.hpp"
#include "service_endpoints.hpp"
#include "settings_store.hpp"

#include <atomic>
#include <mutex>

namespace plim {

namespace {

// Indexed by the numeric value of a GithubErrorCode, so the names must stand in the order of the
// enumerators; a new code needs its name at the same place.
const char* const GITHUB_CODE_NAMES[] = {
    "NOT_CONFIGURED", "NETWORK",          "BAD_RESPONSE", "DENIED",       "EXPIRED", "NO_FLOW",
    "KEYCHAIN",       "STORE_UNREADABLE", "UNAUTHORIZED", "RATE_LIMITED", "INTERNAL",
};

GithubError fail(GithubErrorCode code, std::string message) { return GithubError{code, std::move(message)}; }

const std::string WEB_HOST = GITHUB_WEB_HOST;
const std::string EXPIRED_SENTENCE = "The sign-in code expired. Start again for a fresh one.";

// --- the pending flow ---------------------------------------------------------

struct PendingFlow {
  std::string flow_id;
  // The secret half of the flow: it is sent to GitHub with each poll, while the caller is given
  // the flow id in its place.
  std::string device_code;
  std::uint64_t interval_seconds = 0;
  // On the steady clock, so a change of the system's time neither ends the sign-in early nor
  // prolongs it.
  std::chrono::steady_clock::time_point deadline;
};

// Guards pending_flow. It is held just long enough to copy or change the flow and not during a
// request, so a slow answer does not block a new start or a disconnect.
std::mutex pending_mu;
std::optional<PendingFlow> pending_flow;
std::atomic<std::uint64_t> flow_counter{1};

std::string new_flow_id() {
  // The counter sets flows of one process apart, even two started in the same instant; the time
  // sets them apart from those of an earlier run, whose counter also began at 1. A clock before
  // 1970 counts as 0.
  const auto n = flow_counter.fetch_add(1);
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return "gh-" + std::to_string(n) + "-" + std::to_string(nanos);
}

// A poll forgets only its own flow: a late answer to an earlier flow must not
// wipe one that a newer start put in its place.
void forget_flow_if(const std::string& flow_id) {
  std::lock_guard lock(pending_mu);
  if (pending_flow && pending_flow->flow_id == flow_id) pending_flow.reset();
}

// --- HTTP ---------------------------------------------------------------------

HttpClientSettings github_agent(const GithubEndpoints& endpoints) {
  // Starts from the shared GitHub settings and overrides the timeout, the body limit and the plain
  // HTTP switch, so each request here goes out under the same limits.
  HttpClientSettings settings = HttpClientSettings::github();
  settings.timeout = endpoints.timeout;
  settings.max_body_bytes = GITHUB_BODY_MAX_BYTES;
  settings.allow_plain_http = endpoints.allow_plain_http;
  return settings;
}

std::string form_encode_part(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The bytes are read as unsigned so that the shift and the mask below give an index from 0 to 15
  // even for bytes above 0x7F. A space becomes + and a real + becomes %2B: "a b+c" is sent as
  // a+b%2Bc.
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
        c == '-' || c == '.' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

HttpResult post_form(const GithubEndpoints& endpoints, const std::string& url,
                     const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string body;
  // The separator goes in only when something is there already, so two pairs give a=1&b=2 with no
  // & at either end.
  for (const auto& [key, value] : pairs) {
    if (!body.empty()) body.push_back('&');
    body += form_encode_part(key) + "=" + form_encode_part(value);
  }
  HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.headers = {{"Accept", "application/json"},
                     {"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = std::move(body);
  return http_send(request, github_agent(endpoints));
}

GithubError network_failure(const HttpTransportError& error) {
  return fail(GithubErrorCode::NETWORK,
              "Could not reach GitHub (" + error.message + "). Check the connection and try again.");
}

// The answer's status and parsed body; a transport failure is NETWORK, an
// unreadable or non-JSON body BAD_RESPONSE.
struct JsonAnswer {
  long status = 0;
  Json body;
};

// The HTTP status is passed on without being judged, because a poll must read the error word in
// the body whatever the status is. Callers check it themselves.
GithubResult<JsonAnswer> read_github_json(const HttpResult& result) {
  if (auto* transport = std::get_if<HttpTransportError>(&result)) return network_failure(*transport);
  if (auto* large = std::get_if<HttpBodyTooLarge>(&result))
    return fail(GithubErrorCode::BAD_RESPONSE,
                "GitHub's reply could not be read (it is longer than " +
                    std::to_string(large->limit) + " bytes).");
  const auto& response = std::get<HttpResponse>(result);
  // With exceptions switched off, a body that does not parse comes back as a discarded value,
  // which the next test turns into an error.
  auto parsed = Json::parse(response.body, nullptr, false);
  if (parsed.is_discarded())
    return fail(GithubErrorCode::BAD_RESPONSE,
                "GitHub's reply was not the JSON this app expects (the body does not parse as JSON).");
  return JsonAnswer{response.status, std::move(parsed)};
}

// A body that is no object, a missing key and a value that is no string all end in the same error,
// which names the key. A success therefore also shows that the body is an object.
GithubResult<std::string> json_string_field(const Json& value, const std::string& key) {
  if (value.is_object()) {
    auto it = value.find(key);
    if (it != value.end() && it->is_string()) return it->get<std::string>();
  }
  return fail(GithubErrorCode::BAD_RESPONSE,
              "GitHub's reply had no " + key + ", so the connection could not be completed.");
}

// A JSON whole number that is not negative.
std::optional<std::uint64_t> whole_number(const Json& value, const char* key) {
  if (!value.is_object()) return std::nullopt;
  auto it = value.find(key);
  if (it == value.end()) return std::nullopt;
  // The parser holds a number as unsigned, signed or floating. The first two are taken when they
  // are not negative; 5.0 or "5" gives none, and the caller falls back on its default.
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) return it->get<std::uint64_t>();
  return std::nullopt;
}

std::uint64_t poll_interval(std::optional<std::uint64_t> seconds) {
  // A missing interval or one under 6 gives the minimum; 8 stays 8. The caller is thus not told to
  // poll faster than the minimum, even if the reply says 0.
  return seconds && *seconds >= 6 ? *seconds : MIN_POLL_INTERVAL_SECONDS;
}

bool is_2xx(long status) { return status >= 200 && status <= 299; }

std::vector<std::string> parse_scopes(const std::string& header) {
  // One byte outside printable ASCII and tab discards the whole header, so the list is either read
  // from clean text or empty.
  for (unsigned char c : header)
    if (!(c == '\t' || (c >= 0x20 && c <= 0x7E))) return {};
  std::vector<std::string> scopes;
  std::size_t start = 0;
  // "repo, read:org" gives repo and read:org, and empty pieces between commas are dropped. The
  // last piece ends at the header's size, which moves start past it and ends the loop.
  while (start <= header.size()) {
    std::size_t comma = header.find(',', start);
    if (comma == std::string::npos) comma = header.size();
    std::string piece = trim_whitespace(std::string_view(header).substr(start, comma - start));
    if (!piece.empty()) scopes.push_back(std::move(piece));
    start = comma + 1;
  }
  return scopes;
}

// --- stores -------------------------------------------------------------------

GithubError keychain(const std::string& sentence_head, const TokenStoreFailure& failure) {
  // A store that did not open has its own sentence, since then the operation named in
  // sentence_head was not the thing that failed.
  if (!failure.opened)
    return fail(GithubErrorCode::KEYCHAIN,
                "This machine's credential store could not be opened (" + failure.reason + ").");
  return fail(GithubErrorCode::KEYCHAIN, sentence_head + " (" + failure.reason + ").");
}

GithubError store_unreadable(const std::string& reason) {
  return fail(GithubErrorCode::STORE_UNREADABLE, "The app's settings could not be read (" + reason + ").");
}

// A success holds a pointer that is not null, so callers use it without a test of their own.
GithubResult<SettingsStore*> open_store(ShellServices& shell) {
  std::string error;
  SettingsStore* store = shell.settings(&error);
  if (!store) return store_unreadable(error.empty() ? "the settings store is not available" : error);
  return store;
}

}  // namespace

const char* github_error_code_name(GithubErrorCode code) {
  return GITHUB_CODE_NAMES[static_cast<std::size_t>(code)];
}

Json GithubError::to_json() const {
  Json record = Json::object();
  record["code"] = github_error_code_name(code);
  insert_error_message(record, message);
  return record;
}

// This record goes to the caller of the commands, and the token has no field in it.
Json to_json(const GithubIdentity& identity) {
  Json j = Json::object();
  j["login"] = identity.login;
  j["avatarUrl"] = identity.avatar_url;
  j["scopes"] = identity.scopes;
  j["verified"] = identity.verified;
  return j;
}

Json to_json(const DeviceStart& start) {
  Json j = Json::object();
  j["flowId"] = start.flow_id;
  j["userCode"] = start.user_code;
  j["verificationUri"] = start.verification_uri;
  j["intervalSeconds"] = start.interval_seconds;
  j["expiresInSeconds"] = start.expires_in_seconds;
  return j;
}

Json to_json(const DevicePoll& poll) {
  Json j = Json::object();
  // intervalSeconds goes out with SLOW_DOWN alone and identity with CONNECTED alone, so a reader
  // must look at state first.
  switch (poll.state) {
    case DevicePoll::State::Pending: j["state"] = "PENDING"; break;
    case DevicePoll::State::SlowDown:
      j["state"] = "SLOW_DOWN";
      j["intervalSeconds"] = poll.interval_seconds;
      break;
    case DevicePoll::State::Connected:
      j["state"] = "CONNECTED";
      j["identity"] = to_json(poll.identity);
      break;
  }
  return j;
}

GithubEndpoints build_github_endpoints() {
  // One switch for plain HTTP covers both addresses: it is on when either the web or the API
  // address passes is_loopback_http.
  const ServiceEndpoints at = service_endpoints();
  return GithubEndpoints{at.github_web, at.github_api, at.github_client_id, HTTP_TIMEOUT,
                         is_loopback_http(at.github_web) || is_loopback_http(at.github_api)};
}

// --- device flow --------------------------------------------------------------

GithubResult<GithubUser> fetch_github_user(const GithubEndpoints& endpoints, const std::string& token) {
  // Has three kinds of outcome: the identity, GithubRefused when GitHub answers 401, and an error
  // when the question could not be settled. The refusal is a value and not an error, so that
  // callers can drop a dead token without mistaking an outage for one.
  HttpRequest request;
  request.url = endpoints.api_base + "/user";
  request.headers = {{"Accept", "application/vnd.github+json"},
                     {"Authorization", "Bearer " + token},
                     {"X-GitHub-Api-Version", GITHUB_API_VERSION}};
  HttpResult result = http_send(request, github_agent(endpoints));
  if (auto* transport = std::get_if<HttpTransportError>(&result)) return network_failure(*transport);
  // The status is taken from an oversized answer too, so a 401 or 429 with a very long body is
  // still recognised by its status.
  long status = 0;
  if (auto* response = std::get_if<HttpResponse>(&result)) status = response->status;
  if (auto* large = std::get_if<HttpBodyTooLarge>(&result)) status = large->status;
  if (status == 401) return GithubUser{GithubRefused{}};
  if (status == 403 || status == 429)
    return fail(GithubErrorCode::RATE_LIMITED, "GitHub is rate-limiting this app. Wait a minute and try again.");

  std::vector<std::string> scopes;
  // Headers are read from a complete answer alone; an oversized one leaves the scopes empty here
  // and ends as BAD_RESPONSE below.
  if (auto* response = std::get_if<HttpResponse>(&result)) {
    auto it = response->headers.find("x-oauth-scopes");
    if (it != response->headers.end()) scopes = parse_scopes(it->second);
  }
  if (!is_2xx(status))
    return fail(GithubErrorCode::BAD_RESPONSE, "GitHub answered " + std::to_string(status) +
                                                   " when asked who this connection belongs to.");
  auto answer = read_github_json(result);
  if (!answer) return answer.error();
  auto login = json_string_field(answer->body, "login");
  if (!login) return login.error();
  GithubIdentity identity{*login, "", std::move(scopes), true};
  // The login above was found, so the body is an object and can be searched. A missing avatar is
  // no error and leaves the address empty.
  if (auto it = answer->body.find("avatar_url"); it != answer->body.end() && it->is_string())
    identity.avatar_url = it->get<std::string>();
  return GithubUser{std::move(identity)};
}

GithubResult<DeviceStart> github_device_start(const GithubEndpoints& endpoints) {
  // Checked before the request, so a build without a client id gets this explanation and not a
  // refusal from GitHub.
  if (endpoints.client_id.empty())
    return fail(GithubErrorCode::NOT_CONFIGURED,
                "GitHub sign-in is not configured in this build: it was built without a GitHub OAuth "
                "client id.");
  auto answer = read_github_json(post_form(endpoints, endpoints.web_base + "/login/device/code",
                                           {{"client_id", endpoints.client_id}, {"scope", GITHUB_SCOPE}}));
  if (!answer) return answer.error();
  // The body was parsed first, so an error page that is not JSON is reported as an unreadable
  // reply and not by its status.
  if (!is_2xx(answer->status))
    return fail(GithubErrorCode::BAD_RESPONSE, "GitHub answered " + std::to_string(answer->status) +
                                                   " when asked to start the sign-in.");
  DeviceStart start;
  // The three strings are required and each ends the start when it is missing; the two numbers
  // that follow have defaults. Nothing is recorded as pending until all of them have been read.
  auto device_code = json_string_field(answer->body, "device_code");
  if (!device_code) return device_code.error();
  auto user_code = json_string_field(answer->body, "user_code");
  if (!user_code) return user_code.error();
  auto uri = json_string_field(answer->body, "verification_uri");
  if (!uri) return uri.error();
  start.user_code = *user_code;
  start.verification_uri = *uri;
  start.interval_seconds = poll_interval(whole_number(answer->body, "interval"));
  start.expires_in_seconds =
      whole_number(answer->body, "expires_in").value_or(DEFAULT_CODE_LIFETIME_SECONDS);
  start.flow_id = new_flow_id();
  // The deadline counts from the moment the answer was read: with expires_in 900, polls are
  // refused once 900 seconds have passed from here.
  PendingFlow flow{start.flow_id, *device_code, start.interval_seconds,
                   std::chrono::steady_clock::now() + std::chrono::seconds(start.expires_in_seconds)};
  {
    std::lock_guard lock(pending_mu);
    // There is room for one flow. A new start replaces the one before, and a poll with the earlier
    // id is then told that its sign-in is no longer running.
    pending_flow = std::move(flow);
  }
  return start;
}

GithubResult<DevicePoll> github_device_poll(ShellServices& shell, TokenStore& tokens,
                                            const GithubEndpoints& endpoints,
                                            const std::string& flow_id) {
  std::string device_code;
  std::uint64_t interval = 0;
  {
    // What the request needs is copied out under the lock, which is released before the network is
    // used. An expired flow stays in its place, so further polls with its id also get EXPIRED and
    // not NO_FLOW.
    std::lock_guard lock(pending_mu);
    if (!pending_flow || pending_flow->flow_id != flow_id)
      return fail(GithubErrorCode::NO_FLOW, "That sign-in is no longer running. Start it again.");
    if (std::chrono::steady_clock::now() >= pending_flow->deadline)
      return fail(GithubErrorCode::EXPIRED, EXPIRED_SENTENCE);
    device_code = pending_flow->device_code;
    interval = pending_flow->interval_seconds;
  }

  auto answer = read_github_json(
      post_form(endpoints, endpoints.web_base + "/login/oauth/access_token",
                {{"client_id", endpoints.client_id},
                 {"device_code", device_code},
                 {"grant_type", "urn:ietf:params:oauth:grant-type:device_code"}}));
  if (!answer) return answer.error();

  // The error word is looked at before the status, because the ordinary "not yet" answer of the
  // device flow is an error word as well and must not end in BAD_RESPONSE.
  if (answer->body.is_object()) {
    auto it = answer->body.find("error");
    if (it != answer->body.end() && it->is_string()) {
      const std::string word = it->get<std::string>();
      // Pending and slow_down leave the flow in place, so that the next poll finds it.
      if (word == "authorization_pending") return DevicePoll{DevicePoll::State::Pending};
      if (word == "slow_down") {
        auto given = whole_number(answer->body, "interval");
        // An interval in the reply wins; otherwise the step is added to the one noted at the
        // start. With 10 noted and 20 in the reply the result is 20; with none in the reply it is
        // 10 plus the step.
        std::uint64_t next = given ? *given : interval + SLOW_DOWN_STEP_SECONDS;
        if (next < 6) next = MIN_POLL_INTERVAL_SECONDS;
        return DevicePoll{DevicePoll::State::SlowDown, next};
      }
      // Any other error word is final for this device code, so the flow goes before the word is
      // turned into a message.
      forget_flow_if(flow_id);
      if (word == "access_denied")
        return fail(GithubErrorCode::DENIED, "The sign-in was cancelled on " + WEB_HOST + ".");
      if (word == "expired_token") return fail(GithubErrorCode::EXPIRED, EXPIRED_SENTENCE);
      return fail(GithubErrorCode::BAD_RESPONSE, "GitHub refused the sign-in (" + word + ").");
    }
  }
  if (!is_2xx(answer->status))
    return fail(GithubErrorCode::BAD_RESPONSE, "GitHub answered " + std::to_string(answer->status) +
                                                   " while completing the sign-in.");
  auto token = json_string_field(answer->body, "access_token");
  if (!token) return token.error();

  // The login is needed as the key for storing the token, so GitHub is asked for it first. When
  // this fails, neither store has been touched.
  auto user = fetch_github_user(endpoints, *token);
  if (!user) return user.error();
  if (std::holds_alternative<GithubRefused>(*user))
    return fail(GithubErrorCode::UNAUTHORIZED,
                "GitHub issued a token and then refused it. Try connecting again.");
  const GithubIdentity identity = std::get<GithubIdentity>(*user);
  // The token goes in before the identity: if the credential store refuses it, no identity is
  // saved that would name a login without a token.
  if (auto failure = store_github_token(tokens, identity.login, *token)) return *failure;
  if (auto failure = save_github_identity(shell, identity)) return *failure;
  // The flow is forgotten only after both parts are stored; the early returns since the token was
  // read leave it pending.
  forget_flow_if(flow_id);
  return DevicePoll{DevicePoll::State::Connected, 0, identity};
}

void forget_pending_flow() {
  std::lock_guard lock(pending_mu);
  pending_flow.reset();
}

// --- identity and token -------------------------------------------------------

GithubResult<std::optional<GithubIdentity>> read_github_identity(ShellServices& shell) {
  // Three outcomes must be kept apart: an error when the settings cannot be opened, an empty
  // optional when no usable identity is there, and the identity. A value of another shape or with
  // an empty login counts as not connected.
  auto store = open_store(shell);
  if (!store) return store.error();
  auto value = (*store)->get(GITHUB_IDENTITY_KEY);
  if (!value || !value->is_object()) return std::optional<GithubIdentity>();
  auto login = value->find("login");
  if (login == value->end() || !login->is_string() || login->get<std::string>().empty())
    return std::optional<GithubIdentity>();
  // verified is false because this comes from the settings and GitHub has not been asked;
  // fetch_github_user is what sets it to true.
  GithubIdentity identity{login->get<std::string>(), "", {}, false};
  if (auto avatar = value->find("avatarUrl"); avatar != value->end() && avatar->is_string())
    identity.avatar_url = avatar->get<std::string>();
  // Entries that are not strings are skipped, so one bad entry does not cost the rest of the list.
  if (auto scopes = value->find("scopes"); scopes != value->end() && scopes->is_array())
    for (const auto& s : *scopes)
      if (s.is_string()) identity.scopes.push_back(s.get<std::string>());
  return std::optional<GithubIdentity>(std::move(identity));
}

std::optional<GithubError> save_github_identity(ShellServices& shell, const GithubIdentity& identity) {
  auto store = open_store(shell);
  if (!store) return store.error();
  // verified is left out, since it describes one answer from GitHub and would be stale when read
  // back. The names must match those read_github_identity looks for.
  Json value = Json::object();
  value["login"] = identity.login;
  value["avatarUrl"] = identity.avatar_url;
  value["scopes"] = identity.scopes;
  (*store)->set(GITHUB_IDENTITY_KEY, std::move(value));
  // set alone does not finish the job: save is what can fail, and its failure is reported even
  // though the new value has been handed to the store.
  if (auto error = (*store)->save()) return store_unreadable(*error);
  return std::nullopt;
}

std::optional<GithubError> remove_github_identity(ShellServices& shell) {
  auto store = open_store(shell);
  if (!store) return store.error();
  (*store)->remove(GITHUB_IDENTITY_KEY);
  // As with saving, the removal counts as done only when save reports no error.
  if (auto error = (*store)->save()) return store_unreadable(*error);
  return std::nullopt;
}

GithubResult<std::optional<std::string>> load_github_token(ShellServices& shell, TokenStore& tokens) {
  auto identity = read_github_identity(shell);
  if (!identity) return identity.error();
  // Without an identity there is no login to look under, so the credential store is not asked at
  // all and the answer is an empty optional.
  if (!*identity) return std::optional<std::string>();
  auto found = tokens.find((*identity)->login);
  if (!found)
    return keychain("This machine's credential store refused to hand back the GitHub token",
                    found.error());
  // This can itself be an empty optional, when the store worked but holds no token for the login;
  // callers must test for that as well as for an error.
  return *found;
}

std::optional<GithubError> store_github_token(TokenStore& tokens, const std::string& login,
                                              const std::string& token) {
  // store gives back a failure or nothing, so a value here means that the token was not saved.
  if (auto failure = tokens.store(login, token))
    return keychain("The GitHub token could not be saved to this machine's credential store", *failure);
  return std::nullopt;
}

std::optional<GithubError> delete_github_token(TokenStore& tokens, const std::string& login) {
  if (auto failure = tokens.remove(login))
    return keychain("The GitHub token could not be removed from this machine's credential store",
                    *failure);
  return std::nullopt;
}

GithubResult<std::optional<GithubIdentity>> github_identity(ShellServices& shell) {
  // Answers from the settings alone, without the network or the credential store, so the identity
  // comes back with verified false.
  return read_github_identity(shell);
}

GithubResult<std::optional<GithubIdentity>> github_identity_verify(ShellServices& shell,
                                                                   TokenStore& tokens,
                                                                   const GithubEndpoints& endpoints) {
  using Answer = std::optional<GithubIdentity>;
  // Brings the stored identity in line with what GitHub says about the token. An empty answer
  // means not connected, and whatever was left over has then been removed.
  auto stored = read_github_identity(shell);
  if (!stored) return stored.error();
  if (!*stored) return Answer();
  auto token = load_github_token(shell, tokens);
  if (!token) return token.error();
  if (!*token) {
    // An identity whose token is gone can do nothing, so it is removed and the user counts as
    // signed out.
    if (auto failure = remove_github_identity(shell)) return *failure;
    return Answer();
  }
  auto user = fetch_github_user(endpoints, **token);
  if (!user) {
    // Being offline says nothing about the token, so the stored identity is returned, still marked
    // as not verified. Other errors, such as rate limiting, are passed on; in neither case is
    // anything deleted.
    if (user.error().code == GithubErrorCode::NETWORK) return *stored;
    return user.error();
  }
  const std::string old_login = (*stored)->login;
  if (std::holds_alternative<GithubRefused>(*user)) {
    // The token goes first, because the identity holds the login it is filed under. If this
    // deletion fails, the identity is still there and a later call can find the token again.
    if (auto failure = delete_github_token(tokens, old_login)) return *failure;
    if (auto failure = remove_github_identity(shell)) return *failure;
    return Answer();
  }
  const GithubIdentity fresh = std::get<GithubIdentity>(*user);
  // The account may have been renamed. The token is filed under the new login before the old entry
  // is deleted, so a failure between the two leaves a copy in the store and not none.
  if (fresh.login != old_login) {
    if (auto failure = store_github_token(tokens, fresh.login, **token)) return *failure;
    if (auto failure = delete_github_token(tokens, old_login)) return *failure;
  }
  // Saved even when the login is the same, since the avatar or the scopes may have changed.
  if (auto failure = save_github_identity(shell, fresh)) return *failure;
  return Answer(fresh);
}

std::optional<GithubError> github_disconnect(ShellServices& shell, TokenStore& tokens) {
  // Comes first, so that the sign-in in progress is dropped even when a store fails further down.
  forget_pending_flow();
  auto stored = read_github_identity(shell);
  if (!stored) return stored.error();
  // Same order as after a refusal: token, then identity. A failed deletion keeps the identity, so
  // disconnecting can be tried again with the login still known.
  if (*stored)
    if (auto failure = delete_github_token(tokens, (*stored)->login)) return failure;
  // Runs even when no identity was read, which clears a value that is there but could not be used.
  return remove_github_identity(shell);
}

// --- commands -----------------------------------------------------------------

namespace {

Outcome identity_outcome(const GithubResult<std::optional<GithubIdentity>>& result) {
  if (!result) return Outcome::failure(result.error().to_json());
  // Not being connected is a success with null, so the caller can tell it from a failure to find
  // out.
  if (!*result) return Outcome::success(nullptr);
  return Outcome::success(to_json(**result));
}

CommandSpec github_command(std::string name, std::vector<ArgSpec> args, Body body) {
  // The placement and the family are the same for each command here, so they are set in this one
  // place.
  return CommandSpec{std::move(name), std::move(args), Placement::Pool, UnfinishedFamily::Github,
                     std::move(body)};
}

}  // namespace

void register_github_commands(CommandTable& table) {
  // The endpoints are built inside the handlers, on each call, and not once at registration.
  table.add(github_command("github_device_start", {}, [](const Args&, CommandContext&) {
    auto start = github_device_start(build_github_endpoints());
    if (!start) return Outcome::failure(start.error().to_json());
    return Outcome::success(to_json(*start));
  }));
  table.add(github_command("github_device_poll", {{"flowId", ArgType::Text}},
                           [](const Args& args, CommandContext& ctx) {
                             auto poll = github_device_poll(ctx.shell, app_token_store(),
                                                            build_github_endpoints(),
                                                            args.text("flowId"));
                             // PENDING and SLOW_DOWN are successes, so a caller must go by state
                             // to know whether to poll again; a failure here means that this poll
                             // gave no usable state.
                             if (!poll) return Outcome::failure(poll.error().to_json());
                             return Outcome::success(to_json(*poll));
                           }));
  table.add(github_command("github_identity", {}, [](const Args&, CommandContext& ctx) {
    return identity_outcome(github_identity(ctx.shell));
  }));
  table.add(github_command("github_identity_verify", {}, [](const Args&, CommandContext& ctx) {
    return identity_outcome(
        github_identity_verify(ctx.shell, app_token_store(), build_github_endpoints()));
  }));
  table.add(github_command("github_disconnect", {}, [](const Args&, CommandContext& ctx) {
    if (auto failure = github_disconnect(ctx.shell, app_token_store()))
      return Outcome::failure(failure->to_json());
    return Outcome::success(nullptr);
  }));
}

}  // namespace plim
