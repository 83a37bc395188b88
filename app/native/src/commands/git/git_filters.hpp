#pragma once
// The filters a repository's own configuration names (the clean, smudge
// and process programs git runs while it compares the work tree), switched
// off on every call that only looks. So are those of its submodules: git
// enters each to tell whether it is dirty, and there reads the submodule's
// own config, while what the call is given on the command line goes along.
// Finding them takes git runs of their own, each as long as the call itself
// on a small repository, so each answer is remembered per repository and
// asked again as soon as any file it came from, or any file that decides
// which repository git finds, has changed (for the submodules, the index).
#include "git.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace plim {

// The filter names among keys "filter.<name>.<variable>" (a name may hold
// dots, or be empty).
std::vector<std::string> filter_names(const std::vector<std::string>& keys);

// The config that switches those filters off: empty clean, smudge and
// process commands, and not required (a required filter without a command
// fails the call).
std::vector<std::pair<std::string, std::string>> filters_switched_off(const std::vector<std::string>& names);

// One setting of a `git config --show-scope -z --get-regexp` listing:
// its scope ("local", "worktree", "global", "system", "command"), its key
// and its value (none for a key written without one).
struct ScopedSetting {
  std::string scope;
  std::string key;
  std::optional<std::string> value;
};
// The settings of such a listing's NUL-terminated entries.
std::vector<ScopedSetting> scoped_settings(const std::vector<std::string>& entries);

// Which of the filters the repository's own scopes define are switched
// off: all of them but those whose clean, smudge, process and required
// settings git would take the same from the user's and the machine's
// config alone (a tool the user set up for every repository, which the
// repository merely names again).
struct FilterVerdict {
  std::vector<std::string> switched_off;
  bool follows_user_config = false;  // a filter was left running for that reason
};
FilterVerdict filters_to_switch_off(const std::vector<ScopedSetting>& settings);

// What the kernel reports of one path, links followed. A folder counts by
// its identity alone: its times move with every file written inside it.
struct PathIdentity {
  bool present = false;
  bool folder = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;  // since the epoch
  std::int64_t changed_ns = 0;
  bool operator==(const PathIdentity&) const = default;
};
PathIdentity path_identity(const std::string& path);

// The identities of everything that decides, for git started in `folder`,
// which repository it finds and what that repository's own config says:
// the `.git` entry, the common-folder pointer, HEAD, the objects and refs
// folders (what makes git take the folder as a repository rather than
// look further up), the config and the work tree's config. None when git
// could read something they do not cover: no `.git` here, one git would
// not accept, a pointer that reads differently by path and by name, or
// an environment that moves the common folder.
std::optional<std::vector<PathIdentity>> repository_config_identity(const std::string& folder);

// The repository's own config files for git started in `folder`, its config
// and its work tree's config.worktree (either may be missing), found as the
// identities are, without running git; none where those are none.
std::optional<std::vector<std::string>> repository_config_files(const std::string& folder);

// A file changed this recently may still change again within the same
// timestamp tick, leaving its identity as it was: what was read from it is
// not remembered.
inline constexpr std::chrono::seconds CONFIG_SETTLE_TIME{2};

// The clock file times are compared with (wall time since the epoch).
using WallClock = std::function<std::chrono::nanoseconds()>;
// Tests set one ahead of the files they have just written; empty: the real clock.
void set_repository_config_clock(WallClock clock);

// The filters switched off (as above) in the repository at `folder` (a
// canonical work folder) and in every submodule git would enter from it:
// all of them, or with `under` only those at or below that path (a call
// limited to that path enters no other). Each repository's answer is
// remembered from an earlier call while every identity above is unchanged
// and was settled when it was read, otherwise read from git. Config that
// includes other files, and a filter left running as the user's config
// has it, is read every time (those files are not among the identities).
// Submodules nested deeper than eight levels are refused
// (INVALID_ARGUMENT): git would enter them too.
GitResult<std::vector<std::string>> repository_filters_switched_off(const std::string& folder,
                                                                    const std::optional<std::string>& under);

}  // namespace plim
