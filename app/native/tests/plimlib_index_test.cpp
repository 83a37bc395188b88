/*
 * Tests the index of a cloned repository: the walk that gathers Markdown documents, the parser
 * that turns one file into a titled entry, and the command that returns both with the clone's
 * head. The walk tests plant a small valid clone in a temporary folder, add files and links that
 * each probe one rule, then compare the sorted entry paths and the list of skipped ones. The
 * planted clone brings README.md, docs/00-start-here.md and templates/brief.md, which is why these
 * turn up in expected lists without being written by the test. One test changes the tree from a
 * second thread while it is being indexed.
 */
#include "commands/plimlib/plimlib_index.hpp"
#include "command_registry.hpp"
#include "fake_shell.hpp"
#include "plim_clone.hpp"
#include "temp_dir.hpp"
#include "wait.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace plim {
namespace {

namespace fs = std::filesystem;
using test::FakeShell;
using test::TempDir;
using test::write_file;

// The forty letters stand in as the head commit's id and come back in the command's answer as sha,
// with the first seven as shortSha.
void plant_clone(const fs::path& root) { test::write_plim_clone(root, std::string(40, 'a')); }

std::vector<std::string> paths(const IndexWalk& walk) {
  std::vector<std::string> out;
  for (const auto& e : walk.entries) out.push_back(e.path);
  return out;
}

// The root is resolved first, so a link somewhere in the temporary path itself plays no part in
// the result.
IndexWalk index(const TempDir& dir) { return index_repo(fs::canonical(dir.path())); }

TEST(IndexRepo, RootDocumentsAndSectionsWithTheirSkips) {
  TempDir dir;
  plant_clone(dir.path());
  write_file(dir / "CHANGELOG.md", "# Changes\n");
  write_file(dir / "NOTES.md", "not a root document\n");
  // The extension is matched without regard to case, while the text file and the dot file below
  // are passed over silently and do not count as skipped.
  write_file(dir / "docs/UPPER.MD", "# Upper\n");
  write_file(dir / "docs/notes.txt", "ignored");
  write_file(dir / "docs/.hidden.md", "ignored");
  // These two folders are left out without a trace, neither indexed nor listed as skipped.
  write_file(dir / "skills/build/SKILL.md", "never walked");
  write_file(dir / "skills/node_modules/x.md", "never walked");
  write_file(dir / "skills/brief-intake/SKILL.md", "no heading");
  write_file(dir / "lessons/shared/a.md", "# A\n");
  fs::create_directory_symlink(dir / "lessons/shared", dir / "docs/linked");  // inside: walked once
  fs::create_symlink(dir / "nowhere", dir / "docs/dangling.md");
  TempDir outside;
  write_file(outside / "secret.md", "# Secret\n");
  fs::create_symlink(outside / "secret.md", dir / "docs/escape.md");
  fs::create_directory_symlink(outside.path(), dir / "docs/away");
  // One byte over the limit is skipped and a file of exactly the limit is kept.
  write_file(dir / "docs/big.md", std::string(MAX_DOC_BYTES + 1, 'x'));
  write_file(dir / "docs/exact.md", std::string(MAX_DOC_BYTES, 'x'));
  // A lone E9 byte is Latin-1 and not valid UTF-8, so the file is skipped instead of being indexed
  // with damaged text.
  write_file(dir / "docs/latin1.md", "caf\xE9\n");

  IndexWalk walk = index(dir);
  // Whichever of the two routes to lessons/shared the walk reaches second is
  // the one refused.
  auto seen = paths(walk);
  // Directory order is not fixed, so the test first looks which route won and builds both expected
  // lists from that.
  bool via_link = std::find(seen.begin(), seen.end(), "docs/linked/a.md") != seen.end();
  std::vector<std::string> expected = {"CHANGELOG.md", "README.md", "docs/00-start-here.md", "docs/UPPER.MD",
                                       "docs/exact.md"};
  if (via_link) expected.push_back("docs/linked/a.md");
  if (!via_link) expected.push_back("lessons/shared/a.md");
  expected.push_back("skills/brief-intake/SKILL.md");
  expected.push_back("templates/brief.md");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
  // Only what looked like a document or folder to index but was refused is listed here, each by
  // its path inside the clone.
  std::vector<std::string> skipped = {"docs/away", "docs/big.md", "docs/dangling.md", "docs/escape.md",
                                      "docs/latin1.md", via_link ? "lessons/shared" : "docs/linked"};
  std::sort(skipped.begin(), skipped.end());
  EXPECT_EQ(walk.skipped, skipped);
  auto skill = std::find_if(walk.entries.begin(), walk.entries.end(),
                            [](const LibraryEntry& e) { return e.path == "skills/brief-intake/SKILL.md"; });
  // The file has no heading, and a title of "SKILL" would say nothing, so the name of its folder
  // is used: brief-intake becomes "Brief intake".
  EXPECT_EQ(skill->title, "Brief intake");
  EXPECT_EQ(skill->section, "skills");
  EXPECT_EQ(walk.entries[0].section, "root");
}

TEST(IndexRepo, NothingIsReadFromOutsideTheClone) {
  TempDir dir, outside;
  plant_clone(dir / "plim");
  write_file(outside / "README.md", "# Someone else's readme\n");
  write_file(outside / "docs/private.md", "# Private\n");
  fs::remove(dir / "plim/README.md");
  fs::create_symlink(outside / "README.md", dir / "plim/README.md");
  // The real folder moves out beside the clone so that its name is free for a link that leads
  // outside.
  fs::rename(dir / "plim/docs", dir / "plim-docs-real");
  fs::create_directory_symlink(outside / "docs", dir / "plim/docs");
  // A sibling whose name extends the root's is outside too.
  write_file(dir / "plim-old/lesson.md", "# Old\n");
  fs::create_directory_symlink(dir / "plim-old", dir / "plim/lessons/old");

  IndexWalk walk = index_repo(fs::canonical(dir / "plim"));
  // Only the templates document is left, since the readme and the docs folder are now links out.
  // Each refused link is listed once under its own name, without the files behind it.
  EXPECT_EQ(paths(walk), (std::vector<std::string>{"templates/brief.md"}));
  EXPECT_EQ(walk.skipped, (std::vector<std::string>{"README.md", "docs", "lessons/old"}));
}

// A folder of the clone flips between itself and a link to a folder
// outside while the index reads it: no answer may ever hold the outside
// document, under whichever name the walk reached it.
TEST(IndexRepo, AFolderSwappedForALinkOutIsNeverRead) {
  TempDir dir, outside;
  plant_clone(dir / "plim");
  write_file(dir / "plim/lessons/x/probe.md", "# Inside\n");
  write_file(outside / "probe.md", "# Outside\n");
  // The link sits in the same section as the real folder, so the walk can meet the outside
  // document under either name.
  fs::create_directory_symlink(outside.path(), dir / "plim/lessons/x-swap");
  const fs::path root = fs::canonical(dir / "plim");
  const std::string x = (root / "lessons/x").string(), swap = (root / "lessons/x-swap").string();

  std::atomic<bool> done{false};
  // RENAME_EXCHANGE swaps the two names in one atomic step, so both exist at every moment and the
  // walk never finds a gap in place of the folder.
  std::thread racer([&] {
    while (!done) ::renameat2(AT_FDCWD, x.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
  });
  int leaks = 0, inside = 0, calls = 0;
  // Three seconds of racing, and on until the inside was read once: on a
  // loaded machine three seconds may hold few calls.
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + std::chrono::seconds(3), last = start + plim::test::ceiling();
  // Runs for at least three seconds, then goes on only while the inside document has not been
  // seen, with the ceiling as the final stop.
  for (auto now = start; now < until || (inside == 0 && now < last); now = std::chrono::steady_clock::now()) {
    ++calls;
    for (const auto& e : index_repo(root).entries) {
      // The title comes from the heading in the file, so it tells whose content was read whatever
      // path the entry carries.
      if (e.title == "Outside") ++leaks;
      if (e.title == "Inside") ++inside;
    }
  }
  // Must be set before the join, as the racing thread loops until it sees this flag.
  done = true;
  racer.join();
  EXPECT_EQ(leaks, 0) << "of " << calls << " index calls";
  // Without this, an index that read nothing at all would pass the leak check.
  EXPECT_GT(inside, 0) << "the folder inside was still read";
}

TEST(IndexRepo, DepthCountsTheSectionFolderAsOne) {
  TempDir dir;
  plant_clone(dir.path());
  fs::path deep = dir / "lessons";
  std::string rel = "lessons";
  // With lessons as depth 1, folder d8 is depth 8 and its document is still indexed. Folder d9 is
  // one too deep, so it is listed as skipped itself and the file in it is not mentioned. After the
  // loop rel names that d9 folder.
  for (int depth = 2; depth <= 9; ++depth) {
    deep /= "d" + std::to_string(depth);
    rel += "/d" + std::to_string(depth);
    write_file(deep / "here.md", "# Depth " + std::to_string(depth) + "\n");
  }
  IndexWalk walk = index(dir);
  auto seen = paths(walk);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "lessons/d2/d3/d4/d5/d6/d7/d8/here.md"), seen.end());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), rel + "/here.md"), seen.end());
  EXPECT_EQ(walk.skipped, (std::vector<std::string>{rel}));
}

TEST(IndexRepo, StopsAtTheEntryCapSortedByPath) {
  TempDir dir;
  plant_clone(dir.path());
  // Adding 10000 gives every name five digits, l10000 to l12499, so path order and number order
  // agree.
  for (int i = 0; i < 2500; ++i) write_file(dir / ("lessons/l" + std::to_string(10000 + i) + ".md"), "x\n");
  IndexWalk walk = index(dir);
  ASSERT_EQ(walk.entries.size(), MAX_INDEX_ENTRIES);
  EXPECT_TRUE(std::is_sorted(walk.entries.begin(), walk.entries.end(),
                             [](const LibraryEntry& a, const LibraryEntry& b) { return a.path < b.path; }));
}

// A closed front matter block supplies name and description and is cut from the text. An unclosed
// one is ordinary body, so its description is ignored and a heading inside it counts. The title
// comes from the name key, then from a heading, then from the file name: 00-start-here.md gives
// "Start here", but 2024_retro.md keeps its digits because no dash follows them.
TEST(ParseEntry, FrontMatterHeadingsAndTitles) {
  struct Case {
    std::string name, rel, content, title;
    std::optional<std::string> description;
    std::vector<std::pair<int, std::string>> headings;
    std::string text;
  };
  // In the last row the backtick fence is not closed by the tildes inside it, only by its own
  // kind. The fence of four tildes ignores a run of three and ends at five, so "After" is the next
  // heading. A missing space, seven signs or an empty heading give no entry.
  const std::vector<Case> cases = {
      {"bom and closed front matter", "docs/a.md",
       "\xEF\xBB\xBF---\nname: \"Quoted\"\ndescription: 'Why it matters'\n---\nbody\n", "Quoted",
       "Why it matters", {}, "body\n"},
      {"closed by dots, crlf", "docs/b.md", "---\r\nname: Named\r\ndescription:   \r\n...\r\n## Two\r\n", "Named",
       std::nullopt, {{2, "Two"}}, "## Two\r\n"},
      {"never closed", "docs/01-build-workflow.md", "---\ndescription: lost\n# Not yet\n", "Not yet",
       std::nullopt, {{1, "Not yet"}}, "---\ndescription: lost\n# Not yet\n"},
      {"mismatched quotes stay", "docs/c.md", "---\nname: \"Half'\n---\n", "\"Half'", std::nullopt, {}, ""},
      {"a later key replaces", "docs/d.md", "---\nname: One\nname: Two\n  description: indented is no key\n---\n",
       "Two", std::nullopt, {}, ""},
      {"title from the file", "docs/00-start-here.md", "plain\n", "Start here", std::nullopt, {}, "plain\n"},
      {"digits without a dash stay", "lessons/2024_retro.md", "", "2024 retro", std::nullopt, {}, ""},
      {"headings outside fences only", "docs/e.md",
       "# Title #\n```\n# in code\n~~~\n# still code\n```\n  ## Indented\n#NoSpace\n####### seven\n###\n"
       "~~~~\n## tilde code\n~~~\n### a shorter run stays open\n~~~~~\n### After ##  \n",
       "Title", std::nullopt, {{1, "Title"}, {2, "Indented"}, {3, "After"}}, ""},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same file is rewritten for each case, and the separate relative path is what file-name
    // titles are drawn from.
    write_file(dir / "f.md", c.content);
    std::vector<std::string> skipped;
    auto entry = parse_entry(dir / "f.md", c.rel, skipped);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(skipped.empty());
    EXPECT_EQ(entry->title, c.title);
    EXPECT_EQ(entry->description, c.description);
    std::vector<std::pair<int, std::string>> headings;
    for (const auto& h : entry->headings) headings.emplace_back(h.depth, h.text);
    EXPECT_EQ(headings, c.headings);
    // An empty expected text means the case does not check it, not that the text must be empty.
    if (!c.text.empty()) {
      EXPECT_EQ(entry->text, c.text);
    }
    // Counts the whole file, including a byte order mark and front matter that are missing from
    // the text.
    EXPECT_EQ(entry->bytes, c.content.size());
  }
}

TEST(IndexPlimRepo, ThroughTheDispatcherInTheRecordsKeyOrder) {
  TempDir dir;
  plant_clone(dir.path());
  write_file(dir / "docs/00-start-here.md", "---\ndescription: Where to begin\n---\n# Start here\n## First\n");
  FakeShell shell;
  auto [ok, value] =
      test::invoke_and_wait(build_command_table(), shell, "index_plim_repo", {{"path", dir.path().string()}});
  ASSERT_TRUE(ok) << value.dump();
  EXPECT_TRUE(shell.granted.empty()) << "indexing grants nothing";
  const std::string sha(40, 'a');
  // Compared as a dumped string because the order of the keys is part of what is tested. The
  // second entry shows bytes and text differing: 36 bytes of front matter and 22 of text make 58.
  EXPECT_EQ(value.dump(),
            R"({"root":)" + Json(fs::canonical(dir.path()).string()).dump() +
                R"(,"head":{"branch":"main","sha":")" + sha + R"(","shortSha":"aaaaaaa","detached":false,"source":"LOOSE_REF"},)"
                R"("entries":[)"
                R"({"path":"README.md","section":"root","title":"Plim","description":null,)"
                R"("headings":[{"depth":1,"text":"Plim"}],"text":"# Plim\n","bytes":7},)"
                R"({"path":"docs/00-start-here.md","section":"docs","title":"Start here","description":"Where to begin",)"
                R"("headings":[{"depth":1,"text":"Start here"},{"depth":2,"text":"First"}],)"
                R"("text":"# Start here\n## First\n","bytes":58},)"
                R"({"path":"templates/brief.md","section":"templates","title":"Brief","description":null,)"
                R"("headings":[{"depth":1,"text":"Brief"}],"text":"# Brief\n","bytes":8}],)"
                R"("skipped":[]})");

  // No entry above came from lessons, yet the folder is required: without it the command refuses
  // the clone and names what is missing.
  fs::remove_all(dir / "lessons");
  auto [ok2, refusal] =
      test::invoke_and_wait(build_command_table(), shell, "index_plim_repo", {{"path", dir.path().string()}});
  EXPECT_FALSE(ok2);
  EXPECT_EQ(refusal.dump(),
            R"({"code":"NOT_A_PLIM_REPO","message":"That folder is not a tolvaran-plim clone — one thing is missing: lessons.",)"
            R"("missing":["lessons"]})");
}

}  // namespace
}  // namespace plim
