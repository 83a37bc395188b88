/*
 * Decides whether one URL, used as a pattern, covers another by bringing both to a normal form and
 * comparing them part by part. normalize splits a URL into a MatchUrl with the help of
 * normalized_escapes and without_dot_segments, and gives none for what it cannot read. Differences
 * of spelling are settled there, so url_setting_applies can compare plain strings, with a * label
 * in the pattern's host as the one wildcard.
 */
#include "git_url_match.hpp"
#include "text.hpp"

#include <algorithm>
#include <vector>

namespace plim {

namespace {

struct MatchUrl {
  std::string scheme;
  std::optional<std::string> user;  // before the password, escapes normalised
  std::string host;
  std::string port;  // empty for the scheme's default
  std::string path;  // from its first "/", with what follows it (query, fragment)
};

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_unreserved(unsigned char c) { return is_ascii_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// -1 marks a character that is no hex digit; it must be ruled out before two values are combined
// into a byte.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `text` with its percent escapes as git writes them: an unreserved
// character plain, every other escaped in capitals, and a character a URL
// cannot hold escaped. None for a "%" without two hex digits.
std::optional<std::string> normalized_escapes(std::string_view text) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool escaped = false;
    if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<unsigned char>(high * 16 + low);
      i += 2;
      escaped = true;
    }
    // %7e comes out as ~ and %2f as %2F: an escaped slash stays escaped, so it cannot turn into a
    // separator when the path is split into segments later.
    const bool unsafe = c <= 0x20 || c >= 0x7F || std::string_view("<>\"{}|\\^`").find(c) != std::string_view::npos;
    if (unsafe || (escaped && !is_unreserved(c))) {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The path without "." and ".." segments; none when ".." climbs above its root.
std::optional<std::string> without_dot_segments(const std::string& path) {
  std::vector<std::string> kept;
  std::size_t start = 1;  // after the leading "/"
  bool ends_in_folder = false;
  // The bound is <= so that a path that ends in a slash yields an empty last segment, which puts
  // the slash back: /a/ gives a and an empty one, joined again as /a/.
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string segment = path.substr(start, slash - start);
    const bool last = slash == path.size();
    if (segment == ".") {
      ends_in_folder = last;
    } else if (segment == "..") {
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
      ends_in_folder = last;
    } else {
      kept.push_back(segment);
      ends_in_folder = false;
    }
    start = slash + 1;
  }
  std::string out;
  for (const auto& segment : kept) out += "/" + segment;
  // A final . or .. names a folder, so it leaves a slash behind: /a/b/.. drops b and becomes /a/.
  if (ends_in_folder || out.empty()) out += "/";
  return out;
}

std::optional<MatchUrl> normalize(std::string_view url) {
  MatchUrl out;
  const auto colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0 || !is_ascii_alpha(url[0])) return std::nullopt;
  for (char c : url.substr(0, colon))
    if (!is_ascii_alnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  out.scheme = ascii_lower(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 3);

  const auto authority_end = std::min(rest.find_first_of("/?#"), rest.size());
  // An @ counts only before the first /, ? or #; later it belongs to what follows the host. Of
  // me:pw@host the user is me, and the password is dropped, so it plays no part in the match.
  if (const auto at = rest.find('@'); at != std::string_view::npos && at < authority_end) {
    auto user = normalized_escapes(rest.substr(0, std::min(rest.find(':'), at)));
    if (!user) return std::nullopt;
    out.user = std::move(*user);
    rest.remove_prefix(at + 1);
  }
  std::string_view authority = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
  rest.remove_prefix(authority.size());

  // The port follows the host's last ":" outside an IPv6 address's brackets.
  std::string_view port;
  // In [::1]:8443 the last colon follows the bracket and starts the port; in [::1] it lies inside,
  // so there is no port.
  const auto bracket = authority.rfind(']');
  if (const auto port_colon = authority.rfind(':');
      port_colon != std::string_view::npos && (bracket == std::string_view::npos || port_colon > bracket)) {
    port = authority.substr(port_colon + 1);
    authority = authority.substr(0, port_colon);
  }
  if (authority.empty()) return std::nullopt;
  for (char c : authority)
    if (!is_ascii_alnum(c) && std::string_view(".-_~*[]:").find(c) == std::string_view::npos) return std::nullopt;
  out.host = ascii_lower(authority);
  if (!port.empty()) {
    for (char c : port)
      if (!is_ascii_digit(c)) return std::nullopt;
    // Leading zeros do not count, so 0443 and 443 are the same port; a port of zeros alone is
    // refused. The limit of five digits keeps the number well within what stol can convert.
    const auto digits = port.find_first_not_of('0');
    if (digits == std::string_view::npos || port.size() - digits > 5) return std::nullopt;
    const std::string number(port.substr(digits));
    const long value = std::stol(number);
    if (value > 65535) return std::nullopt;
    const bool default_port = (out.scheme == "http" && value == 80) || (out.scheme == "https" && value == 443);
    if (!default_port) out.port = number;
  }

  const auto path_end = std::min(rest.find_first_of("?#"), rest.size());
  auto path = normalized_escapes(rest.substr(0, path_end));
  // The query and fragment are normalised apart from the path, so dots in them are not taken for
  // path segments.
  auto tail = normalized_escapes(rest.substr(path_end));
  if (!path || !tail) return std::nullopt;
  auto resolved = without_dot_segments(path->empty() ? "/" : *path);
  if (!resolved) return std::nullopt;
  out.path = *resolved + *tail;
  return out;
}

// Label by label; a label "*" stands for any one label.
bool host_matches(const std::string& pattern, const std::string& host) {
  // The labels must match one for one to the end of both hosts: *.b.c matches a.b.c, but neither
  // b.c nor x.a.b.c.
  std::size_t p = 0, h = 0;
  for (;;) {
    const auto p_end = std::min(pattern.find('.', p), pattern.size());
    const auto h_end = std::min(host.find('.', h), host.size());
    const std::string_view label(pattern.data() + p, p_end - p);
    if (label != "*" && label != std::string_view(host.data() + h, h_end - h)) return false;
    const bool pattern_done = p_end == pattern.size();
    const bool host_done = h_end == host.size();
    if (pattern_done || host_done) return pattern_done && host_done;
    p = p_end + 1;
    h = h_end + 1;
  }
}

// The pattern's path is the address's, or leads to it at a "/" (each read
// as if it ended in one).
bool path_matches(std::string_view pattern, std::string_view path) {
  if (pattern == "/") return true;
  // With its last slash gone, /a/ covers /a and /a/b but not /ab, where the next character is b.
  if (pattern.ends_with('/')) pattern.remove_suffix(1);
  return path.starts_with(pattern) && (path.size() == pattern.size() || path[pattern.size()] == '/');
}

}  // namespace

std::optional<bool> url_setting_applies(std::string_view pattern, std::string_view url) {
  auto setting = normalize(pattern);
  auto address = normalize(url);
  if (!setting || !address) return std::nullopt;
  if (setting->scheme != address->scheme) return false;
  // A setting that names no user applies whoever the address names; one that names a user does not
  // apply to an address without one.
  if (setting->user && setting->user != address->user) return false;
  return host_matches(setting->host, address->host) && setting->port == address->port &&
         path_matches(setting->path, address->path);
}

}  // namespace plim
