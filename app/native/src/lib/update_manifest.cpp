/*
 * Parses and orders versions, and decides from a feed's JSON whether it offers something newer.
 * read_manifest compares the versions before it reads the platform entry, so a feed with nothing
 * new is not faulted for lacking a package. release_identity_refusal applies the same order again
 * to the version in a package's trusted comment, so the signed version must be newer too, not just
 * the announced one.
 */
#include "update_manifest.hpp"

#include "json.hpp"

#include <cctype>
#include <map>
#include <vector>

namespace plim {

namespace {

// Reads one of the three version numbers: "0" and "10" pass, "01" does not. The limit of nine
// digits keeps std::stol in range even where long has 32 bits. `out` is written only on success.
bool numeric_part(const std::string& s, long* out) {
  if (s.empty() || s.size() > 9 || (s.size() > 1 && s[0] == '0')) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  *out = std::stol(s);
  return true;
}

// Dot-separated identifiers of letters, digits and hyphens. In a pre-release
// a numeric identifier has no leading zero: "rc.01" would order after "rc.1"
// while naming the same release, so a feed could install one over the other.
bool identifiers_ok(const std::string& s, bool pre_release) {
  if (s.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    std::string id = s.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // An empty identifier comes from a doubled, leading or trailing dot, as in "a..b" or "a.".
    if (id.empty()) return false;
    bool digits = true;
    for (char c : id) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
      digits = digits && std::isdigit(static_cast<unsigned char>(c));
    }
    if (pre_release && digits && id.size() > 1 && id[0] == '0') return false;
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

// Keeps empty pieces: "1..2" gives "1", "" and "2". parse_semver relies on this, since
// numeric_part then refuses the empty one.
std::vector<std::string> split_dots(const std::string& s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = s.find('.', start);
    out.push_back(s.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return out;
    start = dot + 1;
  }
}

bool all_digits(const std::string& s) {
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return !s.empty();
}

// A member of another type counts as absent, so a numeric "version" is reported as missing and
// numeric "notes" are simply left out.
std::optional<std::string> text_member(const Json& j, const char* key) {
  if (!j.contains(key) || !j[key].is_string()) return std::nullopt;
  return j[key].get<std::string>();
}

std::string missing(const std::string& field) { return "the release json is missing field `" + field + "`"; }

}  // namespace

// Peels the text from the outside in: "v1.2.3-rc.1+a-b" loses "v", then "+a-b", then "-rc.1",
// leaving "1.2.3". The "+" part must go first, because it may hold hyphens that would be taken for
// the start of a pre-release. It is checked but not kept, so it has no effect on the order.
std::optional<SemVer> parse_semver(const std::string& written) {
  std::string text = written;
  if (!text.empty() && text[0] == 'v') text.erase(0, 1);
  if (auto plus = text.find('+'); plus != std::string::npos) {
    if (!identifiers_ok(text.substr(plus + 1), false)) return std::nullopt;
    text.erase(plus);
  }
  SemVer v;
  if (auto dash = text.find('-'); dash != std::string::npos) {
    // Only the first hyphen separates; later ones belong to the pre-release, so "1.0.0-a-b" gives
    // "a-b".
    v.pre = text.substr(dash + 1);
    if (!identifiers_ok(v.pre, true)) return std::nullopt;
    text.erase(dash);
  }
  auto parts = split_dots(text);
  if (parts.size() != 3 || !numeric_part(parts[0], &v.major) || !numeric_part(parts[1], &v.minor) ||
      !numeric_part(parts[2], &v.patch))
    return std::nullopt;
  return v;
}

int compare_semver(const SemVer& a, const SemVer& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A pre-release comes before its release.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : a.pre.empty() ? 1 : -1;
  auto x = split_dots(a.pre), y = split_dots(b.pre);
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
    if (x[i] == y[i]) continue;
    bool xn = all_digits(x[i]), yn = all_digits(y[i]);
    // Without leading zeros, the longer number is the larger, and equal lengths compare correctly
    // as text: "9" is below "10", and "11" below "12". No conversion means no overflow, however
    // long the identifier.
    if (xn && yn) return x[i].size() != y[i].size() ? (x[i].size() < y[i].size() ? -1 : 1) : (x[i] < y[i] ? -1 : 1);
    // A numeric identifier comes before one with letters or hyphens, so "1" is below "alpha".
    if (xn != yn) return xn ? -1 : 1;
    return x[i] < y[i] ? -1 : 1;
  }
  // When the shared identifiers are equal, the shorter list comes first: "rc" is below "rc.1".
  return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
}

ManifestResult read_manifest(const std::string& body, const std::string& current) {
  Json j;
  try {
    j = Json::parse(body);
  } catch (const std::exception& e) {
    // The parser quotes the bytes it stopped at; they are the feed's, not ours to repeat.
    std::string why = e.what();
    if (auto quoted = why.find("; last read"); quoted != std::string::npos) why.erase(quoted);
    return "the release json could not be parsed: " + why;
  }
  if (!j.is_object()) return std::string("the release json could not be parsed: it is not an object");
  auto version = text_member(j, "version");
  if (!version) return missing("version");
  auto offered = parse_semver(*version);
  // dump() quotes and escapes the feed's text, so control characters in it do not reach the
  // message raw.
  if (!offered) return "the release json's version is not semver: " + Json(*version).dump();
  auto running = parse_semver(current);
  if (!running) return "this build's own version is not semver: " + Json(current).dump();
  // Equal versions offer nothing either. A feed with "1.2.0+5" compares equal to a running
  // "1.2.0", as the "+" part is ignored.
  if (compare_semver(*offered, *running) <= 0) return std::optional<ReleaseManifest>{};

  if (!j.contains("platforms") || !j["platforms"].is_object()) return missing("platforms");
  const Json& platforms = j["platforms"];
  if (!platforms.contains(UPDATER_TARGET) || !platforms[UPDATER_TARGET].is_object())
    return std::string("the release json has no updater target for ") + UPDATER_TARGET;
  const Json& target = platforms[UPDATER_TARGET];
  ReleaseManifest m;
  // front() has a character to read, because parse_semver has already accepted the text.
  m.version = version->front() == 'v' ? version->substr(1) : *version;
  m.notes = text_member(j, "notes");
  m.pub_date = text_member(j, "pub_date");
  auto url = text_member(target, "url");
  auto signature = text_member(target, "signature");
  // Worded without the member's own name, which the page would read as a refused package.
  if (!url || !signature)
    return std::string("the release json has no usable updater target for ") + UPDATER_TARGET +
           ": it must carry both of its text fields";
  m.url = *url;
  m.signature = *signature;
  return std::optional<ReleaseManifest>{std::move(m)};
}

// Writes the form that release_identity_refusal splits: words parted by spaces, with the key
// before the first colon. Change the two together. A space inside a value would cut that value
// short when read back.
std::string release_trusted_comment(const std::string& product, const std::string& target,
                                    const std::string& version) {
  return "product:" + product + " target:" + target + " version:" + version;
}

// Splits the comment into words at spaces and tabs, and each word at its first colon. It then
// demands one value for each of the three keys, compares them with what was offered, and last
// checks that the signed version is newer than the running one.
std::optional<std::string> release_identity_refusal(const std::string& comment, const std::string& product,
                                                    const std::string& target, const std::string& offered,
                                                    const std::string& running) {
  // Words kept to the signature's, which the page reads as a refused package.
  const std::string refused = "signature verification failed: ";
  std::map<std::string, std::string> named;
  std::size_t at = 0;
  while (at < comment.size()) {
    std::size_t start = comment.find_first_not_of(" \t", at);
    if (start == std::string::npos) break;
    std::size_t end = comment.find_first_of(" \t", start);
    const std::string pair = comment.substr(start, end == std::string::npos ? std::string::npos : end - start);
    at = end == std::string::npos ? comment.size() : end;
    const std::size_t colon = pair.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = pair.substr(0, colon);
    // Words without a colon and unknown keys are skipped, so a comment may carry additional text.
    if (key != "product" && key != "target" && key != "version") continue;
    // emplace keeps the first value and reports the repeat, which is refused so that the comment
    // cannot be read two ways.
    if (!named.emplace(key, pair.substr(colon + 1)).second)
      return refused + "the trusted comment names its " + key + " twice";
  }
  for (const char* key : {"product", "target", "version"})
    if (!named.count(key))
      return refused + "the trusted comment does not name the " + key + " the package was signed as";
  // Versions are compared as text here, so "v1.2.0" does not match "1.2.0". read_manifest has
  // already taken the "v" off the offered one.
  if (named["product"] != product || named["target"] != target || named["version"] != offered)
    return refused + "the package was signed as " + named["product"] + " " + named["version"] + " for " +
           named["target"] + ", not as the " + product + " " + offered + " for " + target + " the feed offers";
  auto signed_version = parse_semver(named["version"]);
  auto current = parse_semver(running);
  // A version that does not parse, on either side, refuses the package as well.
  if (!signed_version || !current || compare_semver(*signed_version, *current) <= 0)
    return refused + "the package was signed as version " + named["version"] + ", which is not newer than this build's " +
           running;
  return std::nullopt;
}

}  // namespace plim
