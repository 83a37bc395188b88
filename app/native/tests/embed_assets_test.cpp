// The build step that packs the front end into the executable.
#include "child_process.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

namespace plim {
namespace {

using test::TempDir;
using test::write_file;

TEST(EmbedAssets, PacksTheFrontEndButLeavesSourceMapsOut) {
  TempDir dir;
  write_file(dir / "dist/index.html", "<!doctype html>");
  write_file(dir / "dist/assets/index-abc.js", "console.log(1);");
  write_file(dir / "dist/assets/index-abc.js.map", "{\"version\":3}");
  write_file(dir / "dist/assets/index-abc.css", "body{}");
  auto r = test::run_child({PLIM_EMBED_TOOL, (dir / "dist").string(), (dir / "out.cpp").string(),
                            (dir / "out.bin").string()},
                           {});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string table = test::read_file(dir / "out.cpp");
  EXPECT_NE(table.find("\"/index.html\""), std::string::npos);
  EXPECT_NE(table.find("\"/assets/index-abc.js\""), std::string::npos);
  EXPECT_NE(table.find("\"/assets/index-abc.css\""), std::string::npos);
  EXPECT_EQ(table.find(".map\""), std::string::npos) << table;
  EXPECT_NE(table.find("// 3 files"), std::string::npos);
}

}  // namespace
}  // namespace plim
