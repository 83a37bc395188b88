#include "git_repo.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace plim::test {

namespace {

namespace fs = std::filesystem;

std::string quote_for_sh(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// The temporary folder as the program started: a test may point TMPDIR at
// a folder of its own and check that nothing is left there.
const fs::path startup_temp_folder = fs::temp_directory_path();

// What git reads besides its command line: the environment, and the user's
// own config files it names.
std::string git_inputs() {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
  std::sort(variables.begin(), variables.end());
  std::string inputs;
  for (const auto& variable : variables) inputs += variable + '\0';
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* global = std::getenv("GIT_CONFIG_GLOBAL");
  const fs::path home_folder = home ? home : "";
  for (const fs::path& file : {global ? fs::path(global) : home_folder / ".gitconfig",
                               (xdg ? fs::path(xdg) : home_folder / ".config") / "git/config"})
    inputs += read_file(file) + '\0';
  return inputs;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A folder of repositories as `build` made it, and the path it made it in.
struct BuiltRepositories {
  std::unique_ptr<TempDir> kept;
  std::vector<std::string> built_in;  // as given, and resolved where that differs
};

// Copies what `built` holds into `to` and makes the copy's repositories
// refer to one another as the originals do (see copy_of_built_repositories).
void copy_repositories(const BuiltRepositories& built, const fs::path& to) {
  fs::create_directories(to);
  std::vector<fs::path> work_trees;
  const fs::path& from = built.kept->path();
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
      for (const auto& old_path : built.built_in) {
        if (text.find(old_path) == std::string::npos) continue;
        replace_all(text, old_path, to.string());
        named = true;
      }
      if (named) write_file(entry.path(), text);
    }
  }
  // The index holds each file's stat data, which a copy changes: refreshed,
  // git takes the copied files as unchanged without reading them again.
  std::string refresh = "true";
  for (const auto& work_tree : work_trees)
    refresh += " && git -C " + quote_for_sh(work_tree.string()) + " update-index -q --refresh";
  if (!work_trees.empty()) sh(to, refresh);
}

struct BuiltRepositoriesByName {
  std::recursive_mutex mu;  // a build can start with a copy of another
  std::map<std::string, BuiltRepositories> built;
};

BuiltRepositoriesByName& built_repositories() {
  static BuiltRepositoriesByName by_name;
  return by_name;
}

}  // namespace

std::string sh(const std::filesystem::path& cwd, const std::string& script) {
  const std::string command = "cd " + quote_for_sh(cwd.string()) + " && (" + script + ") 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  std::string out;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  int status = ::pclose(pipe);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("shell step failed: " + script + "\n" + out);
  return out;
}

void copy_of_built_repositories(const std::string& name,
                                const std::function<void(const std::filesystem::path&)>& build,
                                const std::filesystem::path& to) {
  const fs::path folder = fs::absolute(to);
  BuiltRepositoriesByName& by_name = built_repositories();
  std::lock_guard lock(by_name.mu);
  BuiltRepositories& built = by_name.built[name + '\0' + git_inputs()];
  if (built.kept) return copy_repositories(built, folder);
  // The first call builds in its own folder when that is empty, so it costs
  // no more than the build; a copy of the result is kept for the others.
  auto kept = std::make_unique<TempDir>(startup_temp_folder, "plim-built-");
  const bool in_place = !fs::exists(folder) || fs::is_empty(folder);
  const fs::path built_in = in_place ? folder : kept->path();
  fs::create_directories(built_in);
  build(built_in);
  if (in_place) fs::copy(folder, kept->path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  built.built_in = {built_in.string()};
  if (fs::canonical(built_in) != built_in) built.built_in.push_back(fs::canonical(built_in).string());
  built.kept = std::move(kept);
  if (!in_place) copy_repositories(built, folder);
}

GitRepo::GitRepo(bool empty) {
  copy_of_built_repositories(empty ? "empty repository" : "repository", [empty](const fs::path& folder) {
    sh(folder, "git init -q -b main . && git config user.email dev@studio.test && git config user.name Dev "
               "&& git config commit.gpgsign false");
    if (!empty) {
      write_file(folder / "README.md", "hello\n");
      sh(folder, "git add README.md && git commit -qm init");
    }
  }, path());
}

void GitRepo::write(const std::string& rel, const std::string& contents) const {
  write_file(path() / rel, contents);
}

}  // namespace plim::test
