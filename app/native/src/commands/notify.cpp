/*
 * Asks a signing app to send the invitation for one signing link and turns its answer into a
 * command outcome. The origin is checked first and the token second, and a failure in either
 * returns before anything is sent. The request then goes out once, and the JSON reply is reduced
 * to a known outcome word and an optional masked contact. Failures before or during the exchange
 * become coded errors, while an outcome word reported by the signing app, even an unhappy one, is
 * a success of the command.
 */
#include "notify.hpp"
#include "utf8.hpp"
#include "text.hpp"

#include <array>

namespace plim {

namespace {

Json bad_origin(const std::string& reason) {
  return command_error("BAD_ORIGIN", "The signing app's address is not one this app will call (" + reason +
                                         "). It is set in app/src/lib/agreement/links, or by BUILD_SIGNING_BASE_URL.");
}

// Takes the text after the scheme. A port needs the colon, so "localhost:3000" passes while
// "localhost.example" does not. What follows the colon is left to the later checks in
// check_notify_origin.
bool is_local_host(std::string_view rest) {
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  return rest == "localhost" || rest == "127.0.0.1" || rest.starts_with("localhost:") || rest.starts_with("127.0.0.1:");
}

// One UTF-8 sequence's code point at `i`, and its length; malformed bytes count as one unit each.
char32_t decode_at(std::string_view s, std::size_t i, std::size_t* len) {
  auto c = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length. For E2 80 89, E2 >> 4 is 0xE, so n is 3; the
  // payload goes 0x2, 0x80, 0x2009, a thin space.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text falls back to one byte, so the loop below never
  // reads past it.
  if (i + n > s.size()) n = 1;
  char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  *len = n;
  return cp;
}

// Covers the C0 range, DEL and the C1 range; 0x20 to 0x7E lies between them and passes.
bool is_control(char32_t cp) { return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F); }

// Trims Unicode white space from both ends.
std::string_view trim_unicode(std::string_view s) {
  for (;;) {
    if (s.empty()) return s;
    std::size_t len = 0;
    if (!is_unicode_space(decode_at(s, 0, &len))) break;
    s.remove_prefix(len);
  }
  for (;;) {
    if (s.empty()) return s;
    // Step back to the start of the last sequence.
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && s.size() - start < 4) --start;
    std::size_t len = 0;
    const char32_t cp = decode_at(s, start, &len);
    // The sequence must end exactly at the end of the text. Otherwise the last bytes are not one
    // whole character, and removing len bytes would cut in the wrong place.
    if (start + len != s.size() || !is_unicode_space(cp)) break;
    s.remove_suffix(len);
  }
  return s;
}

constexpr std::array<std::string_view, 8> KNOWN_OUTCOMES = {
    "SENT", "SKIPPED_PHONE", "NOT_FOUND", "RATE_LIMITED", "SEND_UNAVAILABLE", "SEND_FAILED", "BAD_REQUEST", "SERVER_ERROR"};

}  // namespace

// Returns the full URL to post to, or the error to show. The scheme match is case-sensitive, and
// plain http is accepted for local hosts only.
std::variant<NotifyEndpoint, Json> check_notify_origin(std::string_view origin) {
  const std::string_view trimmed = trim_ascii(origin);
  std::string_view host;
  std::string scheme;
  bool plain = false;
  if (trimmed.starts_with("https://")) {
    scheme = "https://";
    host = trimmed.substr(8);
  } else if (trimmed.starts_with("http://")) {
    host = trimmed.substr(7);
    if (!is_local_host(host)) return bad_origin("plain http is only allowed for a local signing app");
    scheme = "http://";
    plain = true;
  } else {
    return bad_origin("it does not begin with https://");
  }
  while (!host.empty() && host.back() == '/') host.remove_suffix(1);
  if (host.empty()) return bad_origin("it names no host");
  // Trailing slashes are already gone, so a slash found here means a path: "host/" passes,
  // "host/a" does not. The loop below would refuse these characters too, but with a less exact
  // reason.
  if (host.find_first_of("/?#@") != std::string_view::npos)
    return bad_origin("it must be a bare origin — no path, query or credentials");
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
    if (!ok) return bad_origin("its host contains characters a hostname cannot");
  }
  // The host keeps its port, so "localhost:3000/" ends up as "localhost:3000" followed by the
  // fixed path.
  return NotifyEndpoint{scheme + std::string(host) + "/api/notify", plain};
}

std::variant<std::string, Json> check_notify_token(std::string_view token) {
  const std::string_view trimmed = trim_unicode(token);
  if (trimmed.empty()) return command_error("BAD_TOKEN", "There is no signing link to send an invitation for.");
  // Shared by the character and length checks, so the user sees the same message for both.
  const Json wrong = command_error("BAD_TOKEN", "That signing link is not a shape this app recognises, so nothing was sent.");
  std::size_t chars = 0;
  for (std::size_t i = 0; i < trimmed.size();) {
    std::size_t len = 0;
    const char32_t cp = decode_at(trimmed, i, &len);
    // The ends are trimmed already, so white space found here sits inside the token.
    if (is_unicode_space(cp) || is_control(cp)) return wrong;
    ++chars;
    i += len;
  }
  // The limit counts decoded characters, not bytes: a three-byte sequence adds one.
  if (chars > NOTIFY_TOKEN_MAX_CHARS) return wrong;
  return std::string(trimmed);
}

Outcome notify_agreement(std::string_view origin, std::string_view token, HttpClientSettings settings) {
  auto endpoint = check_notify_origin(origin);
  if (auto* err = std::get_if<Json>(&endpoint)) return Outcome::failure(*err);
  auto checked = check_notify_token(token);
  if (auto* err = std::get_if<Json>(&checked)) return Outcome::failure(*err);
  const auto& target = std::get<NotifyEndpoint>(endpoint);

  // One request: a redirect is judged by its own body, so the token never
  // reaches a second host. TLS verification stays on.
  settings.max_redirects = 0;
  settings.max_body_bytes = NOTIFY_REPLY_MAX_BYTES;
  // Follows the checked origin and overrides the caller's setting, so http is enabled only for a
  // local host.
  settings.allow_plain_http = target.plain_http;
  HttpRequest request;
  request.method = "POST";
  request.url = target.url;
  request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
  request.body = Json{{"token", std::get<std::string>(checked)}}.dump();

  HttpResult result = http_send(request, settings);
  if (auto* failed = std::get_if<HttpTransportError>(&result))
    return Outcome::failure(command_error(
        "NETWORK", "The signing app could not be reached (" + failed->message +
                       "), so no invitation was emailed. The link itself is live — copy it and send it by hand."));
  if (auto* over = std::get_if<HttpBodyTooLarge>(&result))
    return Outcome::failure(command_error(
        "BAD_RESPONSE", "The signing app's reply could not be read (it was longer than " +
                            std::to_string(over->limit) + " bytes)."));
  // std::get throws for any other alternative, so both failure checks must come first. The HTTP
  // status is not consulted from here on; the body alone decides.
  const auto& reply = std::get<HttpResponse>(result);
  Json body;
  try {
    body = Json::parse(reply.body);
  } catch (const Json::parse_error& e) {
    return Outcome::failure(
        command_error("BAD_RESPONSE", "The signing app's reply was not the JSON this app expects (" + std::string(e.what()) + ")."));
  }
  if (!body.is_object() || !body.contains("outcome") || !body["outcome"].is_string())
    return Outcome::failure(command_error(
        "BAD_RESPONSE", "The signing app's reply carried no outcome, so what happened to the invitation is unknown."));
  const std::string word = body["outcome"].get<std::string>();
  // A word missing from KNOWN_OUTCOMES is reported as UNKNOWN rather than passed through, so
  // callers see a fixed set of values.
  std::string outcome = "UNKNOWN";
  for (auto known : KNOWN_OUTCOMES)
    if (word == known) outcome = std::string(known);
  // Stays null when the contact is absent, empty or not a string; none of these fails the command.
  Json masked = nullptr;
  if (body.contains("maskedContact") && body["maskedContact"].is_string() &&
      !body["maskedContact"].get<std::string>().empty())
    masked = body["maskedContact"];
  return Outcome::success(Json{{"outcome", outcome}, {"maskedContact", masked}});
}

// The names in the argument list must match those the handler reads with args.text.
void register_notify_commands(CommandTable& table) {
  table.add({"notify_agreement",
             {{"origin", ArgType::Text}, {"token", ArgType::Text}},
             Placement::Pool,
             UnfinishedFamily::Notify,
             [](const Args& args, CommandContext&) { return notify_agreement(args.text("origin"), args.text("token")); }});
}

}  // namespace plim
