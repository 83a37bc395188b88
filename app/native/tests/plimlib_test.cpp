/*
 * Builds throwaway clones, damages one part of each and checks the answer that comes back. The
 * first tests call validate_repo and read_repo_head directly; the later ones send commands by name
 * through the command table, with a FakeShell whose granted list shows which folders were opened
 * for reading. Messages and JSON are compared whole, so a change of wording or of a field breaks a
 * test here as well as the callers that rely on it.
 */
#include "commands/plimlib/plimlib.hpp"
#include "command_registry.hpp"
#include "fake_shell.hpp"
#include "plim_clone.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

namespace plim {
namespace {

namespace fs = std::filesystem;
using test::FakeShell;
using test::TempDir;
using test::write_file;

// Forty hex digits, so shortSha is expected to be the first seven, 0123456. At namespace scope,
// the lambdas in the case tables can use it without a capture.
const std::string SHA = "0123456789abcdef0123456789abcdef01234567";

void make_clone(const fs::path& root) { test::write_plim_clone(root, SHA); }

// For paths that must not be refused. ADD_FAILURE only records the refusal's text; std::get then
// throws on the wrong alternative, which ends the test.
RepoValidation valid(const std::string& path) {
  auto r = validate_repo(path);
  if (auto* err = std::get_if<Json>(&r)) ADD_FAILURE() << err->dump();
  return std::get<RepoValidation>(r);
}

TEST(ValidateRepo, AFullCloneIsOkWithItsCanonicalRootAndHead) {
  TempDir dir;
  make_clone(dir / "plim");
  // Validation goes in through the link, yet the root must come back as the real folder.
  fs::create_symlink(dir / "plim", dir / "link");
  Json j = to_json(valid((dir / "link").string()));
  EXPECT_EQ(j["ok"], true);
  EXPECT_EQ(j["root"], fs::canonical(dir / "plim").string());
  EXPECT_EQ(j["missing"], Json::array());
  EXPECT_EQ(j["head"], (Json{{"branch", "main"}, {"sha", SHA}, {"shortSha", "0123456"},
                              {"detached", false}, {"source", "LOOSE_REF"}}));
}

TEST(ValidateRepo, PathRefusals) {
  TempDir dir;
  write_file(dir / "file.txt", "x");
  struct Case {
    std::string path, code, message;
  };
  // The trailing space belongs to the name: the path must be looked up and quoted untrimmed,
  // although a path of nothing but whitespace, the ideographic space included, counts as empty.
  const std::string missing = (dir / "missing ").string();
  const std::vector<Case> cases = {
      {"   ", "PATH_EMPTY", "No Plim repo path is configured. Set it in Settings."},
      {"\t\u3000", "PATH_EMPTY", "No Plim repo path is configured. Set it in Settings."},
      {missing, "PATH_NOT_FOUND",
       "Nothing exists at " + missing + ". The folder may have been moved or renamed."},
      {(dir / "file.txt").string(), "PATH_NOT_A_DIRECTORY",
       (dir / "file.txt").string() + " is a file, not a folder. Point the Library at your tolvaran-plim clone."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = validate_repo(c.path);
    ASSERT_TRUE(std::holds_alternative<Json>(r));
    EXPECT_EQ(std::get<Json>(r), (Json{{"code", c.code}, {"message", c.message}, {"missing", Json::array()}}));
  }
}

TEST(ValidateRepo, MissingMarkersInTableOrderAndByKind) {
  TempDir dir;
  make_clone(dir / "plim");
  fs::remove_all(dir / "plim/lessons");
  fs::remove(dir / "plim/docs/00-start-here.md");
  fs::create_directories(dir / "plim/docs/00-start-here.md");  // a folder where a file belongs
  fs::remove(dir / "plim/README.md");
  fs::create_symlink(dir / "plim/templates/brief.md", dir / "plim/README.md");  // judged by its target
  auto v = valid((dir / "plim").string());
  EXPECT_FALSE(v.ok());
  // The lessons folder was removed first but is listed last: the order is that of the marker
  // table, not of the damage.
  EXPECT_EQ(v.missing, (std::vector<std::string>{"docs/00-start-here.md", "lessons"}));
}

TEST(ReadRepoHead, Sources) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> arrange;
    Json head;
  };
  // Capital letters must be accepted as hex and handed back unchanged.
  const std::string SHA64(64, 'A');
  const std::vector<Case> cases = {
      {"packed ref", [](const fs::path& g) {
         // With the loose file gone, only packed-refs can supply the commit.
         fs::remove(g / "refs/heads/main");
         // The reader has to skip the header, cope with a carriage return at a line's end and pass
         // over the ^ line, which holds a commit but no ref name.
         write_file(g / "packed-refs", "# pack-refs with: peeled\r\n" + SHA + " refs/heads/main\r\n^" + SHA + "\n");
       },
       {{"branch", "main"}, {"sha", SHA}, {"shortSha", "0123456"}, {"detached", false}, {"source", "PACKED_REF"}}},
      {"unborn", [](const fs::path& g) { fs::remove(g / "refs/heads/main"); },
       {{"branch", "main"}, {"sha", nullptr}, {"shortSha", nullptr}, {"detached", false}, {"source", "UNBORN"}}},
      {"remote-tracking ref keeps its whole name", [](const fs::path& g) {
         // Only the refs/heads/ prefix is cut from a branch name; any other ref is shown in full.
         write_file(g / "HEAD", "ref: refs/remotes/origin/main\n");
         write_file(g / "refs/remotes/origin/main", SHA);
       },
       {{"branch", "refs/remotes/origin/main"}, {"sha", SHA}, {"shortSha", "0123456"}, {"detached", false},
        {"source", "LOOSE_REF"}}},
      {"detached, 64 hex characters", [&](const fs::path& g) { write_file(g / "HEAD", SHA64 + "\n"); },
       {{"branch", nullptr}, {"sha", SHA64}, {"shortSha", "AAAAAAA"}, {"detached", true}, {"source", "DETACHED"}}},
      {"39 characters", [](const fs::path& g) { write_file(g / "HEAD", SHA.substr(1)); },
       {{"branch", nullptr}, {"sha", nullptr}, {"shortSha", nullptr}, {"detached", false}, {"source", "UNREADABLE"}}},
      {"ref escaping the git folder is not read as a loose ref", [](const fs::path& g) {
         // Joined to .git, this path leads to the "secret" file beside it.
         write_file(g / "HEAD", "ref: refs/../../secret\n");
       },
       {{"branch", "refs/../../secret"}, {"sha", nullptr}, {"shortSha", nullptr}, {"detached", false},
        {"source", "UNBORN"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    make_clone(dir.path());
    // Holds a well-formed commit id, so a reader that followed the escaping ref would report
    // LOOSE_REF with this id instead of UNBORN.
    write_file(dir / "secret", SHA);
    c.arrange(dir / ".git");
    EXPECT_EQ(to_json(read_repo_head(dir.path().string())), c.head);
  }
}

TEST(ReadRepoHead, GitFileNamesARelativeGitFolder) {
  TempDir dir;
  make_clone(dir / "main");
  fs::create_directories(dir / "wt");
  // The path counts from the folder that holds the .git file: wt/../main/.git is the real one.
  // Taken from the process's current folder, it would not be found.
  write_file(dir / "wt/.git", "gitdir: ../main/.git\n");
  auto head = read_repo_head((dir / "wt").string());
  EXPECT_EQ(head.source, HeadSource::LooseRef);
  EXPECT_EQ(head.branch, "main");
  write_file(dir / "wt/.git", "not a pointer\n");
  EXPECT_EQ(read_repo_head((dir / "wt").string()).source, HeadSource::Unreadable);
}

TEST(GrantRepoScope, GrantsTheCanonicalRootOfAClone) {
  TempDir dir;
  make_clone(dir / "plim");
  FakeShell shell;
  // The path is spelled in a roundabout way, so passing the caller's text on to the shell would
  // fail the comparison below.
  auto [ok, value] = test::invoke_and_wait(build_command_table(), shell, "grant_repo_scope",
                                           {{"path", (dir / "plim/./docs/..").string()}});
  ASSERT_TRUE(ok) << value.dump();
  EXPECT_EQ(value["ok"], true);
  EXPECT_EQ(shell.granted, (std::vector<std::string>{fs::canonical(dir / "plim").string()}));
}

TEST(GrantRepoScope, RefusalsGrantNothing) {
  TempDir dir;
  make_clone(dir / "one");
  fs::remove_all(dir / "one/lessons");
  make_clone(dir / "two");
  // Removed in the opposite order to the one expected in the answer; two missing markers also
  // select the "several things" sentence.
  fs::remove_all(dir / "two/lessons");
  fs::remove_all(dir / "two/skills");
  struct Case {
    fs::path path;
    std::optional<std::string> grant_error;
    Json expected;
  };
  const std::vector<Case> cases = {
      {dir / "one", std::nullopt,
       {{"code", "NOT_A_PLIM_REPO"},
        {"message", "That folder is not a tolvaran-plim clone — one thing is missing: lessons."},
        {"missing", {"lessons"}}}},
      {dir / "two", std::nullopt,
       {{"code", "NOT_A_PLIM_REPO"},
        {"message", "That folder is not a tolvaran-plim clone — several things are missing: skills, lessons."},
        {"missing", {"skills", "lessons"}}}},
  };
  for (const auto& c : cases) {
    // A new shell for each case, so a grant in one cannot be mistaken for a grant in another.
    FakeShell shell;
    auto [ok, value] = test::invoke_and_wait(build_command_table(), shell, "grant_repo_scope",
                                             {{"path", c.path.string()}});
    EXPECT_FALSE(ok);
    EXPECT_EQ(value, c.expected);
    EXPECT_TRUE(shell.granted.empty());
  }
  // This clone is complete, so validation passes and the refusal can only come from the shell,
  // whose own words end the message.
  make_clone(dir / "three");
  FakeShell refusing;
  refusing.grant_error = "the scope is closed";
  auto [ok, value] = test::invoke_and_wait(build_command_table(), refusing, "grant_repo_scope",
                                           {{"path", (dir / "three").string()}});
  EXPECT_FALSE(ok);
  EXPECT_EQ(value, (Json{{"code", "SCOPE_DENIED"},
                         {"message", "The filesystem read scope could not be granted for that folder: the scope is closed"},
                         {"missing", Json::array()}}));
}

TEST(ValidatePlimRepo, ThroughTheDispatcher) {
  TempDir dir;
  make_clone(dir.path());
  fs::remove_all(dir / "lessons");
  FakeShell shell;
  auto [ok, value] = test::invoke_and_wait(build_command_table(), shell, "validate_plim_repo",
                                           {{"path", dir.path().string()}});
  // An incomplete clone is a successful answer with ok false here, whereas grant_repo_scope turns
  // the same finding into an error.
  ASSERT_TRUE(ok);
  EXPECT_EQ(value["ok"], false);
  EXPECT_EQ(value["missing"], Json({"lessons"}));
  std::vector<std::string> keys;
  for (const auto& [key, _] : value.items()) keys.push_back(key);
  // Compares order too: sorted keys would start with head, so the JSON type has to keep the order
  // of insertion.
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "root", "missing", "head"}));
  EXPECT_TRUE(shell.granted.empty()) << "validation never grants";
  // Without a path the error is a plain string, not the object with code, message and missing that
  // a refused folder gives.
  auto [ok2, refusal] = test::invoke_and_wait(build_command_table(), shell, "validate_plim_repo", Json::object());
  EXPECT_FALSE(ok2);
  EXPECT_TRUE(refusal.is_string());
}

}  // namespace
}  // namespace plim
