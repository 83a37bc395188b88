#pragma once
// The tags a pull of one branch brings. git brings none unless the remote's
// config asks for every tag (remote.<name>.tagOpt --tags). A pull with the
// GitHub token then lists origin's tags, fetches into FETCH_HEAD alone
// those this repository lacks or holds at another object, and offers them
// to the fast-forward, whose fetch writes them as git writes them (a moved
// tag is refused there as it is on any pull). The names come from the
// remote: only names of the ref-name rule are taken, and they go nowhere
// but behind "refs/tags/".
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plim {

// Tag name (what follows "refs/tags/") to object id.
using TagList = std::map<std::string, std::string>;

// Whether a fetch from a remote whose tagOpt values these are, in the order
// git reads them, brings every tag: the last "--tags" or "--no-tags"
// decides; git ignores any other value.
bool fetches_every_tag(const std::vector<std::string>& tag_opts);

// "refs/tags/" and a name that the ref-name rule (RefName::parse) takes
// whole, with no part that starts with "." or ends with ".lock", which git
// refuses too.
bool is_usable_tag_ref(std::string_view ref);

// Lines of "<object id> TAB refs/tags/<name>". A line of any other form, or
// with a name that is not usable, is left out; of a name listed twice, the
// first stands.
TagList parse_tag_listing(std::string_view text);

// The tag names of `origin`'s listing that parse_tag_listing leaves out
// for their names, in listing order, but those `here` (this repository's
// listing, as git writes it) holds at the same object: what a pull without
// the token would have brought.
std::vector<std::string> tags_left_out(std::string_view origin, std::string_view here);

// The run's line about them: how many, and as many of their names, quoted,
// as fit in TAG_NOTE_MAX_BYTES.
inline constexpr std::size_t TAG_NOTE_MAX_BYTES = 1000;
std::string left_out_tags_note(const std::vector<std::string>& names);

// The names of `origin`'s tags that `here` lacks or holds at another object.
std::vector<std::string> tags_to_fetch(const TagList& origin, const TagList& here);

// What FETCH_HEAD's text says the fetch of `names` (usable tag names, each
// fetched by its full ref name) brought; none when a name has no line, or
// lines that disagree.
std::optional<TagList> fetched_tags(std::string_view fetch_head, const std::vector<std::string>& names);

}  // namespace plim
