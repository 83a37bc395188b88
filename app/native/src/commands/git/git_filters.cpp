#include "git_filters.hpp"
#include "fd_write.hpp"
#include "paths.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

namespace {

namespace fs = std::filesystem;

// The pattern of the one config read: the filters, and the keys that pull
// other files into the repository's own scopes.
constexpr const char* FILTER_CONFIG_PATTERN = "^(filter|include|includeif)\\.";
// Repositories remembered at once; past this the least recently used is
// dropped. A walk over more repositories makes room for twice as many, up
// to the ceiling.
constexpr std::size_t FILTER_CACHE_MAX = 256;
constexpr std::size_t FILTER_CACHE_CEILING = 65536;
// Longest `.git` file, common-folder pointer or HEAD read here.
constexpr std::size_t POINTER_FILE_MAX_BYTES = 4096;

std::int64_t nanoseconds_of(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::chrono::nanoseconds real_wall_clock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
}

// Whole contents of a small regular file, none otherwise. Opened without
// waiting, so a pipe put in a pointer file's place cannot hold the call.
std::optional<std::string> read_pointer_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<std::string> text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string buf(POINTER_FILE_MAX_BYTES + 1, '\0');
    std::size_t got = 0;
    for (ssize_t n; got < buf.size() && (n = ::read(fd, buf.data() + got, buf.size() - got)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        got = buf.size();  // unreadable: refused below
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    if (got <= POINTER_FILE_MAX_BYTES) text = buf.substr(0, got);
  }
  ::close(fd);
  return text;
}

std::string without_trailing_newlines(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// `target` as git joins it to `base`, when the kernel resolves the joined
// path to the same place git's own (textual) reading of ".." gives.
std::optional<std::string> joined_as_git_reads_it(const std::string& base, const std::string& target) {
  if (target.empty()) return std::nullopt;
  const fs::path joined = target[0] == '/' ? fs::path(target) : fs::path(base) / target;
  std::error_code ec;
  const fs::path physical = fs::canonical(joined, ec);
  if (ec) return std::nullopt;
  fs::path textual = joined.lexically_normal();
  if (textual.has_filename() == false && textual != textual.root_path()) textual = textual.parent_path();
  if (textual != physical) return std::nullopt;
  return physical.string();
}

// The HEAD git accepts when it decides a folder is a repository: a
// symbolic ref into refs/, or an object id. Anything else might make git
// look further up, which the identities would not follow.
bool head_git_accepts(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  auto text = read_pointer_file(path);
  if (!text) return false;
  if (text->starts_with("ref:")) {
    std::size_t at = 4;
    while (at < text->size() && ((*text)[at] == ' ' || (*text)[at] == '\t')) ++at;
    return text->compare(at, 5, "refs/") == 0;
  }
  if (text->size() < 40) return false;
  return std::all_of(text->begin(), text->begin() + 40,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool folder_git_enters(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// What was read from one repository (its filters' names, its submodules'
// paths), and from what.
struct RememberedRead {
  std::vector<PathIdentity> identities;
  std::vector<std::string> values;
  std::uint64_t stored = 0;  // order of last use
};

class RepositoryReadCache {
 public:
  std::optional<std::vector<std::string>> find(const std::string& folder,
                                               const std::vector<PathIdentity>& identities) {
    std::lock_guard lock(mu_);
    auto it = entries_.find(folder);
    if (it == entries_.end() || it->second.identities != identities) return std::nullopt;
    it->second.stored = ++stored_;
    return it->second.values;
  }

  void remember(const std::string& folder, std::vector<PathIdentity> identities,
                std::vector<std::string> values) {
    std::lock_guard lock(mu_);
    if (entries_.size() >= capacity_ && !entries_.contains(folder)) {
      auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
        return a.second.stored < b.second.stored;
      });
      entries_.erase(oldest);
    }
    entries_[folder] = RememberedRead{std::move(identities), std::move(values), ++stored_};
  }

  // Room for every repository of a walk that visited `repositories`: a walk
  // over more than the cache holds would drop each entry before the next
  // walk comes back to it, and never find one.
  void make_room_for(std::size_t repositories) {
    std::lock_guard lock(mu_);
    capacity_ = std::clamp(repositories * 2, capacity_, FILTER_CACHE_CEILING);
  }

 private:
  std::mutex mu_;
  std::map<std::string, RememberedRead> entries_;
  std::uint64_t stored_ = 0;  // last use, to drop the least recently used
  std::size_t capacity_ = FILTER_CACHE_MAX;
};

// Outlive every static destructor.
RepositoryReadCache& filter_cache() {
  static auto* cache = new RepositoryReadCache();
  return *cache;
}
RepositoryReadCache& submodule_cache() {
  static auto* cache = new RepositoryReadCache();
  return *cache;
}

struct ConfigClock {
  std::mutex mu;
  WallClock clock;
};
ConfigClock& config_clock() {
  static auto* clock = new ConfigClock();
  return *clock;
}
std::chrono::nanoseconds config_clock_now() {
  ConfigClock& c = config_clock();
  std::lock_guard lock(c.mu);
  return c.clock ? c.clock() : real_wall_clock();
}

// Every file among the identities was last written at least the settle
// time before `read_at`, the moment before they were taken.
bool settled_before(const std::vector<PathIdentity>& identities, std::chrono::nanoseconds read_at) {
  const std::int64_t limit = (read_at - CONFIG_SETTLE_TIME).count();
  return std::all_of(identities.begin(), identities.end(), [&](const PathIdentity& id) {
    return !id.present || id.folder || (id.modified_ns <= limit && id.changed_ns <= limit);
  });
}

}  // namespace

std::vector<std::string> filter_names(const std::vector<std::string>& keys) {
  const std::string_view prefix = "filter.";
  std::vector<std::string> names;
  for (const auto& key : keys) {
    const auto last_dot = key.rfind('.');
    // "filter..clean" names the filter "": `filter=` with no value chooses it.
    if (!key.starts_with(prefix) || last_dot == std::string::npos || last_dot < prefix.size()) continue;
    std::string name = key.substr(prefix.size(), last_dot - prefix.size());
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> filters_switched_off(const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, std::string>> config;
  for (const auto& name : names) {
    for (const char* command : {"clean", "smudge", "process"})
      config.emplace_back("filter." + name + "." + command, "");
    config.emplace_back("filter." + name + ".required", "false");
  }
  return config;
}

std::vector<ScopedSetting> scoped_settings(const std::vector<std::string>& entries) {
  // Each setting is two entries: its scope, then "<key>\n<value>" (the key
  // alone when it has no value).
  std::vector<ScopedSetting> settings;
  for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
    ScopedSetting setting{entries[i], entries[i + 1], std::nullopt};
    if (auto nl = setting.key.find('\n'); nl != std::string::npos) {
      setting.value = setting.key.substr(nl + 1);
      setting.key.resize(nl);
    }
    settings.push_back(std::move(setting));
  }
  return settings;
}

namespace {

bool repository_scope(const std::string& scope) { return scope == "local" || scope == "worktree"; }

// The setting git goes by for `key` (the last one read), among all scopes
// or the user's and the machine's alone; none when nothing sets it.
const ScopedSetting* last_setting(const std::vector<ScopedSetting>& settings, const std::string& key,
                                  bool user_scopes_only) {
  const ScopedSetting* last = nullptr;
  for (const auto& s : settings)
    if (s.key == key && !(user_scopes_only && repository_scope(s.scope))) last = &s;
  return last;
}

bool same_setting(const ScopedSetting* a, const ScopedSetting* b) {
  if (!a || !b) return a == b;
  return a->value == b->value;
}

}  // namespace

FilterVerdict filters_to_switch_off(const std::vector<ScopedSetting>& settings) {
  std::vector<std::string> repository_keys;
  for (const auto& s : settings)
    if (repository_scope(s.scope)) repository_keys.push_back(s.key);
  FilterVerdict verdict;
  for (const auto& name : filter_names(repository_keys)) {
    bool as_the_user_has_it = true;
    for (const char* variable : {"clean", "smudge", "process", "required"}) {
      const std::string key = "filter." + name + "." + variable;
      if (!same_setting(last_setting(settings, key, false), last_setting(settings, key, true)))
        as_the_user_has_it = false;
    }
    if (as_the_user_has_it) verdict.follows_user_config = true;
    else verdict.switched_off.push_back(name);
  }
  return verdict;
}

PathIdentity path_identity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return PathIdentity{};
  PathIdentity id;
  id.present = true;
  id.folder = S_ISDIR(st.st_mode);
  id.device = st.st_dev;
  id.inode = st.st_ino;
  if (!id.folder) {
    id.size = st.st_size;
    id.modified_ns = nanoseconds_of(st.st_mtim);
    id.changed_ns = nanoseconds_of(st.st_ctim);
  }
  return id;
}

namespace {

struct LocatedRepository {
  std::vector<PathIdentity> identities;
  std::string git_dir;  // where the index is
  std::vector<std::string> config_files;  // the repository's config, then its work tree's
};

std::optional<LocatedRepository> locate_repository(const std::string& folder) {
  // The runner passes it on to git, and it moves the config git reads.
  if (std::getenv("GIT_COMMON_DIR")) return std::nullopt;
  const std::string dot_git = folder + "/.git";
  std::vector<PathIdentity> identities{path_identity(dot_git)};
  if (!identities[0].present) return std::nullopt;

  std::string git_dir = dot_git;
  if (!identities[0].folder) {
    // A linked work tree or a submodule: "gitdir: <path>", relative to this folder.
    auto text = read_pointer_file(dot_git);
    if (!text || !text->starts_with("gitdir: ")) return std::nullopt;
    std::error_code ec;
    std::string target = without_trailing_newlines(text->substr(8));
    if (target.empty()) return std::nullopt;
    fs::path resolved = fs::canonical(target[0] == '/' ? fs::path(target) : fs::path(folder) / target, ec);
    if (ec) return std::nullopt;
    git_dir = resolved.string();
  }

  std::string common_dir = git_dir;
  const std::string pointer = git_dir + "/commondir";
  identities.push_back(path_identity(pointer));
  if (identities.back().present) {
    auto text = read_pointer_file(pointer);
    if (!text) return std::nullopt;
    auto joined = joined_as_git_reads_it(git_dir, without_trailing_newlines(*text));
    if (!joined) return std::nullopt;
    common_dir = *joined;
  }

  const std::string head = git_dir + "/HEAD";
  const std::string objects = common_dir + "/objects";
  const std::string refs = common_dir + "/refs";
  if (!head_git_accepts(head) || !folder_git_enters(objects) || !folder_git_enters(refs)) return std::nullopt;
  std::vector<std::string> config_files{common_dir + "/config", git_dir + "/config.worktree"};
  for (const std::string& path : {head, objects, refs, config_files[0], config_files[1]})
    identities.push_back(path_identity(path));
  return LocatedRepository{std::move(identities), std::move(git_dir), std::move(config_files)};
}

// Whether the file at `path` may hold `bytes`: true when it cannot be read.
bool file_may_hold(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT;
  std::string tail;  // the last bytes of the pieces before, where `bytes` may begin
  bool found = false;
  const bool read = read_pieces(fd, [&](std::string_view piece) {
    std::string joined = tail;
    joined.append(piece);
    found = joined.find(bytes) != std::string::npos;
    tail = joined.substr(joined.size() - std::min(joined.size(), bytes.size() - 1));
    return !found;
  });
  ::close(fd);
  return found || !read;
}

// Every index entry is written with its mode as four bytes in network
// order, a submodule's as 00 00 E0 00 (0160000): an index without those
// bytes anywhere holds no submodule. A split index keeps most entries in a
// shared file beside it. (The bytes turning up elsewhere only cost a
// listing.)
bool index_may_hold_submodules(const std::string& git_dir) {
  static constexpr std::string_view GITLINK_MODE("\0\0\xE0\0", 4);
  if (file_may_hold(git_dir + "/index", GITLINK_MODE)) return true;
  std::error_code ec;
  for (fs::directory_iterator it(git_dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with("sharedindex.") &&
        file_may_hold(it->path().string(), GITLINK_MODE))
      return true;
  return bool(ec);
}

// The paths of the index's submodules, from `git ls-files --stage`.
GitResult<std::vector<std::string>> list_submodules(const std::string& folder) {
  auto listing = run_captured(git_args(GitOp::index_entries(), folder), RunControl::create());
  if (!listing) {
    // Outside any repository (a clone's parent folder) there is no index.
    GitError failure = classify_git_failure(listing.error());
    if (failure.code == GitErrorCode::NOT_A_REPO) return std::vector<std::string>();
    return failure;
  }
  std::vector<std::string> paths;
  // "<mode> <object> <stage>\t<path>", NUL-terminated.
  const std::string_view out = listing->out;
  for (std::size_t start = 0; start < out.size();) {
    auto end = out.find('\0', start);
    if (end == std::string_view::npos) end = out.size();
    const std::string_view entry = out.substr(start, end - start);
    start = end + 1;
    const auto tab = entry.find('\t');
    if (!entry.starts_with("160000 ") || tab == std::string_view::npos) continue;
    std::string path(entry.substr(tab + 1));
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
  }
  return paths;
}

// Whether git enters the submodule at `folder` to see whether it is dirty:
// it has a repository of its own there, a folder or a pointer to one.
bool submodule_populated(const std::string& folder) {
  const std::string dot_git = folder + "/.git";
  struct stat st;
  if (::stat(dot_git.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return true;
  auto text = read_pointer_file(dot_git);
  if (!text || !text->starts_with("gitdir: ")) return false;
  const std::string target = without_trailing_newlines(text->substr(8));
  return !target.empty() && ::stat((target[0] == '/' ? target : folder + "/" + target).c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::vector<PathIdentity>> repository_config_identity(const std::string& folder) {
  auto located = locate_repository(folder);
  if (!located) return std::nullopt;
  return std::move(located->identities);
}

std::optional<std::vector<std::string>> repository_config_files(const std::string& folder) {
  auto located = locate_repository(folder);
  if (!located) return std::nullopt;
  return std::move(located->config_files);
}

void set_repository_config_clock(WallClock clock) {
  ConfigClock& c = config_clock();
  std::lock_guard lock(c.mu);
  c.clock = std::move(clock);
}

namespace {

// The filters the repository at `folder` configures in its own scopes and
// that are switched off there.
GitResult<std::vector<std::string>> own_filters_switched_off(const std::string& folder) {
  RepositoryReadCache& cache = filter_cache();
  const auto read_at = config_clock_now();
  auto identities = repository_config_identity(folder);
  if (identities)
    if (auto names = cache.find(folder, *identities)) return std::move(*names);

  auto listing = config_listing(folder, GitOp::scoped_config_entries(FILTER_CONFIG_PATTERN));
  if (!listing) return listing.error();
  const auto settings = scoped_settings(*listing);
  const FilterVerdict verdict = filters_to_switch_off(settings);
  const bool includes = std::any_of(settings.begin(), settings.end(), [](const ScopedSetting& s) {
    return s.key.starts_with("include.") || s.key.starts_with("includeif.");
  });
  // A filter left running because the user's own config sets it the same
  // way depends on files the identities do not cover: read every time.
  if (identities && !includes && !verdict.follows_user_config && settled_before(*identities, read_at))
    cache.remember(folder, std::move(*identities), verdict.switched_off);
  return verdict.switched_off;
}

// The folders of the submodules git enters from the work tree at `folder`:
// remembered while the repository and its index are unchanged and settled.
GitResult<std::vector<std::string>> populated_submodules(const std::string& folder) {
  const auto read_at = config_clock_now();
  auto located = locate_repository(folder);
  std::vector<std::string> paths;
  std::optional<std::vector<std::string>> remembered;
  if (located) {
    located->identities.push_back(path_identity(located->git_dir + "/index"));
    remembered = submodule_cache().find(folder, located->identities);
  }
  if (remembered) {
    paths = std::move(*remembered);
  } else {
    if (!located || index_may_hold_submodules(located->git_dir)) {
      auto listed = list_submodules(folder);
      if (!listed) return listed.error();
      paths = std::move(*listed);
    }
    if (located && settled_before(located->identities, read_at))
      submodule_cache().remember(folder, std::move(located->identities), paths);
  }
  std::vector<std::string> folders;
  for (const auto& path : paths)
    if (submodule_populated(folder + "/" + path)) folders.push_back(folder + "/" + path);
  return folders;
}

// Submodules inside submodules, this deep at most.
constexpr int SUBMODULE_DEPTH_MAX = 8;

GitError too_deep(const std::string& top) {
  return GitError::make(GitErrorCode::INVALID_ARGUMENT,
                        top + " has submodules nested more than " + std::to_string(SUBMODULE_DEPTH_MAX) +
                            " levels deep. This app looks no deeper than that for programs a submodule's "
                            "configuration names, and git would enter them all, so it does not run git here.");
}

// Whether a call limited to the path `under` enters the submodule at `path`
// (both relative to the same work tree): the submodule is at or below it,
// or holds it.
bool path_reaches(const std::string& under, const std::string& path) {
  std::string limit = under;
  while (limit.size() > 1 && limit.back() == '/') limit.pop_back();
  auto at_or_below = [](const std::string& inner, const std::string& outer) {
    return inner == outer || (inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '/');
  };
  return at_or_below(path, limit) || at_or_below(limit, path);
}

std::optional<GitError> gather_switched_off(const std::string& top, const std::string& folder,
                                            const std::optional<std::string>& under, int depth,
                                            std::vector<std::string>& seen, std::vector<std::string>& names) {
  auto own = own_filters_switched_off(folder);
  if (!own) return own.error();
  for (auto& name : *own)
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  auto submodules = populated_submodules(folder);
  if (!submodules) return submodules.error();
  if (under)
    std::erase_if(*submodules, [&](const std::string& submodule) {
      return !path_reaches(*under, submodule.substr(folder.size() + 1));
    });
  // Room for every repository of the walk before it reaches them, so that
  // the next walk finds them all.
  filter_cache().make_room_for(seen.size() + submodules->size());
  submodule_cache().make_room_for(seen.size() + submodules->size());
  // git enters every populated level: one past the bound is refused, not left unread.
  if (depth == SUBMODULE_DEPTH_MAX) return submodules->empty() ? std::nullopt : std::optional(too_deep(top));
  for (const auto& submodule : *submodules) {
    auto real = canonical_path(submodule);
    if (!real || std::find(seen.begin(), seen.end(), *real) != seen.end()) continue;
    seen.push_back(*real);
    // Below the submodule the call reaches, git enters everything.
    if (auto failed = gather_switched_off(top, *real, std::nullopt, depth + 1, seen, names)) return failed;
  }
  return std::nullopt;
}

}  // namespace

GitResult<std::vector<std::string>> repository_filters_switched_off(const std::string& folder,
                                                                    const std::optional<std::string>& under) {
  std::vector<std::string> seen{folder};
  std::vector<std::string> names;
  if (auto failed = gather_switched_off(folder, folder, under, 0, seen, names)) return *failed;
  return names;
}

}  // namespace plim
