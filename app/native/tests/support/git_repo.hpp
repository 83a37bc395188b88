#pragma once
// Real git repositories in temporary folders for the git command tests, and
// an in-memory settings store.
#include "settings_store.hpp"
#include "temp_dir.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace plim::test {

// Runs `script` with /bin/sh in `cwd`; standard output, or a thrown error
// with the script when it fails.
std::string sh(const std::filesystem::path& cwd, const std::string& script);

// Fills `to` (made if missing; what it holds stays) with the repositories
// `build` makes in an empty folder. `build` runs once for each `name` and
// git's inputs at hand (the environment, the system's and the user's git
// config, which git runs) per build of the test program, whose processes
// share what it made (kept beside the program); every later call gets a
// copy, so each case still starts from a folder of its own. A copy is what
// `build` would have made there: every file as it is, except that each
// absolute path of the folder it was built in names `to` instead (a local
// clone's remote URL, a submodule's, a reflog's; not inside git's
// compressed objects, where only a blob no ref reaches can hold one, such
// as the first .gitmodules `git submodule add` stages), and each work
// tree's index is refreshed, as git left it, for the copied files.
void copy_of_built_repositories(const std::string& name,
                                const std::function<void(const std::filesystem::path&)>& build,
                                const std::filesystem::path& to);

// A fresh repository on branch main with a committer configured and one commit
// of README.md (unless `empty`).
class GitRepo {
 public:
  explicit GitRepo(bool empty = false);
  const std::filesystem::path& path() const { return dir_.path(); }
  std::string str() const { return path().string(); }
  std::filesystem::path operator/(const std::string& rel) const { return dir_ / rel; }
  std::string run(const std::string& script) const { return sh(path(), script); }
  void write(const std::string& rel, const std::string& contents) const;

 private:
  TempDir dir_{"plim-repo-"};
};

class MemorySettingsStore : public SettingsStore {
 public:
  std::optional<Json> get(const std::string& key) override {
    std::lock_guard lock(mu_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  void set(const std::string& key, Json value) override {
    std::lock_guard lock(mu_);
    values_[key] = std::move(value);
  }
  bool remove(const std::string& key) override {
    std::lock_guard lock(mu_);
    return values_.erase(key) > 0;
  }
  std::optional<std::string> save() override { return std::nullopt; }

 private:
  std::mutex mu_;
  std::map<std::string, Json> values_;
};

}  // namespace plim::test
