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

// The most changes a status answers with, and the most bytes their paths
// may take together; past either the status is refused, never cut.
inline constexpr std::size_t STATUS_MAX_ENTRIES = 250000;
inline constexpr std::size_t STATUS_MAX_PATH_BYTES = 64 * 1024 * 1024;
// The longest record git's status may write (a rename's two paths and its
// fields); a longer one cannot be a path this system holds.
inline constexpr std::size_t STATUS_RECORD_MAX_BYTES = 1024 * 1024;

// Reads `git status --porcelain=v2 --branch -z` output as it streams: each
// record is taken as soon as its NUL arrives, so the answer is never held
// whole. Past the limits the changes are only counted, so the refusal can
// say how many git listed.
class StatusReader {
 public:
  explicit StatusReader(std::size_t max_entries = STATUS_MAX_ENTRIES,
                        std::size_t max_path_bytes = STATUS_MAX_PATH_BYTES);
  // The next bytes of the answer, cut anywhere.
  void feed(std::string_view bytes);
  // The status once git's answer has ended, or why there is none.
  GitResult<GitStatus> finish();

 private:
  void take(std::string_view raw);
  void add(StatusEntry entry);
  void end_rename(std::optional<std::string_view> orig);

  std::size_t max_entries_;
  std::size_t max_path_bytes_;
  std::string pending_;  // the record whose NUL has not come yet
  // A changed entry's record, waiting for a rename's source.
  bool renamed_ = false;
  std::string renamed_path_;
  std::string renamed_xy_;
  bool renamed_untracked_only_ = false;
  GitStatus status_;
  std::size_t listed_ = 0;      // changes git listed, kept or not
  std::size_t path_bytes_ = 0;  // bytes of the paths kept
  bool over_ = false;           // past a limit: only counting
  bool over_bytes_ = false;
  std::optional<GitError> failed_;
};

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
