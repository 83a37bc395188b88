#include "sessions.hpp"
#include "paths.hpp"
#include "text.hpp"

#include "commands/proc/proc.hpp"
#include "sessions_summary.hpp"
#include "utf8.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace plim {

namespace {

namespace fs = std::filesystem;

Json refusal(const char* code, const std::string& message) { return command_error(code, message); }

std::string shown(const std::string& path) { return to_utf8_lossy(path); }


// "jsonl" after the last dot, in any case, with a stem before it.
bool is_log_name(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && ascii_lower(name.substr(dot + 1)) == "jsonl";
}

// Whether the file an open descriptor names lies in the folder.
bool opened_inside(int fd, const std::string& folder) {
  auto named = fd_path(fd);
  return named && at_or_below(*named, folder);
}

// Reads one listed log file into the summary, or passes it over. A link is
// followed while it stays in the folder. The checks that decide are made on
// the open descriptor, so a file swapped after the first look (for a link
// leading out, or a FIFO) is what gets checked, and passed over.
void summarise_file(SessionSummariser& summary, const std::string& folder, const std::string& path) {
  // Resolved first so nothing outside the folder is even opened; the link
  // already resolved, the final step must not be a link any more.
  auto real = canonical_path(path);
  // Non-blocking, so a FIFO cannot hang the open.
  const int fd = real && at_or_below(*real, folder)
                     ? ::open(real->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW)
                     : -1;
  struct stat st {};
  const bool readable = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                        static_cast<std::uint64_t>(st.st_size) <= SESSION_FILE_MAX_BYTES &&
                        opened_inside(fd, folder);
  if (readable)
    summary.add_file([fd](char* buffer, std::size_t size) { return ::read(fd, buffer, size); });
  else
    summary.skip_file();
  if (fd >= 0) ::close(fd);
}

}  // namespace

std::variant<std::string, Json> claude_projects_root(ShellServices& shell) {
  std::string reason;
  auto home = shell.home_dir(&reason);
  if (!home) return refusal("NO_HOME_DIR", "This machine did not report a home directory (" + reason + ").");
  const std::string joined = (fs::path(*home) / ".claude" / "projects").string();
  std::string error;
  auto root = canonical_path(joined, &error);
  if (!root)
    return refusal("PROJECTS_ROOT_MISSING",
                   shown(joined) + " does not exist or cannot be read (" + error +
                       "). Claude Code writes its session logs there the first time it runs on this machine.");
  return *root;
}

std::variant<std::string, Json> check_sessions_dir(const std::string& root, const std::string& dir) {
  if (is_blank(dir)) return refusal("PATH_EMPTY", "No Claude Code project folder is bound. Choose one in Settings.");
  std::string error;
  auto path = canonical_path(dir, &error);
  struct stat st {};
  if (path && ::stat(path->c_str(), &st) != 0) {
    error = os_error(errno);
    path.reset();
  }
  if (!path)
    return refusal("PATH_NOT_FOUND", "Nothing exists at " + shown(dir) + " (" + error +
                                         "). The folder may have been moved or cleared.");
  if (!S_ISDIR(st.st_mode)) return refusal("PATH_NOT_A_DIRECTORY", shown(*path) + " is a file, not a folder.");
  if (!at_or_below(*path, root))
    return refusal("NOT_A_CLAUDE_PROJECTS_DIR",
                   shown(*path) + " is not inside " + shown(root) +
                       ". Session metrics are read only from Claude Code's own log folders — nothing else on the "
                       "disk is reachable from this screen.");
  if (*path == root)
    return refusal("IS_PROJECTS_ROOT", shown(root) +
                                           " is the folder that holds every project's session logs. Pick the one "
                                           "folder inside it that belongs to this project.");
  // Below the root, a further separator means a folder deeper than one step.
  if (path->find('/', root.size() + 1) != std::string::npos)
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
  auto checked = check_sessions_dir(root_path, pick->path);
  if (auto* error = std::get_if<Json>(&checked)) return Outcome::failure(std::move(*error));
  return Outcome::success(Json(shown(std::get<std::string>(checked))));
}

Outcome summarize_claude_sessions(ShellServices& shell, const std::string& dir) {
  auto root = claude_projects_root(shell);
  if (auto* error = std::get_if<Json>(&root)) return Outcome::failure(std::move(*error));
  auto checked = check_sessions_dir(std::get<std::string>(root), dir);
  if (auto* error = std::get_if<Json>(&checked)) return Outcome::failure(std::move(*error));
  const std::string& folder = std::get<std::string>(checked);

  DIR* listing = ::opendir(folder.c_str());
  if (!listing)
    return Outcome::failure(refusal("READ_FAILED", shown(folder) + " could not be read (" + os_error(errno) + ")."));
  std::vector<std::string> names;
  // Which files make the cap depends on the listing order; the sort comes after.
  // The log files past it are not read but counted as seen and skipped, so
  // a summary of part of the folder never passes for the whole.
  std::uint64_t past_cap = 0;
  // readdir answers null both at the end and on a failure; errno tells them apart.
  int listing_error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (!entry) {
      listing_error = errno;
      break;
    }
    if (!is_log_name(entry->d_name)) continue;
    if (names.size() < SESSION_FILES_MAX) names.emplace_back(entry->d_name);
    else ++past_cap;
  }
  ::closedir(listing);
  if (listing_error != 0)
    return Outcome::failure(
        refusal("READ_FAILED", shown(folder) + " could not be read (" + os_error(listing_error) + ")."));
  // One folder, so path order is the byte order of the names.
  std::sort(names.begin(), names.end());

  SessionSummariser summary;
  for (const auto& name : names) summarise_file(summary, folder, folder + "/" + name);
  for (std::uint64_t i = 0; i < past_cap; ++i) summary.skip_file();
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
  table.add({"summarize_claude_sessions",
             {{"dir", ArgType::Text}},
             Placement::Task,
             UnfinishedFamily::Generic,
             [](const Args& args, CommandContext& ctx) { return summarize_claude_sessions(ctx.shell, args.text("dir")); }});
}

}  // namespace plim
