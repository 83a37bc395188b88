#pragma once
// The Plim repository commands: whether a folder is a clone of the studio's
// own repository, which commit its HEAD names, and the page's read grant.
// Only local reads; nothing here writes to the clone.
#include "dispatcher.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plim {

enum class MarkerKind { File, Dir, Any };

struct RepoMarker {
  const char* path;
  MarkerKind kind;
};

// What must exist under a clone, in the order `missing` lists them.
extern const std::vector<RepoMarker> REPO_MARKERS;

inline constexpr std::size_t SHORT_SHA_LEN = 7;

enum class HeadSource { LooseRef, PackedRef, Detached, Unborn, Unreadable };

struct RepoHead {
  std::optional<std::string> branch;
  std::optional<std::string> sha;
  bool detached = false;
  HeadSource source = HeadSource::Unreadable;
};

struct RepoValidation {
  std::string root;  // canonical, as UTF-8 text
  std::vector<std::string> missing;
  RepoHead head;
  bool ok() const { return missing.empty(); }
};

Json to_json(const RepoHead& head);
Json to_json(const RepoValidation& validation);

// Never fails: every failure is a HeadSource.
RepoHead read_repo_head(const std::string& root);

// The validation, or a PlimLibError record (PATH_EMPTY, PATH_NOT_FOUND,
// PATH_NOT_A_DIRECTORY). A folder with missing markers is an answer.
std::variant<RepoValidation, Json> validate_repo(const std::string& path);

Json not_a_clone_error(const std::vector<std::string>& missing);

// validate_repo, refusing a folder that is not a clone, then the shell's
// read grant of the canonical root.
std::variant<RepoValidation, Json> grant_repo_scope(ShellServices& shell, const std::string& path);

void register_plimlib_commands(CommandTable& table);

}  // namespace plim
