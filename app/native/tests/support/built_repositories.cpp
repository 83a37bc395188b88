#include "built_repositories.hpp"
#include "git_repo.hpp"
#include "temp_dir.hpp"
#include "text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace plim::test {

namespace {

namespace fs = std::filesystem;

// Which file this is: a program replaced by an upgrade is another.
std::string built_file_identity(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "none";
  return std::to_string(st.st_ino) + "-" + std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) +
         "." + std::to_string(st.st_mtim.tv_nsec);
}

// What git reads besides its command line: the environment, the system's
// and the user's config files, and which git PATH finds.
std::string built_git_inputs() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
  std::sort(variables.begin(), variables.end());
  std::string inputs;
  for (const auto& variable : variables) inputs += variable + '\0';
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* global = std::getenv("GIT_CONFIG_GLOBAL");
  const fs::path home_folder = home ? home : "";
  for (const fs::path& file : {fs::path("/etc/gitconfig"), global ? fs::path(global) : home_folder / ".gitconfig",
                               (xdg ? fs::path(xdg) : home_folder / ".config") / "git/config"})
    inputs += read_file(file) + '\0';
  std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
  for (std::string folder; std::getline(path, folder, ':');) {
    const fs::path git = fs::path(folder.empty() ? "." : folder) / "git";
    if (::access(git.c_str(), X_OK) != 0) continue;
    inputs += built_file_identity(git) + '\0' + built_file_identity("/usr/bin/git");
    break;
  }
  return inputs;
}

// Where what copy_of_built_repositories builds is kept: beside the program,
// in a folder for this build of it, which every process of the build shares
// and a rebuilt program replaces.
const fs::path& built_repositories_folder() {
  static const fs::path folder = [] {
    const fs::path program = fs::read_symlink("/proc/self/exe");
    const std::string build = built_file_identity(program);
    const fs::path root = program.parent_path() / (program.filename().string() + ".built-repositories");
    fs::create_directories(root / build);
    for (const auto& earlier : fs::directory_iterator(root)) {
      std::error_code ignored;  // another process may be removing it too
      if (earlier.path().filename() != build) fs::remove_all(earlier.path(), ignored);
    }
    return root / build;
  }();
  return folder;
}

// A name for `text` that a folder can have (FNV-1a, in hex).
std::string built_folder_name_for(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return name;
}

// Copies the repositories kept in `kept` (its tree, and the paths it was
// built in) into `to`, and makes the copy's repositories refer to one
// another as the originals do (see copy_of_built_repositories).
void copy_kept_repositories(const fs::path& kept, const fs::path& to) {
  std::vector<std::string> built_in;
  {
    std::istringstream lines(read_file(kept / "built-in"));
    for (std::string line; std::getline(lines, line);) built_in.push_back(line);
  }
  fs::create_directories(to);
  std::vector<fs::path> work_trees;
  const fs::path from = kept / "tree";
  if (fs::exists(fs::symlink_status(from / ".git"))) work_trees.push_back(to);
  for (const auto& top : fs::directory_iterator(from)) {
    const fs::path copied = to / top.path().filename();
    fs::copy(top.path(), copied, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    if (!fs::is_directory(fs::symlink_status(copied))) continue;
    for (const auto& entry : fs::recursive_directory_iterator(copied)) {
      if (entry.path().filename() == ".git") work_trees.push_back(entry.path().parent_path());
      if (!entry.is_regular_file() || entry.is_symlink()) continue;
      std::string text = read_file(entry.path());
      bool named = false;
      for (const auto& old_path : built_in) {
        if (text.find(old_path) == std::string::npos) continue;
        text = plim::replace_all(std::move(text), old_path, to.string());
        named = true;
      }
      if (named) write_file(entry.path(), text);
    }
  }
  // The index holds each file's stat data, which a copy changes: refreshed,
  // git takes the copied files as unchanged without reading them again.
  std::string refresh = "true";
  for (const auto& work_tree : work_trees)
    refresh += " && git -C " + sh_word(work_tree.string()) + " update-index -q --refresh";
  if (!work_trees.empty()) sh(to, refresh);
}

}  // namespace

void copy_of_built_repositories(const std::string& name,
                                const std::function<void(const std::filesystem::path&)>& build,
                                const std::filesystem::path& to) {
  const fs::path folder = fs::absolute(to);
  const fs::path kept = built_repositories_folder() / built_folder_name_for(name + '\0' + built_git_inputs());
  if (fs::exists(kept)) return copy_kept_repositories(kept, folder);
  // Built aside and moved into place whole, so that another process sees
  // all of it or nothing. The first call builds in its own folder when that
  // is empty, so it costs no more than the build.
  TempDir made(built_repositories_folder(), "building-");
  const bool in_place = !fs::exists(folder) || fs::is_empty(folder);
  const fs::path built_in = in_place ? folder : made / "tree";
  fs::create_directories(built_in);
  build(built_in);
  if (in_place) fs::copy(folder, made / "tree", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  std::string paths = built_in.string() + "\n";
  if (fs::canonical(built_in) != built_in) paths += fs::canonical(built_in).string() + "\n";
  write_file(made / "built-in", paths);
  std::error_code taken;  // by another process of this program, which built the same
  fs::rename(made.path(), kept, taken);
  if (!in_place) copy_kept_repositories(kept, folder);
}

}  // namespace plim::test
