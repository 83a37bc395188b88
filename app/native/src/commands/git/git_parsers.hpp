#pragma once
// Readers of git's machine-readable output and the small text rules of the
// git commands, as pure functions.
#include "git.hpp"

#include "json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plim {

enum class ChangeKind { MODIFIED, ADDED, DELETED, RENAMED, COPIED, TYPE_CHANGED, UNTRACKED, UNMERGED };
const char* change_kind_name(ChangeKind kind);

struct StatusEntry {
  std::string path;                    // relative to the repository root, as git printed it
  std::optional<std::string> orig_path;  // a rename's or copy's source
  bool staged = false;                 // index side (true) or working tree (false)
  ChangeKind kind = ChangeKind::MODIFIED;
  // A submodule whose only change is untracked content in its work tree.
  bool submodule_untracked_only = false;
  // The names as git gave them, where they are not UTF-8 (`path` and
  // `orig_path` then show them with U+FFFD in place of what is not).
  std::optional<std::string> path_bytes;
  std::optional<std::string> orig_path_bytes;
};

struct GitStatus {
  std::optional<std::string> branch;    // none on a detached HEAD
  std::optional<std::string> upstream;
  std::uint32_t ahead = 0;
  std::uint32_t behind = 0;
  std::vector<StatusEntry> entries;     // in git's order
  bool clean = true;                    // no entries
  // The filters the repository's own config defines that this look ran
  // without, by name: files they would clean can show as changed.
  std::vector<std::string> filters_switched_off;
};

Json to_json(const GitStatus& status);

// The kind of a porcelain status letter; none for "." and unknown letters.
std::optional<ChangeKind> status_letter_kind(char letter);

// `git status --porcelain=v2 --branch -z` output, as git wrote it.
GitResult<GitStatus> parse_porcelain_v2(std::string_view text);

struct BranchRow {
  std::string name;
  std::optional<std::string> upstream;
  bool current = false;
};

struct GitBranches {
  std::optional<std::string> current;  // none when no branch is HEAD
  std::vector<BranchRow> branches;     // in git's order
};

Json to_json(const GitBranches& branches);

// for-each-ref lines "name 0x1F upstream 0x1F HEAD-mark". Never fails.
GitBranches parse_branch_refs(std::string_view text);

// The sentence that says a look ran without the filters `names` (at least
// one), which the repository's own configuration defines.
std::string filters_switched_off_sentence(const std::vector<std::string>& names);

// "host/path" in lower case without scheme, user, port, "www." and ".git"; none
// when the URL has no host or no path.
std::optional<std::string> normalize_remote(std::string_view url);

// git reported the file as binary.
bool is_binary_diff(std::string_view text);

// The longest prefix of at most `max` bytes that ends on a character boundary.
std::string_view cut_at_char_boundary(std::string_view text, std::size_t max);

// A branch name as a path segment of a web address: "%", "#", "+" and "?" escaped.
std::string escape_branch_for_url(std::string_view branch);

// A full object id: 40 or 64 lower-case hexadecimal digits.
bool is_object_id(std::string_view text);

// The first white-space-separated word starting with an ASCII digit.
std::optional<std::string> version_word(std::string_view banner);

// The submodule paths git's push listed as holding commits no remote of
// theirs has ("...can\nnot be found on any remote:", then one "  <path>" a
// line), from its standard error; none when git did not refuse for that.
std::optional<std::vector<std::string>> unpushed_submodule_paths(std::string_view stderr_text);

}  // namespace plim
