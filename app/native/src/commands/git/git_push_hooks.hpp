#pragma once
// The hooks folders of this app's own that a push with the GitHub token
// runs with (core.hooksPath), each made fresh under the temporary folder
// and removed with it. None runs a program of the repository's while a
// transport that holds the token lives: the push with the token runs only
// hooks of ours (one notes what git hands a hook, one checks that the
// commits pushed are those the repository's pre-push hook saw), and the
// repository's own hooks run in steps without the token and without any
// transport, through git's own hook runner, fed what git handed ours.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plim {

// The setting that points git at a folder; the push gives it last among
// its own (a hook that hands on to the repository's takes it out of the
// environment again by that place).
inline constexpr const char* HOOKS_PATH_KEY = "core.hooksPath";

// One run of a hook as git made it: its arguments and its standard input.
struct HookCall {
  std::vector<std::string> args;
  std::string input;
};

class HooksFolder {
 public:
  // Under the temporary folder, readable by this user alone, its hooks
  // folder empty; nothing, with the sentence that says so, when it cannot
  // be made. (Every `failure` here is such a sentence.)
  static std::unique_ptr<HooksFolder> make(std::string& failure);
  ~HooksFolder();
  HooksFolder(const HooksFolder&) = delete;
  HooksFolder& operator=(const HooksFolder&) = delete;

  // The folder to name in core.hooksPath.
  const std::string& hooks() const { return hooks_; }

  // Writes the hook `name`. False when it cannot be written or git would not run it (git runs a hook only
  // when it may execute it, which a folder mounted noexec forbids).
  bool add(const std::string& name, const std::string& script, std::string& failure);

  // A hook that notes each run in this folder (see calls()) and lets git go on.
  std::string noting_hook() const;
  // A pre-push hook that lets the push go only with the commits in
  // `seen` (a pre-push hook's input): each line git hands it must name a
  // local ref, its commit and a remote ref as one of those lines does.
  // Otherwise it marks the folder (moved()) and refuses.
  std::string same_commits_hook(const std::string& seen) const;
  // A hook that runs `hook` (the path git names the repository's hook by,
  // from the work tree's root) in its place with the same arguments and,
  // on its standard input, `input`, written here now; the setting that
  // named this folder goes from the environment first.
  std::string handing_on_hook(const std::string& hook, const std::string& input, std::string& failure) const;

  // What the noting hook noted, in the order git ran it.
  std::vector<HookCall> calls() const;
  // The same-commits hook refused.
  bool moved() const;

 private:
  HooksFolder() = default;
  std::string folder_;
  std::string hooks_;
  std::string notes_;
};

// `text` as one word for sh, quoted so that nothing in it is read.
std::string shell_quoted(std::string_view text);

}  // namespace plim
