#pragma once
// The git operations that reach a remote: push, pull and clone, each
// streamed line by line to the page under "git://line/{runId}" and
// registered under its run id so that git_cancel can stop it.
#include "commands/github/token_store.hpp"
#include "git.hpp"

#include <memory>
#include <optional>
#include <string>

namespace plim {

struct GitSyncResult;  // git_branches.hpp

inline constexpr std::size_t CLONE_URL_MAX_BYTES = 2048;
inline constexpr std::size_t TOKEN_MAX_BYTES = 512;

// What git runs with while it holds the token: no credential helper is
// asked for another secret or handed ours to store, and GitHub's
// certificate is checked.
inline const std::vector<std::pair<std::string, std::string>> TOKEN_TRANSPORT_CONFIG = {
    {"credential.helper", ""}, {"http.sslVerify", "true"}};

// Nothing, or INVALID_ARGUMENT.
std::optional<GitError> check_git_run_id(const std::string& run_id);

// "git://line/" and the run id.
std::string git_line_event_name(const std::string& run_id);

// The stored GitHub token, this executable and the exec path of the git
// that runs in `folder`, for git's askpass prompt; none unless `remote` is
// an https address on GitHub, so no other host (and no hook talking to one)
// ever sees the token. The caller names the run's git folder. Never fails.
std::optional<AskpassCredentials> askpass_for_git(ShellServices& shell, TokenStore& tokens,
                                                  const std::string& remote, const std::string& folder);

// A clone URL after trimming, or the INVALID_ARGUMENT refusal.
GitResult<std::string> check_clone_url(const std::string& url);

GitResult<GitSyncResult> git_push(ShellServices& shell, TokenStore& tokens, const std::string& path,
                                  const std::string& run_id);
GitResult<GitSyncResult> git_pull(ShellServices& shell, TokenStore& tokens, const std::string& path,
                                  const std::string& run_id);
// The new clone's canonical folder. `parent_pick` is the id the shell's
// folder dialog handed the page for the folder to clone into.
GitResult<std::string> git_clone(ShellServices& shell, TokenStore& tokens, const std::string& url,
                                 const std::string& parent_pick, const std::string& dir_name,
                                 const std::string& run_id);
// True when a running operation had that id (it then rejects with KILLED).
GitResult<bool> git_cancel(const std::string& run_id);

}  // namespace plim
