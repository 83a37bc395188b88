/*
 * Keeps folder choices under random ids and decides whether a chosen folder may be written into.
 * `remember` files a path with its command and the time; `take` spends the id, compares the
 * command, then runs `write_folder_refusal` on the path. The refusal resolves links first and
 * compares the result with the home, configuration and data roots. The map of picks is guarded by
 * one mutex, and stale entries are dropped whenever either method runs.
 */
#include "folder_picks.hpp"

#include "paths.hpp"
#include "utf8.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace plim {

namespace fs = std::filesystem;

namespace {

std::string absolute_env(const char* name) {
  // Unset, empty and relative values all come back as an empty string, which `from_environment`
  // reads as no value.
  const char* value = std::getenv(name);
  return value && *value == '/' ? std::string(value) : std::string();
}

std::string strip_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A root as written and as it resolves now (it may be a link, or not exist
// yet): a folder matching either form is inside it.
std::vector<std::string> forms_of(const std::string& root) {
  // An unknown root gives no forms, so the loops over them in `write_folder_refusal` run zero
  // times and that root bars nothing. With home "/home/a" linked to "/data/a", both strings come
  // back.
  std::vector<std::string> out;
  if (root.empty()) return out;
  out.push_back(strip_trailing_slashes(fs::path(root).lexically_normal().string()));
  std::error_code ec;
  const std::string resolved = strip_trailing_slashes(fs::weakly_canonical(root, ec).string());
  if (!ec && !resolved.empty() && resolved != out.front()) out.push_back(resolved);
  return out;
}

// The folder as the kernel will resolve it: its links followed where it
// exists, its written form where it does not.
std::string resolved_form(const std::string& folder) {
  if (auto real = canonical_path(folder)) return *real;
  std::error_code ec;
  const std::string weak = fs::weakly_canonical(folder, ec).string();
  return strip_trailing_slashes(ec || weak.empty() ? fs::path(folder).lexically_normal().string() : weak);
}

bool has_hidden_component(const std::string& path) {
  for (const auto& part : fs::path(path)) {
    const std::string name = part.string();
    // "." and ".." are steps, not names, so they do not count; ".config" does.
    if (name.size() > 1 && name[0] == '.' && name != "..") return true;
  }
  return false;
}

}  // namespace

bool is_pick_command(const std::string& command) {
  return command == EXPORT_PICK_COMMAND || command == CLONE_PICK_COMMAND;
}

WriteFolderRoots WriteFolderRoots::from_environment() {
  WriteFolderRoots roots;
  roots.home = absolute_env("HOME");
  if (roots.home.empty()) {
    // `getpwuid` hands back storage that a later call may overwrite, so the path is copied out at
    // once.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') roots.home = pw->pw_dir;
  }
  roots.config_home = absolute_env("XDG_CONFIG_HOME");
  roots.data_home = absolute_env("XDG_DATA_HOME");
  if (!roots.home.empty()) {
    if (roots.config_home.empty()) roots.config_home = roots.home + "/.config";
    if (roots.data_home.empty()) roots.data_home = roots.home + "/.local/share";
  }
  return roots;
}

std::optional<std::string> write_folder_refusal(const std::string& folder, const WriteFolderRoots& roots) {
  const std::string path = resolved_form(folder);
  std::string named = to_utf8_lossy(folder);
  // A trailing slash alone does not count as a difference; a followed link does, and the sentence
  // then shows both names.
  if (strip_trailing_slashes(folder) != path) named += " (that is " + to_utf8_lossy(path) + ")";
  auto refuse = [&](const std::string& why) {
    return "This app does not write into " + named + ": " + why + " Choose the project's own folder instead.";
  };
  for (const std::string& home : forms_of(roots.home)) {
    if (path == home) return refuse("it is your home folder, where programs keep their start-up files.");
    // The arguments are turned round here: home lies below the folder. For home "/home/a" this
    // refuses "/home" and "/", while "/home/a/project" goes on to the next checks.
    if (at_or_below(home, path))
      return refuse("it holds your home folder " + to_utf8_lossy(home) + ", where programs keep their start-up files.");
  }
  for (const std::string& config : forms_of(roots.config_home))
    if (at_or_below(path, config))
      return refuse("it is in your configuration folder " + to_utf8_lossy(config) +
                    ", where programs keep their settings and what starts at login.");
  for (const std::string& data : forms_of(roots.data_home))
    if (at_or_below(path, data))
      return refuse("it is in your data folder " + to_utf8_lossy(data) + ", where programs keep their own files.");
  if (has_hidden_component(path))
    return refuse("it is a hidden folder or lies inside one, where programs keep their settings and hooks.");
  return std::nullopt;
}

FolderPicks::FolderPicks(WriteFolderRoots roots, Clock clock) : roots_(std::move(roots)), clock_(std::move(clock)) {}

void FolderPicks::drop_expired(std::chrono::steady_clock::time_point now) {
  // An entry exactly LIFETIME old is already too old.
  std::erase_if(picks_, [&](const auto& entry) { return now - entry.second.at >= LIFETIME; });
}

std::string FolderPicks::remember(const std::string& path, const std::string& command) {
  static const char* hex = "0123456789abcdef";
  std::random_device rd;  // the kernel's generator: ids cannot be guessed from earlier ones
  std::string id = "pick-";
  // Thirty-two digits of four bits each make 128 random bits.
  for (int i = 0; i < 32; ++i) id += hex[rd() % 16];
  const auto now = clock_();
  std::lock_guard lock(mu_);
  drop_expired(now);
  picks_[id] = Pick{path, command, now};
  return id;
}

std::optional<PickedFolder> FolderPicks::take(const std::string& id, const std::string& command) {
  Pick pick;
  {
    const auto now = clock_();
    std::lock_guard lock(mu_);
    drop_expired(now);
    auto it = picks_.find(id);
    if (it == picks_.end()) return std::nullopt;
    pick = std::move(it->second);
    // Erased before the command is compared, so an id offered for the wrong command is spent as
    // well. The block ends here to free the lock before the file system is consulted.
    picks_.erase(it);
  }
  if (pick.command != command) return std::nullopt;
  if (auto refused = write_folder_refusal(pick.path, roots_)) return PickedFolder{FolderRefused{*refused}};
  // The resolved folder, so what was judged is what the command writes into;
  // one that no longer resolves goes on as it was picked, for the command to report.
  return PickedFolder{canonical_path(pick.path).value_or(pick.path)};
}

}  // namespace plim
