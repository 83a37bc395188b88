/*
 * Turns the two embedded JSON files and the build settings into one AppContext, or throws on the
 * first value that cannot be used. produce_app_context feeds parse_app_context, which reads each
 * field through small checked readers and passes the policy sources, feed addresses and update key
 * through fill to replace their placeholders. The capability is parsed last and must be the one
 * the build enables and must name the window. Afterwards its methods answer what the page may call
 * and which addresses it may open, from the parsed lists alone.
 */
#include "builtin_config.hpp"
#include "build_settings.hpp"
#include "text.hpp"

#include <cctype>

#include <stdexcept>

namespace plim {

namespace generated {
// Written by cmake/embed_config.cmake from the configuration files.
extern const char* const SHELL_CONF_JSON;
extern const char* const CAPABILITY_JSON;
}  // namespace generated

namespace {

// Marked noreturn because the readers below rely on it: after a failed check they go straight on
// to use the value, so this must throw and not merely report.
[[noreturn]] void bad(const std::string& what) {
  throw std::runtime_error("built-in configuration: " + what);
}

// The backend origin of a URL: scheme, host and port, nothing after.
std::string url_origin(const std::string& url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  auto path = url.find_first_of("/?#", scheme_end + 3);
  return path == std::string::npos ? url : url.substr(0, path);
}

// What the page may reach of the backend: exactly the build's own project
// (its HTTPS and WebSocket forms) when the build names one; without one,
// nothing, since a build without a backend runs on its demo store.
std::string backend_sources(const BuildSettings& s, bool websocket) {
  if (s.backend_url.empty()) return "";
  const std::string origin = url_origin(s.backend_url);
  if (!websocket) return origin;
  std::string ws = origin;
  if (ws.rfind("https://", 0) == 0) ws.replace(0, 5, "wss");
  else if (ws.rfind("http://", 0) == 0) ws.replace(0, 4, "ws");
  return origin + " " + ws;
}

// Replacements run one after another on the same text, so a value filled in early is searched
// again for the later placeholders. The key goes in last and is not searched again.
std::string fill(const std::string& text, const BuildSettings& s) {
  std::string out = replace_all(text, "{backendConnect}", backend_sources(s, true));
  out = replace_all(out, "{backendImages}", backend_sources(s, false));
  out = replace_all(out, "{backendDomain}", s.backend_domain);
  // The origin, as the page computes the same feed address: a configured
  // trailing slash or path must not give the two different endpoints.
  out = replace_all(out, "{backendUrl}", url_origin(s.backend_url));
  return replace_all(out, "{updaterPubkey}", s.updater_pubkey);
}

// A directive's sources one blank apart, where a placeholder filled with
// nothing left two together or one at an end.
std::string single_spaced(const std::string& sources) {
  std::string out;
  for (char c : sources) {
    // A blank is dropped at the start or after another blank, so "'self'  data: " becomes "'self'
    // data:". At most one blank can then be left at the end, which is why a single pop_back is
    // enough.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Returns a reference into obj, not a copy, so the parsed document has to stay alive while the
// result is used. `where` serves only to name the place in the error.
const Json& member(const Json& obj, const char* key, const char* where) {
  if (!obj.is_object()) bad(std::string(where) + " is not an object");
  auto it = obj.find(key);
  if (it == obj.end()) bad(std::string(where) + " lacks \"" + key + "\"");
  return *it;
}

std::string text(const Json& obj, const char* key, const char* where) {
  const Json& v = member(obj, key, where);
  if (!v.is_string()) bad(std::string(where) + "." + key + " is not a string");
  return v.get<std::string>();
}

// Accepts 1 to 100000. The range is checked on the long long before the value is read as int, so a
// number too large for int is refused and not cut down.
int number(const Json& obj, const char* key, const char* where) {
  const Json& v = member(obj, key, where);
  if (!v.is_number_integer() || v.get<long long>() <= 0 || v.get<long long>() > 100000)
    bad(std::string(where) + "." + key + " is not a positive size");
  return v.get<int>();
}

// An empty list is accepted and gives an empty vector; one entry that is not a string refuses the
// whole list.
std::vector<std::string> texts(const Json& v, const std::string& where) {
  if (!v.is_array()) bad(where + " is not a list");
  std::vector<std::string> out;
  for (const Json& item : v) {
    if (!item.is_string()) bad(where + " holds a value that is not a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// All four parts are required, alpha included: the default of 255 in Rgba does not stand in for a
// missing fourth value.
Rgba colour(const Json& v) {
  if (!v.is_array() || v.size() != 4) bad("window.backgroundColor is not [r, g, b, a]");
  std::array<std::uint8_t, 4> c{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (!v[i].is_number_integer() || v[i].get<int>() < 0 || v[i].get<int>() > 255)
      bad("window.backgroundColor holds a value outside 0..255");
    c[i] = static_cast<std::uint8_t>(v[i].get<int>());
  }
  return {c[0], c[1], c[2], c[3]};
}

// A service with an empty "allow" list gets no entry in the map, which allows() answers like a
// service never named. "urls" and "scope" are read for opener and fs alone and may be absent;
// without "urls" opener_allows refuses each address.
Capability parse_capability(const Json& cap) {
  Capability out;
  out.identifier = text(cap, "identifier", "capability");
  out.windows = texts(member(cap, "windows", "capability"), "capability.windows");
  const Json& services = member(cap, "services", "capability");
  if (!services.is_object()) bad("capability.services is not an object");
  for (const auto& [service, rules] : services.items()) {
    const std::string where = "capability.services." + service;
    for (const std::string& op : texts(member(rules, "allow", where.c_str()), where + ".allow"))
      out.allow[service].insert(op);
    if (service == "opener" && rules.contains("urls"))
      out.opener_urls = texts(rules["urls"], where + ".urls");
    if (service == "fs" && rules.contains("scope"))
      out.fs_scope = texts(rules["scope"], where + ".scope");
  }
  return out;
}

}  // namespace

bool glob_match(const std::string& pattern, const std::string& text) {
  // Iterative match with one backtrack point per star.
  std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    // The star is tested before the literal comparison, so a '*' in the pattern stays a wildcard
    // even where the text has a '*' too.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      // On a mismatch the latest star takes one more character and matching resumes after it. With
      // "a*c" against "abcc" the star first takes "b", then "bc", until the last "c" meets the end
      // of both. Going back to an earlier star is not needed, as the latest one can absorb the
      // same characters.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Text used up is not enough: what remains of the pattern may be stars only, so "ab*" matches
  // "ab" but "abc" does not.
  return p == pattern.size();
}

// Both names are compared exactly, with no wildcards, and a service that is not listed is refused.
bool Capability::allows(const std::string& service, const std::string& operation) const {
  auto it = allow.find(service);
  return it != allow.end() && it->second.count(operation) > 0;
}

bool Capability::applies_to(const std::string& window_label) const {
  for (const auto& w : windows)
    if (w == window_label) return true;
  return false;
}

namespace {

std::string percent_decoded(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '%' without two hex digits after it is kept as it stands, so stoi is given valid digits
    // and cannot throw here.
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

// The bytes are read as unsigned so that those of non-ASCII characters, 0x80 and up, are not taken
// for negative values and refused as control characters.
bool opener_url_is_safe(const std::string& url) {
  // Raw white space or control characters: the handler may read the
  // address differently from how it was checked.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  const std::string lowered = ascii_lower(url);
  if (lowered.rfind("http://", 0) == 0 || lowered.rfind("https://", 0) == 0) {
    // A user name or password in the address: the host shown is not the
    // host reached ("https://bank.example@evil.example/"). Browsers skip
    // any run of slashes after the scheme, so the authority starts after
    // all of them; an address with no authority at all opens nothing.
    const std::size_t start = lowered.find_first_not_of("/\\", lowered.find(':') + 1);
    if (start == std::string::npos) return false;
    const std::size_t end = lowered.find_first_of("/?#\\", start);
    const std::string authority = lowered.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return !authority.empty() && authority.find('@') == std::string::npos;
  }
  if (lowered.rfind("mailto:", 0) == 0) {
    // Mail programs attach the named local file to the draft.
    const std::size_t query = lowered.find('?');
    if (query == std::string::npos) return true;
    std::size_t at = query + 1;
    while (at <= lowered.size()) {
      std::size_t amp = lowered.find('&', at);
      if (amp == std::string::npos) amp = lowered.size();
      const std::string field = lowered.substr(at, amp - at);
      // The name is decoded before it is compared, so "%61ttach=x" is recognised as "attach". It
      // is lowered again because decoding can bring back capitals, as "%41" does. A field without
      // '=' is taken whole as the name.
      const std::string name = ascii_lower(percent_decoded(field.substr(0, field.find('='))));
      if (name == "attach" || name == "attachment") return false;
      at = amp + 1;
    }
  }
  // Other schemes get no more than the character check here; whether they may open is left to the
  // patterns in opener_allows.
  return true;
}

// An address has to pass both tests, and an empty pattern list allows nothing. Patterns are
// matched against the address as given, so upper and lower case count.
bool Capability::opener_allows(const std::string& url) const {
  if (!opener_url_is_safe(url)) return false;
  for (const auto& pattern : opener_urls)
    if (glob_match(pattern, url)) return true;
  return false;
}

AppContext parse_app_context(const std::string& shell_conf, const std::string& capability,
                             const BuildSettings& settings) {
  // With exceptions switched off, a syntax error comes back as a discarded value, which lets the
  // error name the file concerned.
  Json conf = Json::parse(shell_conf, nullptr, false);
  if (conf.is_discarded()) bad("shell.conf.json is not JSON");
  Json cap = Json::parse(capability, nullptr, false);
  if (cap.is_discarded()) bad("capabilities/default.json is not JSON");

  AppContext ctx;
  ctx.product_name = text(conf, "productName", "shell.conf");
  ctx.version = text(conf, "version", "shell.conf");
  ctx.identifier = text(conf, "identifier", "shell.conf");
  // The empty test has to come first, since front() must not be called on an empty string. A slash
  // or a leading dot would make the name a path or a hidden folder.
  if (ctx.identifier.empty() || ctx.identifier.find('/') != std::string::npos ||
      ctx.identifier.front() == '.')
    bad("the identifier cannot name a data folder");

  const Json& w = member(conf, "window", "shell.conf");
  ctx.window.label = text(w, "label", "window");
  ctx.window.url = text(w, "url", "window");
  ctx.window.title = text(w, "title", "window");
  ctx.window.width = number(w, "width", "window");
  ctx.window.height = number(w, "height", "window");
  ctx.window.min_width = number(w, "minWidth", "window");
  ctx.window.min_height = number(w, "minHeight", "window");
  // These two keys may be left out and then count as true; the other window keys are required.
  ctx.window.center = w.value("center", true);
  ctx.window.resizable = w.value("resizable", true);
  ctx.window.background = colour(member(w, "backgroundColor", "window"));

  const Json& csp = member(member(conf, "security", "shell.conf"), "csp", "security");
  if (!csp.is_object() || csp.empty()) bad("security.csp holds no directive");
  for (const auto& [directive, sources] : csp.items()) {
    if (!sources.is_string()) bad("security.csp." + directive + " is not a string");
    // The separator goes in before every directive but the first, so the policy has no trailing ";
    // ". Sources are filled before the blanks are tidied, because an empty value is what leaves
    // blanks behind.
    if (!ctx.csp.empty()) ctx.csp += "; ";
    ctx.csp += directive + " " + single_spaced(fill(sources.get<std::string>(), settings));
  }

  // The section and its "pubkey" are required even without a backend, while "endpoints" is then
  // not read at all and the list stays empty.
  const Json& up = member(conf, "updater", "shell.conf");
  // Without a backend there is no feed to ask.
  if (!settings.backend_url.empty())
    for (const std::string& e : texts(member(up, "endpoints", "updater"), "updater.endpoints"))
      ctx.updater.endpoints.push_back(fill(e, settings));
  ctx.updater.pubkey = fill(text(up, "pubkey", "updater"), settings);

  ctx.capability = parse_capability(cap);
  const Json& enabled = member(member(conf, "build", "shell.conf"), "capabilities", "build");
  auto names = texts(enabled, "build.capabilities");
  // Exactly one name is accepted, and it must be the identifier of the capability just parsed, so
  // the configuration cannot enable one set of permissions while another is embedded.
  if (names.size() != 1 || names[0] != ctx.capability.identifier)
    bad("the build must enable exactly the capability \"" + ctx.capability.identifier + "\"");
  if (!ctx.capability.applies_to(ctx.window.label))
    bad("the capability does not apply to the window \"" + ctx.window.label + "\"");
  return ctx;
}

BuildSettings builtin_build_settings() {
  // The values are matched to the fields of BuildSettings by position. All three are strings, so
  // reordering the fields would still compile and would swap them silently.
  return {generated::BACKEND_DOMAIN, generated::BACKEND_URL, generated::UPDATER_PUBKEY};
}

AppContext produce_app_context() { return produce_app_context(builtin_build_settings()); }

// Nothing is cached: each call parses the embedded text again and returns a context of its own.
AppContext produce_app_context(const BuildSettings& settings) {
  return parse_app_context(generated::SHELL_CONF_JSON, generated::CAPABILITY_JSON, settings);
}

}  // namespace plim
