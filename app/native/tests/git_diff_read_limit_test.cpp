// The most of a diff the app reads: a diff of exactly the runner's capture
// limit is read whole (and shown cut to the display limit like any long
// diff); one byte more is not read at all.
#include "commands/git/git_diff_commit.hpp"
#include "commands/proc/proc.hpp"
#include "fake_shell.hpp"
#include "git_repo.hpp"
#include "utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

class DiffReadLimit : public ::testing::Test {
 protected:
  void SetUp() override { shell.store = &store; }
  plim::test::FakeShell shell;
  plim::test::MemorySettingsStore store;
};

TEST_F(DiffReadLimit, ADiffOfExactlyTheCaptureLimitIsReadAndOneByteMoreIsRefused) {
  struct Side {
    const char* name;
    bool staged;
    const char* plain;  // the same diff from git itself
  };
  for (const Side side : {Side{"work tree", false, "git --no-pager diff -- f.txt"},
                          Side{"staged", true, "git --no-pager diff --cached -- f.txt"}}) {
    SCOPED_TRACE(side.name);
    plim::test::GitRepo repo;
    repo.write("f.txt", "");
    repo.run("git add f.txt && git commit -qm empty");
    // One line of `length` bytes (and its newline) where the file was empty.
    auto diff_of_a_line = [&](std::size_t length) {
      repo.write("f.txt", std::string(length, 'a') + "\n");
      if (side.staged) repo.run("git add f.txt");
      return repo.run(side.plain);
    };
    // The padding that makes git's diff exactly the limit: the rest of the
    // diff does not grow with the line.
    std::size_t line = plim::CAPTURE_MAX_BYTES / 2;
    line += plim::CAPTURE_MAX_BYTES - diff_of_a_line(line).size();

    const std::string whole = diff_of_a_line(line);
    ASSERT_EQ(whole.size(), plim::CAPTURE_MAX_BYTES);
    auto read = plim::git_diff(shell, repo.str(), "f.txt", side.staged);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_TRUE(read->truncated);
    EXPECT_FALSE(read->binary);
    EXPECT_EQ(read->text.size(), plim::DIFF_MAX_BYTES);
    EXPECT_EQ(whole.compare(0, read->text.size(), read->text), 0) << "not the beginning of git's own diff";

    ASSERT_EQ(diff_of_a_line(line + 1).size(), plim::CAPTURE_MAX_BYTES + 1);
    auto refused = plim::git_diff(shell, repo.str(), "f.txt", side.staged);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, plim::GitErrorCode::DIFF_TOO_LARGE);
    EXPECT_EQ(refused.error().message, "That file's diff is larger than this app will read. Open it in a terminal.");
  }
}

}  // namespace
