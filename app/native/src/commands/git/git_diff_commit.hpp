#pragma once
// One file's diff, and a commit of exactly the chosen paths.
#include "git.hpp"

#include "json.hpp"

namespace plim {

inline constexpr std::size_t DIFF_MAX_BYTES = 262144;
inline constexpr std::size_t COMMIT_MAX_FILES = 1000;
inline constexpr std::size_t COMMIT_MESSAGE_MAX_BYTES = 8192;

struct GitDiff {
  std::string text;  // valid UTF-8, at most DIFF_MAX_BYTES bytes
  bool truncated = false;
  bool binary = false;
};
Json to_json(const GitDiff& diff);

struct GitCommitResult {
  std::string sha;
  std::size_t files = 0;  // the number of paths given
};
Json to_json(const GitCommitResult& result);

// One file's diff as `git diff` (or with `staged`, `git diff --cached -M`)
// prints it; a staged rename's source in `orig_path` shows it as a rename.
GitResult<GitDiff> git_diff(ShellServices& shell, const std::string& path, const std::string& file,
                            bool staged, const std::optional<std::string>& orig_path = std::nullopt);
GitResult<GitCommitResult> git_commit(ShellServices& shell, const std::string& path,
                                      const std::string& message,
                                      const std::vector<std::string>& paths);

}  // namespace plim
