/*
 * Turns a folder path into the JSON record the reader shows. index_plim_repo validates the path
 * and hands the root to index_repo, whose Walk reads the root documents first and then goes
 * through the section folders with an explicit stack. Each markdown file found goes through
 * parse_entry, which separates front matter from body, collects headings and settles a title. Walk
 * gathers entries and refusals in one IndexWalk and shares one set of visited folders across the
 * sections, so the entry cap and the check for repeated folders hold for the whole clone.
 */
#include "plimlib_index.hpp"
#include "text.hpp"

#include "utf8.hpp"

#include <algorithm>
#include <fstream>
#include <set>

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
  // Text that ends in a newline gives a last empty line, and empty text gives one empty line, so
  // the result has at least one element.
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
  // The end of `p` is tested before `*q` is read, since `p` may have fewer parts than `root`. A
  // path equal to `root` counts as inside.
  auto r = root.begin(), q = p.begin();
  for (; r != root.end(); ++r, ++q) {
    if (q == p.end() || *q != *r) return false;
  }
  return true;
}

// The path `p` leads to once links and ".." are resolved, or nothing when it does not exist, is a
// dangling link, or ends outside `root`.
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

// Applies to files as well as folders, and case matters. What it matches is passed over without an
// entry in `skipped`.
bool is_skipped_name(const std::string& name) {
  return (!name.empty() && name[0] == '.') ||
         std::find(SKIPPED_DIRS.begin(), SKIPPED_DIRS.end(), name) != SKIPPED_DIRS.end();
}

// At most MAX_DOC_BYTES + 1 bytes, so a file that grew past the cap after
// its size was read is still refused without reading it whole.
std::optional<std::string> read_capped(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data(MAX_DOC_BYTES + 1, '\0');
  // A file shorter than the buffer sets eofbit and failbit here, which is the normal case, so just
  // badbit is taken as an error and gcount gives the real length. A file of exactly MAX_DOC_BYTES
  // passes; one byte more is refused.
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  if (in.bad()) return std::nullopt;
  data.resize(static_cast<std::size_t>(in.gcount()));
  if (data.size() > MAX_DOC_BYTES) return std::nullopt;
  return data;
}

// The code fence headings_of is inside of: its character and how many opened it. A zero `mark`
// means no fence is open.
struct Fence {
  char mark = 0;
  std::size_t run = 0;
};

std::size_t run_of(const std::string& s, char c) {
  std::size_t n = 0;
  while (n < s.size() && s[n] == c) ++n;
  return n;
}

std::vector<LibraryHeading> headings_of(const std::string& body) {
  std::vector<LibraryHeading> out;
  Fence open;
  for (const std::string& raw : split_lines(body)) {
    std::string line = trim_leading_unicode(raw);
    if (open.mark) {
      // A fence ends at a line starting with at least as many of its own mark: one opened by four
      // backticks stays open past a line of three, or of tildes. Lines inside are passed over, so
      // a "# comment" in a shell sample does not become a heading.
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
    // One to six marks and then a space: "## Setup ##" gives depth 2 and "Setup", while "#tag", a
    // lone "#" and seven marks give nothing.
    if (marks < 1 || marks > 6 || marks >= line.size() || line[marks] != ' ') continue;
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
  // A skill's file name is the same in every skill folder, so the folder supplies the title. With
  // no parent folder the stem stays as it is.
  if (upper == "SKILL" && parts.size() >= 2) stem = parts[parts.size() - 2];
  std::size_t digits = 0;
  while (digits < stem.size() && std::isdigit(static_cast<unsigned char>(stem[digits]))) ++digits;
  // A number goes only when a dash and more text may follow it: "00-start-here" becomes
  // "start-here", while "2024" and "3d-models" keep their digits.
  if (digits > 0 && digits < stem.size() && stem[digits] == '-') stem = stem.substr(digits + 1);
  std::replace(stem.begin(), stem.end(), '-', ' ');
  std::replace(stem.begin(), stem.end(), '_', ' ');
  if (!stem.empty()) stem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(stem[0])));
  return stem;
}

std::string section_of(const std::string& rel) {
  std::string first = rel.substr(0, rel.find('/'));
  // The slash is required, so a root file that happens to be named like a section still belongs to
  // "root".
  if (rel.find('/') != std::string::npos &&
      std::find(SECTION_FOLDERS.begin(), SECTION_FOLDERS.end(), first) != SECTION_FOLDERS.end())
    return first;
  return "root";
}

struct Frame {
  fs::path dir;
  std::string rel;
  int depth;
};

// Good for one run: run() moves the collected result out, and `visited_` keeps what it has seen.
class Walk {
 public:
  explicit Walk(const fs::path& root) : root_(root) {}

  IndexWalk run() {
    for (const std::string& name : ROOT_DOCUMENTS) root_document(name);
    bool capped = false;
    for (const std::string& section : SECTION_FOLDERS) {
      std::error_code ec;
      // A missing section is not an error and is not listed. This test follows links, so a section
      // that links out of the clone gets past it and is refused in walk_section.
      if (!fs::is_directory(root_ / section, ec)) continue;
      if (!walk_section(section)) {
        capped = true;
        break;
      }
    }
    // Directory order is unspecified, so sorting by path makes the result repeatable. The
    // comparison is bytewise: "CHANGELOG.md", "README.md", then "docs/...".
    std::stable_sort(out_.entries.begin(), out_.entries.end(),
                     [](const LibraryEntry& a, const LibraryEntry& b) { return a.path < b.path; });
    if (!capped) std::sort(out_.skipped.begin(), out_.skipped.end());
    return std::move(out_);
  }

 private:
  void root_document(const std::string& name) {
    std::error_code ec;
    // An absent root document is simply left out; one that exists but leads outside the clone is
    // listed as skipped.
    if (!fs::is_regular_file(root_ / name, ec)) return;
    if (!canonical_inside(root_, root_ / name)) {
      out_.skipped.push_back(name);
      return;
    }
    add(root_ / name, name);
  }

  void add(const fs::path& file, const std::string& rel) {
    if (auto entry = parse_entry(file, rel, out_.skipped)) out_.entries.push_back(std::move(*entry));
  }

  // False when the entry cap stopped the walk.
  bool walk_section(const std::string& section) {
    std::vector<Frame> stack{{root_ / section, section, 1}};
    while (!stack.empty()) {
      Frame frame = std::move(stack.back());
      stack.pop_back();
      // The section folder is depth 1, so docs/a/b/c/d/e/f/g, at depth 8, is still read and a
      // folder below it is listed as skipped.
      if (frame.depth > MAX_WALK_DEPTH) {
        out_.skipped.push_back(frame.rel);
        continue;
      }
      auto canonical = canonical_inside(root_, frame.dir);
      // Keyed by canonical path, so a link back to a parent cannot loop and a folder reachable
      // under two names is read once, under whichever is popped first.
      if (!canonical || !visited_.insert(canonical->string()).second) {
        out_.skipped.push_back(frame.rel);
        continue;
      }
      std::error_code ec;
      fs::directory_iterator it(frame.dir, ec), end;
      if (ec) {
        out_.skipped.push_back(frame.rel);
        continue;
      }
      for (; it != end; it.increment(ec)) {
        if (ec) break;
        // Root documents count towards the cap too. It is tested before each directory entry, so
        // the list cannot exceed MAX_INDEX_ENTRIES.
        if (out_.entries.size() >= MAX_INDEX_ENTRIES) return false;
        // `rel` is built from this converted name, while the file is opened through it->path().
        // Keep the two apart: a converted name may not match the one on disk.
        const std::string name = to_utf8_lossy(it->path().filename().string());
        if (is_skipped_name(name)) continue;
        const std::string rel = frame.rel + "/" + name;
        std::error_code type_ec;
        // Does not follow links, so a link reaches the branch below, where its target is checked
        // before anything is read.
        fs::file_status own = it->symlink_status(type_ec);
        if (type_ec) continue;
        if (fs::is_directory(own)) {
          stack.push_back({it->path(), rel, frame.depth + 1});
          continue;
        }
        if (fs::is_symlink(own)) {
          auto target = canonical_inside(root_, it->path());
          std::error_code st_ec;
          fs::file_status st = target ? fs::status(*target, st_ec) : fs::file_status{};
          if (!target || st_ec) {
            out_.skipped.push_back(rel);
            continue;
          }
          if (fs::is_directory(st)) {
            // Pushed under the link's own path, so entries below carry the name seen in the
            // repository, not the target's.
            stack.push_back({it->path(), rel, frame.depth + 1});
            continue;
          }
        }
        if (is_markdown_name(name)) add(it->path(), rel);
      }
      // A failed increment turns the iterator into the end, so the error is picked up here.
      // Entries read before it are kept.
      if (ec) out_.skipped.push_back(frame.rel);
    }
    return true;
  }

  fs::path root_;
  std::set<std::string> visited_;
  IndexWalk out_;
};

}  // namespace

std::string unquote_value(const std::string& value) {
  std::string v(trim_ascii(value));
  // Removes one matching pair and leaves escapes and inner spaces alone. The length test keeps a
  // lone quote from counting as both ends.
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
    return v.substr(1, v.size() - 2);
  return v;
}

std::optional<LibraryEntry> parse_entry(const fs::path& file, const std::string& rel,
                                        std::vector<std::string>& skipped) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > MAX_DOC_BYTES) {
    skipped.push_back(rel);
    return std::nullopt;
  }
  auto read = read_capped(file);
  if (!read || !is_valid_utf8(*read)) {
    skipped.push_back(rel);
    return std::nullopt;
  }
  std::string text = std::move(*read);
  // Must come before the front matter test, which expects "---" at the very first byte.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);

  std::optional<std::string> name, description;
  std::string body = text;
  std::size_t open_len = text.rfind("---\n", 0) == 0 ? 4 : text.rfind("---\r\n", 0) == 0 ? 5 : 0;
  if (open_len) {
    std::size_t pos = open_len;
    // Looks for the closing line. For "---\nname: X\n---\nBody" it is found at 12, the fields are
    // the 8 bytes from 4, and the body starts at 16. Without a closing line `body` stays the whole
    // text and no field is read.
    while (pos <= text.size()) {
      std::size_t nl = text.find('\n', pos);
      std::size_t line_end = nl == std::string::npos ? text.size() : nl;
      std::string line = text.substr(pos, line_end - pos);
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      if (line == "---" || line == "...") {
        for (const std::string& fm : split_lines(text.substr(open_len, pos - open_len))) {
          // Matches at the start of a line, so indented keys are ignored, and a repeated key takes
          // its last value.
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
  // Title order: the first depth 1 heading wherever it stands, then a non-blank front matter name,
  // then the file name.
  auto h1 = std::find_if(entry.headings.begin(), entry.headings.end(),
                         [](const LibraryHeading& h) { return h.depth == 1; });
  if (h1 != entry.headings.end()) entry.title = h1->text;
  else if (name && !is_ascii_blank(*name)) entry.title = *name;
  else entry.title = title_from_path(rel);
  if (description && !is_ascii_blank(*description)) entry.description = description;
  entry.text = std::move(body);
  // The size on disk, so it can exceed the length of `text`.
  entry.bytes = size;
  return entry;
}

// The root must be canonical: canonical_inside compares resolved paths with it, so a root reached
// through a link would have its own files refused.
IndexWalk index_repo(const fs::path& canonical_root) { return Walk(canonical_root).run(); }

Json to_json(const LibraryEntry& e) {
  Json headings = Json::array();
  for (const auto& h : e.headings) headings.push_back(Json{{"depth", h.depth}, {"text", h.text}});
  Json j = Json::object();
  j["path"] = e.path;
  j["section"] = e.section;
  j["title"] = e.title;
  // A missing description is written as null, so the key is present in every record.
  j["description"] = e.description ? Json(*e.description) : Json(nullptr);
  j["headings"] = std::move(headings);
  j["text"] = e.text;
  j["bytes"] = e.bytes;
  return j;
}

Outcome index_plim_repo(const std::string& path) {
  auto checked = validate_repo(path);
  // A Json in the variant is an error record ready to pass on. A completed validation can still
  // say the folder is no clone, so ok() is checked before the walk.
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
