/*
 * Turns a typed git operation into an argument list, runs it in a checked folder and sorts
 * failures into the app's error codes. Names and paths from outside go through a parse function
 * first, so a malformed one is refused before a process starts. run_git is the main path:
 * check_work_folder, git_args, the repository's filters switched off where the work tree is
 * compared, run_captured, then classify_git_failure if it failed. It does not apply the Plim clone
 * guard; a caller that needs it goes through check_project_folder or check_repo_folder first.
 * Apart from constant tables, no state is shared between calls.
 */
#include "git.hpp"
#include "git_filters.hpp"
#include "text.hpp"
#include "command_error.hpp"
#include "paths.hpp"
#include "settings_store.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace plim {

namespace {

// Indexed by the numeric value of GitErrorCode, so the order here must follow the enum's. A code
// added in the middle of one has to go in the same place in the other.
constexpr std::array<const char*, 27> GIT_CODE_NAMES = {
    "GIT_NOT_FOUND",     "NOT_A_REPO",        "INSIDE_PLIM_REPO",   "REMOTE_MISMATCH",
    "DIRTY_WORKTREE",    "MERGE_CONFLICT",    "AUTH_FAILED",        "NETWORK",
    "DIFF_TOO_LARGE",    "EMPTY_COMMIT",      "NO_REMOTE",          "DETACHED_HEAD",
    "NOT_GITHUB",        "DEST_EXISTS",       "PARSE_FAILED",       "STORE_UNREADABLE",
    "PATH_EMPTY",        "PATH_NOT_ABSOLUTE", "PATH_NOT_FOUND",     "PATH_NOT_A_DIRECTORY",
    "INVALID_ARGUMENT",  "SPAWN_FAILED",      "TIMEOUT",            "KILLED",
    "NONZERO_EXIT",      "IO_FAILED",         "INTERNAL",
};

// The phrase lists are written in lower case because the text they are matched against is lowered
// first; a capital letter here would never match.
const std::vector<std::string> AUTH_PHRASES = {
    "authentication failed",
    "could not read username",
    "could not read password",
    "terminal prompts disabled",
    "permission denied (publickey)",
    "support for password authentication was removed",
    "invalid username or token",
    "the requested url returned error: 403",
};
const std::vector<std::string> NETWORK_PHRASES = {
    "could not resolve host", "could not resolve proxy", "failed to connect to",
    "connection timed out",   "connection refused",      "network is unreachable",
    "ssl certificate problem",
};
// Covers both directions: a pull that cannot fast-forward and a push the remote rejects because it
// holds newer work share the code MERGE_CONFLICT.
const std::vector<std::string> MERGE_PHRASES = {
    "not possible to fast-forward",
    "need to specify how to reconcile divergent branches",
    "automatic merge failed",
    "conflict (content)",
    "conflict (modify/delete)",
    "updates were rejected because the remote contains work",
    "fetch first",
    "(non-fast-forward)",
};
const std::vector<std::string> EMPTY_COMMIT_PHRASES = {
    "nothing to commit", "no changes added to commit", "nothing added to commit"};
const std::vector<std::string> NOT_A_REPO_PHRASES = {"not a git repository"};

bool contains_any(const std::string& text, const std::vector<std::string>& phrases) {
  for (const auto& p : phrases)
    if (text.find(p) != std::string::npos) return true;
  return false;
}

// Gives the code for failures of the process itself. For NonzeroExit it is only a starting value,
// which classify_git_failure replaces when git's words say more.
GitErrorCode code_for_kind(ProcErrorKind kind) {
  switch (kind) {
    case ProcErrorKind::BinNotFound: return GitErrorCode::GIT_NOT_FOUND;
    case ProcErrorKind::CwdNotAbsolute: return GitErrorCode::PATH_NOT_ABSOLUTE;
    case ProcErrorKind::CwdNotFound: return GitErrorCode::PATH_NOT_FOUND;
    case ProcErrorKind::CwdNotADirectory: return GitErrorCode::PATH_NOT_A_DIRECTORY;
    case ProcErrorKind::InvalidArgument: return GitErrorCode::INVALID_ARGUMENT;
    case ProcErrorKind::SpawnFailed: return GitErrorCode::SPAWN_FAILED;
    case ProcErrorKind::Timeout: return GitErrorCode::TIMEOUT;
    case ProcErrorKind::Killed: return GitErrorCode::KILLED;
    case ProcErrorKind::NonzeroExit: return GitErrorCode::NONZERO_EXIT;
    case ProcErrorKind::IoFailed: return GitErrorCode::IO_FAILED;
    // Output past the limit has no code of its own and is reported as a read failure.
    case ProcErrorKind::OutputTooLong: return GitErrorCode::IO_FAILED;
  }
  return GitErrorCode::IO_FAILED;
}

// The first line of git's standard output that holds one of `phrases`.
std::optional<std::string> line_with_phrase(const std::string& out,
                                            const std::vector<std::string>& phrases) {
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t nl = out.find('\n', start);
    // A last line without a newline still counts: it runs to the end of the text, and the next
    // `start` then lies past the end and stops the loop.
    if (nl == std::string::npos) nl = out.size();
    std::string line = to_utf8_lossy(std::string_view(out).substr(start, nl - start));
    // The match is made on a lowered copy, but the line is returned in git's own spelling because
    // it is shown to the user.
    if (contains_any(ascii_lower(line), phrases)) return trim_whitespace(line);
    start = nl + 1;
  }
  return std::nullopt;
}

// git refused to reach a remote: only a partial clone's fetch of an object
// it lacks tries to on a call that only looks.
bool refused_a_transport(const ProcError& error) {
  if (error.kind != ProcErrorKind::NonzeroExit) return false;
  const std::string text = ascii_lower(error.message + "\n" + error.stderr_tail);
  const auto at = text.find("transport '");
  // Matched in two halves because the transport's name stands between them, as in "transport
  // 'file' not allowed".
  return at != std::string::npos && text.find("' not allowed", at) != std::string::npos;
}

constexpr const char* NO_FETCH_WHILE_LOOKING =
    "git needs an object this repository does not hold: it is a partial clone, which fetches missing "
    "objects from its remote on demand, and this app does not fetch while it only looks. Fetch them in a "
    "terminal if you trust that remote, then look again.";

// git's own words when the includes of the configuration it reads nest
// deeper than it follows: the file it would have included and the one that
// includes it, each on a line of its own after a tab.
std::optional<std::string> include_depth_sentence(const std::string& stderr_text) {
  constexpr std::string_view said = "exceeded maximum include depth";
  const auto at = stderr_text.find(said);
  if (at == std::string::npos) return std::nullopt;
  // Finds the heading followed by a newline and a tab and returns the rest of that second line.
  // The 2 added to the start skips those two characters.
  auto quoted_line_after = [&](std::string_view heading, std::size_t from) -> std::optional<std::string> {
    const auto found = stderr_text.find(std::string(heading) + "\n\t", from);
    if (found == std::string::npos) return std::nullopt;
    const auto start = found + heading.size() + 2;
    // When no newline follows, find gives npos, and npos minus `start` is still more than what is
    // left, so substr takes everything to the end.
    return stderr_text.substr(start, stderr_text.find('\n', start) - start);
  };
  const auto inner = quoted_line_after("while including", at);
  // The including file is looked up only once the included one was found. The sentence names both
  // or neither, so a differently worded message still gives a usable explanation.
  const auto outer = inner ? quoted_line_after("from", at) : std::nullopt;
  std::string where;
  if (inner && outer) where = " (git stopped at " + *inner + ", which " + *outer + " includes)";
  return "git refuses to read this repository's configuration: its includes (include.path and "
         "includeIf.<condition>.path) nest deeper than git follows them, as they do when a file includes itself" +
         where + ". Remove the include that goes too deep, and try again.";
}

// stat follows symbolic links, so a link to a folder counts as one. Any stat failure, such as a
// missing path or no permission, reads as false.
bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

const char* git_error_code_name(GitErrorCode code) {
  return GIT_CODE_NAMES[static_cast<std::size_t>(code)];
}

Json GitError::to_json() const {
  return git_error(git_error_code_name(code), message, exit_code);
}

// Starts from the code for the process failure and refines it only when git ran and exited
// nonzero. The lists are tried in a fixed order and the first hit wins: text with both "could not
// read username" and "connection refused" becomes AUTH_FAILED. With no hit the code stays
// NONZERO_EXIT and the message is kept.
GitError classify_git_failure(const ProcError& error) {
  GitError out{code_for_kind(error.kind), error.message, error.exit_code};
  if (error.kind != ProcErrorKind::NonzeroExit) return out;
  // Looked for before the phrase lists, since this case replaces the whole message and not just
  // the code.
  if (auto deep = include_depth_sentence(error.stderr_tail)) {
    out.code = GitErrorCode::INVALID_ARGUMENT;
    out.message = std::move(*deep);
    return out;
  }
  // The whole recent stderr, not just the quoted last line.
  const std::string text = ascii_lower(error.message + "\n" + error.stderr_tail);
  if (contains_any(text, AUTH_PHRASES)) out.code = GitErrorCode::AUTH_FAILED;
  else if (contains_any(text, NETWORK_PHRASES)) out.code = GitErrorCode::NETWORK;
  else if (contains_any(text, MERGE_PHRASES)) out.code = GitErrorCode::MERGE_CONFLICT;
  else if (contains_any(text, EMPTY_COMMIT_PHRASES)) out.code = GitErrorCode::EMPTY_COMMIT;
  else if (contains_any(text, NOT_A_REPO_PHRASES)) out.code = GitErrorCode::NOT_A_REPO;
  else if (auto line = line_with_phrase(error.captured_out, EMPTY_COMMIT_PHRASES)) {
    // git commit says "nothing to commit" on standard output, not standard error.
    out.code = GitErrorCode::EMPTY_COMMIT;
    // Git's line is added only if the message does not already quote one, so the user does not
    // read two "it said" parts.
    if (ascii_lower(error.message).find(" it said: ") == std::string::npos) out.message += " It said: " + *line;
  }
  return out;
}

// Builds the same error type a failed process gives, without starting one, so callers handle a
// refused value and a failed run through one path.
ProcError not_usable(const std::string& what, std::string_view value, const std::string& reason) {
  return ProcError{ProcErrorKind::InvalidArgument,
                   what + " " + quote_literal(value) + " is not usable: " + reason + ".", {}, {}};
}

// Narrower than git's own rules: only a small ASCII alphabet passes, which also keeps out revision
// operators such as ~ ^ : and @{. The empty check must stay first, because front() and back()
// below need at least one character.
Expected<RefName, ProcError> RefName::parse(std::string_view text) {
  const std::string what = "branch or revision";
  const std::string dots = "git refuses a . at either end and .. anywhere";
  if (text.empty()) return not_usable(what, text, "it is empty");
  if (text.size() > REF_NAME_MAX_BYTES) return not_usable(what, text, "it is longer than 255 bytes");
  for (char c : text)
    if (!is_ascii_alnum(c) && c != '-' && c != '_' && c != '.' && c != '/' && c != '+')
      return not_usable(what, text, "only letters, digits and - _ . / + are allowed");
  if (text.front() == '.') return not_usable(what, text, dots);
  if (text.front() == '-') return not_usable(what, text, "a name starting with - is an option, not a ref");
  if (text.front() == '+')
    return not_usable(what, text, "a name starting with + is a forced update, not a ref");
  if (text.back() == '.' || text.find("..") != std::string_view::npos)
    return not_usable(what, text, dots);
  if (text.front() == '/' || text.back() == '/' || text.find("//") != std::string_view::npos)
    return not_usable(what, text, "a ref path segment may not be empty");
  if (ends_with(text, ".lock")) return not_usable(what, text, "git reserves the .lock suffix");
  return RefName{std::string(text)};
}

// Wider than RefName: it refuses what git refuses and lets other bytes through, so a branch named
// in Hebrew passes here but not there.
Expected<BranchName, ProcError> BranchName::parse(std::string_view text) {
  const std::string what = "branch";
  const std::string dots = "git refuses a . at the start of any part of the name, at its end, and .. anywhere";
  if (text.empty()) return not_usable(what, text, "it is empty");
  if (text.front() == '-') return not_usable(what, text, "a name starting with - is an option, not a branch");
  if (text == "HEAD") return not_usable(what, text, "git reserves that name");
  // The byte is read as unsigned so that UTF-8 bytes from 0x80 up are not taken for control
  // characters; as signed values they would be negative and fall below 0x20.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f || std::string_view(" ~^:?*[\\").find(static_cast<char>(c)) != std::string_view::npos)
      return not_usable(what, text, "git refuses spaces, control characters and ~ ^ : ? * [ \\ in a branch name");
  if (text.find("@{") != std::string_view::npos) return not_usable(what, text, "git reads @{ as a reflog entry");
  if (text.find("..") != std::string_view::npos || text.back() == '.') return not_usable(what, text, dots);
  std::size_t start = 0;
  // The bound is <= so that a trailing slash is seen: for "a/", the second round starts at 2,
  // which equals the size, finds an empty part and refuses the name.
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    const std::string_view part = text.substr(start, slash - start);
    if (part.empty()) return not_usable(what, text, "a part of the name between slashes may not be empty");
    if (part.front() == '.') return not_usable(what, text, dots);
    if (ends_with(part, ".lock")) return not_usable(what, text, "git reserves the .lock suffix");
    start = slash + 1;
  }
  return BranchName{std::string(text)};
}

// Accepts a path relative to the repository root and checks only its text; it need not exist, as
// with a deleted file that is to be committed.
Expected<Pathspec, ProcError> Pathspec::parse(std::string_view text) {
  const std::string what = "path";
  if (text.empty()) return not_usable(what, text, "it is empty");
  if (text.find('\0') != std::string_view::npos) return not_usable(what, text, "it contains a NUL byte");
  if (text.front() == '-') return not_usable(what, text, "a path starting with - reads as an option");
  if (text.front() == '/') return not_usable(what, text, "a pathspec is relative to the repository root");
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    // Only a whole segment equal to ".." is refused: "a/../b" fails, while a file named "a..b"
    // passes.
    if (text.substr(start, slash - start) == "..")
      return not_usable(what, text, ".. would climb out of the repository");
    start = slash + 1;
  }
  return Pathspec{std::string(text)};
}

// One bad path rejects the whole list, so an operation never runs on part of what was chosen. An
// empty list gives an empty result, not an error.
Expected<std::vector<Pathspec>, ProcError> parse_pathspecs(const std::vector<std::string>& paths) {
  std::vector<Pathspec> out;
  out.reserve(paths.size());
  for (const auto& p : paths) {
    auto parsed = Pathspec::parse(p);
    if (!parsed) return parsed.error();
    out.push_back(std::move(*parsed));
  }
  return out;
}

// Slashes and colons are outside the alphabet, so a URL or a path cannot stand in for a configured
// remote's name.
Expected<RemoteName, ProcError> RemoteName::parse(std::string_view text) {
  for (char c : text)
    if (!is_ascii_alnum(c) && c != '-' && c != '_' && c != '.')
      return not_usable("remote", text, "only letters, digits and - _ . are allowed");
  if (text.find("..") != std::string_view::npos)
    return not_usable("remote", text, "git reads .. as a revision range");
  return RemoteName{std::string(text)};
}

// An unreadable store is an error and not "no path set": an empty answer would make
// plim_clone_guard let every folder through.
GitResult<std::optional<std::string>> read_plim_repo_path(ShellServices& shell) {
  auto setting = read_plim_repo_setting(shell);
  if (!setting.readable)
    return GitError::make(GitErrorCode::STORE_UNREADABLE,
                          "Could not read the app settings to check the Plim repo path: " +
                              setting.error);
  return setting.path;
}

// Compares paths as text, so `folder` must already be canonical; the clone's path is made so here.
// With no path set, or one that does not resolve, there is no clone to compare with and nothing is
// refused.
std::optional<GitError> plim_clone_guard(const std::string& folder,
                                         const std::optional<std::string>& plim) {
  if (!plim) return std::nullopt;
  auto clone = canonical_path(*plim);
  if (!clone) return std::nullopt;
  // Both directions are checked. With the clone at /w/plim, this test refuses /w/plim/docs and the
  // next one refuses /w.
  if (at_or_below(folder, *clone))
    return GitError::make(GitErrorCode::INSIDE_PLIM_REPO,
                          folder + " is inside the tolvaran-plim repo (" + *clone +
                              "). The Plim repo is only ever changed through a pull request — "
                              "bind a client project's own repository instead.");
  if (at_or_below(*clone, folder))
    return GitError::make(GitErrorCode::INSIDE_PLIM_REPO,
                          folder + " contains the tolvaran-plim repo (" + *clone +
                              "), so committing here could sweep the Plim repo into a client's "
                              "history.");
  return std::nullopt;
}

GitResult<std::string> check_project_folder(const std::string& path,
                                            const std::optional<std::string>& plim) {
  // Trimming is used only for this test; the path goes on unchanged, so " /work" is then refused
  // as relative. The test also makes path[0] below valid.
  if (trim_whitespace(path).empty())
    return GitError::make(GitErrorCode::PATH_EMPTY, "No project folder is bound. Choose one first.");
  if (path[0] != '/')
    return GitError::make(GitErrorCode::PATH_NOT_ABSOLUTE,
                          path + " is a relative path, and a desktop app has no current directory.");
  std::string error;
  // Resolved before the guard runs, so a link that leads into the Plim clone is judged by where it
  // points. The canonical path is also what the caller gets back.
  auto resolved = canonical_path(path, &error);
  if (!resolved)
    return GitError::make(GitErrorCode::PATH_NOT_FOUND,
                          "Nothing exists at " + path + " (" + error + "). The folder may have been moved.");
  if (!is_dir(*resolved))
    return GitError::make(GitErrorCode::PATH_NOT_A_DIRECTORY, *resolved + " is a file, not a folder.");
  if (auto refused = plim_clone_guard(*resolved, plim)) return *refused;
  return *resolved;
}

GitResult<std::string> check_repo_folder(const std::string& path,
                                         const std::optional<std::string>& plim) {
  auto folder = check_project_folder(path, plim);
  if (!folder) return folder;
  struct stat st;
  // Only existence is tested, because .git is a plain file in a linked worktree or a submodule.
  // Parents are not searched: a subfolder of a repository is refused.
  if (::stat((*folder + "/.git").c_str(), &st) != 0)
    return GitError::make(GitErrorCode::NOT_A_REPO,
                          *folder + " is not a git repository — it has no .git. Bind the "
                                    "project's repository root.");
  return folder;
}

// The lighter check run_git makes on each call. It takes no Plim path, so the clone guard plays no
// part here.
GitResult<std::string> check_work_folder(const std::string& path) {
  auto folder = validate_cwd(path);
  if (!folder) return classify_git_failure(folder.error());
  return *folder;
}

GitOp GitOp::add(const std::vector<Pathspec>& paths) {
  GitOp op{Kind::Add};
  for (const auto& p : paths) op.paths.push_back(p.value);
  return op;
}

GitOp GitOp::commit(std::string message, const std::vector<Pathspec>& paths) {
  GitOp op{Kind::Commit, std::move(message)};
  for (const auto& p : paths) op.paths.push_back(p.value);
  return op;
}

// Builds the arguments without running anything. `first`, `second` and `flag` change meaning with
// the kind: `flag` adds --stdin to a fetch, --set-upstream to a push, and picks the staged side of
// a diff. Where --end-of-options is given, what follows cannot be read as an option.
std::vector<std::string> git_op_args(const GitOp& op) {
  using K = GitOp::Kind;
  // Paths are literal: "*" or ":/" in a chosen file name must not widen what
  // an add, commit or diff touches.
  const std::string literal = "--literal-pathspecs";
  std::vector<std::string> a;
  switch (op.kind) {
    case K::Version: a = {"--version"}; break;
    case K::Status:
      // With -z, entries end in NUL and file names are not quoted, so names with spaces, newlines
      // or non-ASCII letters arrive as they are.
      a = {"status", "--porcelain=v2", "--branch", "--untracked-files=all", "-z"};
      break;
    case K::CurrentBranch: a = {"branch", "--show-current"}; break;
    case K::TopLevel: a = {"rev-parse", "--show-toplevel"}; break;
    case K::Verify: a = {"rev-parse", "--verify", "--end-of-options", op.first}; break;
    // With --ff-only, diverged histories make the pull fail instead of creating a merge commit;
    // classify_git_failure then reports MERGE_CONFLICT.
    case K::Pull: a = {"pull", "--ff-only", "--end-of-options", op.first, op.second}; break;
    // The empty --refmap makes git ignore the refspecs configured for the remote, and --no-tags
    // stops tags from following, so the fetch updates only the refs it was asked for.
    case K::Fetch:
      // A repository's alternates make a fetch run the program its config
      // names for listing theirs; empty, it runs none. Housekeeping waits
      // for the pull's next step, where the hook that may veto it runs.
      a = {"-c", "fetch.recurseSubmodules=false", "-c", "submodule.recurse=false",
           "-c", "core.alternateRefsCommand=", "fetch", "--no-recurse-submodules", "--no-tags", "--refmap=",
           "--no-auto-maintenance"};
      if (op.flag) a.push_back("--stdin");
      a.insert(a.end(), {"--end-of-options", op.first, op.second});
      break;
    case K::RemoteTags: a = {"ls-remote", "--tags", "--refs", "--end-of-options", op.first}; break;
    case K::Tags:
      a = {"for-each-ref", "--format=%(objectname)%09%(refname)", "--end-of-options", "refs/tags/"};
      break;
    case K::Push:
      a = {"push"};
      // The choice is given both as configuration and as an option. The -c pairs must come before
      // the word "push", so the list is rebuilt rather than extended.
      if (op.without_submodules) {
        // "check" looks at the submodules' own remote-tracking refs and
        // reaches no remote; "on-demand" would push them.
        const std::string recurse = op.check_submodules ? "check" : "no";
        a = {"-c", "push.recurseSubmodules=" + recurse, "-c", "submodule.recurse=false", "push",
             "--recurse-submodules=" + recurse};
      }
      if (op.flag) a.push_back("--set-upstream");
      if (op.dry_run) a.push_back("--dry-run");
      a.insert(a.end(), {"--end-of-options", op.first, op.second});
      break;
    case K::Clone: a = {"clone", "--progress", "--end-of-options", op.first, op.second}; break;
    case K::Switch: a = {"switch", "--end-of-options", op.first}; break;
    // git 2.39 reads "--create --end-of-options X" as a branch named
    // "--end-of-options"; the name has passed RefName, so it cannot start with "-".
    case K::SwitchCreate: a = {"switch", "--create", op.first}; break;
    case K::Add:
      a = {literal, "add", "--"};
      a.insert(a.end(), op.paths.begin(), op.paths.end());
      break;
    // With paths, git commits the work tree's content of just those files and leaves other staged
    // changes staged. With none, it commits what is staged.
    case K::Commit:
      a = {literal, "commit", "--message", op.first, "--"};
      a.insert(a.end(), op.paths.begin(), op.paths.end());
      break;
    // The plumbing diffs: `git diff` refreshes the index first and writes
    // it, whatever GIT_OPTIONAL_LOCKS says. The options make them print
    // what `git diff` prints: conflicts combined, renames found.
    case K::Diff:
      // The staged side compares the index with the tree in `second`; the other side compares the
      // work tree with the index and needs no tree. Both switch off external diff programs and
      // text converters, which configuration could otherwise make git run.
      if (op.flag) {
        a = {literal, "diff-index", "-p", "-M", "--cached", "--no-color", "--no-ext-diff", "--no-textconv",
             op.second, "--"};
        a.insert(a.end(), op.paths.begin(), op.paths.end());
      } else {
        a = {literal, "diff-files", "-p", "--cc", "--no-color", "--no-ext-diff", "--no-textconv", "--"};
      }
      // The diffed path goes last, after "--", so it is read as a path even when a branch has the
      // same name.
      a.push_back(op.first);
      break;
    // Asking git for the empty tree's id gives it in the repository's own hash format, which a
    // fixed constant could not do.
    case K::EmptyTree: a = {"hash-object", "-t", "tree", "/dev/null"}; break;
    // Names as git stores them: ":short" adds "heads/" where a tag has the
    // same name.
    case K::Branches:
      // The fields are split by byte 0x1f, which cannot occur in a ref name. Dropping two parts
      // turns refs/heads/main into "main" and refs/remotes/origin/main into "origin/main".
      a = {"for-each-ref", "--format=%(refname:lstrip=2)%1f%(upstream:lstrip=2)%1f%(HEAD)",
           "--end-of-options", "refs/heads/"};
      break;
    case K::RemoteUrl: a = {"remote", "get-url", "--end-of-options", op.first}; break;
    case K::RemoteUrls:
      a = {"remote", "get-url", "--all"};
      if (op.flag) a.push_back("--push");
      a.insert(a.end(), {"--end-of-options", op.first});
      break;
    // Prints the address after git's insteadOf rewriting, and does so without contacting the
    // remote.
    case K::ResolvedUrl: a = {"ls-remote", "--get-url", "--end-of-options", op.first}; break;
    case K::ConfigKeys:
      a = {"config", "--show-scope", "-z", "--get-regexp", op.first};
      // Lands right after --show-scope, ahead of the pattern. Either way the output is pairs of
      // scope and entry; with `flag` set, the entry also holds the value after a newline.
      if (!op.flag) a.insert(a.begin() + 2, "--name-only");
      break;
    case K::ExecPath: a = {"--exec-path"}; break;
    case K::IndexEntries: a = {"ls-files", "-z", "--stage"}; break;
    case K::GitFolders:
      // Git answers in the order asked: the git folder, the objects folder, then FETCH_HEAD. A
      // reader that goes by position depends on that order.
      a = {"rev-parse", "--path-format=absolute", "--absolute-git-dir", "--git-path", "objects",
           "--git-path", "FETCH_HEAD"};
      break;
    case K::ConfigValues:
      a = {"config", "-z"};
      // Git then prints true or false whatever the spelling, so "yes" and "on" both read as true;
      // a value that is not a boolean makes the call fail.
      if (op.booleans) a.push_back("--type=bool");
      a.insert(a.end(), {op.flag ? "--get-regexp" : "--get-all", op.first});
      break;
    case K::HooksFolder: a = {"rev-parse", "--path-format=absolute", "--git-path", "hooks"}; break;
    case K::HookPath: a = {"rev-parse", "--git-path", "hooks/" + op.first}; break;
    case K::HookRun:
      a = {"hook", "run", op.first, "--"};
      a.insert(a.end(), op.paths.begin(), op.paths.end());
      break;
    case K::ConfigFiles:
      a = {"rev-parse", "--path-format=absolute", "--git-path", "config", "--git-path", "config.worktree"};
      break;
    case K::IncludePaths:
      // A git folder that cannot be one: git finds no repository, whose
      // config would be read with its includes.
      a = {"--git-dir=/dev/null", "config", "--file", op.first, "--no-includes", "-z", "--type=path",
           "--get-regexp", "^include(if\\..*)?\\.path$"};
      break;
  }
  // A repository's own configuration can name a program git runs while it
  // reads the work tree; a client's clone may bring one along. Calls that
  // only look never run it, nor do the calls that may hold the token while
  // it runs. (Commit and push keep their hooks: those are the studio's own
  // workflow.)
  if (op.reads_only() || op.reaches_remote()) a.insert(a.begin(), {"-c", "core.fsmonitor=false"});
  // Inserted after the -c pair so that it ends up in front: a status becomes --no-pager -c
  // core.fsmonitor=false status and so on. Git takes both only ahead of the subcommand.
  a.insert(a.begin(), "--no-pager");
  return a;
}

// Each transport is named because git prefers protocol.<name>.allow to the general protocol.allow;
// the general entry alone would lose to a repository that allows one by name.
std::vector<std::pair<std::string, std::string>> remote_transports_switched_off() {
  std::vector<std::pair<std::string, std::string>> config{{"protocol.allow", "never"}};
  for (const char* transport : {"file", "git", "ssh", "http", "https", "ftp", "ftps", "ext", "fd"})
    config.emplace_back(std::string("protocol.") + transport + ".allow", "never");
  return config;
}

// Describes the run without starting it; the folder is taken as given, so checking it is the
// caller's part. For operations that only read, transports are closed twice, through configuration
// and through `git_transports`.
ProcSpec git_args(const GitOp& op, const std::string& folder) {
  ProcSpec spec;
  spec.program = ProcProgram::Git;
  spec.args = git_op_args(op);
  spec.cwd = folder;
  spec.timeout = GIT_TIMEOUT;
  // A diff longer than the app reads is reported as too large to show: only
  // its beginning is needed to tell.
  if (op.kind == GitOp::Kind::Diff) spec.long_output = LongOutput::BoundedBeginning;
  if (op.reads_only()) {
    spec.git_config = remote_transports_switched_off();
    spec.git_transports = NO_GIT_TRANSPORT;
  }
  return spec;
}

// Keeps the keys set by the repository itself and drops those of the user or the system. For
// "global", "a.b", "local", "c.d" the result is just "c.d".
std::vector<std::string> repository_config_keys(std::string_view listing) {
  // NUL-terminated pairs: the scope, then the key.
  std::vector<std::string_view> fields;
  for (std::size_t start = 0; start < listing.size();) {
    auto end = listing.find('\0', start);
    if (end == std::string_view::npos) end = listing.size();
    fields.push_back(listing.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> keys;
  // Steps over whole pairs; a scope left without a key at the end is ignored instead of being read
  // past the list.
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2)
    if (fields[i] == "local" || fields[i] == "worktree") keys.emplace_back(fields[i + 1]);
  return keys;
}

GitResult<std::vector<std::string>> repository_keys(const std::string& folder, const std::string& pattern) {
  auto listing = run_captured(git_args(GitOp::config_keys(pattern), folder), RunControl::create());
  if (listing) return repository_config_keys(listing->out);
  // git config answers 1 when no key matches.
  if (listing.error().kind == ProcErrorKind::NonzeroExit && listing.error().exit_code == 1)
    return std::vector<std::string>();
  return classify_git_failure(listing.error());
}

// Like repository_keys, takes exit 1 as "nothing matched" and returns an empty list, but keeps
// entries of any scope as printed. Two NULs in a row give an empty entry, so an empty value is not
// lost.
GitResult<std::vector<std::string>> config_listing(const std::string& folder, const GitOp& op) {
  auto listing = run_captured(git_args(op, folder), RunControl::create());
  std::vector<std::string> entries;
  if (!listing) {
    if (listing.error().kind == ProcErrorKind::NonzeroExit && listing.error().exit_code == 1) return entries;
    return classify_git_failure(listing.error());
  }
  const std::string& out = listing->out;
  for (std::size_t start = 0; start < out.size();) {
    auto end = out.find('\0', start);
    if (end == std::string::npos) end = out.size();
    entries.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

GitResult<ProcOutput> run_git(const std::string& path, const GitOp& op, std::vector<std::string>* filters_off,
                              const OutputReader& read_out) {
  auto folder = check_work_folder(path);
  if (!folder) return folder.error();
  ProcSpec spec = git_args(op, *folder);
  spec.read_out = read_out;
  // A clone that arrived as a folder can bring a filter with it, which git
  // runs while it compares the work tree (diff, and status with stale stat
  // data). Calls that only look never run it; the user's own filters (in
  // the global config: large-file storage and the like) stay. Only the
  // calls that read the work tree look for them, and a diff of one path
  // only in the submodules that path reaches.
  if (op.compares_work_tree()) {
    std::optional<std::string> under;
    // For a diff, `first` is the path shown; other operations leave `under` unset and have the
    // whole repository looked at.
    if (op.kind == GitOp::Kind::Diff) under = op.first;
    auto names = repository_filters_switched_off(*folder, under);
    // If the filters cannot be listed, the call stops here: going on would let git run a filter
    // the repository brought along.
    if (!names) return names.error();
    auto filters = filters_switched_off(*names);
    // Appended, not assigned, because git_args may already have put the closed transports in this
    // list.
    spec.git_config.insert(spec.git_config.end(), filters.begin(), filters.end());
    // Moved out only after filters_switched_off has read the names. The caller's list is filled
    // before git runs, so it is set even if the run fails, and left untouched for operations that
    // do not compare the work tree.
    if (filters_off) *filters_off = std::move(*names);
  }
  auto result = run_captured(spec, RunControl::create());
  if (!result) {
    GitError failure = classify_git_failure(result.error());
    if (op.reads_only() && refused_a_transport(result.error())) {
      // git's own words ("transport 'file' not allowed") would not tell
      // the user why; the exit code stays.
      failure.code = GitErrorCode::NETWORK;
      failure.message = NO_FETCH_WHILE_LOOKING;
    }
    return failure;
  }
  return std::move(*result);
}

// Treats an unexplained nonzero exit and blank output alike as "no value". Failures that
// classify_git_failure recognised, such as NOT_A_REPO, stay errors, so a broken setup is not
// mistaken for a missing answer.
GitResult<std::optional<std::string>> git_text_or_none(const std::string& folder, const GitOp& op) {
  auto result = run_git(folder, op);
  if (!result) {
    if (result.error().code == GitErrorCode::NONZERO_EXIT) return std::optional<std::string>();
    return result.error();
  }
  std::string text = trim_whitespace(to_utf8_lossy(result->out));
  if (text.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(text));
}

// A repository without that remote gives an empty optional, not an error, since git's complaint
// matches none of the phrase lists.
GitResult<std::optional<std::string>> origin_url(const std::string& folder) {
  auto origin = RemoteName::parse(ORIGIN_REMOTE);
  if (!origin) return classify_git_failure(origin.error());
  return git_text_or_none(folder, GitOp::remote_url(*origin));
}

}  // namespace plim
