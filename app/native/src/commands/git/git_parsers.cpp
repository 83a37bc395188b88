/*
 * Turns git's text output into the structs and JSON the git commands answer with, and holds small
 * rules for remote URLs, object ids and branch names. Only StatusReader keeps state: feed gathers
 * bytes into NUL-ended records, take sorts each record by how it starts, add stores the entry or
 * only counts it, and finish closes the stream. finish must come last, as it moves the status out
 * and leaves the reader spent. The free functions depend on their arguments alone, and where input
 * does not fit they skip it or answer with an empty value.
 */
#include "git_parsers.hpp"
#include "commands/proc/proc.hpp"
#include "text.hpp"
#include "utf8.hpp"
#include "commands/documents.hpp"

#include <charconv>
#include <cstdint>

namespace plim {

namespace {

// Splits `text` at single spaces into at most `max` fields; the last keeps its spaces.
std::vector<std::string_view> split_fields(std::string_view text, std::size_t max) {
  std::vector<std::string_view> fields;
  // Stops one field short of `max`, so what is left becomes the last field with its spaces: "a b c
  // d" with a `max` of 3 gives "a", "b" and "c d". SIZE_MAX splits at each space, and empty text
  // still gives one empty field.
  while (fields.size() + 1 < max) {
    auto space = text.find(' ');
    if (space == std::string_view::npos) break;
    fields.push_back(text.substr(0, space));
    text.remove_prefix(space + 1);
  }
  fields.push_back(text);
  return fields;
}

// Reads all of `digits` or nothing: a sign, a trailing letter, empty text or a value past 32 bits
// gives 0, which a caller cannot tell from a real zero.
std::uint32_t parse_u32(std::string_view digits) {
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
  return value;
}

GitError parse_failed(const std::string& sentence, std::string_view record) {
  return GitError::make(GitErrorCode::PARSE_FAILED, sentence + quote_literal(to_utf8_lossy(record)));
}

// An entry for the names git gave, shown lossily where they are not UTF-8
// and kept as given beside.
StatusEntry named_entry(std::string_view path, std::optional<std::string_view> orig, bool staged, ChangeKind kind,
                        bool submodule_untracked_only = false) {
  StatusEntry e{to_utf8_lossy(path), std::nullopt, staged, kind, submodule_untracked_only};
  // The raw bytes are kept only where the shown name lost something, so their presence tells a
  // reader that `path` alone does not name the file.
  if (!is_valid_utf8(path)) e.path_bytes = std::string(path);
  if (orig) {
    e.orig_path = to_utf8_lossy(*orig);
    if (!is_valid_utf8(*orig)) e.orig_path_bytes = std::string(*orig);
  }
  return e;
}

// 250000 as "250,000".
std::string grouped_digits(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one at
    // i = 1 (6 left) and at i = 4 (3 left). The test for i > 0 keeps 123456 from starting with
    // one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}


}  // namespace

const char* change_kind_name(ChangeKind kind) {
  // Without a default, compilers that check enum switches can point out a kind added later; the
  // return after the switch answers for a value outside the enum.
  switch (kind) {
    case ChangeKind::MODIFIED: return "MODIFIED";
    case ChangeKind::ADDED: return "ADDED";
    case ChangeKind::DELETED: return "DELETED";
    case ChangeKind::RENAMED: return "RENAMED";
    case ChangeKind::COPIED: return "COPIED";
    case ChangeKind::TYPE_CHANGED: return "TYPE_CHANGED";
    case ChangeKind::UNTRACKED: return "UNTRACKED";
    case ChangeKind::UNMERGED: return "UNMERGED";
  }
  return "MODIFIED";
}

Json to_json(const GitStatus& status) {
  Json entries = Json::array();
  for (const auto& e : status.entries) {
    Json row = Json::object();
    row["path"] = e.path;
    row["origPath"] = nullable(e.orig_path);
    row["staged"] = e.staged;
    row["kind"] = change_kind_name(e.kind);
    // JSON strings hold Unicode text, which these bytes are not, hence base64. The key is left out
    // for names that are valid UTF-8.
    if (e.path_bytes) row["pathBytes"] = base64_encode(*e.path_bytes);
    if (e.orig_path_bytes) row["origPathBytes"] = base64_encode(*e.orig_path_bytes);
    entries.push_back(std::move(row));
  }
  Json out = Json::object();
  out["branch"] = nullable(status.branch);
  out["upstream"] = nullable(status.upstream);
  out["ahead"] = status.ahead;
  out["behind"] = status.behind;
  out["entries"] = std::move(entries);
  out["clean"] = status.clean;
  // Only where there were some, so that the answer keeps its shape otherwise.
  if (!status.filters_switched_off.empty()) out["filtersSwitchedOff"] = status.filters_switched_off;
  return out;
}

std::optional<ChangeKind> status_letter_kind(char letter) {
  switch (letter) {
    case 'M': return ChangeKind::MODIFIED;
    case 'A': return ChangeKind::ADDED;
    case 'D': return ChangeKind::DELETED;
    case 'R': return ChangeKind::RENAMED;
    case 'C': return ChangeKind::COPIED;
    case 'T': return ChangeKind::TYPE_CHANGED;
    case 'U': return ChangeKind::UNMERGED;
    default: return std::nullopt;
  }
}

StatusReader::StatusReader(std::size_t max_entries, std::size_t max_path_bytes)
    : max_entries_(max_entries), max_path_bytes_(max_path_bytes) {}

void StatusReader::feed(std::string_view bytes) {
  while (!bytes.empty() && !failed_) {
    const auto nul = bytes.find('\0');
    // Without a NUL, `nul` is npos and substr takes all that is left, so `part` is either the end
    // of a record or a piece of one.
    const std::string_view part = bytes.substr(0, nul);
    // Tested before anything is appended, so pending_ never grows past the limit, however the
    // stream was cut.
    if (pending_.size() + part.size() > STATUS_RECORD_MAX_BYTES) {
      failed_ = GitError::make(GitErrorCode::PARSE_FAILED,
                               "git status wrote a record longer than " +
                                   std::to_string(STATUS_RECORD_MAX_BYTES / (1024 * 1024)) +
                                   " MiB, which this app cannot read.");
      return;
    }
    if (nul == std::string_view::npos) {
      pending_.append(part);
      return;
    }
    // A record that lies whole in this chunk is read in place; one cut across chunks is joined in
    // pending_ first. pending_ is cleared right after the call, so take has to copy whatever it
    // keeps.
    if (pending_.empty()) {
      take(part);
    } else {
      pending_.append(part);
      take(pending_);
      pending_.clear();
    }
    bytes.remove_prefix(nul + 1);
  }
}

void StatusReader::add(StatusEntry entry) {
  // Counted before the limit is looked at, so the refusal can give the full number and not just
  // where keeping stopped.
  ++listed_;
  if (over_) return;
  const std::size_t bytes = entry.path.size() + (entry.orig_path ? entry.orig_path->size() : 0);
  // The entry that would cross a limit trips it: with a maximum of 3 entries, 3 are still answered
  // and the fourth ends the keeping.
  if (status_.entries.size() >= max_entries_ || path_bytes_ + bytes > max_path_bytes_) {
    // Nothing more is kept; what was is dropped, as no part is answered.
    over_ = true;
    // When the entry limit is reached, this stays false even if the bytes would be over as well,
    // so the refusal then speaks of the count.
    over_bytes_ = status_.entries.size() < max_entries_;
    status_.entries = {};
    return;
  }
  path_bytes_ += bytes;
  status_.entries.push_back(std::move(entry));
}

// Finishes the changed record take has set aside, with or without a source path. Each of the two
// state letters is judged by itself, so one record can give two entries: "MM" gives a staged and
// an unstaged MODIFIED, ".M" only the unstaged one. With "RM" both entries carry the source.
void StatusReader::end_rename(std::optional<std::string_view> orig) {
  const std::string path = std::move(renamed_path_);
  // Has to be cleared here, or take would read the next record as another source path.
  renamed_ = false;
  if (auto kind = status_letter_kind(renamed_xy_[0])) add(named_entry(path, orig, true, *kind));
  if (auto kind = status_letter_kind(renamed_xy_[1]))
    add(named_entry(path, orig, false, *kind, renamed_untracked_only_));
}

// Handles one record without its NUL. The check for a waiting rename comes before the look at the
// prefix, because a source path may itself start with "# " or "1 ".
void StatusReader::take(std::string_view record) {
  if (record.empty()) return;
  // A rename's record is followed by the path it came from.
  if (renamed_) {
    end_rename(record);
    return;
  }
  if (record.substr(0, 2) == "# ") {
    std::string_view header = record.substr(2);
    auto space = header.find(' ');
    std::string_view key = header.substr(0, space);
    std::string_view value = space == std::string_view::npos ? std::string_view() : header.substr(space + 1);
    if (key == "branch.head") {
      // Git writes this word where the branch name would stand, so it must not end up as a name.
      if (value == "(detached)") status_.branch.reset();
      else status_.branch = to_utf8_lossy(value);
    } else if (key == "branch.upstream") {
      status_.upstream = to_utf8_lossy(value);
    } else if (key == "branch.ab") {
      // The sign picks the field, not the position: "+2 -5" sets ahead to 2 and behind to 5.
      for (auto word : split_fields(value, SIZE_MAX)) {
        if (word.empty()) continue;
        if (word[0] == '+') status_.ahead = parse_u32(word.substr(1));
        else if (word[0] == '-') status_.behind = parse_u32(word.substr(1));
      }
    }
    return;
  }
  auto first_space = record.find(' ');
  // A record that does not start with one character and a space is skipped, and so is a type not
  // handled below. A known type with unreadable fields, by contrast, fails the whole read.
  if (first_space != 1) {
    // A lone one-character record has no space: its first field is the record.
    if (!(first_space == std::string_view::npos && record.size() == 1)) return;
  }
  char type = record[0];
  std::string_view rest = record.size() > 2 ? record.substr(2) : std::string_view();
  if (type == '1' || type == '2' || type == 'u') {
    // Fields after the type letter, with the path last: a rename has a score more than an ordinary
    // change, and an unmerged entry has the modes and ids of three stages. Since split_fields
    // leaves the last field whole, spaces in the path survive.
    std::size_t want = type == '1' ? 8 : type == '2' ? 9 : 10;
    auto fields = split_fields(rest, want);
    if (rest.empty() || fields.size() < want) {
      failed_ = parse_failed("git status wrote a record this app cannot read: ", record);
      return;
    }
    std::string_view xy = fields[0];
    // end_rename reads both letters by index, so a field of any other length has to stop here.
    if (xy.size() != 2) {
      failed_ = parse_failed("git status wrote an unreadable state field: ", record);
      return;
    }
    const std::string_view path = fields.back();
    if (type == 'u') {
      // A conflict gives one unstaged entry whatever its two letters are, so "UU" and "AA" come
      // out alike.
      add(named_entry(path, std::nullopt, false, ChangeKind::UNMERGED));
      return;
    }
    // Both '1' and '2' are set aside in the same way. An ordinary change is finished at once
    // without a source, while a rename waits for the next record, which may only arrive with a
    // later feed.
    renamed_ = true;
    renamed_path_ = std::string(path);
    renamed_xy_ = std::string(xy);
    // "S..U": a submodule with untracked content and nothing else.
    renamed_untracked_only_ = xy[1] == 'M' && fields[1] == "S..U";
    if (type == '1') end_rename(std::nullopt);
  } else if (type == '?') {
    add(named_entry(rest, std::nullopt, false, ChangeKind::UNTRACKED));
  }
}

GitResult<GitStatus> StatusReader::finish() {
  if (failed_) return *failed_;
  // A record without its NUL is the answer's last.
  if (!pending_.empty()) {
    take(pending_);
    pending_.clear();
    if (failed_) return *failed_;
  }
  // A rename whose source never came is still listed, just without an origin path.
  if (renamed_) end_rename(std::nullopt);
  if (over_) {
    // With the default limits, 250,001 changes give "git status listed 250,001 changes here, more
    // than the 250,000 this app lists." When the bytes were the reason, the middle part names the
    // 64 MiB instead.
    const std::string listed = "git status listed " + grouped_digits(listed_) + " changes here";
    const std::string what = over_bytes_ ? ", whose paths come to more than " +
                                               std::to_string(max_path_bytes_ / (1024 * 1024)) + " MiB,"
                                         : "";
    const std::string most = over_bytes_ ? " more than this app lists." : ", more than the " +
                                                                             grouped_digits(max_entries_) +
                                                                             " this app lists.";
    return GitError::make(GitErrorCode::IO_FAILED,
                          listed + what + most +
                              " Add generated or downloaded folders to .gitignore, or look at this work tree in "
                              "a terminal.");
  }
  // Worked out only after the last record; an untracked file is an entry too and makes the tree
  // not clean.
  status_.clean = status_.entries.empty();
  return std::move(status_);
}

GitResult<GitStatus> parse_porcelain_v2(std::string_view text) {
  StatusReader reader;
  reader.feed(text);
  return reader.finish();
}

Json to_json(const GitBranches& b) {
  Json rows = Json::array();
  for (const auto& r : b.branches) {
    Json row = Json::object();
    row["name"] = r.name;
    row["upstream"] = nullable(r.upstream);
    row["current"] = r.current;
    rows.push_back(std::move(row));
  }
  Json out = Json::object();
  out["current"] = nullable(b.current);
  out["branches"] = std::move(rows);
  return out;
}

GitBranches parse_branch_refs(std::string_view text) {
  GitBranches out;
  for (std::size_t start = 0; start < text.size();) {
    auto nl = text.find('\n', start);
    // A last line without a newline runs to the end of the text; `start` then lies past it and the
    // loop ends.
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(start, nl - start);
    start = nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (is_blank(line)) continue;
    std::vector<std::string_view> fields;
    // Empty fields are kept, as their position gives them their meaning: "main", 0x1F, 0x1F, "*"
    // is the current branch with no upstream.
    for (std::size_t f = 0;;) {
      auto sep = line.find('\x1f', f);
      fields.push_back(line.substr(f, sep == std::string_view::npos ? std::string_view::npos : sep - f));
      if (sep == std::string_view::npos) break;
      f = sep + 1;
    }
    BranchRow row;
    row.name = std::string(fields[0]);
    if (fields.size() > 1 && !fields[1].empty()) row.upstream = std::string(fields[1]);
    // A line with fewer fields is still a branch, only without an upstream or not current.
    row.current = fields.size() > 2 && trim_whitespace(fields[2]) == "*";
    if (row.current) out.current = row.name;
    out.branches.push_back(std::move(row));
  }
  return out;
}

std::string filters_switched_off_sentence(const std::vector<std::string>& names) {
  std::string listed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Three names are joined as "a, b and c", two as "a and b", and a single one gets no joint.
    if (i > 0) listed += i + 1 == names.size() ? " and " : ", ";
    listed += quote_literal(names[i]);
  }
  const bool one = names.size() == 1;
  return std::string("This app switched off the filter") + (one ? " " : "s ") + listed +
         ", which this repository's own configuration defines, so files " + (one ? "it" : "they") +
         " would clean can show as changed.";
}

std::optional<std::string> normalize_remote(std::string_view url_in) {
  const std::string trimmed = trim_whitespace(url_in);
  std::string_view url(trimmed);
  if (url.empty()) return std::nullopt;
  std::string host, path;
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) {
    std::string_view rest = url.substr(scheme + 3);
    auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view authority = rest.substr(0, slash);
    // The last '@' ends the user part, so one inside a user name or password does not spill into
    // the host.
    auto at = authority.rfind('@');
    host = std::string(at == std::string_view::npos ? authority : authority.substr(at + 1));
    path = std::string(rest.substr(slash + 1));
  } else {
    auto colon = url.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view before = url.substr(0, colon);
    auto at = before.find('@');
    // Without a scheme a user part is required, which keeps a local path such as "C:/work/repo"
    // from being read as host "C".
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view h = before.substr(at + 1);
    if (h.empty() || h.find('/') != std::string_view::npos) return std::nullopt;
    host = std::string(h);
    path = std::string(url.substr(colon + 1));
  }
  // A host starting with '[' is a bracketed IPv6 address, whose colons do not mark a port, so it
  // is left whole.
  if (host.empty() || host[0] != '[') {
    if (auto port = host.find(':'); port != std::string::npos) host.resize(port);
  }
  host = ascii_lower(host);
  if (host.compare(0, 4, "www.") == 0) host.erase(0, 4);
  auto strip_slashes = [](std::string& p) {
    std::size_t lead = p.find_first_not_of('/');
    p.erase(0, lead == std::string::npos ? p.size() : lead);
    while (!p.empty() && p.back() == '/') p.pop_back();
  };
  // The slashes go first, or "repo.git/" would not be seen to end in ".git". Cutting ".git" from
  // "x/.git" bares another slash, which is why they are trimmed once more below.
  strip_slashes(path);
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".git") == 0) {
    path.resize(path.size() - 4);
    while (!path.empty() && path.back() == '/') path.pop_back();
  }
  path = ascii_lower(path);
  // A path of nothing but slashes, or just ".git", has become empty by now.
  if (host.empty() || path.empty()) return std::nullopt;
  return host + "/" + path;
}

bool is_binary_diff(std::string_view text) {
  constexpr std::string_view marker = "Binary files ";
  // The marker counts only at the start of a line. Content lines of a diff begin with '+', '-' or
  // a space, so a text file that holds these words is not taken for binary.
  if (text.size() >= marker.size() && text.substr(0, marker.size()) == marker) return true;
  return text.find(std::string("\n") + std::string(marker)) != std::string_view::npos;
}

std::string_view cut_at_char_boundary(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text;
  // text[end] is the first byte cut off; while it is a UTF-8 continuation byte, the cut lies
  // inside a character and moves back. For "aé" (61 C3 A9) and a `max` of 2, `end` goes from 2 to
  // 1 and "a" is left.
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string escape_branch_for_url(std::string_view branch) {
  std::string out;
  // One pass over the input, so the '%' of an escape just written is not escaped again. A '/'
  // stays as it is: "feature/a#1" becomes "feature/a%231".
  for (char c : branch) {
    switch (c) {
      case '%': out += "%25"; break;
      case '#': out += "%23"; break;
      case '+': out += "%2B"; break;
      case '?': out += "%3F"; break;
      default: out += c;
    }
  }
  return out;
}

bool is_object_id(std::string_view text) {
  // The lengths of a SHA-1 and a SHA-256 id in hexadecimal; an abbreviated id is refused.
  if (text.size() != 40 && text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::optional<std::string> version_word(std::string_view banner) {
  std::size_t i = 0;
  // Each round skips white space and then takes one word. In "tool v1 7b rest" the words "tool"
  // and "v1" are passed over and "7b" comes back whole, letter included.
  while (i < banner.size()) {
    while (i < banner.size() && is_ascii_space(banner[i])) ++i;
    std::size_t start = i;
    while (i < banner.size() && !is_ascii_space(banner[i])) ++i;
    if (i > start && banner[start] >= '0' && banner[start] <= '9')
      return std::string(banner.substr(start, i - start));
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> unpushed_submodule_paths(std::string_view stderr_text) {
  constexpr std::string_view heading = "not be found on any remote:\n";
  // Searches from the end, so the last heading counts if there are several.
  const auto at = stderr_text.rfind(heading);
  if (at == std::string_view::npos) return std::nullopt;
  std::vector<std::string> paths;
  for (std::size_t start = at + heading.size(); start < stderr_text.size();) {
    auto end = stderr_text.find('\n', start);
    if (end == std::string_view::npos) end = stderr_text.size();
    const std::string_view line = stderr_text.substr(start, end - start);
    // The first line without the two-space indent, or with nothing after it, ends the list. A
    // heading with no paths under it gives an empty vector, which is not the same answer as
    // nullopt.
    if (!line.starts_with("  ") || line.size() == 2) break;
    paths.emplace_back(line.substr(2));
    start = end + 1;
  }
  return paths;
}

}  // namespace plim
