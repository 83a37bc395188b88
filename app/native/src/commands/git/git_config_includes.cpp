#include "git_config_includes.hpp"
#include "git_filters.hpp"

#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

namespace {

enum class Leads { Nowhere, File, Folder, NotAFile };

struct Followed {
  Leads to = Leads::Nowhere;
  std::string path;  // where the links led
};

// What a path below these leads to depends on the process that opens it
// (/proc/self/fd/0 is its standard input): nothing this process sees of it
// tells what git will read there.
bool per_process(const std::string& path) {
  for (const std::string root : {"/proc", "/dev/fd"})
    if (path == root || path.starts_with(root + "/")) return true;
  return false;
}

void push_components(const std::string& path, std::vector<std::string>& pending) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= path.size();) {
    auto slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

std::string parent_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Where the absolute `path` leads, its links followed one component at a
// time as the kernel follows them, so that a link into /dev/stdin or
// /proc/self/fd is caught on the way, whoever it would lead to.
Followed follow(const std::string& path) {
  std::vector<std::string> pending;
  push_components(path, pending);
  std::string at = "/";
  int links = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      at = parent_of(at);
      continue;
    }
    const std::string next = at == "/" ? "/" + part : at + "/" + part;
    if (per_process(next)) return {Leads::NotAFile, next};
    struct stat st;
    if (::lstat(next.c_str(), &st) != 0) return {Leads::Nowhere, next};
    if (!S_ISLNK(st.st_mode)) {
      at = next;
      continue;
    }
    // The kernel's own bound on links in one path.
    if (++links > 40) return {Leads::Nowhere, next};
    char target[PATH_MAX];
    const ssize_t n = ::readlink(next.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) return {Leads::Nowhere, next};
    const std::string link(target, static_cast<std::size_t>(n));
    if (link[0] == '/') at = "/";
    push_components(link, pending);
  }
  struct stat st;
  // git passes over an include it cannot read.
  if (::stat(at.c_str(), &st) != 0 || ::access(at.c_str(), R_OK) != 0) return {Leads::Nowhere, at};
  if (S_ISREG(st.st_mode)) return {Leads::File, at};
  if (S_ISDIR(st.st_mode)) return {Leads::Folder, at};
  return {Leads::NotAFile, at};
}

struct Include {
  std::string key;
  std::string path;
};

// The includes `file` sets itself, read by git without following any.
GitResult<std::vector<Include>> includes_in(const std::string& file, const std::string& folder) {
  auto entries = config_listing(folder, GitOp::include_paths(file));
  if (!entries) return entries.error();
  std::vector<Include> includes;
  for (const std::string& entry : *entries) {
    const auto newline = entry.find('\n');
    if (newline == std::string::npos) continue;  // a key without a value includes nothing
    includes.push_back({entry.substr(0, newline), entry.substr(newline + 1)});
  }
  return includes;
}

// The repository's config and its work tree's, as git finds them.
GitResult<std::vector<std::string>> config_files(const std::string& folder) {
  if (auto found = repository_config_files(folder)) return std::move(*found);
  auto listing = run_captured(git_args(GitOp::config_files(), folder), RunControl::create());
  if (!listing) return classify_git_failure(listing.error());
  std::vector<std::string> files;
  const std::string& out = listing->out;
  for (std::size_t start = 0; start < out.size();) {
    auto end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    if (std::string line = trim_whitespace(out.substr(start, end - start)); line.starts_with("/"))
      files.push_back(std::move(line));
    start = end + 1;
  }
  return files;
}

// A config file to read: the path as git builds it (a relative include
// inside it is joined to that path's folder, as written), and, to read
// each file once, what that path and its folder lead to.
struct ConfigFile {
  std::string path;
  std::string seen_as;
};

std::optional<ConfigFile> readable_config(const std::string& path) {
  const Followed file = follow(path);
  if (file.to != Leads::File) return std::nullopt;
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  return ConfigFile{path, follow(folder).path + "\n" + file.path};
}

GitError refusal(const std::string& file, const Include& include, const std::string& not_done) {
  return GitError::make(GitErrorCode::INVALID_ARGUMENT,
                        "This repository's own git configuration (" +
                            std::filesystem::path(file).lexically_normal().string() + ") sets " + include.key + " to " +
                            quote_literal(include.path) +
                            ", which is a device, a pipe or a socket, not a file: git would wait there for "
                            "settings to read, so " + not_done +
                            ". Remove that setting if you did not put it there, and try again.");
}

GitError file_refusal(const std::string& file, const std::string& not_done) {
  return GitError::make(GitErrorCode::INVALID_ARGUMENT,
                        "This repository's own git configuration file " +
                            quote_literal(std::filesystem::path(file).lexically_normal().string()) +
                            " is a device, a pipe or a socket, not a file: git would wait there for settings to "
                            "read, so " + not_done +
                            ". Make it an ordinary file if you did not make it otherwise, and try again.");
}

}  // namespace

std::optional<GitError> include_refusal(const std::string& folder, const std::string& not_done) {
  auto files = config_files(folder);
  if (!files) return files.error();
  std::set<std::string> seen;
  std::vector<ConfigFile> level;
  for (const auto& path : *files) {
    if (follow(path).to == Leads::NotAFile) return file_refusal(path, not_done);
    if (auto file = readable_config(path); file && seen.insert(file->seen_as).second) level.push_back(*file);
  }
  // Level by level, so that a file is read at the shallowest depth git
  // reaches it, where git still follows its includes.
  for (int depth = 0; depth < CONFIG_INCLUDE_DEPTH_MAX && !level.empty(); ++depth) {
    std::vector<ConfigFile> next;
    for (const auto& file : level) {
      auto includes = includes_in(file.path, folder);
      if (!includes) return includes.error();
      for (const auto& include : *includes) {
        const std::string target = include.path.starts_with("/")
                                       ? include.path
                                       : file.path.substr(0, file.path.rfind('/') + 1) + include.path;
        if (follow(target).to == Leads::NotAFile) return refusal(file.path, include, not_done);
        if (auto included = readable_config(target); included && seen.insert(included->seen_as).second)
          next.push_back(*included);
      }
    }
    level = std::move(next);
  }
  return std::nullopt;
}

}  // namespace plim
