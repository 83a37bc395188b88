/*
 * Walks a validated clone and turns its Markdown files into entries with a title, section,
 * headings and text. index_plim_repo validates the folder, index_repo runs one Walk over the root
 * documents and section folders, and parse_open_entry reads each opened file. Walk keeps the root
 * descriptor, the folders already visited and the growing result, so one object serves one run. A
 * file that cannot be read or parsed has its path put in the skipped list and the walk goes on.
 * Entries are sorted at the end, because the folder stack and readdir give no useful order.
 */
#include "plimlib_index.hpp"
#include "paths.hpp"
#include "text.hpp"
#include "unique_fd.hpp"
#include "utf8.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <utility>

namespace plim {

namespace fs = std::filesystem;

const std::vector<std::string> ROOT_DOCUMENTS = {"README.md", "CHANGELOG.md"};
const std::vector<std::string> SECTION_FOLDERS = {"docs", "skills", "lessons", "templates"};
const std::vector<std::string> SKIPPED_DIRS = {".git", "node_modules", "target", "dist", "build"};

namespace {


std::string trim_leading_unicode(const std::string& s) {
  return s.substr(skip_unicode_space(s));
}

bool is_ascii_blank(std::string_view s) { return trim_ascii(s).empty(); }

// Lines split at "\n", each without a trailing "\r".
std::vector<std::string> split_lines(const std::string& text) {
  // Text ending in a newline gives a last empty line, and empty text gives one empty line, so the
  // result is never empty.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Whether `p` lies inside `root`, compared part by part (so "/plim-old" is
// not inside "/plim"). Both are canonical.
bool inside(const fs::path& root, const fs::path& p) {
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (q == p.end() || *q != *r) return false;
  }
  return true;
}

// Links are resolved before the comparison, so a link inside the clone that leads out of it gives
// nothing, as does a dangling one.
std::optional<fs::path> canonical_inside(const fs::path& root, const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::canonical(p, ec);
  if (ec || !inside(root, c)) return std::nullopt;
  return c;
}

bool is_markdown_name(const std::string& name) {
  if (name.size() < 3) return false;
  std::string ext = name.substr(name.size() - 3);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".md";
}

bool is_skipped_name(const std::string& name) {
  return (!name.empty() && name[0] == '.') ||
         std::find(SKIPPED_DIRS.begin(), SKIPPED_DIRS.end(), name) != SKIPPED_DIRS.end();
}

// At most MAX_DOC_BYTES + 1 bytes, so a file that grew past the cap after
// its size was read is still refused without reading it whole.
std::optional<std::string> read_capped(int fd) {
  std::string data(MAX_DOC_BYTES + 1, '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  data.resize(got);
  if (data.size() > MAX_DOC_BYTES) return std::nullopt;
  return data;
}

std::optional<LibraryEntry> parse_open_entry(int fd, const std::string& rel, std::vector<std::string>& skipped);

struct Fence {
  char mark = 0;
  std::size_t run = 0;
};

std::size_t run_of(const std::string& s, char c) {
  std::size_t n = 0;
  while (n < s.size() && s[n] == c) ++n;
  return n;
}

// Collects "#" headings of depth 1 to 6 outside code fences. A fence closes at a run of its own
// mark at least as long as the opening one, so three backticks inside a four-backtick block do not
// end it.
std::vector<LibraryHeading> headings_of(const std::string& body) {
  std::vector<LibraryHeading> out;
  Fence open;
  for (const std::string& raw : split_lines(body)) {
    std::string line = trim_leading_unicode(raw);
    if (open.mark) {
      if (run_of(line, open.mark) >= open.run) open = {};
      continue;
    }
    bool is_fence = false;
    for (char mark : {'`', '~'}) {
      std::size_t run = run_of(line, mark);
      if (run >= 3) {
        open = {mark, run};
        is_fence = true;
        break;
      }
    }
    if (is_fence) continue;
    std::size_t marks = run_of(line, '#');
    // The size test comes before line[marks], so a line made only of marks is not read past its
    // end. "#tag" fails for want of a space, and seven marks are too many.
    if (marks < 1 || marks > 6 || marks >= line.size() || line[marks] != ' ') continue;
    // "## Setup ##" has two marks, leaving "Setup ##"; the closing marks go, then the space before
    // them, giving "Setup".
    std::string text(trim_ascii(line.substr(marks + 1)));
    while (!text.empty() && text.back() == '#') text.pop_back();
    text = std::string(trim_ascii(text));
    if (!text.empty()) out.push_back({static_cast<int>(marks), text});
  }
  return out;
}

// The title a file's own name gives: docs/00-start-here.md is "Start here",
// skills/brief-intake/SKILL.md is "Brief intake".
std::string title_from_path(const std::string& rel) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = rel.find('/', start);
    parts.push_back(rel.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  const std::string& last = parts.back();
  std::size_t dot = last.rfind('.');
  std::string stem = dot == std::string::npos ? last : last.substr(0, dot);
  std::string upper = stem;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  // A skill file's own name says nothing, so its folder's name stands in; a SKILL.md with no
  // folder keeps its own.
  if (upper == "SKILL" && parts.size() >= 2) stem = parts[parts.size() - 2];
  std::size_t digits = 0;
  while (digits < stem.size() && std::isdigit(static_cast<unsigned char>(stem[digits]))) ++digits;
  // Drops an ordering prefix only when a dash follows the digits: "00-start-here" becomes
  // "start-here", while "404" stays whole.
  if (digits > 0 && digits < stem.size() && stem[digits] == '-') stem = stem.substr(digits + 1);
  std::replace(stem.begin(), stem.end(), '-', ' ');
  std::replace(stem.begin(), stem.end(), '_', ' ');
  if (!stem.empty()) stem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(stem[0])));
  return stem;
}

// A file directly under the root has no slash, so even one named like a section belongs to "root".
std::string section_of(const std::string& rel) {
  std::string first = rel.substr(0, rel.find('/'));
  if (rel.find('/') != std::string::npos &&
      std::find(SECTION_FOLDERS.begin(), SECTION_FOLDERS.end(), first) != SECTION_FOLDERS.end())
    return first;
  return "root";
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// A folder waiting to be opened, either by name from the parent descriptor or by parts from the
// root. Sharing the parent keeps its descriptor open until the last waiting child is done.
struct Frame {
  std::shared_ptr<UniqueFd> parent;  // the folder that lists it; null when `from_root` names it
  std::string name;
  std::vector<std::string> from_root;  // a link's target, as parts below the root
  std::string rel;
  int depth;
};

// Every folder and file is opened through a descriptor of the folder that
// holds it, never by path, and without following a link: a folder swapped
// for a link out after it was listed is refused, never read through. A link
// the walk does follow is resolved, checked to lie inside the clone, and
// then opened part by part from the root the same way.
class Walk {
 public:
  explicit Walk(const fs::path& root) : root_(root) {}

  IndexWalk run() {
    root_fd_ = std::make_shared<UniqueFd>(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string error;
    auto opened_as = root_fd_->ok() ? fd_path(root_fd_->get(), &error) : std::nullopt;
    // The opened folder is asked for its own path; if that is no longer the root that was passed
    // in, the result is empty.
    if (!opened_as || fs::path(*opened_as) != root_) return std::move(out_);
    for (const std::string& name : ROOT_DOCUMENTS) root_document(name);
    bool capped = false;
    for (const std::string& section : SECTION_FOLDERS) {
      struct stat st;
      // Follows links, so a linked section folder qualifies. A section that is absent is passed
      // over without being reported as skipped.
      if (::fstatat(root_fd_->get(), section.c_str(), &st, 0) != 0 || !S_ISDIR(st.st_mode)) continue;
      // The cap ends the whole run, so later sections are not visited and skipped keeps the order
      // of the walk; entries found so far are still returned.
      if (!walk_section(section)) {
        capped = true;
        break;
      }
    }
    std::stable_sort(out_.entries.begin(), out_.entries.end(),
                     [](const LibraryEntry& a, const LibraryEntry& b) { return a.path < b.path; });
    if (!capped) std::sort(out_.skipped.begin(), out_.skipped.end());
    return std::move(out_);
  }

 private:
  // The parts below the root of where the link `name` in `folder` points,
  // when that lies inside the clone.
  std::optional<std::vector<std::string>> link_inside(int folder, const std::string& name) {
    std::string error;
    auto at = fd_path(folder, &error);
    if (!at) return std::nullopt;
    auto target = canonical_inside(root_, fs::path(*at) / name);
    if (!target) return std::nullopt;
    std::vector<std::string> parts;
    // A link to the root itself has the relative path ".", which leaves no parts; open_from_root
    // then duplicates the root descriptor.
    for (const auto& part : target->lexically_relative(root_))
      if (part != ".") parts.push_back(part.string());
    return parts;
  }

  // Opens `parts` below the root, each step without following a link.
  UniqueFd open_from_root(const std::vector<std::string>& parts, int last_flags) {
    if (parts.empty()) return UniqueFd(::fcntl(root_fd_->get(), F_DUPFD_CLOEXEC, 0));
    UniqueFd current(::fcntl(root_fd_->get(), F_DUPFD_CLOEXEC, 0));
    for (std::size_t i = 0; current.ok() && i < parts.size(); ++i) {
      const bool last = i + 1 == parts.size();
      // Every step but the last must be a folder. O_NOFOLLOW on each step refuses a link put in
      // place after the target was resolved.
      const int flags = (last ? last_flags : O_RDONLY | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC;
      current = UniqueFd(::openat(current.get(), parts[i].c_str(), flags));
    }
    return current;
  }

  void root_document(const std::string& name) {
    struct stat st;
    if (::fstatat(root_fd_->get(), name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) return;
    // The first call follows links to see what the name leads to; this one looks at the name
    // itself, to tell a link from a plain file.
    if (::fstatat(root_fd_->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      auto parts = link_inside(root_fd_->get(), name);
      if (!parts) {
        out_.skipped.push_back(name);
        return;
      }
      return add(open_from_root(*parts, FILE_FLAGS), name);
    }
    add(UniqueFd(::openat(root_fd_->get(), name.c_str(), FILE_FLAGS | O_NOFOLLOW | O_CLOEXEC)), name);
  }

  void add(UniqueFd file, const std::string& rel) {
    if (auto entry = parse_open_entry(file.get(), rel, out_.skipped)) out_.entries.push_back(std::move(*entry));
  }

  UniqueFd open_folder(const Frame& frame) {
    if (!frame.parent) return open_from_root(frame.from_root, O_RDONLY | O_DIRECTORY);
    return UniqueFd(::openat(frame.parent->get(), frame.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }

  // False when the entry cap stopped the walk.
  bool walk_section(const std::string& section) {
    std::vector<Frame> stack;
    struct stat own;
    if (::fstatat(root_fd_->get(), section.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode)) {
      auto parts = link_inside(root_fd_->get(), section);
      if (!parts) {
        out_.skipped.push_back(section);
        return true;
      }
      stack.push_back({nullptr, section, *parts, section, 1});
    } else {
      stack.push_back({root_fd_, section, {}, section, 1});
    }
    while (!stack.empty()) {
      Frame frame = std::move(stack.back());
      stack.pop_back();
      if (frame.depth > MAX_WALK_DEPTH) {
        out_.skipped.push_back(frame.rel);
        continue;
      }
      auto folder = std::make_shared<UniqueFd>(open_folder(frame));
      struct stat st;
      // Device and inode identify a folder whatever path led to it, so a link back to a folder
      // already walked is reported as skipped and cannot start a loop. The set is shared by all
      // sections.
      if (!folder->ok() || ::fstat(folder->get(), &st) != 0 ||
          !visited_.insert({st.st_dev, st.st_ino}).second) {
        out_.skipped.push_back(frame.rel);
        continue;
      }
      // A duplicate to list, because closedir closes the descriptor it was given.
      const int listed = ::fcntl(folder->get(), F_DUPFD_CLOEXEC, 0);
      DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
      if (!dir) {
        // fdopendir takes ownership only when it succeeds, so a failed call leaves the duplicate
        // to close here.
        if (listed >= 0) ::close(listed);
        out_.skipped.push_back(frame.rel);
        continue;
      }
      std::unique_ptr<DIR, DirCloser> listing(dir);
      for (;;) {
        // readdir returns null both at the end and on failure; only a changed errno tells them
        // apart, so it is cleared first.
        errno = 0;
        dirent* e = ::readdir(dir);
        if (!e) {
          if (errno != 0) out_.skipped.push_back(frame.rel);
          break;
        }
        // Checked before each name, so the walk stops without opening anything more; folders still
        // on the stack are dropped.
        if (out_.entries.size() >= MAX_INDEX_ENTRIES) return false;
        const std::string raw = e->d_name;
        if (raw == "." || raw == "..") continue;
        // The lossy name is for tests and results. Opening uses raw, since replaced bytes would
        // name a different file.
        const std::string name = to_utf8_lossy(raw);
        if (is_skipped_name(name)) continue;
        const std::string rel = frame.rel + "/" + name;
        struct stat entry;
        if (::fstatat(folder->get(), raw.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(entry.st_mode)) {
          stack.push_back({folder, raw, {}, rel, frame.depth + 1});
          continue;
        }
        if (S_ISLNK(entry.st_mode)) {
          auto parts = link_inside(folder->get(), raw);
          // Opened read-only without O_DIRECTORY, which works for a file or a folder alike; fstat
          // on the result then decides which it is.
          UniqueFd target = parts ? open_from_root(*parts, FILE_FLAGS) : UniqueFd();
          struct stat target_st;
          if (!target.ok() || ::fstat(target.get(), &target_st) != 0) {
            out_.skipped.push_back(rel);
            continue;
          }
          if (S_ISDIR(target_st.st_mode)) {
            stack.push_back({nullptr, raw, *parts, rel, frame.depth + 1});
            continue;
          }
          // The link's own name decides, not its target's: a link guide.md to a file guide.txt is
          // indexed.
          if (is_markdown_name(name)) add(std::move(target), rel);
          continue;
        }
        if (is_markdown_name(name))
          add(UniqueFd(::openat(folder->get(), raw.c_str(), FILE_FLAGS | O_NOFOLLOW | O_CLOEXEC)), rel);
      }
    }
    return true;
  }

  static constexpr int FILE_FLAGS = O_RDONLY | O_NONBLOCK;  // a FIFO named .md must not block the walk

  fs::path root_;
  std::shared_ptr<UniqueFd> root_fd_;
  std::set<std::pair<dev_t, ino_t>> visited_;
  IndexWalk out_;
};

}  // namespace

// Removes one matching pair of quotes and changes nothing inside it. A lone quote or a mismatched
// pair stays, which is why the length must be at least 2.
std::string unquote_value(const std::string& value) {
  std::string v(trim_ascii(value));
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
    return v.substr(1, v.size() - 2);
  return v;
}

std::optional<LibraryEntry> parse_entry(const fs::path& file, const std::string& rel,
                                        std::vector<std::string>& skipped) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the regular-file test then
  // refuses it.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  return parse_open_entry(fd.get(), rel, skipped);
}

namespace {

// The document behind an open descriptor (-1: it could not be opened).
std::optional<LibraryEntry> parse_open_entry(int fd, const std::string& rel, std::vector<std::string>& skipped) {
  struct stat st;
  // Cheap tests on the descriptor come first, so an oversized file is refused before its bytes are
  // read.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uintmax_t>(st.st_size) > MAX_DOC_BYTES) {
    skipped.push_back(rel);
    return std::nullopt;
  }
  const std::uintmax_t size = static_cast<std::uintmax_t>(st.st_size);
  auto read = read_capped(fd);
  if (!read || !is_valid_utf8(*read)) {
    skipped.push_back(rel);
    return std::nullopt;
  }
  std::string text = std::move(*read);
  // The byte order mark must go first, or the "---" test at position 0 would miss the front
  // matter.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);

  std::optional<std::string> name, description;
  std::string body = text;
  std::size_t open_len = text.rfind("---\n", 0) == 0 ? 4 : text.rfind("---\r\n", 0) == 0 ? 5 : 0;
  if (open_len) {
    std::size_t pos = open_len;
    // Looks for the closing line. For "---\nname: A\n---\n# B" it is found at pos 12, so bytes 4
    // to 11 are the front matter and the body is "# B". With no closing line the body stays the
    // whole text and no name is set.
    while (pos <= text.size()) {
      std::size_t nl = text.find('\n', pos);
      std::size_t line_end = nl == std::string::npos ? text.size() : nl;
      std::string line = text.substr(pos, line_end - pos);
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      if (line == "---" || line == "...") {
        for (const std::string& fm : split_lines(text.substr(open_len, pos - open_len))) {
          if (fm.rfind("name:", 0) == 0) name = unquote_value(fm.substr(5));
          else if (fm.rfind("description:", 0) == 0) description = unquote_value(fm.substr(12));
        }
        body = nl == std::string::npos ? std::string() : text.substr(nl + 1);
        break;
      }
      if (nl == std::string::npos) break;
      pos = nl + 1;
    }
  }

  LibraryEntry entry;
  entry.path = rel;
  entry.section = section_of(rel);
  entry.headings = headings_of(body);
  // The first depth-1 heading wins over the front matter name, and the path is the last resort; a
  // blank name counts as absent.
  auto h1 = std::find_if(entry.headings.begin(), entry.headings.end(),
                         [](const LibraryHeading& h) { return h.depth == 1; });
  if (h1 != entry.headings.end()) entry.title = h1->text;
  else if (name && !is_ascii_blank(*name)) entry.title = *name;
  else entry.title = title_from_path(rel);
  if (description && !is_ascii_blank(*description)) entry.description = description;
  entry.text = std::move(body);
  // The size on disk, with any byte order mark and front matter, so it can exceed the length of
  // text.
  entry.bytes = size;
  return entry;
}

}  // namespace

// The root must be canonical: links are checked against it part by part, and run compares it with
// the opened folder's own path.
IndexWalk index_repo(const fs::path& canonical_root) { return Walk(canonical_root).run(); }

Json to_json(const LibraryEntry& e) {
  Json headings = Json::array();
  for (const auto& h : e.headings) headings.push_back(Json{{"depth", h.depth}, {"text", h.text}});
  Json j = Json::object();
  j["path"] = e.path;
  j["section"] = e.section;
  j["title"] = e.title;
  j["description"] = e.description ? Json(*e.description) : Json(nullptr);
  j["headings"] = std::move(headings);
  j["text"] = e.text;
  j["bytes"] = e.bytes;
  return j;
}

// Validates on its own, so it depends on no earlier command. A folder with missing markers is an
// error here, though validate_repo treats it as an answer.
Outcome index_plim_repo(const std::string& path) {
  auto checked = validate_repo(path);
  if (auto* err = std::get_if<Json>(&checked)) return Outcome::failure(*err);
  auto& v = std::get<RepoValidation>(checked);
  if (!v.ok()) return Outcome::failure(not_a_clone_error(v.missing));
  IndexWalk walk = index_repo(fs::path(v.root));
  Json entries = Json::array();
  for (const auto& e : walk.entries) entries.push_back(to_json(e));
  Json j = Json::object();
  j["root"] = v.root;
  j["head"] = to_json(v.head);
  j["entries"] = std::move(entries);
  j["skipped"] = walk.skipped;
  return Outcome::success(std::move(j));
}

}  // namespace plim
