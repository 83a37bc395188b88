#pragma once
// The page's read-only file access: which paths it may read this run, and
// the reads themselves. Paths are compared in canonical form, so ".." and
// links cannot reach outside what was granted. No glob patterns: a grant is
// a folder with everything below it, a folder itself, or one picked file.
#include "shell_services.hpp"

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace plim::shell {

class FsScope {
 public:
  // The folder and everything below it, as resolved. Fails when no grant
  // can be formed from the text (empty, relative, NUL) or the folder cannot
  // be resolved. Grants are never removed.
  ShellResult allow_folder_recursive(const std::string& folder);
  // A path picked in an open dialog: a file by itself, a folder by itself
  // (listing it, not what is below it).
  void allow_picked(const std::filesystem::path& path);

  // The resolved path when `path` may be read, else the refusal's text.
  // `must_exist` false lets a missing path inside a grant be asked about.
  std::variant<std::filesystem::path, std::string> check(const std::string& path,
                                                         bool must_exist = true) const;

  // Whether a canonical path lies inside what was granted.
  bool contains(const std::filesystem::path& resolved) const;

  // What has been granted (for tests and diagnostics).
  std::vector<std::string> describe() const;

 private:

  mutable std::mutex mu_;
  std::set<std::filesystem::path> trees_;  // recursive folder roots
  std::set<std::filesystem::path> exact_;  // picked files and folders
};

struct FsStat {
  bool is_file = false;
  bool is_directory = false;
  bool is_symlink = false;
  std::uint64_t size = 0;
  long long mtime_ms = 0;
  unsigned mode = 0;
};

struct DirEntry {
  std::string name;
  bool is_file = false;
  bool is_directory = false;
  bool is_symlink = false;
};

struct FileBytes {
  std::string data;
};

// Reads through the scope. Each answers its value or the refusal's text.
std::variant<FileBytes, std::string> scoped_read_file(const FsScope& scope, const std::string& path);
std::variant<FsStat, std::string> scoped_stat(const FsScope& scope, const std::string& path);
std::variant<std::vector<DirEntry>, std::string> scoped_read_dir(const FsScope& scope,
                                                                 const std::string& path);
// False for a path outside the scope too: existence is not disclosed.
bool scoped_exists(const FsScope& scope, const std::string& path);

}  // namespace plim::shell
