/*
 * Writes a set of files, given as relative paths with text or base64 contents, below a folder the
 * user has picked. The destination is checked once; then each entry in turn has its path checked,
 * its folders opened or created, its contents decoded and its file put in place by a rename.
 * Folders are held by descriptor and the file calls work relative to them, so a path swapped
 * during the export does not redirect a write. The first failure ends the export with a JSON
 * error, and files already written stay.
 */
#include "export.hpp"
#include "fd_write.hpp"
#include "stale_files.hpp"
#include "unique_fd.hpp"
#include "text.hpp"
#include "command_error.hpp"
#include "paths.hpp"
#include "utf8.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

namespace {

// Shared by the whole process, so two exports running at once do not draw the same temporary name.
std::atomic<std::uint64_t> temp_counter{0};

using Failure = Json;

// `rel_path` is passed where the error belongs to one entry of the export; errors about the
// destination leave it out.
Failure fail(const char* code, const std::string& message,
             std::optional<std::string> rel_path = std::nullopt) {
  return export_error(code, message, std::move(rel_path));
}


std::string lossy(const std::string& text) { return to_utf8_lossy(text); }

bool blank(std::string_view text) {
  // An empty string has no character to fail the test, so it counts as blank too.
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  return true;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

using Fd = UniqueFd;

// The destination checks, in order; the canonical destination on success.
// `dest_pick` is the id the shell's folder dialog gave the page: a path the
// page makes up names no folder the user chose, and is refused.
std::variant<std::string, Failure> check_destination(ShellServices& shell, const std::string& dest_pick) {
  // Read before the pick is taken. With unreadable settings the repo check below could not be
  // made, so the export is refused instead of going on without it.
  PlimRepoSetting setting = read_plim_repo_setting(shell);
  if (!setting.readable)
    return fail("STORE_UNREADABLE", "Could not read the app settings to check the Plim repo path: " + setting.error);
  const std::optional<std::string>& plim = setting.path;

  if (blank(dest_pick))
    return fail("DEST_EMPTY", "No destination folder was chosen. Pick the project repo's root folder and try again.");
  const std::optional<PickedFolder> picked = shell.take_folder_pick(dest_pick, EXPORT_PICK_COMMAND);
  if (!picked)
    return fail("DEST_NOT_PICKED",
                "The export writes only into a folder just chosen for it in this app's folder picker, and this "
                "destination was not, or that choice was already used or has expired. Pick the project repo's "
                "root folder again.");
  // The pick holds either a refusal with its own sentence or the folder's path.
  if (const auto* refused = std::get_if<FolderRefused>(&*picked)) return fail("DEST_REFUSED", refused->message);
  const std::string& dest_dir = std::get<std::string>(*picked);

  std::string error;
  // Canonical form first: the repo test below and the containment tests later compare paths, which
  // means little while links or ".." remain in them.
  auto dest = canonical_path(dest_dir, &error);
  if (!dest)
    return fail("DEST_NOT_FOUND",
                "That destination does not exist or cannot be read (" + lossy(dest_dir) + "): " + error);
  struct stat st;
  if (::stat(dest->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail("DEST_NOT_A_DIRECTORY",
                "The export destination must be a folder, and " + lossy(*dest) + " is not one.");
  if (plim) {
    // The repo path is made canonical as well, so a repo configured through a link is still
    // recognised.
    if (auto repo = canonical_path(*plim); repo && at_or_below(*dest, *repo))
      return fail("DEST_INSIDE_PLIM_REPO",
                  "That folder is inside the tolvaran-plim repo (" + lossy(*repo) +
                      "). The brief pack belongs in the client project's repo — the Plim repo is only ever "
                      "changed through a pull request.");
  }
  return *dest;
}

// The normalised components of a relative path, or the refusal.
std::variant<std::vector<std::string>, Failure> check_rel_path(const std::string& rel) {
  if (blank(rel)) return fail("REL_PATH_EMPTY", "An export entry has an empty path.", rel);
  const std::string shown = lossy(rel);
  // Refused before the split, which knows only "/": "a\..\b" would otherwise pass as one odd
  // component.
  if (rel.find('\\') != std::string::npos)
    return fail("REL_PATH_BACKSLASH",
                "Export paths are always written with forward slashes so one manifest means the same tree on "
                "macOS, Windows and Linux; " +
                    shown + " uses a backslash.",
                rel);
  // Only the first component can hold a drive: "C:/x" and "C:x" are both refused, while "a/C:"
  // gets past this test.
  const std::string head = rel.substr(0, rel.find('/'));
  if (head.size() >= 2 && is_ascii_letter(head[0]) && head[1] == ':')
    return fail("REL_PATH_ABSOLUTE", shown + " starts with a Windows drive letter, which is not a relative path.",
                rel);
  if (rel[0] == '/')
    return fail("REL_PATH_ABSOLUTE",
                "Export paths must be relative to the folder you chose; " + shown + " is absolute or names a drive.",
                rel);
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The bound is inclusive and a missing slash counts as the end, so the last component is handled
  // as well. "docs//./brief.md" yields "docs", "", "." and "brief.md", of which the first and last
  // are kept.
  while (start <= rel.size()) {
    std::size_t slash = rel.find('/', start);
    if (slash == std::string::npos) slash = rel.size();
    std::string part = rel.substr(start, slash - start);
    // Must precede the hidden-name test, which would also match ".." and give the wrong reason.
    if (part == "..") return fail("REL_PATH_PARENT_ESCAPE", "Export paths may not contain `..`; " + shown + " does.", rel);
    // Hidden names are where programs look for configuration and hooks
    // (.git/hooks, .bashrc, .config/autostart); a brief pack has none.
    if (part.size() > 1 && part[0] == '.')
      return fail("REL_PATH_HIDDEN",
                  "Export paths may not name hidden files or folders; " + shown + " has a part that starts with a dot.",
                  rel);
    // Empty parts and "." name no folder of their own and are left out, so the walk sees only real
    // names.
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = slash + 1;
  }
  // Reached by a path such as "./". From here on callers rely on at least one part, since they
  // compute parts.size() - 1.
  if (parts.empty()) return fail("REL_PATH_NOT_A_FILE", shown + " does not name a file.", rel);
  return parts;
}

// `count` selects how much of the path is wanted: one less than all gives the folder, all gives
// the file. The slash test keeps a base of "/" from becoming "//a".
std::string join(const std::string& base, const std::vector<std::string>& parts, std::size_t count) {
  std::string out = base;
  for (std::size_t i = 0; i < count; ++i) {
    if (out.empty() || out.back() != '/') out += '/';
    out += parts[i];
  }
  return out;
}

// Walks the target's folders below the destination, holding each one open
// without following links, so a folder swapped for a link mid-export is
// never written through. The descriptor of the target's own folder.
std::variant<Fd, Failure> open_target_folder(const std::string& dest, const std::vector<std::string>& parts) {
  // Links are followed here because `dest` is already canonical; below it they are refused.
  Fd current(::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!current.ok())
    return fail("IO_FAILED", "Could not resolve " + lossy(dest) + ": " + os_error(errno));
  // Stops before the last part, which is the file. At the start of each round `current` is the
  // open folder that should contain parts[i].
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& name = parts[i];
    const std::string folder = join(dest, parts, i + 1);
    struct stat st;
    if (::fstatat(current.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return fail("IO_FAILED", "Could not create " + lossy(folder) + ": " + os_error(errno));
      // EEXIST is accepted because something else may have created the name since the fstatat; the
      // openat below decides whether it is a usable folder. The mode is narrowed by the umask.
      if (::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST)
        return fail("IO_FAILED", "Could not create " + lossy(folder) + ": " + os_error(errno));
    } else if (S_ISLNK(st.st_mode)) {
      return fail("SYMLINK_REFUSED", lossy(folder) +
                                         " is a symbolic link. The export refuses to write through one, because "
                                         "where it points is not the folder you chose.");
    } else if (!S_ISDIR(st.st_mode)) {
      return fail("IO_FAILED", lossy(folder) + " already exists and is not a folder.");
    }
    // The earlier stat only chooses the message. O_NOFOLLOW and O_DIRECTORY make the open itself
    // refuse an entry that was replaced in between.
    Fd next(::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.ok()) {
      if (errno == ELOOP)
        return fail("SYMLINK_REFUSED", lossy(folder) +
                                           " is a symbolic link. The export refuses to write through one, because "
                                           "where it points is not the folder you chose.");
      if (errno == ENOTDIR) return fail("IO_FAILED", lossy(folder) + " already exists and is not a folder.");
      return fail("IO_FAILED", "Could not create " + lossy(folder) + ": " + os_error(errno));
    }
    current = std::move(next);
  }
  const std::string folder = join(dest, parts, parts.size() - 1);
  std::string error;
  // Asks where the open descriptor really lies, so a folder moved out of the destination during
  // the walk is noticed.
  auto resolved = fd_path(current.get(), &error);
  if (!resolved) return fail("IO_FAILED", "Could not resolve " + lossy(folder) + ": " + error);
  if (!at_or_below(*resolved, dest))
    return fail("ESCAPES_DESTINATION", lossy(folder) + " resolves to " + lossy(*resolved) +
                                           ", which is outside the folder you chose.");
  return current;
}

// ".<name>.trexport-<pid>-<counter>": the temporary names write_through_temp makes.
std::optional<pid_t> export_temp_owner(std::string_view name) {
  const std::string_view mark = ".trexport-";
  const std::size_t at = name.rfind(mark);
  // `at < 2` demands a leading dot and at least one character before the mark: ".a.trexport-12-0"
  // has it at 2 and goes on, ".trexport-12-0" has it at 0 and is left alone. rfind takes the last
  // mark, in case the file's own name contains one.
  if (name.empty() || name[0] != '.' || at == std::string_view::npos || at < 2) return std::nullopt;
  return owner_pid(name.substr(at), mark, AfterPid::DashDigits);
}

// Writes `bytes` to a fresh temporary sibling and renames it over `name`.
std::optional<Failure> write_through_temp(int folder, const std::string& name, const std::string& target,
                                          const std::string& bytes) {
  std::string temp;
  Fd file;
  for (;;) {
    // Made in the target's own folder, so the rename stays within one file system.
    // export_temp_owner parses this pattern, and the two must change together.
    temp = "." + lossy(name) + ".trexport-" + std::to_string(::getpid()) + "-" +
           std::to_string(temp_counter.fetch_add(1));
    // O_EXCL|O_NOFOLLOW: a link or file already at the predictable name is
    // never opened; the next counter value is tried instead.
    file = Fd(::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.ok()) break;
    if (errno != EEXIST) return fail("IO_FAILED", "Could not write " + lossy(target) + ": " + os_error(errno));
  }
  // Holds the first error; the steps after it are skipped, so the message names the original
  // cause.
  int err = 0;
  if (!write_all(file.get(), bytes)) err = errno;
  // The contents must reach the disk before the rename, or a crash could leave the final name on
  // an incomplete file.
  if (!err && ::fsync(file.get()) != 0) err = errno;
  // close can still report a failed write. release() gives the descriptor up first, so the
  // destructor does not close it a second time.
  if (!err && ::close(file.release()) != 0) err = errno;
  if (err) {
    ::unlinkat(folder, temp.c_str(), 0);
    return fail("IO_FAILED", "Could not write " + lossy(target) + ": " + os_error(err));
  }
  // Replaces an existing file in one step, so readers find either the old contents or the new. A
  // link at `name` would itself be replaced, not followed.
  if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) {
    err = errno;
    ::unlinkat(folder, temp.c_str(), 0);
    return fail("IO_FAILED", "Could not finish writing " + lossy(target) + ": " + os_error(err));
  }
  ::fsync(folder);  // the rename itself reaches the disk
  return std::nullopt;
}

int base64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // Also the answer for "-" and "_" of the URL-safe alphabet. "=" never gets here from
  // decode_base64, which handles it first.
  return -1;
}

// Keeps the error sentence printable: byte 0xE9 is shown as '\xe9'.
std::string char_literal(unsigned char c) {
  switch (c) {
    case '\'': return "'\\''";
    case '\\': return "'\\\\'";
    case '\0': return "'\\0'";
    default: break;
  }
  if (c >= 0x20 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
  static const char* hex = "0123456789abcdef";
  return std::string("'\\x") + hex[c >> 4] + hex[c & 15] + "'";
}

}  // namespace

Json to_json(const ExportSummary& summary) {
  return Json{{"destDir", lossy(summary.dest_dir)}, {"written", summary.written}, {"bytes", summary.bytes}};
}

std::variant<std::string, Base64Failure> decode_base64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t acc = 0;
  int held = 0;
  int padding = 0;
  for (unsigned char c : text) {
    // Line breaks and spaces are skipped wherever they stand, even between padding characters.
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
    if (c == '=') {
      if (++padding > 2) return Base64Failure{"more than two padding characters"};
      continue;
    }
    if (padding > 0) return Base64Failure{"data after the padding"};
    int v = base64_value(c);
    if (v < 0) return Base64Failure{"unexpected character " + char_literal(c)};
    // Collects six bits per character; four make 24 bits, or three bytes. "TWFu" gives 19, 22, 5
    // and 46, which come out as "Man".
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    if (++held == 4) {
      out.push_back(static_cast<char>((acc >> 16) & 0xff));
      out.push_back(static_cast<char>((acc >> 8) & 0xff));
      out.push_back(static_cast<char>(acc & 0xff));
      acc = 0;
      held = 0;
    }
  }
  if (held == 1) return Base64Failure{"truncated base64: a lone trailing character is not a byte"};
  // Two characters hold 12 bits, a byte and four spare ones: "TQ==" gives 1232, and 1232 >> 4 is
  // 77, "M". The padding is not compared with the number held, so "TQ" decodes alike.
  if (held == 2) out.push_back(static_cast<char>((acc >> 4) & 0xff));
  // Three characters hold 18 bits, two bytes and two spare ones: "TWE=" gives "Ma".
  if (held == 3) {
    out.push_back(static_cast<char>((acc >> 10) & 0xff));
    out.push_back(static_cast<char>((acc >> 2) & 0xff));
  }
  return out;
}

std::variant<ExportSummary, Json> write_brief_pack(ShellServices& shell, const std::string& dest_pick,
                                                   const std::vector<ExportFile>& files) {
  auto checked = check_destination(shell, dest_pick);
  if (auto* refused = std::get_if<Failure>(&checked)) return *refused;
  ExportSummary summary;
  summary.dest_dir = std::get<std::string>(checked);
  const std::string& dest = summary.dest_dir;

  std::set<std::string> seen;
  // Keyed by device and inode, not by path, so a folder shared by several entries is swept once
  // per export.
  std::set<std::pair<dev_t, ino_t>> swept;
  for (const ExportFile& file : files) {
    const std::string& rel = file.rel_path;
    auto parsed = check_rel_path(rel);
    if (auto* refused = std::get_if<Failure>(&parsed)) return *refused;
    const auto& parts = std::get<std::vector<std::string>>(parsed);
    if (!seen.insert(rel).second)
      return fail("REL_PATH_DUPLICATE",
                  lossy(rel) + " appears twice in one export; the second would overwrite the first.", rel);

    // Compares the text only, before open_target_folder creates anything; that function repeats
    // the test on the opened folder.
    const std::string folder_text = join(dest, parts, parts.size() - 1);
    if (!at_or_below(folder_text, dest))
      return fail("ESCAPES_DESTINATION", lossy(folder_text) + " is not inside the chosen folder.");
    auto opened = open_target_folder(dest, parts);
    if (auto* refused = std::get_if<Failure>(&opened)) return *refused;
    Fd folder = std::move(std::get<Fd>(opened));
    // A killed export leaves its temporaries in the client's repository;
    // the next export into that folder clears those whose process is gone.
    struct stat folder_st;
    if (::fstat(folder.get(), &folder_st) == 0 && swept.insert({folder_st.st_dev, folder_st.st_ino}).second)
      remove_stale_files_at(folder.get(), export_temp_owner);

    const std::string& name = parts.back();
    const std::string target = join(dest, parts, parts.size());
    struct stat st;
    // A missing target is fine, and an existing regular file is replaced by the rename. A link is
    // refused so that the user hears of it.
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      return fail("SYMLINK_REFUSED",
                  lossy(target) + " already exists as a symbolic link; writing it would write wherever it points.",
                  rel);

    std::string bytes;
    if (file.contents.kind == ExportContents::Kind::Text) {
      bytes = file.contents.value;
    } else {
      // Decoded in full before the write, so bad base64 leaves an existing target as it was,
      // though the entry's folders may already have been created.
      auto decoded = decode_base64(file.contents.value);
      if (auto* bad = std::get_if<Base64Failure>(&decoded))
        return fail("BAD_BASE64", "The attachment for " + lossy(rel) + " is not valid base64: " + bad->reason, rel);
      bytes = std::move(std::get<std::string>(decoded));
    }
    if (auto failed = write_through_temp(folder.get(), name, target, bytes)) return *failed;
    // Recorded only after the rename succeeded; `bytes` counts decoded contents, not base64
    // characters.
    summary.written.push_back(rel);
    summary.bytes += bytes.size();
  }
  return summary;
}

void register_export_commands(CommandTable& table) {
  table.add({"export_brief_pack",
             // destDir is the folder dialog's pick id, not a path.
             {{"destDir", ArgType::Text}, {"files", ArgType::ExportFiles}},
             Placement::Task,
             UnfinishedFamily::Generic,
             [](const Args& args, CommandContext& ctx) {
               auto r = write_brief_pack(ctx.shell, args.text("destDir"), args.export_files("files"));
               // The JSON alternative is the finished error record and is passed on unchanged.
               if (auto* err = std::get_if<Json>(&r)) return Outcome::failure(*err);
               return Outcome::success(to_json(std::get<ExportSummary>(r)));
             }});
}

}  // namespace plim
