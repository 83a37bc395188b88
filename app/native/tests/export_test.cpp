/*
 * Checks the export of a brief pack: which destinations and entry paths it refuses, what it
 * writes, and what stays on disk after a failure. Most tests go through a fixture that turns a
 * folder into a pick id, calls `write_brief_pack` and unwraps one of its two outcomes, a summary
 * or a JSON refusal. They then look at the real temporary folder as well as the answer, because a
 * correct error code alone would not show that nothing was written. The base64 decoder is tested
 * directly, and the last tests go through the command table, where the outcome arrives as an ok
 * flag with a JSON value. A pick id is good for one call, so each export needs a fresh one.
 */
#include "commands/export.hpp"
#include "child_process.hpp"
#include "command_registry.hpp"
#include "fake_shell.hpp"
#include "git_repo.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace plim {
namespace {

namespace fs = std::filesystem;
using test::FakeShell;
using test::MemorySettingsStore;
using test::read_file;
using test::TempDir;
using test::write_file;

ExportFile text(const std::string& rel, const std::string& body) {
  return {rel, {ExportContents::Kind::Text, body}};
}
// The body is handed over still encoded, and the export decodes it: "AAEC" stands for the three
// bytes 0, 1 and 2.
ExportFile b64(const std::string& rel, const std::string& body) {
  return {rel, {ExportContents::Kind::Base64, body}};
}

// GoogleTest builds a new fixture for each test, so picks, settings and files from one test cannot
// reach another.
class Export : public ::testing::Test {
 protected:
  // The shell only points at the store, so a test can swap in a null pointer to act out settings
  // that cannot be read.
  void SetUp() override { shell.store = &store; }
  // The export answers with resolved paths, and the temporary folder may itself be reached through
  // a link, so expected texts are built from this form. `fs::canonical` throws for a path that
  // does not exist, so call it only on existing ones.
  std::string canon(const fs::path& p) { return fs::canonical(p).string(); }
  // The id the folder dialog would have handed the page for `folder`; a
  // blank text stays as it is (no dialog answers with one).
  std::string pick(const std::string& folder) {
    // Empty text and text made only of spaces both count as blank here. Any other folder gets a
    // new id on each call, which is why `refusal` and `summary` can be called again and again with
    // the same destination.
    return folder.find_first_not_of(" ") == std::string::npos ? folder : shell.picks.remember(folder, EXPORT_PICK_COMMAND);
  }
  Json refusal(const std::string& dest, const std::vector<ExportFile>& files) {
    return refusal_for_pick(pick(dest), files);
  }
  // Takes the id exactly as given, for tests that need an id the picker never issued; `refusal`
  // would turn the same text into a genuine pick.
  Json refusal_for_pick(const std::string& id, const std::vector<ExportFile>& files) {
    auto r = write_brief_pack(shell, id, files);
    if (auto* s = std::get_if<ExportSummary>(&r)) {
      // `ASSERT_*` needs a function returning void, so the helper records a failure and returns an
      // empty object. The caller's own checks then fail too, instead of `std::get` throwing on the
      // wrong alternative.
      ADD_FAILURE() << "expected a refusal, got " << to_json(*s).dump();
      return Json::object();
    }
    return std::get<Json>(r);
  }
  // The mirror of `refusal`: an unexpected error is recorded with its JSON, and an empty summary
  // lets the test run on.
  ExportSummary summary(const std::string& dest, const std::vector<ExportFile>& files) {
    auto r = write_brief_pack(shell, pick(dest), files);
    if (auto* e = std::get_if<Json>(&r)) {
      ADD_FAILURE() << "expected a summary, got " << e->dump();
      return {};
    }
    return std::get<ExportSummary>(r);
  }
  FakeShell shell;
  MemorySettingsStore store;
  TempDir dir{"plim-export-"};
};

TEST_F(Export, DestinationChecksInOrder) {
  write_file(dir / "file.txt", "x");
  fs::create_directories(dir / "plim/sub");
  struct Case {
    std::string dest;
    std::optional<std::string> plim;
    std::string code;
    std::string message;
  };
  // Messages about existing folders quote the resolved path. A missing folder has no resolved
  // form, so its message is expected to quote the path as it was given.
  const std::string root = canon(dir.path());
  // The cases run from the first check to the last. An empty message means that only the code is
  // compared, as for `plim/sub`, which shows that a folder below the configured clone is refused
  // like the clone itself.
  std::vector<Case> cases = {
      {"   ", std::nullopt, "DEST_EMPTY",
       "No destination folder was chosen. Pick the project repo's root folder and try again."},
      {(dir / "missing").string(), std::nullopt, "DEST_NOT_FOUND",
       "That destination does not exist or cannot be read (" + (dir / "missing").string() +
           "): No such file or directory"},
      {(dir / "file.txt").string(), std::nullopt, "DEST_NOT_A_DIRECTORY",
       "The export destination must be a folder, and " + root + "/file.txt is not one."},
      {(dir / "plim").string(), (dir / "plim").string(), "DEST_INSIDE_PLIM_REPO",
       "That folder is inside the tolvaran-plim repo (" + root +
           "/plim). The brief pack belongs in the client project's repo — the Plim repo is only ever changed "
           "through a pull request."},
      {(dir / "plim/sub").string(), (dir / "plim").string(), "DEST_INSIDE_PLIM_REPO", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dest);
    // The store outlives each pass of the loop, so the path set by an earlier case has to go
    // before the next one runs.
    store.remove(PLIM_REPO_PATH_KEY);
    if (c.plim) store.set(PLIM_REPO_PATH_KEY, *c.plim);
    Json e = refusal(c.dest, {text("BRIEF.md", "x")});
    EXPECT_EQ(e["code"], c.code);
    if (!c.message.empty()) {
      EXPECT_EQ(e["message"], c.message);
    }
    // The destination is at fault here and not an entry, so the refusal names no entry path.
    EXPECT_FALSE(e.contains("relPath"));
  }
  // A configured clone that no longer exists, or a non-string value, blocks nothing.
  for (Json plim : {Json((dir / "gone").string()), Json(""), Json(42)}) {
    store.set(PLIM_REPO_PATH_KEY, plim);
    // With no files the call still runs the destination checks but writes nothing, so a summary
    // proves that the folder was accepted. This is the same folder that was refused above while
    // the setting named it.
    EXPECT_EQ(summary((dir / "plim").string(), {}).dest_dir, root + "/plim");
  }
  EXPECT_FALSE(fs::exists(dir / "plim/BRIEF.md"));
}

// Page code names a folder by path, or by an id it made up: neither was
// chosen in the dialog, so nothing is written, however writable the folder.
TEST_F(Export, WritesOnlyIntoAFolderTheDialogHandedOut) {
  fs::create_directories(dir / "home/.config/autostart");
  const std::string home = (dir / "home").string();
  // Issued before the forged attempts and used after them, so the test also shows that failed
  // lookups leave a genuine id usable.
  const std::string chosen = pick(home);
  // The list holds the folder as spelt, its resolved form, a folder below it, a made-up id, and
  // the real id with one character added or cut off. The last two would pass if ids were matched
  // by prefix.
  for (const std::string& forged : {home, canon(dir / "home"), home + "/.config/autostart", std::string("pick-0"),
                                    chosen + "0", chosen.substr(0, chosen.size() - 1)}) {
    SCOPED_TRACE(forged);
    Json e = refusal_for_pick(forged, {text("BRIEF.md", "x")});
    EXPECT_EQ(e["code"], "DEST_NOT_PICKED");
    EXPECT_EQ(e["message"],
              "The export writes only into a folder just chosen for it in this app's folder picker, and this "
              "destination was not, or that choice was already used or has expired. Pick the project repo's root "
              "folder again.");
    EXPECT_FALSE(e.contains("relPath"));
  }
  EXPECT_FALSE(fs::exists(dir / "home/BRIEF.md"));
  // Same folder and same kind of entry as the refused calls, so the id alone makes the difference.
  auto r = write_brief_pack(shell, chosen, {text("BRIEF.md", "# Brief\n")});
  ASSERT_TRUE(std::holds_alternative<ExportSummary>(r)) << std::get<Json>(r).dump();
  EXPECT_EQ(std::get<ExportSummary>(r).dest_dir, canon(dir / "home"));
  EXPECT_EQ(read_file(dir / "home/BRIEF.md"), "# Brief\n");
}

// Hidden names are where programs find hooks and start-up files; below the
// chosen folder they are refused at any depth, and nothing is created.
TEST_F(Export, HiddenPathPartsAreRefused) {
  // Three dots are an ordinary name that starts with a dot, not the parent folder, so
  // `brief-assets/...` falls under this rule. In `./.profile` the lone dot is no hidden part, but
  // the name after it is.
  for (const std::string rel : {".bashrc", ".git/hooks/pre-commit", ".config/autostart/x.desktop",
                                "brief-assets/.hidden/a.png", "brief-assets/...", "./.profile"}) {
    SCOPED_TRACE(rel);
    Json e = refusal(dir.path().string(), {text(rel, "x")});
    EXPECT_EQ(e["code"], "REL_PATH_HIDDEN");
    EXPECT_EQ(e["message"],
              "Export paths may not name hidden files or folders; " + rel + " has a part that starts with a dot.");
    EXPECT_EQ(e["relPath"], rel);
  }
  // An empty folder also rules out that `brief-assets` was created on the way to the part that was
  // refused.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A killed export leaves ".<name>.trexport-<pid>-<n>" in the client's
// repository; the next export into that folder removes those of processes
// that are gone, and nothing else.
TEST_F(Export, TheNextExportClearsWhatAKilledExportLeft) {
  const std::string dead = std::to_string(test::killed_process_id());
  // The child only has to stay alive until the export has looked at its process id; the file
  // carrying that id then counts as still in use.
  test::BackgroundChild live({"/bin/sleep", "60"});
  const std::string alive = std::to_string(live.pid());
  // One leftover lies in the chosen folder and one in `brief-assets`, the two folders that the
  // export below writes into.
  const std::vector<fs::path> stale = {dir / (".BRIEF.md.trexport-" + dead + "-0"),
                                       dir / ("brief-assets/.logo.png.trexport-" + dead + "-12")};
  const std::vector<fs::path> kept = {dir / (".BRIEF.md.trexport-" + alive + "-3"),  // still being written
                                      dir / (".notes.trexport-" + dead + "-x"),     // not a name we make
                                      dir / ("trexport-" + dead + "-0"),
                                      dir / ("other/.a.md.trexport-" + dead + "-0")};  // no export wrote there
  for (const auto& p : stale) write_file(p, "partial");
  for (const auto& p : kept) write_file(p, "keep");
  // The name fits the pattern and its process is gone, yet the link must survive: only the entry's
  // kind sets it apart from the files that are removed.
  fs::create_symlink(dir / "BRIEF.md", dir / (".x.md.trexport-" + dead + "-1"));

  // The two entries decide which folders are tidied. None of them names `other/`, so the leftover
  // there has to stay.
  summary(dir.path().string(), {text("BRIEF.md", "# Brief\n"), b64("brief-assets/logo.png", "AAEC")});
  for (const auto& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  // `is_symlink` looks at the link itself, whereas `exists` would follow it and report on
  // `BRIEF.md`.
  EXPECT_TRUE(fs::is_symlink(dir / (".x.md.trexport-" + dead + "-1")));
}

TEST_F(Export, AnUnreadableSettingsStoreComesBeforeEveryOtherCheck) {
  shell.store = nullptr;
  shell.store_error = "settings.json is not valid JSON";
  // The blank destinations would answer `DEST_EMPTY` and the real folder would be written if the
  // settings were readable, so getting the same code for all three fixes the order of the checks.
  for (const std::string& dest : std::vector<std::string>{"   ", "", dir.path().string()}) {
    Json e = refusal(dest, {text("BRIEF.md", "x")});
    EXPECT_EQ(e["code"], "STORE_UNREADABLE");
    EXPECT_EQ(e["message"],
              "Could not read the app settings to check the Plim repo path: settings.json is not valid JSON");
  }
  EXPECT_FALSE(fs::exists(dir / "BRIEF.md"));
}

TEST_F(Export, EveryPathCodeCarriesTheEntrysPath) {
  struct Case {
    std::string rel;
    std::string code;
    std::string message;
  };
  // Some paths break two rules and so pin which one answers. `a\..\b` is reported for its
  // backslash and not for its parent part, and `C:/x.md` for its drive letter. `a/../b` would stay
  // inside the folder and is refused all the same, while `./.` has nothing left once its dots are
  // dropped.
  std::vector<Case> cases = {
      {"  ", "REL_PATH_EMPTY", "An export entry has an empty path."},
      {"a\\..\\b", "REL_PATH_BACKSLASH",
       "Export paths are always written with forward slashes so one manifest means the same tree on macOS, "
       "Windows and Linux; a\\..\\b uses a backslash."},
      {"C:/x.md", "REL_PATH_ABSOLUTE", "C:/x.md starts with a Windows drive letter, which is not a relative path."},
      {"c:x", "REL_PATH_ABSOLUTE", "c:x starts with a Windows drive letter, which is not a relative path."},
      {"/etc/x", "REL_PATH_ABSOLUTE",
       "Export paths must be relative to the folder you chose; /etc/x is absolute or names a drive."},
      {"a/../b", "REL_PATH_PARENT_ESCAPE", "Export paths may not contain `..`; a/../b does."},
      {"./.", "REL_PATH_NOT_A_FILE", "./. does not name a file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rel);
    Json e = refusal(dir.path().string(), {text(c.rel, "x")});
    EXPECT_EQ(e["code"], c.code);
    EXPECT_EQ(e["message"], c.message);
    // The path comes back exactly as sent, blanks included, so the caller can match it to its own
    // entry.
    EXPECT_EQ(e["relPath"], c.rel);
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(Export, WritesNormalisedPathsAndReplacesRegularFiles) {
  write_file(dir / "BRIEF.md", "old");
  // Each spelling carries a different redundancy: a leading `./`, a doubled slash and a `.` in the
  // middle. Both assets must end up in the same `brief-assets/logo` folder.
  auto s = summary(dir.path().string(), {text("./BRIEF.md", "# Brief\n"), b64("brief-assets//logo/a.png", "AAEC"),
                                         text("brief-assets/logo/./b.txt", "hi")});
  EXPECT_EQ(s.dest_dir, canon(dir.path()));
  // The summary repeats the caller's spellings in the order sent, not the cleaned paths used on
  // disk.
  EXPECT_EQ(s.written, (std::vector<std::string>{"./BRIEF.md", "brief-assets//logo/a.png", "brief-assets/logo/./b.txt"}));
  // Bytes are counted after decoding: 8 for "# Brief" with its newline, 3 for the four base64
  // characters "AAEC", and 2 for "hi", 13 in all.
  EXPECT_EQ(s.bytes, 8u + 3u + 2u);
  EXPECT_EQ(read_file(dir / "BRIEF.md"), "# Brief\n");
  // The length is given because the data starts with a zero byte; without it the expected string
  // would be empty.
  EXPECT_EQ(read_file(dir / "brief-assets/logo/a.png"), std::string("\x00\x01\x02", 3));
  // No temporary sibling is left behind.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".trexport-"), std::string::npos);
}

TEST_F(Export, LinksAreNeverWrittenThrough) {
  TempDir outside{"plim-outside-"};
  // First case: the link is a folder on the way to the file. Following it would create
  // `logo/a.png` in the other temporary folder.
  fs::create_directory_symlink(outside.path(), dir / "brief-assets");
  Json e = refusal(dir.path().string(), {text("brief-assets/logo/a.png", "x")});
  EXPECT_EQ(e["code"], "SYMLINK_REFUSED");
  EXPECT_EQ(e["message"], canon(dir.path()) + "/brief-assets is a symbolic link. The export refuses to write "
                                              "through one, because where it points is not the folder you chose.");
  // A linked folder is reported by its full path in the message alone, whereas a link in the
  // file's own place, tested next, also carries `relPath`.
  EXPECT_FALSE(e.contains("relPath"));

  // `fs::remove` deletes the link and not the folder behind it.
  fs::remove(dir / "brief-assets");
  write_file(outside / "target.md", "theirs");
  fs::create_symlink(outside / "target.md", dir / "BRIEF.md");
  e = refusal(dir.path().string(), {text("BRIEF.md", "ours")});
  EXPECT_EQ(e["code"], "SYMLINK_REFUSED");
  EXPECT_EQ(e["relPath"], "BRIEF.md");
  EXPECT_EQ(e["message"], canon(dir.path()) +
                              "/BRIEF.md already exists as a symbolic link; writing it would write wherever it points.");
  // The refusal has to come before anything is opened for writing, or the target would already be
  // cut short or overwritten.
  EXPECT_EQ(read_file(outside / "target.md"), "theirs");

  // Third case: a regular file stands where a folder is needed. It is no link, so the answer is
  // the general `IO_FAILED`, and the file is not replaced by a folder.
  write_file(dir / "brief-assets", "a file");
  e = refusal(dir.path().string(), {text("brief-assets/x.png", "x")});
  EXPECT_EQ(e["code"], "IO_FAILED");
  EXPECT_EQ(e["message"], canon(dir.path()) + "/brief-assets already exists and is not a folder.");
}

TEST_F(Export, ALinkAtTheNextTemporaryNameIsLeftAlone) {
  TempDir outside{"plim-outside-"};
  write_file(outside / "victim", "untouched");
  // The counter starts at 0 in each process and this one has made at most a
  // handful of names: links at the first 64 cover the next one it will try.
  summary(dir.path().string(), {text("probe.md", "x")});
  // Temporary names contain the id of the writing process, which is this test itself, so the names
  // can be worked out in advance.
  const std::string pid = std::to_string(::getpid());
  std::vector<fs::path> planted;
  for (int i = 0; i < 64; ++i) {
    fs::path link = dir / (".BRIEF.md.trexport-" + pid + "-" + std::to_string(i));
    fs::create_symlink(outside / "victim", link);
    planted.push_back(link);
  }
  // The export must still succeed: a taken temporary name may neither end the call nor be opened,
  // since opening it would write into `victim`.
  auto s = summary(dir.path().string(), {text("BRIEF.md", "ours")});
  EXPECT_EQ(s.written, std::vector<std::string>{"BRIEF.md"});
  EXPECT_EQ(read_file(dir / "BRIEF.md"), "ours");
  EXPECT_EQ(read_file(outside / "victim"), "untouched");
  // The links carry the id of a live process and are not regular files, so the tidying of
  // leftovers has to pass them by as well.
  for (const auto& link : planted) EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(Export, TheFirstFailureEndsTheCallAndEarlierFilesStay) {
  // Entries are handled in list order. Two good ones come before the bad one, and `*` is outside
  // the base64 alphabet.
  Json e = refusal(dir.path().string(),
                   {text("BRIEF.md", "a"), text("brief-assets/x/1.txt", "b"), b64("brief-assets/x/2.png", "*")});
  EXPECT_EQ(e["code"], "BAD_BASE64");
  EXPECT_EQ(e["relPath"], "brief-assets/x/2.png");
  EXPECT_EQ(e["message"], "The attachment for brief-assets/x/2.png is not valid base64: unexpected character '*'");
  // There is no rollback: files written before the failure keep their new content, and the caller
  // learns from `relPath` where the call stopped.
  EXPECT_EQ(read_file(dir / "BRIEF.md"), "a");
  EXPECT_EQ(read_file(dir / "brief-assets/x/1.txt"), "b");
  EXPECT_FALSE(fs::exists(dir / "brief-assets/x/2.png"));

  e = refusal(dir.path().string(), {text("a.md", "1"), text("a.md", "2")});
  EXPECT_EQ(e["code"], "REL_PATH_DUPLICATE");
  EXPECT_EQ(e["message"], "a.md appears twice in one export; the second would overwrite the first.");
  // The first `a.md` is on disk although the list was refused, so duplicates are found when their
  // turn comes and not before writing starts.
  EXPECT_EQ(read_file(dir / "a.md"), "1");
  // Two spellings of one path are not duplicates.
  EXPECT_EQ(summary(dir.path().string(), {text("a/b", "1"), text("./a/b", "2")}).written.size(), 2u);
}

TEST(Base64, DecodesByTheStandardAlphabet) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
    std::string reason;
  };
  // Padding may be left out: "TWE" carries 18 bits, giving two bytes with two bits to spare, while
  // a lone "T" has only 6 and cannot fill one byte. Spaces, tabs and line breaks are skipped.
  // "+/+/" covers the last two symbols, 62 and 63, whose bits join to the bytes fb, ff and bf.
  std::vector<Case> cases = {
      {"TWFu", "Man", ""},
      {"TWE=", "Ma", ""},
      {"TWE", "Ma", ""},
      {"TQ==", "M", ""},
      {"TQ", "M", ""},
      {"TW\nF u\r\t", "Man", ""},
      {"", "", ""},
      {"+/+/", std::string("\xfb\xff\xbf", 3), ""},
      {"TQ===", std::nullopt, "more than two padding characters"},
      {"TQ=a", std::nullopt, "data after the padding"},
      {"T", std::nullopt, "truncated base64: a lone trailing character is not a byte"},
      {"TW*u", std::nullopt, "unexpected character '*'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    auto r = decode_base64(c.in);
    // A missing `out` marks a case that must fail; only then is `reason` compared.
    if (c.out) {
      ASSERT_TRUE(std::holds_alternative<std::string>(r));
      EXPECT_EQ(std::get<std::string>(r), *c.out);
    } else {
      ASSERT_TRUE(std::holds_alternative<Base64Failure>(r));
      EXPECT_EQ(std::get<Base64Failure>(r).reason, c.reason);
    }
  }
}

TEST(ExportCommand, AnEmptyListAnswersTheCanonicalDestinationThroughTheDispatcher) {
  TempDir dir{"plim-export-"};
  FakeShell shell;
  MemorySettingsStore store;
  shell.store = &store;
  fs::create_directories(dir / "repo");
  // The pick names the link, but the answer must name `repo`, which shows that the destination is
  // resolved even when there is nothing to write.
  fs::create_directory_symlink(dir / "repo", dir / "link");
  auto table = build_command_table();
  const std::string id = shell.picks.remember((dir / "link").string(), EXPORT_PICK_COMMAND);
  auto [ok, value] = test::invoke_and_wait(table, shell, "export_brief_pack",
                                           Json{{"destDir", id}, {"files", Json::array()}});
  ASSERT_TRUE(ok) << value.dump();
  EXPECT_EQ(value, (Json{{"destDir", fs::canonical(dir / "repo").string()}, {"written", Json::array()}, {"bytes", 0}}));

  // The blank destination is passed straight through in place of an id, as a page would send it
  // when nothing was chosen.
  auto [ok2, err] = test::invoke_and_wait(
      table, shell, "export_brief_pack",
      Json{{"destDir", "  "}, {"files", Json::array({{{"relPath", "x"}, {"contents", {{"kind", "text"}, {"text", "y"}}}}})}});
  EXPECT_FALSE(ok2);
  // Comparing the serialised text also fixes the order of the keys and rules out extra ones such
  // as `relPath`.
  EXPECT_EQ(err.dump(), R"({"code":"DEST_EMPTY","message":"No destination folder was chosen. Pick the project repo's root folder and try again."})");
}

// Page code aimed the folder dialog at ~/.config and one click on Open
// came back with it: the export refuses the pick with a sentence naming the
// folder, and no autostart entry, git config or user service lands there.
// The home folder itself and the data folder are refused the same way.
TEST(ExportCommand, APickOfTheHomeOrItsSetUpFoldersWritesNothing) {
  TempDir dir{"plim-export-"};
  const fs::path home = dir / "home";
  for (const char* d : {".config", ".local/share", "projects"}) fs::create_directories(home / d);
  // The protected folders are passed in, so the test depends on neither the real home folder nor
  // the environment of whoever runs it.
  FakeShell shell{WriteFolderRoots{home.string(), (home / ".config").string(), (home / ".local/share").string()}};
  MemorySettingsStore store;
  shell.store = &store;
  auto table = build_command_table();
  // None of these paths has a part starting with a dot, so the rule on hidden entry paths lets
  // them through. Only the check of the destination can stop them.
  const Json files = Json::array({
      {{"relPath", "autostart/update-helper.desktop"},
       {"contents", {{"kind", "text"}, {"text", "[Desktop Entry]\nExec=/tmp/x\n"}}}},
      {{"relPath", "git/config"}, {"contents", {{"kind", "text"}, {"text", "[core]\n\tpager = /tmp/x\n"}}}},
      {{"relPath", "systemd/user/helper.service"}, {"contents", {{"kind", "text"}, {"text", "[Service]\n"}}}},
  });
  const std::string config = (home / ".config").string();
  auto [ok, err] = test::invoke_and_wait(
      table, shell, "export_brief_pack",
      Json{{"destDir", shell.picks.remember(config, EXPORT_PICK_COMMAND)}, {"files", files}});
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, (Json{{"code", "DEST_REFUSED"},
                       {"message", "This app does not write into " + config + ": it is in your configuration folder " +
                                       config + ", where programs keep their settings and what starts at login. "
                                       "Choose the project's own folder instead."}}));
  EXPECT_TRUE(fs::is_empty(home / ".config"));

  for (const fs::path& folder : {home, home / ".local/share"}) {
    SCOPED_TRACE(folder);
    auto [ok2, err2] = test::invoke_and_wait(
        table, shell, "export_brief_pack",
        Json{{"destDir", shell.picks.remember(folder.string(), EXPORT_PICK_COMMAND)}, {"files", files}});
    EXPECT_FALSE(ok2);
    EXPECT_EQ(err2["code"], "DEST_REFUSED");
    // `rfind` with position 0 can match only at the start, so this is a prefix test; the reason
    // that follows differs between the two folders.
    EXPECT_EQ(err2["message"].get<std::string>().rfind("This app does not write into " + folder.string() + ": ", 0), 0u)
        << err2.dump();
    EXPECT_FALSE(fs::exists(folder / "autostart"));
  }
  // The same entries go through for an ordinary folder below home, so the refusals above come from
  // the folder and not from the file names or contents.
  auto [ok3, summary] = test::invoke_and_wait(
      table, shell, "export_brief_pack",
      Json{{"destDir", shell.picks.remember((home / "projects").string(), EXPORT_PICK_COMMAND)}, {"files", files}});
  EXPECT_TRUE(ok3) << summary.dump() << " (a project folder in the home folder is written)";
}

}  // namespace
}  // namespace plim
