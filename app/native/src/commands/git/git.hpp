#pragma once
// The frame every git command shares: the GitError family, the mapping of
// runner failures onto its codes, the checks of names and paths before they
// reach git's command line, the folder guards (including the one that keeps
// the Plim clone out of reach), the argument lists of every git operation and
// the runner for local operations.
#include "commands/proc/proc.hpp"
#include "shell_services.hpp"

#include "json.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plim {

class CommandTable;

// In this order; the position is the code's number.
enum class GitErrorCode {
  GIT_NOT_FOUND,
  NOT_A_REPO,
  INSIDE_PLIM_REPO,
  REMOTE_MISMATCH,
  DIRTY_WORKTREE,
  MERGE_CONFLICT,
  AUTH_FAILED,
  NETWORK,
  DIFF_TOO_LARGE,
  EMPTY_COMMIT,
  NO_REMOTE,
  DETACHED_HEAD,
  NOT_GITHUB,
  DEST_EXISTS,
  PARSE_FAILED,
  STORE_UNREADABLE,
  PATH_EMPTY,
  PATH_NOT_ABSOLUTE,
  PATH_NOT_FOUND,
  PATH_NOT_A_DIRECTORY,
  INVALID_ARGUMENT,
  SPAWN_FAILED,
  TIMEOUT,
  KILLED,
  NONZERO_EXIT,
  IO_FAILED,
  INTERNAL,
};

const char* git_error_code_name(GitErrorCode code);

struct GitError {
  GitErrorCode code;
  std::string message;
  std::optional<int> exit_code;

  static GitError make(GitErrorCode code, std::string message) {
    return GitError{code, std::move(message), std::nullopt};
  }
  // {code, message, exitCode when present}.
  Json to_json() const;
};

template <typename T>
using GitResult = Expected<T, GitError>;

inline constexpr std::chrono::seconds GIT_TIMEOUT{120};
inline constexpr std::chrono::seconds GIT_NETWORK_TIMEOUT{900};
inline constexpr std::size_t REF_NAME_MAX_BYTES = 255;
inline constexpr const char* ORIGIN_REMOTE = "origin";

// A runner failure as a GitError with the same message and exit code.
GitError classify_git_failure(const ProcError& error);

// "{what} {quoted value} is not usable: {reason}." as InvalidArgument.
ProcError not_usable(const std::string& what, std::string_view value, const std::string& reason);

// A branch or revision name git cannot read as anything else.
struct RefName {
  std::string value;
  static Expected<RefName, ProcError> parse(std::string_view text);
};

// A path relative to the repository root that cannot read as an option or climb out.
// A name git takes for a new or existing branch, by the rules of
// `git check-ref-format --branch` (none of which starts with "-", so it can
// stand where git reads options); "@{-1}" and the like, which git expands
// from the reflog, are not names.
struct BranchName {
  std::string value;
  static Expected<BranchName, ProcError> parse(std::string_view text);
};

struct Pathspec {
  std::string value;
  static Expected<Pathspec, ProcError> parse(std::string_view text);
};
Expected<std::vector<Pathspec>, ProcError> parse_pathspecs(const std::vector<std::string>& paths);

struct RemoteName {
  std::string value;
  static Expected<RemoteName, ProcError> parse(std::string_view text);
};

// The Plim clone's folder from the settings store, none when not set.
GitResult<std::optional<std::string>> read_plim_repo_path(ShellServices& shell);

GitResult<std::string> check_project_folder(const std::string& path,
                                            const std::optional<std::string>& plim);
GitResult<std::string> check_repo_folder(const std::string& path,
                                         const std::optional<std::string>& plim);
std::optional<GitError> plim_clone_guard(const std::string& folder,
                                         const std::optional<std::string>& plim);
GitResult<std::string> check_work_folder(const std::string& path);

// One git invocation. Values from outside reach git only behind
// "--end-of-options" or "--", or as the value of "--message".
struct GitOp {
  enum class Kind {
    Version,
    Status,
    CurrentBranch,
    TopLevel,
    Verify,
    Pull,
    Fetch,
    Push,
    Clone,
    Switch,
    SwitchCreate,
    Add,
    Commit,
    Diff,
    Branches,
    RemoteUrl,
    RemoteUrls,
    ResolvedUrl,
    ConfigKeys,
    ExecPath,
    IndexEntries,
    GitFolders,
    ConfigValues,
    RemoteTags,
    Tags,
    HooksFolder,
    HookPath,
    HookRun,
    ConfigFiles,
    IncludePaths,
    EmptyTree,
  };
  Kind kind;
  std::string first;   // revision, remote, branch, URL or message; the diff's file
  std::string second;  // branch (pull, push) or folder name (clone)
  bool flag = false;   // set-upstream (push), staged (diff), more refspecs on standard input (fetch) or names too (config)
  std::vector<std::string> paths;
  // A push that enters no submodule, whatever the repository's config says.
  bool without_submodules = false;
  // Such a push that still refuses to go ahead while a submodule commit it
  // refers to is on none of that submodule's remotes.
  bool check_submodules = false;
  // Config values read as git reads a boolean (ConfigValues).
  bool booleans = false;
  // A push that only shows what it would do (and runs the pre-push hook).
  bool dry_run = false;

  // Status, diff, branch listings and the checks: nothing is written.
  bool reads_only() const {
    switch (kind) {
      case Kind::Version: case Kind::Status: case Kind::CurrentBranch: case Kind::TopLevel:
      case Kind::Verify: case Kind::Diff: case Kind::Branches: case Kind::RemoteUrl:
      case Kind::RemoteUrls: case Kind::ResolvedUrl: case Kind::ConfigKeys: case Kind::ExecPath:
      case Kind::IndexEntries: case Kind::GitFolders: case Kind::ConfigValues: case Kind::Tags:
      case Kind::HooksFolder: case Kind::HookPath: case Kind::ConfigFiles: case Kind::IncludePaths:
      case Kind::EmptyTree:
        return true;
      default:
        return false;
    }
  }
  // Status and a diff of the work tree: git reads the work tree's files,
  // through the filters their attributes name, in every submodule the call
  // reaches.
  bool compares_work_tree() const { return kind == Kind::Status || (kind == Kind::Diff && !flag); }
  // Pull, fetch, push, clone and the remote's tag listing: the calls that
  // talk to a remote, and may hold the GitHub token while they do.
  bool reaches_remote() const {
    return kind == Kind::Pull || kind == Kind::Fetch || kind == Kind::Push || kind == Kind::Clone ||
           kind == Kind::RemoteTags;
  }

  static GitOp version() { return {Kind::Version}; }
  static GitOp status() { return {Kind::Status}; }
  static GitOp current_branch() { return {Kind::CurrentBranch}; }
  static GitOp top_level() { return {Kind::TopLevel}; }
  static GitOp verify(const RefName& rev) { return {Kind::Verify, rev.value}; }
  static GitOp pull(const RemoteName& remote, const RefName& branch) {
    return {Kind::Pull, remote.value, branch.value};
  }
  // What a pull fetches, and nothing else: the remote's branch, and with
  // `more_on_input` the refs named one a line on standard input after it,
  // into FETCH_HEAD alone (no remote-tracking branch, no tag written),
  // entering no submodule and running no program the repository names for
  // a fetch (its hooks aside, which the caller points elsewhere).
  static GitOp fetch(const RemoteName& remote, const RefName& branch, bool more_on_input = false) {
    return {Kind::Fetch, remote.value, branch.value, more_on_input};
  }
  // The remote's tags, "<object id> TAB refs/tags/<name>" a line, peeled
  // ones left out.
  static GitOp remote_tags(const RemoteName& remote) { return {Kind::RemoteTags, remote.value}; }
  // This repository's tags, in the same form.
  static GitOp tags() { return {Kind::Tags}; }
  static GitOp push(const RemoteName& remote, const RefName& branch, bool set_upstream,
                    bool without_submodules = false, bool check_submodules = false) {
    GitOp op{Kind::Push, remote.value, branch.value, set_upstream};
    op.without_submodules = without_submodules;
    op.check_submodules = without_submodules && check_submodules;
    return op;
  }
  static GitOp clone(std::string url, std::string folder) {
    return {Kind::Clone, std::move(url), std::move(folder)};
  }
  static GitOp switch_to(const RefName& branch) { return {Kind::Switch, branch.value}; }
  static GitOp switch_create(const RefName& branch) { return {Kind::SwitchCreate, branch.value}; }
  static GitOp switch_to(const BranchName& branch) { return {Kind::Switch, branch.value}; }
  static GitOp switch_create(const BranchName& branch) { return {Kind::SwitchCreate, branch.value}; }
  static GitOp add(const std::vector<Pathspec>& paths);
  static GitOp commit(std::string message, const std::vector<Pathspec>& paths);
  // The work tree's changes to one file against the index, never refreshing
  // (and so never writing) the index; staged: the index's against `tree`
  // (the commit HEAD names, or the empty tree on an unborn branch), a
  // rename from `renamed_from` shown as one.
  static GitOp diff(const Pathspec& file, bool staged, std::string tree = "HEAD",
                    const std::optional<Pathspec>& renamed_from = std::nullopt) {
    GitOp op{Kind::Diff, file.value, staged ? std::move(tree) : std::string(), staged};
    if (staged && renamed_from) op.paths.push_back(renamed_from->value);
    return op;
  }
  // The object id of the empty tree in the repository's object format.
  static GitOp empty_tree() { return {Kind::EmptyTree}; }
  static GitOp branches() { return {Kind::Branches}; }
  static GitOp remote_url(const RemoteName& remote) { return {Kind::RemoteUrl, remote.value}; }
  // Every URL of the remote git will use to fetch (or push), after the
  // config's rewriting (insteadOf, pushInsteadOf, pushurl).
  static GitOp remote_urls(const RemoteName& remote, bool push) { return {Kind::RemoteUrls, remote.value, {}, push}; }
  // A URL as git will use it after insteadOf rewriting.
  static GitOp resolved_url(std::string url) { return {Kind::ResolvedUrl, std::move(url)}; }
  // The keys matching one of our own patterns in every config scope, each
  // with its scope; reading config runs nothing.
  static GitOp config_keys(std::string pattern) { return {Kind::ConfigKeys, std::move(pattern)}; }
  // The same settings with their values: the scope, then "<key>\n<value>"
  // (the key alone for a key without a value), NUL-terminated.
  static GitOp scoped_config_entries(std::string pattern) {
    GitOp op{Kind::ConfigKeys, std::move(pattern)};
    op.flag = true;
    return op;
  }
  // Where git keeps the programs it starts itself (its https transport among them).
  static GitOp exec_path() { return {Kind::ExecPath}; }
  // Every entry of the index with its mode (the submodules among them).
  static GitOp index_entries() { return {Kind::IndexEntries}; }
  // The repository's git folder, its objects folder and its FETCH_HEAD file,
  // absolute, one a line.
  static GitOp git_folders() { return {Kind::GitFolders}; }
  // Every value of one of our own config keys, NUL-terminated.
  static GitOp config_values(std::string key) { return {Kind::ConfigValues, std::move(key)}; }
  // Every setting whose name matches `pattern`, in the order git reads
  // them: "<key>\n<value>", or "<key>" alone for a key without a value,
  // NUL-terminated.
  static GitOp config_entries(std::string pattern) {
    GitOp op{Kind::ConfigValues, std::move(pattern)};
    op.flag = true;
    return op;
  }
  // The same for boolean settings, each value as git reads it: "true" or
  // "false".
  static GitOp config_bools(std::string pattern) {
    GitOp op = config_entries(std::move(pattern));
    op.booleans = true;
    return op;
  }
  // The folder git takes the repository's hooks from, absolute (its own
  // core.hooksPath, from whichever scope, resolved as git resolves it).
  static GitOp hooks_folder() { return {Kind::HooksFolder}; }
  // The path git runs the hook `name` by, as git names it from the work
  // tree's root (relative there unless the folder is given absolute).
  static GitOp hook_path(std::string name) { return {Kind::HookPath, std::move(name)}; }
  // The hook `name` run by git itself, with `args`: as a git command runs
  // it, but with nothing on its standard input.
  static GitOp hook_run(std::string name, std::vector<std::string> args) {
    GitOp op{Kind::HookRun, std::move(name)};
    op.paths = std::move(args);
    return op;
  }
  // The repository's config file and its work tree's, absolute, one a line.
  static GitOp config_files() { return {Kind::ConfigFiles}; }
  // The include paths one config file sets itself, "<key>\n<path>" each,
  // NUL-terminated, "~" expanded; read as a lone file, so that neither it
  // nor the repository's config follows any include while git reads it.
  static GitOp include_paths(std::string file) { return {Kind::IncludePaths, std::move(file)}; }
};

// The keys the repository's own config (its local and worktree files, with
// what they include) sets, from the ConfigKeys output. A repository that
// arrives as a folder brings these along; the user's and the machine's
// config do not come with it.
std::vector<std::string> repository_config_keys(std::string_view listing);

// The op's argument list, after "--no-pager".
std::vector<std::string> git_op_args(const GitOp& op);

// Config in command scope, which git reads after the repository's own, so
// that git reaches no remote: every transport git knows by name switched
// off, and the default for any other. (A partial clone fetches an object it
// lacks from its promisor remote the moment a call reads it, through
// whatever program the repository's config names for that remote.)
std::vector<std::pair<std::string, std::string>> remote_transports_switched_off();

// The transport list (ProcSpec::git_transports) that allows none. git obeys
// the list over every config, where a repository can allow a transport of a
// name it chooses itself and answer for it with an alias of its own, which
// no fixed list of names switches off. "/" names no transport; an empty
// list would allow the empty name (a URL beginning "::").
inline constexpr const char* NO_GIT_TRANSPORT = "/";

// The ProcSpec of a local git run in `folder`. A call that only looks
// reaches no remote.
ProcSpec git_args(const GitOp& op, const std::string& folder);

// The keys matching `pattern` (an extended regular expression over lower-case
// section and variable names) that the repository in `folder` sets itself.
GitResult<std::vector<std::string>> repository_keys(const std::string& folder, const std::string& pattern);

// The NUL-terminated entries a `git config` call in `folder` answers with;
// none where git answers 1 (nothing set, or no key matched).
GitResult<std::vector<std::string>> config_listing(const std::string& folder, const GitOp& op);

// One local git run, captured, uncancellable, with GIT_TIMEOUT. A call that
// compares the work tree runs with the filters of the repositories it
// reaches switched off where their own config defines them (their names in
// `filters_off` when given), and one that only reads fails with its own
// sentence where git needed an object from a remote. With `read_out`,
// standard output goes there as it arrives instead of being kept.
GitResult<ProcOutput> run_git(const std::string& path, const GitOp& op,
                              std::vector<std::string>* filters_off = nullptr,
                              const OutputReader& read_out = {});

// Standard output as trimmed text, none when empty or git exited non-zero.
GitResult<std::optional<std::string>> git_text_or_none(const std::string& folder, const GitOp& op);
// The origin remote's URL, none when there is no origin.
GitResult<std::optional<std::string>> origin_url(const std::string& folder);

// Adds the git family's commands to the dispatcher's table.
void register_git_commands(CommandTable& table);

}  // namespace plim
