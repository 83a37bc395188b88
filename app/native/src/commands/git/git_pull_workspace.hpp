#pragma once
// The folder of this app's own that a pull with the GitHub token works in,
// made fresh for each pull and removed with it. It holds an empty hooks
// folder, which the fetch that holds the token runs with in place of the
// repository's, and a small repository that offers the fetched commit as
// origin's branch (with the tags it fetched, when there are any) to the
// step that fast-forwards without the token: git
// then fetches from it as from origin, so the remote-tracking branch moves
// and the submodules the commit moves are fetched, by git's own rules.
#include "git_pull_tags.hpp"

#include <memory>
#include <string>

namespace plim {

class PullWorkspace {
 public:
  // Under the temporary folder, readable by this user alone; nothing, with
  // the reason, when it cannot be made.
  static std::unique_ptr<PullWorkspace> make(std::string& failure);
  ~PullWorkspace();
  PullWorkspace(const PullWorkspace&) = delete;
  PullWorkspace& operator=(const PullWorkspace&) = delete;

  // An empty folder.
  const std::string& hooks() const { return hooks_; }
  // The repository that offers the fetched commit.
  const std::string& offered() const { return offered_; }

  // Offers `commit` (an object id) as the branch `branch` (a checked ref
  // name), and each of `tags` (usable tag names to object ids) under
  // refs/tags/, their objects read from `objects`, the pulling
  // repository's own. False, with the reason, when a file cannot be written.
  bool offer(const std::string& branch, const std::string& commit, const TagList& tags,
             const std::string& objects, std::string& failure);

 private:
  PullWorkspace() = default;
  std::string folder_;
  std::string hooks_;
  std::string offered_;
};

}  // namespace plim
