/*
 * Decides which of origin's tags have to be fetched, which are left out for their names, and what
 * a fetch brought. Tag listings become TagLists keyed by the name without "refs/tags/";
 * tags_to_fetch compares origin's list with the local one, and fetched_tags looks up the wanted
 * names in the text of FETCH_HEAD. tags_left_out goes over the same kind of listings for the names
 * is_usable_tag_ref refuses, and left_out_tags_note puts them into a sentence of limited length.
 */
#include "git_pull_tags.hpp"
#include "git.hpp"
#include "git_parsers.hpp"

#include <algorithm>

namespace plim {

namespace {

constexpr std::string_view TAGS_PREFIX = "refs/tags/";

// The lines of `text`, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

bool fetches_every_tag(const std::vector<std::string>& tag_opts) {
  bool every = false;
  // The last of the two options wins: "--tags" then "--no-tags" gives false, the reverse gives
  // true. Other values change nothing, and an empty list gives false.
  for (const auto& value : tag_opts) {
    if (value == "--tags") every = true;
    if (value == "--no-tags") every = false;
  }
  return every;
}

bool is_usable_tag_ref(std::string_view ref) {
  if (!ref.starts_with(TAGS_PREFIX) || ref.size() == TAGS_PREFIX.size() || !RefName::parse(ref)) return false;
  // The rule holds for each part between slashes, not just the whole name, so "v1/.x" and
  // "a.lock/b" are both refused.
  for (std::size_t start = 0; start < ref.size();) {
    auto end = ref.find('/', start);
    if (end == std::string_view::npos) end = ref.size();
    const std::string_view part = ref.substr(start, end - start);
    if (part.starts_with(".") || part.ends_with(".lock")) return false;
    start = end + 1;
  }
  return true;
}

TagList parse_tag_listing(std::string_view text) {
  TagList tags;
  for (std::string_view line : lines_of(text)) {
    const auto tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, tab);
    const std::string_view ref = line.substr(tab + 1);
    // Lines that do not fit are skipped without an error, so one odd name does not cost the rest
    // of the listing.
    if (!is_object_id(id) || !is_usable_tag_ref(ref)) continue;
    tags.emplace(std::string(ref.substr(TAGS_PREFIX.size())), std::string(id));
  }
  return tags;
}

std::vector<std::string> tags_left_out(std::string_view origin, std::string_view here) {
  // Every "<object id> TAB refs/tags/<name>" line as it stands, the names
  // git takes but this app does not among them.
  auto raw_tags = [](std::string_view text) {
    std::vector<std::pair<std::string, std::string>> tags;
    for (std::string_view line : lines_of(text)) {
      const auto tab = line.find('\t');
      if (tab == std::string_view::npos) continue;
      const std::string_view id = line.substr(0, tab);
      const std::string_view ref = line.substr(tab + 1);
      // A peeled line names the object a tag points at, not a tag.
      if (!is_object_id(id) || !ref.starts_with(TAGS_PREFIX) || ref.size() == TAGS_PREFIX.size() ||
          ref.ends_with("^{}"))
        continue;
      tags.emplace_back(std::string(ref.substr(TAGS_PREFIX.size())), std::string(id));
    }
    return tags;
  };
  // The local side is read by the same loose rule as origin's. With parse_tag_listing these names
  // would be missing here, and a tag already held would be reported as left out.
  std::map<std::string, std::string> held;
  for (auto& [name, id] : raw_tags(here)) held.emplace(std::move(name), std::move(id));
  std::vector<std::string> names;
  for (auto& [name, id] : raw_tags(origin)) {
    if (is_usable_tag_ref(std::string(TAGS_PREFIX) + name)) continue;
    auto at = held.find(name);
    if (at != held.end() && at->second == id) continue;
    // A name listed twice is reported once, in the order origin gave.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

std::string left_out_tags_note(const std::vector<std::string>& names) {
  const std::size_t n = names.size();
  std::string note = "Left out " + std::to_string(n) + " of origin's tags, whose name" + (n == 1 ? "" : "s") +
                     " this app does not take (letters, digits and - _ . / + only, no part that starts with . "
                     "or ends with .lock): ";
  auto rest = [](std::size_t left) { return " and " + std::to_string(left) + " more."; };
  std::size_t shown = 0;
  for (; shown < n; ++shown) {
    const std::string quoted = (shown ? ", " : "") + quote_literal(names[shown]);
    // Room is kept for what says how many more there are.
    const std::size_t after = shown + 1 < n ? rest(n - shown - 1).size() : 1;
    if (note.size() + quoted.size() + after > TAG_NOTE_MAX_BYTES) break;
    note += quoted;
  }
  if (shown == 0) return note + "too long to show here.";
  return note + (shown < n ? rest(n - shown) : ".");
}

std::vector<std::string> tags_to_fetch(const TagList& origin, const TagList& here) {
  std::vector<std::string> names;
  for (const auto& [name, id] : origin) {
    auto local = here.find(name);
    // A tag that points elsewhere on origin is fetched like a missing one. Tags that exist only
    // here are not looked at.
    if (local == here.end() || local->second != id) names.push_back(name);
  }
  return names;
}

std::optional<TagList> fetched_tags(std::string_view fetch_head, const std::vector<std::string>& names) {
  // "<object id> TAB <empty or not-for-merge> TAB tag '<name>' of <url>";
  // a usable name holds no quote, so the first one after it ends it.
  TagList listed;
  for (std::string_view line : lines_of(fetch_head)) {
    const auto first = line.find('\t');
    // A missing first tab is passed on as npos, so the one test below covers both tabs.
    const auto second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first);
    const std::string_view mark = line.substr(first + 1, second - first - 1);
    std::string_view what = line.substr(second + 1);
    if (!is_object_id(id) || (!mark.empty() && mark != "not-for-merge") || !what.starts_with("tag '")) continue;
    what.remove_prefix(5);
    const auto quote = what.find('\'');
    if (quote == std::string_view::npos || !what.substr(quote).starts_with("' of ")) continue;
    const std::string name(what.substr(0, quote));
    // On a clash the entry stays with an empty id instead of being erased, so a later line for the
    // same name cannot bring it back.
    auto [at, added] = listed.emplace(name, std::string(id));
    if (!added && at->second != id) at->second.clear();  // two answers for one name: neither holds
  }
  TagList fetched;
  for (const auto& name : names) {
    auto found = listed.find(name);
    // All or nothing: one wanted name that is missing or has two ids gives no list at all, not a
    // partial one.
    if (found == listed.end() || found->second.empty()) return std::nullopt;
    fetched.emplace(name, found->second);
  }
  return fetched;
}

}  // namespace plim
