/*
 * Decides whether a folder is a clone of the repository, reads the commit its HEAD names, and asks
 * the shell for read access to it. validate_repo resolves the path first, then tests each marker
 * and calls read_repo_head on the resolved root. grant_repo_scope builds on that result and
 * refuses a folder with missing markers before it touches the shell. Failures travel as Json error
 * records inside a variant, which the registered handlers turn into failure outcomes. Git's own
 * files are read directly, and a HEAD that cannot be read becomes a source value, not an error.
 */
#include "plimlib.hpp"
#include "text.hpp"
#include "plimlib_index.hpp"

#include "utf8.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace plim {

namespace fs = std::filesystem;

// The .git marker accepts either kind because a linked worktree or submodule has a .git file that
// points elsewhere, which read_repo_head follows.
const std::vector<RepoMarker> REPO_MARKERS = {
    {".git", MarkerKind::Any},          {"README.md", MarkerKind::File},
    {"docs/00-start-here.md", MarkerKind::File}, {"templates/brief.md", MarkerKind::File},
    {"docs", MarkerKind::Dir},          {"skills", MarkerKind::Dir},
    {"lessons", MarkerKind::Dir},
};

namespace {

const char* source_name(HeadSource s) {
  switch (s) {
    case HeadSource::LooseRef: return "LOOSE_REF";
    case HeadSource::PackedRef: return "PACKED_REF";
    case HeadSource::Detached: return "DETACHED";
    case HeadSource::Unborn: return "UNBORN";
    case HeadSource::Unreadable: return "UNREADABLE";
  }
  return "UNREADABLE";
}

Json opt(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

// Text of a file that must be UTF-8; nothing when unreadable or not UTF-8.
std::optional<std::string> read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  // Only the input stream is tested: copying an empty file sets the fail bit on the output stream,
  // so an empty file still comes back as an empty string.
  if (in.bad()) return std::nullopt;
  std::string text = s.str();
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

// Git writes object ids as 40 hex digits for SHA-1 and 64 for SHA-256; an abbreviated id is
// refused.
bool is_hex_id(const std::string& s) {
  if (s.size() != 40 && s.size() != 64) return false;
  for (unsigned char c : s)
    if (!std::isxdigit(c)) return false;
  return true;
}

// Keeps a ref to a plain relative path under refs/ before it is joined to the git directory.
// "refs/heads/main" passes, while "refs/heads/../../config" is refused at its ".." part. A refused
// ref can still match in packed-refs, where it is only compared as text.
bool loose_ref_shape(const std::string& ref) {
  if (ref.size() < 5 || ref.rfind("refs/", 0) != 0 || ref.back() == '/') return false;
  for (unsigned char c : ref)
    if (!(std::isalnum(c) || c == '-' || c == '.' || c == '/' || c == '_')) return false;
  std::size_t start = 0;
  while (start <= ref.size()) {
    std::size_t end = ref.find('/', start);
    if (end == std::string::npos) end = ref.size();
    std::string part = ref.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

RepoHead unreadable() { return {}; }

std::string path_text(const fs::path& p) { return to_utf8_lossy(p.string()); }

std::string join_markers(const std::vector<std::string>& missing) {
  std::string out;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i) out += ", ";
    out += missing[i];
  }
  return out;
}

// A marker of the wrong kind counts as missing, so a plain file called docs fails the Dir marker.
// A link passes when its target has the right kind.
bool marker_missing(const fs::path& root, const RepoMarker& marker) {
  fs::path p = root;
  std::string rel = marker.path;
  std::size_t start = 0;
  while (start <= rel.size()) {
    std::size_t end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    p /= rel.substr(start, end - start);
    start = end + 1;
  }
  std::error_code ec;
  fs::file_status st = fs::status(p, ec);  // follows links
  if (ec || !fs::exists(st)) return true;
  switch (marker.kind) {
    case MarkerKind::File: return !fs::is_regular_file(st);
    case MarkerKind::Dir: return !fs::is_directory(st);
    case MarkerKind::Any: return false;
  }
  return true;
}

}  // namespace

Json to_json(const RepoHead& head) {
  Json j = Json::object();
  j["branch"] = opt(head.branch);
  j["sha"] = opt(head.sha);
  j["shortSha"] = head.sha ? Json(head.sha->substr(0, SHORT_SHA_LEN)) : Json(nullptr);
  j["detached"] = head.detached;
  j["source"] = source_name(head.source);
  return j;
}

Json to_json(const RepoValidation& v) {
  Json j = Json::object();
  j["ok"] = v.ok();
  j["root"] = v.root;
  j["missing"] = v.missing;
  j["head"] = to_json(v.head);
  return j;
}

// Tries the loose ref file first, then packed-refs, since git lets a loose ref override a packed
// one. The early returns before HEAD is read give the default RepoHead, whose source is
// Unreadable.
RepoHead read_repo_head(const std::string& root_text) {
  const fs::path root(root_text);
  std::error_code ec;
  fs::file_status st = fs::status(root / ".git", ec);
  if (ec || !fs::exists(st)) return unreadable();
  fs::path git_dir;
  if (fs::is_directory(st)) {
    git_dir = root / ".git";
  } else {
    auto text = read_text(root / ".git");
    if (!text) return unreadable();
    std::string pointer(trim_ascii(*text));
    if (pointer.rfind("gitdir:", 0) != 0) return unreadable();
    std::string target(trim_ascii(pointer.substr(7)));
    // A relative target is taken from the folder that holds the .git file. canonical fails when
    // the target does not exist, which ends in Unreadable.
    fs::path candidate = (!target.empty() && target[0] == '/') ? fs::path(target) : root / target;
    git_dir = fs::canonical(candidate, ec);
    if (ec) return unreadable();
  }
  auto head_text = read_text(git_dir / "HEAD");
  if (!head_text) return unreadable();
  std::string head(trim_ascii(*head_text));

  RepoHead out;
  if (head.rfind("ref:", 0) == 0) {
    std::string ref(trim_ascii(head.substr(4)));
    // The prefix is 11 characters long, so "refs/heads/main" gives "main"; a ref outside
    // refs/heads/ keeps its full name.
    out.branch = ref.rfind("refs/heads/", 0) == 0 ? ref.substr(11) : ref;
    if (loose_ref_shape(ref)) {
      if (auto loose = read_text(git_dir / ref)) {
        std::string sha(trim_ascii(*loose));
        if (is_hex_id(sha)) {
          out.sha = sha;
          out.source = HeadSource::LooseRef;
          return out;
        }
      }
    }
    if (auto packed = read_text(git_dir / "packed-refs")) {
      std::istringstream lines(*packed);
      std::string line;
      while (std::getline(lines, line, '\n')) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = std::string(trim_ascii(line));
        // Skips the header line and the "^" lines, which give the commit behind the annotated tag
        // above them.
        if (line.empty() || line[0] == '#' || line[0] == '^') continue;
        std::size_t space = line.find(' ');
        if (space == std::string::npos) break;
        std::string id = line.substr(0, space);
        if (trim_ascii(line.substr(space + 1)) == ref && is_hex_id(id)) {
          out.sha = id;
          out.source = HeadSource::PackedRef;
          return out;
        }
      }
    }
    // The branch is known but no commit was found for it, as in a fresh repository before its
    // first commit; sha stays empty.
    out.source = HeadSource::Unborn;
    return out;
  }
  if (is_hex_id(head)) {
    out.sha = head;
    out.detached = true;
    out.source = HeadSource::Detached;
    return out;
  }
  return unreadable();
}

std::variant<RepoValidation, Json> validate_repo(const std::string& path) {
  if (is_unicode_blank(path))
    return plimlib_error("PATH_EMPTY", "No Plim repo path is configured. Set it in Settings.");
  std::error_code ec;
  // A path with an embedded NUL would be cut short by the system call, so it becomes an empty path
  // and ends as PATH_NOT_FOUND.
  fs::path root = path.find('\0') == std::string::npos ? fs::canonical(fs::path(path), ec) : fs::path();
  if (ec || root.empty())
    return plimlib_error("PATH_NOT_FOUND", "Nothing exists at " + to_utf8_lossy(path) +
                                               ". The folder may have been moved or renamed.");
  if (!fs::is_directory(root, ec))
    return plimlib_error("PATH_NOT_A_DIRECTORY",
                         to_utf8_lossy(path) +
                             " is a file, not a folder. Point the Library at your tolvaran-plim clone.");
  RepoValidation v;
  v.root = path_text(root);
  for (const RepoMarker& m : REPO_MARKERS)
    if (marker_missing(root, m)) v.missing.push_back(m.path);
  // Uses the path itself and not v.root, whose text may have had invalid bytes replaced and so
  // name no folder.
  v.head = read_repo_head(root.string());
  return v;
}

// Gives the missing markers both in the message and as a list. "docs" and "lessons" read as
// "several things are missing: docs, lessons."
Json not_a_clone_error(const std::vector<std::string>& missing) {
  const std::string count = missing.size() == 1 ? "one thing is" : "several things are";
  return plimlib_error("NOT_A_PLIM_REPO",
                       "That folder is not a tolvaran-plim clone — " + count + " missing: " +
                           join_markers(missing) + ".",
                       missing);
}

std::variant<RepoValidation, Json> grant_repo_scope(ShellServices& shell, const std::string& path) {
  auto checked = validate_repo(path);
  if (auto* err = std::get_if<Json>(&checked)) return *err;
  auto& v = std::get<RepoValidation>(checked);
  // Must come before the grant, so that an incomplete folder gains no read access.
  if (!v.ok()) return not_a_clone_error(v.missing);
  // The grant is of the folder as resolved, so a link swapped later cannot
  // move it elsewhere.
  ShellResult granted = shell.grant_read_scope(v.root);
  if (!granted.ok)
    return plimlib_error("SCOPE_DENIED",
                         "The filesystem read scope could not be granted for that folder: " + granted.error);
  return v;
}

void register_plimlib_commands(CommandTable& table) {
  table.add({"validate_plim_repo", {{"path", ArgType::Text}}, Placement::Task, UnfinishedFamily::Generic,
             [](const Args& args, CommandContext&) {
               auto r = validate_repo(args.text("path"));
               if (auto* err = std::get_if<Json>(&r)) return Outcome::failure(*err);
               return Outcome::success(to_json(std::get<RepoValidation>(r)));
             }});
  table.add({"grant_repo_scope", {{"path", ArgType::Text}}, Placement::Task, UnfinishedFamily::Generic,
             [](const Args& args, CommandContext& ctx) {
               auto r = grant_repo_scope(ctx.shell, args.text("path"));
               if (auto* err = std::get_if<Json>(&r)) return Outcome::failure(*err);
               return Outcome::success(to_json(std::get<RepoValidation>(r)));
             }});
  // The walk reads as the native side itself, so it needs no page grant.
  table.add({"index_plim_repo", {{"path", ArgType::Text}}, Placement::Task, UnfinishedFamily::Generic,
             [](const Args& args, CommandContext&) { return index_plim_repo(args.text("path")); }});
}

}  // namespace plim
