#include "command_error.hpp"

#include <gtest/gtest.h>

namespace {

using plim::Json;

TEST(CommandError, RecordsCarryExactlyTheirFamilyKeys) {
  struct Case {
    const char* name;
    Json record;
    Json expected;
  };
  const Case cases[] = {
      {"git with exit code", plim::git_error("GIT_FAILED", "It failed.", 128),
       Json{{"code", "GIT_FAILED"}, {"message", "It failed."}, {"exitCode", 128}}},
      {"git without exit code", plim::git_error("NOT_A_REPO", "Not one."),
       Json{{"code", "NOT_A_REPO"}, {"message", "Not one."}}},
      {"export with relPath", plim::export_error("REL_PATH_EMPTY", "Empty.", std::string("a/b")),
       Json{{"code", "REL_PATH_EMPTY"}, {"message", "Empty."}, {"relPath", "a/b"}}},
      {"export without relPath", plim::export_error("DEST_EMPTY", "None."),
       Json{{"code", "DEST_EMPTY"}, {"message", "None."}}},
      {"plimlib empty path", plim::plimlib_error("PATH_EMPTY", "Empty."),
       Json{{"code", "PATH_EMPTY"}, {"message", "Empty."}, {"missing", Json::array()}}},
      {"plimlib missing markers",
       plim::plimlib_error("NOT_A_PLIM_REPO", "Not it.", {"README.md"}),
       Json{{"code", "NOT_A_PLIM_REPO"}, {"message", "Not it."}, {"missing", {"README.md"}}}},
      {"plain family", plim::command_error("NETWORK", "Offline."),
       Json{{"code", "NETWORK"}, {"message", "Offline."}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.record, c.expected);
    // Absent optional fields are absent, not null.
    EXPECT_EQ(c.record.dump(), c.expected.dump());
  }
}

TEST(CommandError, UnfinishedSentencesPerFamily) {
  using F = plim::UnfinishedFamily;
  EXPECT_EQ(plim::unfinished_error(F::Git, "boom").dump(),
            R"({"code":"INTERNAL","message":"The git step did not finish (boom)."})");
  EXPECT_EQ(plim::unfinished_error(F::Github, "x")["message"],
            "The GitHub step did not finish (x).");
  EXPECT_EQ(plim::unfinished_error(F::Fx, "x")["message"], "The rate refresh did not finish (x).");
  EXPECT_EQ(plim::unfinished_error(F::Notify, "x")["message"],
            "The invitation step did not finish (x).");
  Json pre = plim::unfinished_error(F::Preflight, "x");
  EXPECT_EQ(pre["code"], "SPAWN_SETUP_FAILED");
  EXPECT_EQ(pre["message"], "Preflight task failed: x");
}

}  // namespace
