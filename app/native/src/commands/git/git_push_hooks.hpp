#pragma once
// The hooks folder of this app's own that a push with the GitHub token runs
// with (core.hooksPath), made fresh for each push and removed with it. It
// holds one hook for every name git runs a hook by; each first puts the
// sign-in away (the run's askpass channel answers no one from then on),
// then runs the repository's own hook of that name as git would have run
// it: from the folder git would have taken it from, with the same
// arguments, standard input, working folder and environment (less this
// folder's setting), its exit status the hook's. So no program of the
// repository runs while the token can still be answered, and a pre-push
// hook keeps its veto; the push's own transport has signed in by then and
// carries on.
#include <memory>
#include <string>
#include <string_view>

namespace plim {

// The setting that points git at the folder; the push gives it last among
// its own (the hooks take it out of the environment again by that place).
inline constexpr const char* HOOKS_PATH_KEY = "core.hooksPath";

class PushHooks {
 public:
  // Under the temporary folder, readable by this user alone, running the
  // hooks in `repository_hooks` (absolute) and asking `helper` (this
  // executable) to put the sign-in away; nothing, with the reason, when it
  // cannot be made.
  static std::unique_ptr<PushHooks> make(const std::string& repository_hooks, const std::string& helper,
                                         std::string& failure);
  ~PushHooks();
  PushHooks(const PushHooks&) = delete;
  PushHooks& operator=(const PushHooks&) = delete;

  const std::string& folder() const { return hooks_; }

 private:
  PushHooks() = default;
  std::string folder_;
  std::string hooks_;
};

// `text` as one word for sh, quoted so that nothing in it is read.
std::string shell_quoted(std::string_view text);

}  // namespace plim
