#pragma once
// Real git repositories in temporary folders for the git command tests, and
// an in-memory settings store.
#include "settings_store.hpp"
#include "temp_dir.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace plim::test {

// Runs `script` with /bin/sh in `cwd`; standard output, or a thrown error
// with the script when it fails.
std::string sh(const std::filesystem::path& cwd, const std::string& script);

// `s` quoted as one word for sh.
std::string sh_word(const std::string& s);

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
