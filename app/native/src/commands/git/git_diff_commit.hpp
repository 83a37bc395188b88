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
// `file` and `orig_path` are the names' own bytes (see path_from_wire).
GitResult<GitDiff> git_diff(ShellServices& shell, const std::string& path, const std::string& file,
                            bool staged, const std::optional<std::string>& orig_path = std::nullopt);
// A commit of exactly `paths`, each the name's own bytes.
GitResult<GitCommitResult> git_commit(ShellServices& shell, const std::string& path,
                                      const std::string& message,
                                      const std::vector<std::string>& paths);

// A name as the page hands it back: its text, or where the status gave the
// name as bytes (pathBytes), those bytes in base64 in their place. None
// when the base64 does not decode.
std::optional<std::string> path_from_wire(const std::string& text, const std::optional<std::string>& bytes);

}  // namespace plim
