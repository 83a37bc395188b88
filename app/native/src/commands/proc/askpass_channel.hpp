#pragma once
// The application's side of git's askpass exchange, one per run that carries
// the GitHub token. The run listens on a socket of its own, in a folder only
// this user may enter, through a descriptor no child inherits; the helper
// finds the socket's path in its environment (askpass.hpp).
//
// Everything git starts inherits that environment, so knowing the path
// proves nothing. The token is answered only to a connection whose process
// is this executable in helper mode, started by git's own https transport,
// which works for the run's own git folder (GIT_DIR, as git hands it to the
// transport: not a submodule's, nor one a `gitdir:` file leads to) and
// descends through git alone from the run's git, each working in the run's
// own folder; the prompt sent must be GitHub's password prompt, and the
// token is answered once per run. A hook or filter
// that runs the helper itself is refused; a run GitHub never challenges
// hands nothing out, and after the one answer nothing more is given.
//
// A close request (ASKPASS_CLOSE_REQUEST) from anyone ends the answering
// for the rest of the run. No run that holds the token runs a program of
// the repository's: a push runs only hooks of this app's own while it holds
// it, and the repository's in steps without it (git_push_hooks.hpp); a pull
// holds the token only in a fetch that runs none of them (git_network.hpp).
#include "proc.hpp"

#include <memory>
#include <string>

#include <sys/types.h>

namespace plim {

class AskpassChannel {
 public:
  // The channel for one run of `git` (the resolved program) with
  // `credentials`, listening already; nothing, with the reason, when the
  // folder, the socket or the thread cannot be made.
  static std::unique_ptr<AskpassChannel> open(const AskpassCredentials& credentials, const std::string& git,
                                              std::string& failure);
  ~AskpassChannel();
  AskpassChannel(const AskpassChannel&) = delete;
  AskpassChannel& operator=(const AskpassChannel&) = delete;

  // The socket's path, for the helper's environment.
  const std::string& address() const;
  // The run's git has started: connections are answered from now on.
  void serve(pid_t run_git);

  struct State;

 private:
  explicit AskpassChannel(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace plim
