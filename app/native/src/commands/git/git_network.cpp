#include "git_network.hpp"
#include "commands/github/github.hpp"
#include "commands/proc/streamed_run.hpp"
#include "git_branches.hpp"
#include "git_commands.hpp"
#include "git_config_includes.hpp"
#include "git_parsers.hpp"
#include "git_pr_url.hpp"
#include "git_pull_tags.hpp"
#include "git_pull_workspace.hpp"
#include "git_push_hooks.hpp"
#include "git_url_match.hpp"
#include "paths.hpp"
#include "text.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace plim {

namespace {

// Running network operations by run id. An entry lives from just after the
// id is checked until the command answers, so a cancel that arrives while
// the command is still looking at the repository stops it too.
std::mutex git_runs_mu;
std::map<std::string, std::shared_ptr<RunControl>> git_runs;

class RegisteredRun {
 public:
  explicit RegisteredRun(std::string run_id) : id_(std::move(run_id)), control_(RunControl::create()) {
    std::lock_guard lock(git_runs_mu);
    git_runs[id_] = control_;  // an id in use is taken over by this run
  }
  ~RegisteredRun() {
    std::lock_guard lock(git_runs_mu);
    git_runs.erase(id_);
  }
  RegisteredRun(const RegisteredRun&) = delete;
  RegisteredRun& operator=(const RegisteredRun&) = delete;

  const std::shared_ptr<RunControl>& control() const { return control_; }
  // KILLED when a cancel came in before this step.
  std::optional<GitError> stopped() const {
    if (!control_->stopped()) return std::nullopt;
    return GitError::make(GitErrorCode::KILLED, "The run was stopped before it started.");
  }

 private:
  std::string id_;
  std::shared_ptr<RunControl> control_;
};

// A run that holds the token speaks https and nothing else, in every git it
// starts: every transport switched off by name on the command line (a
// protocol's own setting outranks protocol.allow whatever file sets it, and
// a submodule's config, which git reads when it fetches there, is never
// judged), then https allowed again.
std::vector<std::string> https_only_args() {
  std::vector<std::string> args;
  for (const auto& [key, value] : remote_transports_switched_off()) args.insert(args.end(), {"-c", key + "=" + value});
  args.insert(args.end(), {"-c", "protocol.https.allow=always"});
  return args;
}

// The transport list git obeys over every config, so that a transport the
// repository names and allows itself (answered by an alias of its own) is
// no way out either.
constexpr const char* HTTPS_ONLY_TRANSPORTS = "https";

// A step that holds the token.
ProcSpec holding_token(ProcSpec spec, const AskpassCredentials& credentials) {
  spec.askpass = credentials;
  spec.git_config.insert(spec.git_config.end(), TOKEN_TRANSPORT_CONFIG.begin(), TOKEN_TRANSPORT_CONFIG.end());
  const auto https_only = https_only_args();
  spec.args.insert(spec.args.begin() + 1, https_only.begin(), https_only.end());
  spec.git_transports = HTTPS_ONLY_TRANSPORTS;
  return spec;
}

// One network operation as the page sees it, however many git runs it
// takes: every line under the run's event name, numbered on from one step
// to the next, one stop for whichever step runs and one time limit for all.
class NetworkRun {
 public:
  NetworkRun(ShellServices& shell, const std::string& run_id, const RegisteredRun& run)
      : lines_(emit_proc_line(shell, git_line_event_name(run_id))),
        run_(run),
        deadline_(std::chrono::steady_clock::now() + GIT_NETWORK_TIMEOUT) {}

  // What this app adds to a failed step's sentence, from git's own words
  // (the failure's standard error); nothing to add nothing.
  using FailureNote = std::function<std::optional<std::string>(const ProcError&)>;

  // Runs one step in `spec`'s folder, its lines on to the page. The
  // repository's own filters stay on, unlike on the calls that only look:
  // a pull checks out what it fetched through its smudge filter.
  std::optional<GitError> step(ProcSpec spec, const FailureNote& note = nullptr) {
    auto ran = run(std::move(spec), true, note);
    if (!ran) return ran.error();
    return std::nullopt;
  }
  // A step that checks out into the work tree: stopped part-way, it leaves
  // whatever git had written by then, which the sentence says.
  std::optional<GitError> work_tree_step(ProcSpec spec) {
    auto failed = step(std::move(spec));
    if (failed && child_started_ &&
        (failed->code == GitErrorCode::KILLED || failed->code == GitErrorCode::TIMEOUT))
      failed->message += " The work tree may be part-updated: git status shows what changed.";
    return failed;
  }
  // Runs one step whose output is what a later step works from, kept from
  // the page.
  GitResult<ProcOutput> captured(ProcSpec spec, const FailureNote& note = nullptr) {
    return run(std::move(spec), false, note);
  }
  // A line of this app's own among git's, on the page.
  void note(std::string text) { lines_.next_step()(ProcLine{0, ProcStream::Stderr, std::move(text)}); }

 private:
  GitResult<ProcOutput> run(ProcSpec spec, bool to_page, const FailureNote& note = nullptr) {
    const bool later = std::exchange(started_, true);
    // A stop between two steps stops a run that has started.
    const std::string stopped = later ? std::string(program_name(spec.program)) + " was stopped."
                                      : std::string("The run was stopped before it started.");
    child_started_ = false;
    if (run_.control()->stopped()) return GitError::make(GitErrorCode::KILLED, stopped);
    spec.timeout = GIT_NETWORK_TIMEOUT;
    spec.deadline = deadline_;
    auto ran = to_page ? run_process(spec, lines_.next_step(), run_.control(), nullptr)
                       : run_captured(spec, run_.control());
    if (ran) return std::move(*ran);
    ProcError failure = ran.error();
    child_started_ = failure.kind != ProcErrorKind::Killed || failure.message != STOPPED_BEFORE_START;
    if (later && failure.kind == ProcErrorKind::Killed) failure.message = stopped;
    GitError classified = classify_git_failure(failure);
    if (note)
      if (auto more = note(failure)) classified.message += " " + *more;
    return classified;
  }

  StepNumbering lines_;
  const RegisteredRun& run_;
  std::chrono::steady_clock::time_point deadline_;
  bool started_ = false;
  bool child_started_ = false;  // the last step's child ran
};

// The remote a pull's second step fetches from: the offer of the commit the
// first step fetched (git_pull_workspace.hpp), with origin's own refspecs.
constexpr const char* OFFERED_REMOTE = "tolvaran-fetched";

// The values of one of our own config keys the repository's git reads.
GitResult<std::vector<std::string>> config_values(const std::string& folder, const std::string& key) {
  return config_listing(folder, GitOp::config_values(key));
}

// Whether git's own push would look at submodules: the last, in the order
// git reads them, of push.recurseSubmodules asking for check or on-demand
// and submodule.recurse, which a push reads as on-demand when true.
GitResult<bool> push_asks_for_submodules(const std::string& folder) {
  auto entries = config_listing(folder, GitOp::config_entries("^(push\\.recursesubmodules|submodule\\.recurse)$"));
  if (!entries) return entries.error();
  // The booleans as git reads them, in the same order.
  auto recurse = config_listing(folder, GitOp::config_bools("^submodule\\.recurse$"));
  if (!recurse) return recurse.error();
  const GitError changed = GitError::make(GitErrorCode::INTERNAL, "The git step did not finish (the "
                                                                  "configuration changed while it was read).");
  bool asks = false;
  std::size_t next_bool = 0;
  for (const std::string& entry : *entries) {
    const auto newline = entry.find('\n');
    const std::string key = entry.substr(0, newline);
    const std::string value = newline == std::string::npos ? "" : entry.substr(newline + 1);
    if (key == "push.recursesubmodules") {
      asks = value == "check" || value == "on-demand";
      continue;
    }
    if (next_bool == recurse->size()) return changed;
    asks = (*recurse)[next_bool++] == "submodule.recurse\ntrue";
  }
  if (next_bool != recurse->size()) return changed;
  return asks;
}

struct GitFolders {
  std::string git_dir;
  std::string objects;
  std::string fetch_head;
};

// The repository's git folder, objects folder and FETCH_HEAD, as git finds them.
GitResult<GitFolders> git_folders(const std::string& folder) {
  auto listed = git_text_or_none(folder, GitOp::git_folders());
  if (!listed) return listed.error();
  std::vector<std::string> paths;
  const std::string text = listed->value_or("");
  for (std::size_t start = 0; start <= text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    paths.push_back(trim_whitespace(text.substr(start, end - start)));
    start = end + 1;
  }
  GitFolders found;
  if (paths.size() == 3) found = {paths[0], paths[1], paths[2]};
  if (!found.git_dir.starts_with("/") || !found.objects.starts_with("/") || !found.fetch_head.starts_with("/"))
    return GitError::make(GitErrorCode::NOT_A_REPO, folder + " is not a git repository — it has no .git. Bind the "
                                                             "project's repository root.");
  return found;
}

// FETCH_HEAD as the fetch just left it; none when it cannot be read.
std::optional<std::string> read_fetch_head(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names of origin's tags to fetch on a pull that brings every tag:
// those this repository lacks or holds at another object, from origin's
// listing, a step with the token like the fetch.
GitResult<std::vector<std::string>> tags_to_bring(NetworkRun& net, ProcSpec listing, const std::string& folder) {
  auto listed = net.captured(std::move(listing));
  if (!listed) return listed.error();
  auto here = run_git(folder, GitOp::tags());
  if (!here) return here.error();
  const auto left_out = tags_left_out(listed->out, here->out);
  if (!left_out.empty()) net.note(left_out_tags_note(left_out));
  return tags_to_fetch(parse_tag_listing(listed->out), parse_tag_listing(here->out));
}

// A pull with the token, in two steps of one run (three on a pull that
// brings every tag). First the token's fetch
// of origin's branch, in which no program of the repository runs: its hooks
// are an empty folder of ours, no submodule is entered, the file-system
// monitor is off, and https is the only transport. Then the fast-forward
// without the token, a pull as one without sign-in makes it but from our
// offer of the fetched commit as origin's branch: the repository's filters
// and hooks run as git runs them, and the submodules the commit moves are
// fetched over the user's own transports. When origin's config asks for
// every tag, the token's fetch also brings those of origin's tags this
// repository lacks or holds elsewhere, listed by a step before it, into
// FETCH_HEAD alone (a tag written there would make the commits it reaches
// old news to the fast-forward's submodule fetch), and the fast-forward
// writes them, from the offer, as it would write them from origin.
std::optional<GitError> pull_with_token(NetworkRun& net, const std::string& folder, const RemoteName& origin,
                                        const RefName& branch, AskpassCredentials credentials) {
  auto folders = git_folders(folder);
  if (!folders) return folders.error();
  auto refspecs = config_values(folder, "remote." + origin.value + ".fetch");
  if (!refspecs) return refspecs.error();
  auto tag_opts = config_values(folder, "remote." + origin.value + ".tagopt");
  if (!tag_opts) return tag_opts.error();
  const bool every_tag = fetches_every_tag(*tag_opts);
  std::string why;
  auto workspace = PullWorkspace::make(why);
  if (!workspace) return GitError::make(GitErrorCode::SPAWN_FAILED, "Could not start git (" + why + ").");

  credentials.git_dir = folders->git_dir;
  auto with_token = [&](const GitOp& op) {
    ProcSpec spec = holding_token(git_args(op, folder), credentials);
    spec.git_config.emplace_back("core.hooksPath", workspace->hooks());
    return spec;
  };
  std::vector<std::string> tags;
  if (every_tag) {
    auto wanted = tags_to_bring(net, with_token(GitOp::remote_tags(origin)), folder);
    if (!wanted) return wanted.error();
    tags = std::move(*wanted);
  }
  ProcSpec fetch = with_token(GitOp::fetch(origin, branch, !tags.empty()));
  if (!tags.empty()) {
    std::string names;
    for (const auto& name : tags) names += "refs/tags/" + name + "\n";
    fetch.input = std::move(names);
  }
  if (auto failed = net.step(std::move(fetch))) return failed;

  // FETCH_HEAD's first line is the branch's: git lists the refs it fetched
  // in the order they were asked for, the one on the command line before
  // the tags on standard input.
  auto head = RefName::parse("FETCH_HEAD");
  if (!head) return classify_git_failure(head.error());
  auto fetched = git_text_or_none(folder, GitOp::verify(*head));
  if (!fetched) return fetched.error();
  if (!*fetched || !is_object_id(**fetched))
    return GitError::make(GitErrorCode::INTERNAL, "The git step did not finish (the fetch named no commit).");
  TagList fetched_tag_ids;
  if (!tags.empty()) {
    auto fetch_head = read_fetch_head(folders->fetch_head);
    auto found = fetch_head ? fetched_tags(*fetch_head, tags) : std::nullopt;
    if (!found)
      return GitError::make(GitErrorCode::INTERNAL, "The git step did not finish (the fetch named no object for "
                                                    "one of origin's tags).");
    fetched_tag_ids = std::move(*found);
  }
  if (!workspace->offer(branch.value, **fetched, fetched_tag_ids, folders->objects, why))
    return GitError::make(GitErrorCode::SPAWN_FAILED, "Could not start git (" + why + ").");

  auto offered = RemoteName::parse(OFFERED_REMOTE);
  if (!offered) return classify_git_failure(offered.error());
  ProcSpec pull = git_args(GitOp::pull(*offered, branch), folder);
  // The reflog names origin, as after a pull without the token, not our
  // offer: git's words for that pull are its command and what follows it.
  const auto plain = git_op_args(GitOp::pull(origin, branch));
  std::string action;
  for (auto arg = std::find(plain.begin(), plain.end(), "pull"); arg != plain.end(); ++arg)
    action += (action.empty() ? "" : " ") + *arg;
  pull.reflog_action = std::move(action);
  const std::string remote = std::string("remote.") + OFFERED_REMOTE;
  pull.git_config.emplace_back(remote + ".url", workspace->offered());
  for (const auto& refspec : *refspecs) pull.git_config.emplace_back(remote + ".fetch", refspec);
  if (every_tag) pull.git_config.emplace_back(remote + ".tagOpt", "--tags");
  return net.work_tree_step(std::move(pull));
}

bool is_usable_token(const std::string& token) {
  if (token.empty() || token.size() > TOKEN_MAX_BYTES) return false;
  for (unsigned char c : token)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

// Steps shared by push and pull up to the branch name: the repository, its
// branch and its origin.
struct SyncTarget {
  std::string folder;
  std::string branch;
  std::string origin;
};

GitResult<SyncTarget> sync_target(ShellServices& shell, const std::string& path, const RegisteredRun& run,
                                  const char* detached_sentence, const char* no_remote_sentence,
                                  const char* not_done) {
  auto plim = read_plim_repo_path(shell);
  if (!plim) return plim.error();
  auto folder = check_repo_folder(path, *plim);
  if (!folder) return folder.error();
  // Before the first git here: each would read what an include names.
  if (auto refused = include_refusal(*folder, not_done)) return *refused;
  if (auto stop = run.stopped()) return *stop;
  auto branch = git_text_or_none(*folder, GitOp::current_branch());
  if (!branch) return branch.error();
  if (!*branch) return GitError::make(GitErrorCode::DETACHED_HEAD, detached_sentence);
  if (auto stop = run.stopped()) return *stop;
  auto origin = origin_url(*folder);
  if (!origin) return origin.error();
  if (!*origin) return GitError::make(GitErrorCode::NO_REMOTE, no_remote_sentence);
  return SyncTarget{*folder, **branch, **origin};
}

// The authority of "scheme://authority/...".
std::string authority_after(const std::string& url, std::size_t scheme_len) {
  const auto slash = url.find('/', scheme_len);
  return url.substr(scheme_len, slash == std::string::npos ? std::string::npos : slash - scheme_len);
}

// A URL as askpass_for_git judges it: an https address whose host, as
// normalize_remote reads it, is GitHub's.
std::string github_remote_or_empty(const std::string& origin) {
  const std::string trimmed = trim_whitespace(origin);
  auto normalized = normalize_remote(trimmed);
  if (!trimmed.starts_with("https://") || !normalized ||
      !normalized->starts_with(std::string(GITHUB_WEB_HOST) + "/"))
    return {};
  return "https://" + *normalized;
}

// Keys of a repository's own config that would take the token somewhere
// other than GitHub's checked https endpoint (a proxy, another address for
// the host, weaker certificate checks) or hand it to a program of the
// repository's choosing (a credential helper, which git also asks to store
// it). Each is matched in its plain and its per-URL form ("http.<url>.proxy"),
// and a per-URL form cannot be undone from the command line.
bool carries_token_elsewhere(const std::string& key) {
  static const std::vector<std::string> http_vars = {
      "proxy",     "proxyauthmethod", "proxysslcainfo", "proxysslcert", "proxysslkey", "curloptresolve",
      "sslverify", "sslcainfo",       "sslcapath",      "sslbackend",   "sslversion",  "sslcipherlist"};
  const auto first_dot = key.find('.');
  const auto last_dot = key.rfind('.');
  if (first_dot == std::string::npos) return false;
  const std::string section = key.substr(0, first_dot);
  const std::string var = key.substr(last_dot + 1);
  if (section == "http") return std::find(http_vars.begin(), http_vars.end(), var) != http_vars.end();
  if (section == "credential") return var == "helper";
  return key == "remote.origin.proxy" || key == "remote.origin.proxyauthmethod";
}

// Keys of a repository's own config that make git, in the middle of a run,
// fetch from a remote of the config's choosing (a partial clone fetches what
// it lacks from its promisor remote, which may be another GitHub
// repository, before origin is even asked) or run a program of the
// repository's in place of its own end of the transport, all while the
// token is at hand.
bool partial_clone_key(const std::string& key) {
  return key == "extensions.partialclone" || (key.starts_with("remote.") && key.ends_with(".promisor"));
}
bool transport_program_key(const std::string& key) {
  return key.starts_with("remote.") && (key.ends_with(".uploadpack") || key.ends_with(".receivepack"));
}
// A header of the repository's own that git sends with its requests to one
// of `urls`: plain, or per URL for an address git matches to one of them
// (one it cannot read as a URL counts as matching). One that signs in has
// the run go out under its account instead of the user's, and leaves the
// token unasked for while the repository's programs run.
bool own_header_key(const std::string& key, const std::vector<std::string>& urls) {
  constexpr std::string_view section = "http.", name = ".extraheader";
  if (!key.starts_with(section) || !key.ends_with(name)) return false;
  if (key.size() == section.size() + name.size() - 1) return true;  // http.extraheader
  const std::string pattern = key.substr(section.size(), key.size() - section.size() - name.size());
  return std::any_of(urls.begin(), urls.end(),
                     [&](const std::string& url) { return url_setting_applies(pattern, url).value_or(true); });
}

// Why a run with the token (a "push" or a "pull") to `urls` does not go
// ahead in a repository whose own config sets `key`, or nothing.
std::optional<GitError> token_refusal(const std::string& key, const std::vector<std::string>& urls,
                                      const std::string& run, const std::string& not_done) {
  const std::string unset = " Remove that setting from the repository (git config --unset " + key +
                            ") if you did not put it there, and try again.";
  std::string sentence;
  if (carries_token_elsewhere(key))
    sentence = "This repository's own git configuration sets " + key +
               ", which could send your GitHub sign-in somewhere other than GitHub, so " + not_done + "." + unset;
  else if (partial_clone_key(key))
    sentence = "This repository is a partial clone (its own git configuration sets " + key +
               "): in the middle of the run git would fetch what it lacks from the remote that setting names, "
               "with your GitHub sign-in at hand, so " + not_done +
               ". Use a full clone of the repository here, or run git yourself in a terminal.";
  else if (transport_program_key(key))
    sentence = "This repository's own git configuration sets " + key +
               ", a program git would run in place of its own with your GitHub sign-in at hand, so " + not_done +
               "." + unset;
  else if (own_header_key(key, urls))
    sentence = "This repository's own git configuration sets " + key +
               ", a header git would send GitHub with every request: with it the " + run +
               " would go out under another account's name, so " + not_done + "." + unset;
  else
    return std::nullopt;
  return GitError::make(GitErrorCode::INVALID_ARGUMENT, sentence);
}

// Why a run with the token to `url` (an https address on GitHub) does not
// go ahead when the address carries a user name or password, which git
// would sign in with instead of asking for the token; or nothing.
std::optional<GitError> user_info_refusal(const std::string& url, const std::string& run,
                                          const std::string& not_done) {
  const auto at = authority_after(url, 8).rfind('@');
  if (at == std::string::npos) return std::nullopt;
  const std::string without_user = "https://" + url.substr(8 + at + 1);
  return GitError::make(
      GitErrorCode::INVALID_ARGUMENT,
      "Origin's address for this " + run + " as git will use it, " + quote_literal(without_user) +
          " with a user name or password before the host, would have the " + run +
          " go out under that account instead of your GitHub sign-in, so " + not_done +
          ". Remove the user name and password from origin's url, its pushurl or the url.<base>.insteadOf setting "
          "that writes them, and try again.");
}

// The credentials for an operation that talks to `urls` (every one git will
// use, after rewriting), from the repository in `folder`: none unless each is
// an https address on GitHub; INVALID_ARGUMENT when an address carries a
// user name or password, or the repository's own config would carry the
// token elsewhere, fetch from elsewhere or hand the transport to a program
// of its own.
GitResult<std::optional<AskpassCredentials>> credentials_for(ShellServices& shell, TokenStore& tokens,
                                                             const std::string& folder,
                                                             const std::vector<std::string>& urls,
                                                             const std::string& run, const std::string& not_done) {
  if (urls.empty()) return std::optional<AskpassCredentials>();
  for (const auto& url : urls)
    if (github_remote_or_empty(url).empty()) return std::optional<AskpassCredentials>();
  auto credentials = askpass_for_git(shell, tokens, github_remote_or_empty(urls.front()), folder);
  if (!credentials) return credentials;
  for (const auto& url : urls)
    if (auto refused = user_info_refusal(trim_whitespace(url), run, not_done)) return *refused;
  auto keys = repository_keys(folder, "^(http|credential|remote|extensions)\\.");
  if (!keys) return keys.error();
  for (const auto& key : *keys)
    if (auto refused = token_refusal(key, urls, run, not_done)) return *refused;
  return credentials;
}

// The URLs of origin git will use, one a line.
GitResult<std::vector<std::string>> origin_urls(const std::string& folder, bool push) {
  auto origin = RemoteName::parse(ORIGIN_REMOTE);
  if (!origin) return classify_git_failure(origin.error());
  auto listed = git_text_or_none(folder, GitOp::remote_urls(*origin, push));
  if (!listed) return listed.error();
  std::vector<std::string> urls;
  const std::string text = listed->value_or("");
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (std::string line = trim_whitespace(text.substr(start, end - start)); !line.empty())
      urls.push_back(std::move(line));
    start = end + 1;
  }
  return urls;
}

// What to do when git's submodule check refused a push: git's own advice
// names a push that enters the submodules, which this app does not make.
std::optional<std::string> unpushed_submodules_note(const ProcError& failure) {
  auto paths = unpushed_submodule_paths(failure.stderr_tail);
  if (!paths) return std::nullopt;
  std::string named;
  for (const auto& path : *paths) named += (named.empty() ? "" : ", ") + path;
  if (paths->size() == 1)
    return "The submodule at " + named + " holds a commit this push refers to that none of its remotes has, so "
           "nothing was pushed. Push the submodule first, then push again.";
  if (paths->empty())
    return std::string("A submodule holds a commit this push refers to that none of its remotes has, so nothing "
                       "was pushed. Push the submodule first, then push again.");
  return "The submodules at " + named + " hold commits this push refers to that none of their remotes has, so "
         "nothing was pushed. Push those submodules first, then push again.";
}

ProcError refuse_url(const std::string& quoted, const std::string& reason) {
  return not_usable("repository URL", quoted, reason);
}

std::optional<ProcError> clone_url_refusal(const std::string& url) {
  if (url.empty()) return refuse_url(url, "it is empty");
  if (url.size() > CLONE_URL_MAX_BYTES) return refuse_url(url, "it is longer than 2048 bytes");
  if (has_space_or_control(url)) return refuse_url(url, "it contains whitespace or a control character");
  if (url[0] == '-') return refuse_url(url, "a URL starting with - reads as an option");
  if (url.find("::") != std::string::npos)
    return refuse_url(url, "`::` is git's transport-helper syntax, which can name a program to run");
  if (url[0] == '/') return std::nullopt;
  if (url.starts_with("https://")) {
    const std::string authority = authority_after(url, 8);
    if (authority.empty()) return refuse_url(url, "it has no host");
    if (auto at = authority.rfind('@'); at != std::string::npos)
      return refuse_url("https://" + url.substr(8 + at + 1),
                        "a user name or password in the URL would be stored with the remote");
    return std::nullopt;
  }
  const std::string dash_host = "a host starting with - reads as an option";
  if (url.starts_with("ssh://")) {
    const std::string authority = authority_after(url, 6);
    const auto at = authority.rfind('@');
    const std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
    if (host.empty()) return refuse_url(url, "it has no host");
    if (host[0] == '-') return refuse_url(url, dash_host);
    return std::nullopt;
  }
  const std::string outside =
      "only https://, ssh://, user@host:path and an absolute local path are understood";
  const auto colon = url.find(':');
  if (colon == std::string::npos) return refuse_url(url, outside);
  const std::string before = url.substr(0, colon);
  const auto at = before.find('@');
  if (at == std::string::npos || at == 0 || colon + 1 >= url.size()) return refuse_url(url, outside);
  const std::string host = before.substr(at + 1);
  if (host.empty() || host.find('/') != std::string::npos) return refuse_url(url, outside);
  if (host[0] == '-') return refuse_url(url, dash_host);
  return std::nullopt;
}

// The run's failure to make or fill a hooks folder of its own, in its sentence.
GitError hooks_folder_failure(const std::string& why) { return GitError::make(GitErrorCode::SPAWN_FAILED, why); }

// Whether git would run the repository's hook `name` from `repository_hooks`:
// git runs a hook it may execute and skips any other.
bool repository_has_hook(const std::string& repository_hooks, const char* name) {
  return ::access((repository_hooks + "/" + name).c_str(), X_OK) == 0;
}

// Runs the repository's hook `name` as git runs it, given `call`: by git's
// own hook runner, in a step without the token and without any transport,
// from the work tree's root, by the path git names it by, with the user's
// own environment and config, standard input, output and error only.
// Nothing the hook starts outlives its step, so nothing of it runs beside
// the signed-in transport of a later one.
std::optional<GitError> hand_on_to_hook(NetworkRun& net, const std::string& work, const std::string& name,
                                        const HookCall& call, const NetworkRun::FailureNote& note = nullptr) {
  auto named = run_git(work, GitOp::hook_path(name));
  if (!named) return named.error();
  std::string hook = named->out;
  if (hook.ends_with("\n")) hook.pop_back();
  std::string why;
  auto folder = HooksFolder::make(why);
  if (!folder) return hooks_folder_failure(why);
  const std::string script = folder->handing_on_hook(hook, call.input, why);
  if (script.empty() || !folder->add(name, script, why)) return hooks_folder_failure(why);
  ProcSpec spec = git_args(GitOp::hook_run(name, call.args), work);
  spec.git_config.emplace_back(HOOKS_PATH_KEY, folder->hooks());
  spec.end_leftovers = true;
  return net.step(std::move(spec), note);
}

// What a failed step of the repository's pre-push hook means.
std::optional<std::string> pre_push_refusal_note(const ProcError& failure) {
  if (failure.kind != ProcErrorKind::NonzeroExit) return std::nullopt;
  return std::string("This repository's pre-push hook refused the push, so nothing was pushed.");
}

// A push with the token, in which no program of the repository's runs
// while git's transport, signed in, lives (a hook would inherit git's pipes
// to it, and could read its memory). When the repository has a pre-push
// hook, a dry run with the token first notes what git hands a pre-push
// hook (a hook of ours), and the repository's hook then runs on that,
// without the token; its veto stops the push. The push with the token runs
// hooks of ours alone: the pre-push one refuses when a commit pushed is not
// one the repository's hook saw (the branch moved in between), and the
// reference-transaction one notes what git hands it, which the
// repository's reference-transaction hook gets once the push is over.
std::optional<GitError> push_with_token(NetworkRun& net, const std::string& work, const GitOp& push,
                                        const AskpassCredentials& credentials,
                                        const std::string& repository_hooks) {
  const bool pre_push = repository_has_hook(repository_hooks, "pre-push");
  const bool reference_transaction = repository_has_hook(repository_hooks, "reference-transaction");
  std::string why;
  std::optional<HookCall> seen;
  if (pre_push) {
    auto noting = HooksFolder::make(why);
    if (!noting || !noting->add("pre-push", noting->noting_hook(), why)) return hooks_folder_failure(why);
    GitOp dry_run = push;
    dry_run.dry_run = true;
    ProcSpec spec = holding_token(git_args(dry_run, work), credentials);
    spec.git_config.emplace_back(HOOKS_PATH_KEY, noting->hooks());
    // Kept from the page: its "To ..." lines would read as a push made.
    auto tried = net.captured(std::move(spec), unpushed_submodules_note);
    if (!tried) return tried.error();
    auto calls = noting->calls();
    if (calls.size() != 1)
      return GitError::make(GitErrorCode::INTERNAL, "The git step did not finish (git did not run the pre-push "
                                                    "hook on a trial push).");
    seen = std::move(calls.front());
    if (auto refused = hand_on_to_hook(net, work, "pre-push", *seen, pre_push_refusal_note)) return refused;
  }

  // Made now, after the repository's hook has run.
  auto own = HooksFolder::make(why);
  if (!own) return hooks_folder_failure(why);
  if (seen && !own->add("pre-push", own->same_commits_hook(seen->input), why)) return hooks_folder_failure(why);
  if (reference_transaction && !own->add("reference-transaction", own->noting_hook(), why))
    return hooks_folder_failure(why);
  ProcSpec spec = holding_token(git_args(push, work), credentials);
  spec.git_config.emplace_back(HOOKS_PATH_KEY, own->hooks());
  if (auto failure = net.step(std::move(spec), unpushed_submodules_note)) {
    if (own->moved())
      return GitError::make(GitErrorCode::NONZERO_EXIT,
                            "The branch moved while this repository's pre-push hook ran: the commit to push is no "
                            "longer the one the hook saw, so nothing was pushed. Push again.");
    return failure;
  }

  // git would have run these while the push's transport still lived; the
  // update they tell of is made already, so a veto stops nothing.
  for (const HookCall& call : own->calls()) {
    const bool prepared = !call.args.empty() && call.args.front() == "prepared";
    auto failed = hand_on_to_hook(net, work, "reference-transaction", call);
    if (failed && (failed->code == GitErrorCode::KILLED || failed->code == GitErrorCode::TIMEOUT)) return failed;
    if (failed && prepared)
      net.note("This repository's reference-transaction hook refused an update the push had already made "
               "(origin's remote-tracking branch); it stays made.");
  }
  return std::nullopt;
}

}  // namespace

std::optional<GitError> check_git_run_id(const std::string& run_id) {
  if (is_valid_run_id(run_id)) return std::nullopt;
  return GitError::make(GitErrorCode::INVALID_ARGUMENT,
                        "That run id is not usable: letters, digits, - and _ only, up to 64 characters.");
}

std::string git_line_event_name(const std::string& run_id) { return GIT_LINE_EVENT_PREFIX + run_id; }

std::optional<AskpassCredentials> askpass_for_git(ShellServices& shell, TokenStore& tokens,
                                                  const std::string& remote, const std::string& folder) {
  if (!remote.starts_with("https://github.com/")) return std::nullopt;
  auto token = load_github_token(shell, tokens);
  if (!token || !*token || !is_usable_token(**token)) return std::nullopt;
  auto helper = shell.executable_path();
  if (!helper || helper->empty()) return std::nullopt;
  // The token is answered only to a helper git's https transport started.
  auto exec_path = git_text_or_none(folder, GitOp::exec_path());
  if (!exec_path || !*exec_path || !(*exec_path)->starts_with("/")) return std::nullopt;
  return AskpassCredentials{*helper, **token, **exec_path};
}

GitResult<std::string> check_clone_url(const std::string& url) {
  const std::string trimmed = trim_whitespace(url);
  if (auto refusal = clone_url_refusal(trimmed)) return classify_git_failure(*refusal);
  return trimmed;
}

GitResult<GitSyncResult> git_push(ShellServices& shell, TokenStore& tokens, const std::string& path,
                                  const std::string& run_id) {
  if (auto bad = check_git_run_id(run_id)) return *bad;
  RegisteredRun run(run_id);
  auto target = sync_target(shell, path, run, "This repository is not on a branch, so there is nothing to push.",
                            "This repository has no origin remote, so there is nowhere to push to.",
                            "nothing was pushed");
  if (!target) return target.error();
  if (auto stop = run.stopped()) return *stop;
  auto listing = run_git(target->folder, GitOp::branches());
  if (!listing) return listing.error();
  bool set_upstream = true;
  const std::string refs = to_utf8_lossy(listing->out);
  for (const auto& row : parse_branch_refs(refs).branches)
    if (row.name == target->branch) set_upstream = !row.upstream;
  auto branch = RefName::parse(target->branch);
  if (!branch) return classify_git_failure(branch.error());
  auto origin = RemoteName::parse(ORIGIN_REMOTE);
  if (!origin) return classify_git_failure(origin.error());
  auto urls = origin_urls(target->folder, true);
  if (!urls) return urls.error();
  auto credentials = credentials_for(shell, tokens, target->folder, *urls, "push", "nothing was pushed");
  if (!credentials) return credentials.error();
  auto work = check_work_folder(target->folder);
  if (!work) return work.error();
  if (!*credentials) {
    NetworkRun net(shell, run_id, run);
    if (auto failure = net.step(git_args(GitOp::push(*origin, *branch, set_upstream), *work))) return *failure;
    return GitSyncResult{target->branch, set_upstream};
  }
  // With the token at hand, a push enters no submodule, whose config was
  // never judged, but keeps the check the config asks for.
  auto check = push_asks_for_submodules(*work);
  if (!check) return check.error();
  auto folders = git_folders(*work);
  if (!folders) return folders.error();
  (*credentials)->git_dir = folders->git_dir;
  // The folder as git wrote it, spaces at either end included.
  auto hooks_listing = run_git(*work, GitOp::hooks_folder());
  if (!hooks_listing) return hooks_listing.error();
  std::string repository_hooks = hooks_listing->out;
  if (repository_hooks.ends_with("\n")) repository_hooks.pop_back();
  if (!repository_hooks.starts_with("/"))
    return GitError::make(GitErrorCode::INTERNAL, "The git step did not finish (git named no folder for the "
                                                  "repository's hooks).");
  NetworkRun net(shell, run_id, run);
  const GitOp push = GitOp::push(*origin, *branch, set_upstream, true, *check);
  if (auto failure = push_with_token(net, *work, push, **credentials, repository_hooks)) return *failure;
  return GitSyncResult{target->branch, set_upstream};
}

GitResult<GitSyncResult> git_pull(ShellServices& shell, TokenStore& tokens, const std::string& path,
                                  const std::string& run_id) {
  if (auto bad = check_git_run_id(run_id)) return *bad;
  RegisteredRun run(run_id);
  auto target = sync_target(shell, path, run,
                            "This repository is not on a branch, so there is nothing to pull into.",
                            "This repository has no origin remote, so there is nowhere to pull from.",
                            "nothing was pulled");
  if (!target) return target.error();
  auto branch = RefName::parse(target->branch);
  if (!branch) return classify_git_failure(branch.error());
  auto origin = RemoteName::parse(ORIGIN_REMOTE);
  if (!origin) return classify_git_failure(origin.error());
  auto urls = origin_urls(target->folder, false);
  if (!urls) return urls.error();
  auto credentials = credentials_for(shell, tokens, target->folder, *urls, "pull", "nothing was pulled");
  if (!credentials) return credentials.error();
  auto work = check_work_folder(target->folder);
  if (!work) return work.error();
  NetworkRun net(shell, run_id, run);
  if (auto failure = *credentials ? pull_with_token(net, *work, *origin, *branch, **credentials)
                                  : net.work_tree_step(git_args(GitOp::pull(*origin, *branch), *work)))
    return *failure;
  return GitSyncResult{target->branch, false};
}

GitResult<std::string> git_clone(ShellServices& shell, TokenStore& tokens, const std::string& url,
                                 const std::string& parent_pick, const std::string& dir_name,
                                 const std::string& run_id) {
  if (auto bad = check_git_run_id(run_id)) return *bad;
  RegisteredRun run(run_id);
  auto plim = read_plim_repo_path(shell);
  if (!plim) return plim.error();
  // The parent is named by the folder dialog's pick id: a clone writes a
  // whole tree, hooks included, so only where the user pointed the dialog.
  if (trim_whitespace(parent_pick).empty())
    return GitError::make(GitErrorCode::PATH_EMPTY, "No folder to clone into was chosen. Choose one first.");
  const std::optional<PickedFolder> picked = shell.take_folder_pick(parent_pick, CLONE_PICK_COMMAND);
  if (!picked)
    return GitError::make(GitErrorCode::INVALID_ARGUMENT,
                          "A clone goes only into a folder just chosen for it in this app's folder picker, and this "
                          "one was not, or that choice was already used or has expired. Choose the folder again.");
  if (const auto* refused = std::get_if<FolderRefused>(&*picked))
    return GitError::make(GitErrorCode::INVALID_ARGUMENT, refused->message);
  auto parent = check_project_folder(std::get<std::string>(*picked), *plim);
  if (!parent) return parent.error();
  auto checked_url = check_clone_url(url);
  if (!checked_url) return checked_url.error();

  const std::string name = trim_whitespace(dir_name);
  auto spec = Pathspec::parse(name);
  if (!spec) return classify_git_failure(spec.error());
  if (name.find('/') != std::string::npos)
    return GitError::make(GitErrorCode::INVALID_ARGUMENT,
                          "The folder to clone into must be a single name, not a path.");
  if (name.front() == '.')
    return GitError::make(GitErrorCode::INVALID_ARGUMENT,
                          "The folder to clone into must not start with a dot: hidden folders are where programs "
                          "look for their settings.");
  const std::string destination = *parent + "/" + name;
  struct stat st;
  if (::stat(destination.c_str(), &st) == 0)
    return GitError::make(GitErrorCode::DEST_EXISTS,
                          destination + " already exists. Choose a different name.");

  // The address after the user's own rewriting (a fresh clone has no
  // config of its own yet).
  auto resolved = git_text_or_none(*parent, GitOp::resolved_url(*checked_url));
  if (!resolved) return resolved.error();
  std::optional<AskpassCredentials> credentials;
  if (*resolved && (*resolved)->starts_with("https://github.com/"))
    credentials = askpass_for_git(shell, tokens, **resolved, *parent);
  auto work = check_work_folder(*parent);
  if (!work) return work.error();
  ProcSpec clone = git_args(GitOp::clone(*checked_url, name), *work);
  if (credentials) {
    // The new repository's, which git makes before it asks.
    credentials->git_dir = destination + "/.git";
    clone = holding_token(std::move(clone), *credentials);
  }
  NetworkRun net(shell, run_id, run);
  if (auto failure = net.step(std::move(clone))) return *failure;
  return canonical_path(destination).value_or(destination);
}

GitResult<bool> git_cancel(const std::string& run_id) {
  if (auto bad = check_git_run_id(run_id)) return *bad;
  std::shared_ptr<RunControl> control;
  {
    std::lock_guard lock(git_runs_mu);
    auto it = git_runs.find(run_id);
    if (it == git_runs.end()) return false;
    control = it->second;
  }
  abort_run(*control);
  return true;
}

std::vector<CommandSpec> git_network_commands() {
  auto sync_body = [](auto op) {
    return [op](const Args& args, CommandContext& ctx) {
      auto result = op(ctx.shell, app_token_store(), args.text("path"), args.text("runId"));
      if (!result) return git_failure(result.error());
      return Outcome::success(to_json(*result));
    };
  };
  return {
      git_command("git_push", {{"path", ArgType::Text}, {"runId", ArgType::Text}}, sync_body(git_push)),
      git_command("git_pull", {{"path", ArgType::Text}, {"runId", ArgType::Text}}, sync_body(git_pull)),
      git_command("git_clone",
                  {{"url", ArgType::Text},
                   {"parentDir", ArgType::Text},
                   {"dirName", ArgType::Text},
                   {"runId", ArgType::Text}},
                  [](const Args& args, CommandContext& ctx) {
                    // parentDir is the folder dialog's pick id, not a path.
                    auto root = git_clone(ctx.shell, app_token_store(), args.text("url"),
                                          args.text("parentDir"), args.text("dirName"), args.text("runId"));
                    if (!root) return git_failure(root.error());
                    return Outcome::success(Json{{"root", *root}});
                  }),
      CommandSpec{"git_cancel", {{"runId", ArgType::Text}}, Placement::Task, UnfinishedFamily::Git,
                  [](const Args& args, CommandContext&) {
                    auto cancelled = git_cancel(args.text("runId"));
                    if (!cancelled) return git_failure(cancelled.error());
                    return Outcome::success(Json(*cancelled));
                  }},
  };
}

}  // namespace plim
