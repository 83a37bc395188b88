/*
 * Checks the shell's two sources of bytes: files on disk reached through an FsScope, and front-end
 * files carried in an AssetTable. The scope tests lay out a temporary tree, grant part of it and
 * then pass that scope with a path to the scoped_ functions, expecting refusal for whatever
 * resolves outside. A folder has to exist before it is granted, because the grant is tied to where
 * it resolves at that moment. The asset tests compare table reads with a page on disk and with the
 * shared strings DecodedAssets hands out, then check how request paths and content types are
 * derived.
 */
#include "shell/assets.hpp"
#include "shell/fs_scope.hpp"
#include "temp_dir.hpp"
#include "wait.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace plim::shell {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// Folds both outcomes into one string, so a test can compare content or look for the "ERR "
// prefix. This works while no fixture's content starts with "ERR " itself.
std::string read_or_error(const FsScope& scope, const fs::path& p) {
  auto r = scoped_read_file(scope, p.string());
  if (auto* err = std::get_if<std::string>(&r)) return "ERR " + *err;
  return std::get<FileBytes>(r).data;
}

TEST(FsScope, ReadsOnlyInsideGrantsInCanonicalForm) {
  TempDir dir;
  write_file(dir / "repo/docs/a.md", "inside");
  write_file(dir / "outside/secret.txt", "secret");
  write_file(dir / "repo-sibling/x.txt", "sibling");
  write_file(dir / "picked/one.pdf", "pdf");
  write_file(dir / "picked/two.pdf", "other");
  // Two links lead out of the grant, one to a file and one to a folder, and the third stays within
  // it. Together they show that the target decides: refusing every link would fail link-in.md, and
  // following every link would fail the other two.
  fs::create_symlink(dir / "outside/secret.txt", dir / "repo/docs/link-out.txt");
  fs::create_symlink(dir / "outside", dir / "repo/dir-out");
  fs::create_symlink(dir / "repo/docs/a.md", dir / "repo/docs/link-in.md");

  FsScope scope;
  ASSERT_TRUE(scope.allow_folder_recursive((dir / "repo").string()).ok);
  scope.allow_picked(dir / "picked/one.pdf");

  struct Case {
    fs::path path;
    bool readable;
  };
  const std::vector<Case> cases = {
      {dir / "repo/docs/a.md", true},
      {dir / "repo/docs/link-in.md", true},
      {dir / "repo/docs/../docs/a.md", true},
      {dir / "repo/../outside/secret.txt", false},
      {dir / "repo/docs/link-out.txt", false},
      {dir / "repo/dir-out/secret.txt", false},
      {dir / "repo-sibling/x.txt", false},  // a shared prefix is not a folder below
      {dir / "picked/one.pdf", true},
      {dir / "picked/two.pdf", false},  // only the file picked
      {"/etc/hostname", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    std::string got = read_or_error(scope, c.path);
    // rfind with position 0 tests for a prefix: it returns 0 when the text starts with "ERR " and
    // npos otherwise, so "!= 0" means the read succeeded.
    EXPECT_EQ(got.rfind("ERR ", 0) != 0, c.readable) << got;
  }
  EXPECT_EQ(read_or_error(scope, "relative/a.md").rfind("ERR ", 0), 0u);
}

TEST(FsScope, GrantsOnlyTheFolderAsResolved) {
  TempDir dir;
  write_file(dir / "plim/docs/a.md", "inside");
  write_file(dir / "home/.ssh/id_rsa", "key");
  // The link makes the two readings of ".." differ. Dropping "into-clone/.." as text leaves home,
  // while following the link first gives plim/docs and then its parent, plim.
  fs::create_symlink(dir / "plim/docs", dir / "home/into-clone");
  FsScope scope;
  // Read lexically this names <home>; it resolves to the clone.
  ASSERT_TRUE(scope.allow_folder_recursive((dir / "home/into-clone/..").string()).ok);
  EXPECT_EQ(scope.describe(), std::vector<std::string>{(fs::canonical(dir / "plim") / "**").string()});
  EXPECT_EQ(read_or_error(scope, dir / "plim/docs/a.md"), "inside");
  EXPECT_EQ(read_or_error(scope, dir / "home/.ssh/id_rsa").rfind("ERR ", 0), 0u);
  EXPECT_FALSE(scoped_exists(scope, (dir / "home/.ssh/id_rsa").string()));

  // A folder that cannot be resolved grants nothing (it might later be
  // made a link to anywhere).
  EXPECT_FALSE(scope.allow_folder_recursive((dir / "later/").string()).ok);
  // The folder comes into being after its grant was refused, so a scope that had kept the
  // unresolved path would now let this read through.
  write_file(dir / "later/f.txt", "no");
  EXPECT_EQ(read_or_error(scope, dir / "later/f.txt").rfind("ERR ", 0), 0u);
  for (const char* bad : {"", "relative/path"}) EXPECT_FALSE(scope.allow_folder_recursive(bad).ok) << bad;
}

// A folder inside the grant flips between itself and a link to a folder
// outside while stat and exists are asked about it: neither may ever
// answer about what lies outside.
TEST(FsScope, StatAndExistsDoNotFollowALinkSwappedInAfterTheCheck) {
  TempDir dir;
  write_file(dir / "repo/x/probe", "in");
  // The size marks the source: the probe inside is 2 bytes long and this one 12345, so a stat
  // result alone tells which file answered.
  write_file(dir / "secret/probe", std::string(12345, 's'));
  write_file(dir / "secret/only-outside", "s");
  fs::create_symlink(dir / "secret", dir / "repo/x-swap");
  FsScope scope;
  ASSERT_TRUE(scope.allow_folder_recursive((dir / "repo").string()).ok);
  const std::string x = (dir / "repo/x").string(), swap = (dir / "repo/x-swap").string();

  std::atomic<bool> done{false};
  // RENAME_EXCHANGE swaps the two names atomically, so x exists throughout, either as the real
  // folder or as the link. A plain rename pair would leave gaps in which x is missing.
  std::thread racer([&] {
    while (!done) ::renameat2(AT_FDCWD, x.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
  });
  int leaks = 0, inside = 0;
  // Three seconds of racing, and on until the inside was read once: on a
  // loaded machine three seconds may hold few calls.
  const auto start = std::chrono::steady_clock::now();
  const auto until = start + std::chrono::seconds(3), last = start + plim::test::ceiling();
  // The second limit keeps the loop finite: if no inside answer has come by then, it ends and the
  // check on inside fails.
  for (auto now = start; now < until || (inside == 0 && now < last); now = std::chrono::steady_clock::now()) {
    // A refusal counts as neither leak nor inside, since the scope may rightly refuse while x is
    // the link.
    auto st = scoped_stat(scope, x + "/probe");
    if (auto* s = std::get_if<FsStat>(&st)) {
      if (s->size == 12345) ++leaks;
      else ++inside;
    }
    if (scoped_exists(scope, x + "/only-outside")) ++leaks;
  }
  // The flag must be set before the join, or the racer would never leave its loop. Nothing between
  // the thread's start and its join may return early, as an ASSERT would: destroying a joinable
  // thread terminates the process.
  done = true;
  racer.join();
  EXPECT_EQ(leaks, 0);
  EXPECT_GT(inside, 0) << "the file inside was still answered about";
}

TEST(FsScope, ExistsStatAndListingStayInsideTheScope) {
  TempDir dir;
  write_file(dir / "repo/a.md", "12345");
  fs::create_directories(dir / "repo/sub");
  write_file(dir / "secret/x", "x");
  FsScope scope;
  scope.allow_folder_recursive((dir / "repo").string());
  EXPECT_TRUE(scoped_exists(scope, (dir / "repo/a.md").string()));
  EXPECT_FALSE(scoped_exists(scope, (dir / "repo/nope.md").string()));
  EXPECT_FALSE(scoped_exists(scope, (dir / "secret/x").string())) << "existence outside is not told";
  auto st = scoped_stat(scope, (dir / "repo/a.md").string());
  ASSERT_TRUE(std::holds_alternative<FsStat>(st));
  EXPECT_EQ(std::get<FsStat>(st).size, 5u);
  auto list = scoped_read_dir(scope, (dir / "repo").string());
  ASSERT_TRUE((std::holds_alternative<std::vector<DirEntry>>(list)));
  // The two entries are a.md and the empty folder sub, so folders are listed along with files.
  EXPECT_EQ(std::get<std::vector<DirEntry>>(list).size(), 2u);
  EXPECT_TRUE(std::holds_alternative<std::string>(scoped_read_dir(scope, (dir / "secret").string())));
}

TEST(Assets, EmbeddedFrontEndRoundTrips) {
  AssetTable table = embedded_assets();
  auto index = table.read("/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(*index, test::read_file(fs::path(PLIM_TEST_PAGES) / "index.html"));
  EXPECT_FALSE(table.read("/missing.html"));
}

TEST(Assets, EachFileIsDecodedOnceWhetherTheThreadOrARequestComesFirst) {
  const AssetTable table = embedded_assets();
  ASSERT_GT(table.count, 1u);
  // Requests race the thread from the start, the last file first.
  DecodedAssets decoded(table);
  decoded.decode_all_in_background();
  std::vector<std::shared_ptr<const std::string>> first;
  // The index is unsigned, so it is tested before being decremented and the loop stops after entry
  // 0. With three entries it visits 2, 1, 0, which puts entry i at first[count - 1 - i].
  for (std::size_t i = table.count; i-- > 0;) first.push_back(decoded.get(table.entries[i].path));
  for (std::size_t i = 0; i < table.count; ++i) {
    const char* path = table.entries[i].path;
    auto bytes = decoded.get(path);
    ASSERT_TRUE(bytes) << path;
    EXPECT_EQ(*bytes, *table.read(path)) << path;
    // Comparing shared_ptrs compares addresses, not text. Equal addresses mean both calls got the
    // same string object; a second decode would give equal bytes at another address.
    EXPECT_EQ(bytes, first[table.count - 1 - i]) << path << " was decoded twice";
  }
  EXPECT_EQ(decoded.get("/missing.html"), nullptr);
  // Without the thread, a request alone decodes what it asks for.
  DecodedAssets on_demand(table);
  EXPECT_EQ(*on_demand.get("/index.html"), *table.read("/index.html"));
}

TEST(Assets, RequestPathsAndContentTypes) {
  // The query and fragment are cut off and percent escapes decoded before the path is judged, so
  // "%2e%2e" is refused just like "..". An encoded NUL and a malformed escape such as "%zz" also
  // yield no path.
  const std::vector<std::pair<std::string, std::optional<std::string>>> paths = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/assets/index-A1.js?x=1#h", "/assets/index-A1.js"},
      {"/assets/a%20b.css", "/assets/a b.css"},
      {"/assets/../index.html", std::nullopt},
      {"/%2e%2e/etc/passwd", std::nullopt},
      {"/a%00b", std::nullopt},
      {"/a%zz", std::nullopt},
  };
  for (const auto& [in, out] : paths) EXPECT_EQ(asset_path_for(in), out) << in;

  // The last extension decides, whatever its case: "x.js.map" is JSON rather than JavaScript, and
  // ".CSS" counts as ".css". A name without an extension falls back to the generic binary type.
  const std::vector<std::pair<const char*, const char*>> types = {
      {"/index.html", "text/html; charset=utf-8"},   {"/assets/x.js", "text/javascript; charset=utf-8"},
      {"/assets/x.CSS", "text/css; charset=utf-8"},  {"/assets/x.js.map", "application/json"},
      {"/assets/inter.woff2", "font/woff2"},         {"/favicon.svg", "image/svg+xml"},
      {"/assets/blob", "application/octet-stream"},
  };
  for (const auto& [path, type] : types) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace plim::shell
