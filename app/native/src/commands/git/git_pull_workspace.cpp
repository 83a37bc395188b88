/*
 * Makes a throwaway folder and writes into it by hand the few files git needs to read it as a
 * repository. make creates the directories, offer fills in the refs, the config and a pointer to
 * another object store, and the destructor removes the whole tree. offer can succeed at most once
 * per workspace, because its files are created exclusively.
 */
#include "git_pull_workspace.hpp"
#include "git_run_folder.hpp"
#include "text.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

namespace {

namespace fs = std::filesystem;

}  // namespace

std::unique_ptr<PullWorkspace> PullWorkspace::make(std::string& failure) {
  std::string folder = run_folder_base() + "/tolvaran-pull-XXXXXX";
  if (!::mkdtemp(folder.data())) {
    failure = "its working folder could not be made: " + os_error(errno);
    return nullptr;
  }
  // From here on the object owns the folder, so a failed mkdir below returns through the
  // destructor, which removes what was made so far.
  std::unique_ptr<PullWorkspace> workspace(new PullWorkspace());
  workspace->folder_ = folder;
  workspace->hooks_ = folder + "/no-hooks";
  workspace->offered_ = folder + "/fetched";
  // mkdir makes one level at a time, so each parent stands before its children in this list.
  for (const std::string& inner : {workspace->hooks_, workspace->offered_, workspace->offered_ + "/objects",
                                   workspace->offered_ + "/objects/info", workspace->offered_ + "/refs"})
    if (::mkdir(inner.c_str(), 0700) != 0) {
      failure = "its working folder could not be made: " + os_error(errno);
      return nullptr;
    }
  return workspace;
}

PullWorkspace::~PullWorkspace() {
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

bool PullWorkspace::offer(const std::string& branch, const std::string& commit, const TagList& tags,
                          const std::string& objects, std::string& failure) {
  // A branch name may hold slashes: feature/x becomes refs/heads/feature/x, whose parent folders
  // must exist before the ref file is written.
  const fs::path ref = fs::path(offered_) / "refs/heads" / branch;
  std::error_code ec;
  fs::create_directories(ref.parent_path(), ec);
  if (ec) {
    failure = "the fetched commit could not be offered: " + ec.message();
    return false;
  }
  // An object id of 64 digits is the newer hash, which a repository says it uses.
  const std::string config = commit.size() == 64
                                 ? "[core]\n\trepositoryformatversion = 1\n[extensions]\n\tobjectformat = sha256\n"
                                 : "[core]\n\trepositoryformatversion = 0\n";
  // The tags as text, one "<object id> <ref name>" a line: a name is never
  // a path here.
  std::string packed;
  for (const auto& [name, id] : tags) packed += id + " refs/tags/" + name + "\n";
  std::vector<std::pair<std::string, std::string>> files = {
      {offered_ + "/HEAD", "ref: refs/heads/" + branch + "\n"},
      {offered_ + "/config", config},
      {offered_ + "/objects/info/alternates", objects + "\n"},
      {ref.string(), commit + "\n"},
  };
  if (!packed.empty()) files.emplace_back(offered_ + "/packed-refs", packed);
  for (const auto& [path, text] : files)
    if (!write_new_file(path, text, 0600)) {
      failure = "the fetched commit could not be offered: " + os_error(errno);
      return false;
    }
  return true;
}

}  // namespace plim
