/*
 * Lets the user choose one Claude Code project folder and summarises the session logs lying
 * directly in it. Both commands first resolve the projects root under the home directory, then
 * pass the folder through the same check, which accepts only a directory exactly one level below
 * that root. The paths compared are canonical, so links and ".." are resolved before any
 * containment test. Failures travel as the Json side of a variant and become a failed Outcome at
 * the command. A log file that fails its checks or cannot be opened is counted as skipped and does
 * not fail the summary.
 */
#include "sessions.hpp"
#include "text.hpp"

#include "proc.hpp"
#include "sessions_summary.hpp"
#include "utf8.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace plim {

namespace {

namespace fs = std::filesystem;

Json refusal(const char* code, const std::string& message) { return command_error(code, message); }

std::string shown(const std::string& path) { return to_utf8_lossy(path); }


// The path with every symbolic link resolved, or the reason it cannot be.
std::optional<std::string> canonical(const std::string& path, int* err) {
  // Given a null buffer, realpath allocates the result with malloc, so the owner must release it
  // with std::free rather than delete.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), std::free);
  if (!real) {
    if (err) *err = errno;
    return std::nullopt;
  }
  return std::string(real.get());
}

// How many components `path` has below `root`, compared component by
// component (so a sibling whose name merely extends the root's is outside);
// nothing when it is not inside.
std::optional<std::size_t> depth_below(const fs::path& root, const fs::path& path) {
  // With root /h/projects, the path /h/projects/app leaves one component and gives 1, the root
  // itself gives 0, and /h/projects2 gives nothing because its last compared component differs.
  // Both paths must already be canonical, since a ".." would be counted as an ordinary component.
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p)
    if (p == path.end() || *r != *p) return std::nullopt;
  return static_cast<std::size_t>(std::distance(p, path.end()));
}

// "jsonl" after the last dot, in any case, with a stem before it.
bool is_log_name(std::string_view name) {
  const auto dot = name.rfind('.');
  // A dot at position 0 leaves no stem, so ".jsonl" is refused while "a.b.JSONL" passes on its
  // last dot.
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot + 1);
  static constexpr std::string_view LOG_EXT = "jsonl";
  if (ext.size() != LOG_EXT.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    char c = ext[i];
    // Folds ASCII letters only, so the result does not depend on the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != LOG_EXT[i]) return false;
  }
  return true;
}

// Reads one listed log file into the summary, or passes it over.
void summarise_file(SessionSummariser& summary, const std::string& folder, const std::string& path) {
  auto real = canonical(path, nullptr);
  struct stat st {};
  // The order matters: `real` is dereferenced only once it is known to be set, and `st` is read
  // only after stat has filled it. A link whose target lies outside the folder fails the depth
  // test. A file of exactly the maximum size is still read.
  if (!real || !depth_below(folder, *real) || ::stat(real->c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > SESSION_FILE_MAX_BYTES) {
    summary.skip_file();
    return;
  }
  // Non-blocking, so a file swapped for a FIFO after the check cannot hang the call.
  const int fd = ::open(real->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    summary.skip_file();
    return;
  }
  // The reader borrows the descriptor, which stays owned here and is valid only until the close
  // that follows.
  summary.add_file([fd](char* buffer, std::size_t size) { return ::read(fd, buffer, size); });
  ::close(fd);
}

}  // namespace

std::variant<std::string, Json> claude_projects_root(ShellServices& shell) {
  std::string reason;
  auto home = shell.home_dir(&reason);
  if (!home) return refusal("NO_HOME_DIR", "This machine did not report a home directory (" + reason + ").");
  const std::string joined = (fs::path(*home) / ".claude" / "projects").string();
  int err = 0;
  // The root is returned resolved, because check_sessions_dir compares it component by component
  // with a resolved folder.
  auto root = canonical(joined, &err);
  if (!root)
    return refusal("PROJECTS_ROOT_MISSING",
                   shown(joined) + " does not exist or cannot be read (" + os_error(err) +
                       "). Claude Code writes its session logs there the first time it runs on this machine.");
  return *root;
}

std::variant<std::string, Json> check_sessions_dir(const std::string& root, const std::string& dir) {
  if (trim_whitespace(dir).empty())
    return refusal("PATH_EMPTY", "No Claude Code project folder is bound. Choose one in Settings.");
  int err = 0;
  auto path = canonical(dir, &err);
  struct stat st {};
  // A path that resolves but cannot be examined is reset here, so both failures share the refusal
  // below, with `err` holding the reason of whichever call failed.
  if (path && ::stat(path->c_str(), &st) != 0) {
    err = errno;
    path.reset();
  }
  if (!path)
    return refusal("PATH_NOT_FOUND", "Nothing exists at " + shown(dir) + " (" + os_error(err) +
                                         "). The folder may have been moved or cleared.");
  if (!S_ISDIR(st.st_mode)) return refusal("PATH_NOT_A_DIRECTORY", shown(*path) + " is a file, not a folder.");
  // Zero is a valid depth, meaning the root itself, so the optional is tested for presence before
  // its value is looked at.
  const auto depth = depth_below(root, *path);
  if (!depth)
    return refusal("NOT_A_CLAUDE_PROJECTS_DIR",
                   shown(*path) + " is not inside " + shown(root) +
                       ". Session metrics are read only from Claude Code's own log folders — nothing else on the "
                       "disk is reachable from this screen.");
  if (*depth == 0)
    return refusal("IS_PROJECTS_ROOT", shown(root) +
                                           " is the folder that holds every project's session logs. Pick the one "
                                           "folder inside it that belongs to this project.");
  // For example, root/app/logs has depth 2 and is refused, which leaves depth 1 as the only
  // accepted case.
  if (*depth > 1)
    return refusal("NOT_A_CLAUDE_PROJECTS_DIR", shown(*path) + " sits deeper than one folder inside " + shown(root) +
                                                    ". A Claude Code project's session logs live directly in it.");
  return *path;
}

Outcome pick_claude_projects_dir(ShellServices& shell) {
  auto root = claude_projects_root(shell);
  if (auto* error = std::get_if<Json>(&root)) return Outcome::failure(std::move(*error));
  const std::string& root_path = std::get<std::string>(root);
  auto pick = shell.pick_folder("Choose this project's Claude Code session folder", root_path);
  if (!pick) return Outcome::failure(refusal("PICKER_DISMISSED", "No folder was chosen."));
  if (!pick->local || pick->path.empty())
    return Outcome::failure(refusal(
        "PATH_NOT_FOUND",
        "That selection is not a path on this machine (the dialog answered a location that is not a local folder)."));
  // The dialog merely starts at the root and its answer is not taken on trust: it must pass the
  // same check as a folder handed to the summary.
  auto checked = check_sessions_dir(root_path, pick->path);
  if (auto* error = std::get_if<Json>(&checked)) return Outcome::failure(std::move(*error));
  return Outcome::success(Json(shown(std::get<std::string>(checked))));
}

Outcome summarize_claude_sessions(ShellServices& shell, const std::string& dir) {
  auto root = claude_projects_root(shell);
  if (auto* error = std::get_if<Json>(&root)) return Outcome::failure(std::move(*error));
  // The folder is checked on each call, as it arrives as a plain argument and may have been moved
  // or replaced since it was picked.
  auto checked = check_sessions_dir(std::get<std::string>(root), dir);
  if (auto* error = std::get_if<Json>(&checked)) return Outcome::failure(std::move(*error));
  const std::string& folder = std::get<std::string>(checked);

  DIR* listing = ::opendir(folder.c_str());
  if (!listing)
    return Outcome::failure(refusal("READ_FAILED", shown(folder) + " could not be read (" + os_error(errno) + ")."));
  std::vector<std::string> names;
  // Which files make the cap depends on the listing order; the sort comes after.
  while (names.size() < SESSION_FILES_MAX) {
    const dirent* entry = ::readdir(listing);
    if (!entry) break;
    // The name is copied because the next readdir call may overwrite the entry.
    if (is_log_name(entry->d_name)) names.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  // One folder, so path order is the byte order of the names.
  std::sort(names.begin(), names.end());

  // A fresh summariser per call keeps counts from one run out of the next; its result is taken
  // only after every listed name has been added or skipped.
  SessionSummariser summary;
  for (const auto& name : names) summarise_file(summary, folder, folder + "/" + name);
  return Outcome::success(to_json(summary.result(folder)));
}

void register_sessions_commands(CommandTable& table) {
  // Both run in their own task: the picker waits there for the dialog, the
  // summary walks the folder.
  table.add({"pick_claude_projects_dir",
             {},
             Placement::Task,
             UnfinishedFamily::Generic,
             [](const Args&, CommandContext& ctx) { return pick_claude_projects_dir(ctx.shell); }});
  // The argument name declared here must match the one the handler passes to args.text.
  table.add({"summarize_claude_sessions",
             {{"dir", ArgType::Text}},
             Placement::Task,
             UnfinishedFamily::Generic,
             [](const Args& args, CommandContext& ctx) { return summarize_claude_sessions(ctx.shell, args.text("dir")); }});
}

}  // namespace plim
